#pragma once

#include <string>
#include <vector>

namespace assetgen {

// The English of a caption that painters write in Japanese in code; null when it has none.
const char* englishPhrase(const std::string& japanese);

// The captions painted in English that have no English phrase, each once, in the order first met: a
// picture that would show Japanese (or an abbreviation such as "SNS") in the English edition. The
// generator fails while this is not empty. Safe to call from the painting threads.
std::vector<std::string> captionsWithoutEnglish();

} // namespace assetgen
