#pragma once

#include <string>

namespace assetgen {

// The English of a caption that painters write in Japanese in code; null when it has none (a mark
// such as "？" reads the same in both).
const char* englishPhrase(const std::string& japanese);

} // namespace assetgen
