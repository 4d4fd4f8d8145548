#pragma once

#include <string>
#include <vector>

namespace engine {

// The lines `text` takes in the system font (every fontName maps to it, as for Label) at fontSize,
// wrapped inside maxWidth, both in design units at content scale 1: exactly the lines a Label of that
// width and size draws. Lines break at "\n" and, past the width, at the last space in Latin text
// (never inside a word; a word wider than the line runs past it) or between any two characters in
// Japanese, closing punctuation kept with the text it closes. No wrapping when maxWidth is 0 or less;
// the text as one paragraph per "\n" when no font can be opened.
std::vector<std::string> wrapText(const std::string& fontName, float fontSize, const std::string& text,
                                  float maxWidth);

// The pitch of the lines a Label of the system font draws at fontSize, in design units at content
// scale 1; 0 when no font can be opened. A block of n lines is n times as high.
float textLineHeight(const std::string& fontName, float fontSize);

} // namespace engine
