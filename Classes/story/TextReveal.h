#pragma once

#include <string>

// Bytes of `text` to show after one typing step from `shownBytes`: three bytes (one Japanese
// character in UTF-8), moved on to the next character boundary so that a sequence is never cut.
// Never past the end of the text. Shared by the story scene and the meditation dialogue.
int nextRevealBytes(const std::string& text, int shownBytes);

// The longest prefix of `text` of at most `maxBytes` bytes that ends on a character boundary.
std::string utf8Prefix(const std::string& text, int maxBytes);
