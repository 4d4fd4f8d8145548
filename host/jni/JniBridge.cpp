// The library's JNI entry points: JNI_OnLoad, the host's start-up call and the callbacks the host
// activity declares native.
//
// Start-up, as a host does it: System.loadLibrary("sorahami") (the JVM runs JNI_OnLoad, which keeps
// the JavaVM for the calls into the host), then, on the main thread and before the first frame,
// nativeInit(writableDirectory) with the directory the app may write to. Nothing may read the saved
// state before nativeInit: until then the game would see an empty store that is never saved.

#include "JniHostClass.h"
#include "JniHostServices.h"
#include "NativeCallbacks.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "engine/Store.h"

#include <cstdint>
#include <jni.h>
#include <memory>
#include <string>

namespace {

// A Java string as UTF-8. GetStringUTFChars would give modified UTF-8, which spells a character
// beyond U+FFFF as two surrogates: a file path must get the bytes the file system knows.
// A lone surrogate (not a character) becomes U+FFFD.
std::string utf8FromJava(JNIEnv* env, jstring text) {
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

} // namespace

extern "C" {

// The JavaVM stays with the installed host services for the life of the process. The host class is
// looked up here, where FindClass sees the application's classes, and kept for every later call.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    auto calls = std::make_shared<JniHostCalls>(vm, SORAHAMI_JNI_HOST_CLASS);
    HostServices::setShared(std::make_unique<JniHostServices>(calls));
    engine::MessageBox::setShared(std::make_unique<JniMessageBox>(calls));
    engine::logInfo("JNI: library loaded; host class %s", SORAHAMI_JNI_HOST_CLASS);
    return JNI_VERSION_1_6;
}

// The host's start-up call (see the top of this file).
JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(nativeInit)(JNIEnv* env, jclass /*caller*/,
                                                         jstring writableDirectory) {
    const std::string directory = writableDirectory ? utf8FromJava(env, writableDirectory) : std::string();
    if (directory.empty()) {
        engine::logError("JNI: nativeInit without a writable directory; the saved state is not opened");
        return;
    }
    engine::logInfo("JNI: nativeInit(%s)", directory.c_str());
    engine::FileUtils::instance().setWritablePath(directory);
    // A second start-up call (the activity made anew in the same process) closes the open store
    // first, so that what it has not written yet is on disk before the file is read again.
    engine::Store::setShared(nullptr);
    engine::Store::setShared(engine::Store::open(directory));
}

// The host calls these on the game's main thread (see NativeCallbacks.h); they run the game's code directly.

JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(callbackAlertResult)(JNIEnv* /*env*/, jobject /*caller*/) {
    engine::logInfo("JNI: callbackAlertResult");
    callbackAlertResult();
}

JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(callbackMovieResult)(JNIEnv* /*env*/, jobject /*caller*/) {
    engine::logInfo("JNI: callbackMovieResult");
    callbackMovieResult();
}

JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(callbackMovieFailed)(JNIEnv* /*env*/, jobject /*caller*/) {
    engine::logInfo("JNI: callbackMovieFailed");
    callbackMovieFailed();
}

JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(networkResult)(JNIEnv* /*env*/, jobject /*caller*/,
                                                            jboolean reachable) {
    engine::logInfo("JNI: networkResult(%s)", reachable ? "true" : "false");
    networkResult(reachable != JNI_FALSE);
}

JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(callbackPostedSocial)(JNIEnv* /*env*/, jobject /*caller*/) {
    engine::logInfo("JNI: callbackPostedSocial");
    callbackPostedSocial();
}

} // extern "C"
