#include "JniSupport.h"

#include "engine/FileUtils.h"
#include "engine/Store.h"

#include <cstdint>

// A Java string as UTF-8. GetStringUTFChars would give modified UTF-8, which spells a character
// beyond U+FFFF as two surrogates: a file path must get the bytes the file system knows.
// A lone surrogate (not a character) becomes U+FFFD.
std::string utf8FromJava(JNIEnv* env, jstring text) {
    if (!text) {
        return {};
    }
    const jsize length = env->GetStringLength(text);
    const jchar* units = env->GetStringChars(text, nullptr);
    std::string out;
    if (!units) {
        return out;
    }
    out.reserve(static_cast<size_t>(length));
    for (jsize i = 0; i < length; ++i) {
        uint32_t codePoint = units[i];
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            codePoint = 0xFFFD;
        }
        if (codePoint < 0x80) {
            out += static_cast<char>(codePoint);
        } else if (codePoint < 0x800) {
            out += static_cast<char>(0xC0 | (codePoint >> 6));
            out += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x10000) {
            out += static_cast<char>(0xE0 | (codePoint >> 12));
            out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (codePoint >> 18));
            out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (codePoint & 0x3F));
        }
    }
    env->ReleaseStringChars(text, units);
    return out;
}

void openWritableDirectory(const std::string& directory) {
    engine::FileUtils::instance().setWritablePath(directory);
    // A second start-up call (the activity made anew in the same process) closes the open store
    // first, so that what it has not written yet is on disk before the file is read again.
    engine::Store::setShared(nullptr);
    engine::Store::setShared(engine::Store::open(directory));
}
