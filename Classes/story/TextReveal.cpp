/*
 * Paces text that is typed out step by step, counting in UTF-8 bytes and cutting between
 * characters: the step rounds forward, the prefix rounds back.
 */
#include "story/TextReveal.h"

#include <algorithm>

namespace {

// A UTF-8 continuation byte (10xxxxxx) never starts a character.
bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

int nextRevealBytes(const std::string& text, int shownBytes) {
    const int length = static_cast<int>(text.size());
    // A four-byte character at 0 gives 3, a continuation byte, so the loop moves to 4.
    int next = std::max(shownBytes, 0) + 3;
    while (next < length && isContinuation(text[static_cast<size_t>(next)])) {
        ++next;
    }
    return std::min(next, length);
}

std::string utf8Prefix(const std::string& text, int maxBytes) {
    size_t end = static_cast<size_t>(std::max(maxBytes, 0));
    if (end >= text.size()) {
        return text;
    }
    while (end > 0 && isContinuation(text[end])) {
        --end;
    }
    return text.substr(0, end);
}
