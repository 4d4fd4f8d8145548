// The library's JNI entry points: JNI_OnLoad, the host's start-up call and the callbacks the host
// activity declares native.
//
// Start-up, as a host does it: System.loadLibrary("sorahami") (the JVM runs JNI_OnLoad, which keeps
// the JavaVM for the calls into the host), then, on the main thread and before the first frame,
// nativeInit(writableDirectory) with the directory the app may write to. Nothing may read the saved
// state before nativeInit: until then the game would see an empty store that is never saved.

#include "JniHostClass.h"
#include "JniHostServices.h"
#include "JniSpeech.h"
#include "JniSupport.h"
#include "app/NativeCallbacks.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"

#include <jni.h>
#include <memory>

extern "C" {

// The JavaVM stays with the installed host services for the life of the process. The host class is
// looked up here, where FindClass sees the application's classes, and kept for every later call.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    auto calls = std::make_shared<JniHostCalls>(vm, SORAHAMI_JNI_HOST_CLASS);
    HostServices::setShared(std::make_unique<JniHostServices>(calls));
    engine::MessageBox::setShared(std::make_unique<JniMessageBox>(calls));
    SpeechService::setShared(std::make_unique<JniSpeechService>(calls));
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
    openWritableDirectory(directory);
}

// A host learns these results on its UI thread: each runs the game's code on the game thread, at once
// when called there, otherwise at the start of the next frame (see runOnGameThread).

JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(callbackAlertResult)(JNIEnv* /*env*/, jobject /*caller*/) {
    engine::logInfo("JNI: callbackAlertResult");
    runOnGameThread("callbackAlertResult", [] { callbackAlertResult(); });
}

JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(callbackMovieResult)(JNIEnv* /*env*/, jobject /*caller*/) {
    engine::logInfo("JNI: callbackMovieResult");
    runOnGameThread("callbackMovieResult", [] { callbackMovieResult(); });
}

JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(callbackMovieFailed)(JNIEnv* /*env*/, jobject /*caller*/) {
    engine::logInfo("JNI: callbackMovieFailed");
    runOnGameThread("callbackMovieFailed", [] { callbackMovieFailed(); });
}

JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(networkResult)(JNIEnv* /*env*/, jobject /*caller*/,
                                                            jboolean reachable) {
    engine::logInfo("JNI: networkResult(%s)", reachable ? "true" : "false");
    const bool isReachable = reachable != JNI_FALSE;
    runOnGameThread("networkResult", [isReachable] { networkResult(isReachable); });
}

JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(callbackPostedSocial)(JNIEnv* /*env*/, jobject /*caller*/) {
    engine::logInfo("JNI: callbackPostedSocial");
    runOnGameThread("callbackPostedSocial", [] { callbackPostedSocial(); });
}

} // extern "C"
