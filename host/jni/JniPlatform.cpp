// The platform layer a Java host needs to run the whole game through the library: start, the
// surface's size, one frame drawn into a buffer the host owns, touches, the back key, pause and
// resume, and the end of the activity. The natives are static methods of the host class, exported
// like the bridge's callbacks.
//
// Threads: everything runs on the thread that calls in, the host's game thread. nativeStart binds
// the game to its caller's thread; a later call from another thread is refused with a log line,
// since nothing in the game is locked. The bridge's callbacks must come from that thread too.
//
// A frame draws straight into the host's direct buffer (see nativeFrame): nothing is copied, in
// Java or here.

#include "GameRunner.h"
#include "JniHostClass.h"
#include "JniSupport.h"
#include "Language.h"
#include "SilentAudio.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/SdlRenderer.h"
#include "engine/Store.h"

#include <cstdint>
#include <jni.h>
#include <memory>
#include <string>
#include <thread>

namespace {

// What nativeFrame returns.
constexpr jint FrameNotDrawn = 0; // the buffer was not written (paused, no surface, a bad buffer)
constexpr jint FrameDrawn = 1;    // the buffer holds the new frame
constexpr jint GameEnded = -1;    // the game ended itself (the back key on the title): finish the activity

// The audio a device plays through. A phone build would put an AAudio backend here (see the
// README); this build has none, so what would play is only logged.
std::unique_ptr<engine::Audio> createDeviceAudio() {
    return std::make_unique<SilentAudio>();
}

// One activity's game, from nativeStart to nativeEnd.
struct Session {
    std::thread::id gameThread = std::this_thread::get_id();
    engine::Platform platform = engine::Platform::Android;
    engine::Size surface{0, 0};
    GameRunner game;
    std::unique_ptr<engine::SdlRenderer> renderer;
    bool ended = false;
    // Problems a host would repeat every frame are logged once.
    bool reportedNoSurface = false;
    bool reportedBadBuffer = false;
};

std::unique_ptr<Session> g_session;

// The session, when there is one and the caller is its thread; otherwise null, logged.
Session* sessionFor(const char* entry) {
    if (!g_session) {
        engine::logError("JNI: %s before nativeStart (or after nativeEnd); ignored", entry);
        return nullptr;
    }
    if (std::this_thread::get_id() != g_session->gameThread) {
        engine::logError("JNI: %s called off the game thread (the thread that called nativeStart); ignored",
                         entry);
        return nullptr;
    }
    return g_session.get();
}

// Ends the game, its renderer and its audio; flushes and closes the store.
void endSession() {
    if (!g_session) {
        return;
    }
    g_session->game.end();
    g_session->renderer.reset();
    g_session.reset();
    engine::Audio::setShared(nullptr);
    engine::Store::setShared(nullptr);
}

// A touch position in surface pixels (origin top left, y down) to design coordinates (y up).
engine::Vec2 designPoint(jfloat x, jfloat y) {
    const engine::GLView* view = engine::Director::instance().openGLView();
    const engine::Vec2 pixel{static_cast<float>(x), static_cast<float>(y)};
    return view ? view->frameToDesign(pixel) : pixel;
}

enum class TouchPhase { Began, Moved, Ended, Cancelled };

void touch(const char* entry, TouchPhase phase, jint id, jfloat x, jfloat y) {
    Session* session = sessionFor(entry);
    if (!session || !session->game.isLaunched()) {
        return;
    }
    engine::EventDispatcher& events = engine::Director::instance().eventDispatcher();
    switch (phase) {
    case TouchPhase::Began:
        events.touchBegan(id, designPoint(x, y));
        break;
    case TouchPhase::Moved:
        events.touchMoved(id, designPoint(x, y));
        break;
    case TouchPhase::Ended:
        events.touchEnded(id, designPoint(x, y));
        break;
    case TouchPhase::Cancelled:
        events.touchCancelled(id);
        break;
    }
}

} // namespace

extern "C" {

// onCreate: the asset tree (with resources-large/ and resources-xlarge/), the writable directory
// and the platform's name ("android" when null or empty; also "linux", "ios-phone", ...). The game
// itself launches at the first nativeSurfaceChanged, when the frame size is known. The device's
// language ("ja-JP", "en-US"; null for none) picks the game's at the first start. A start while a
// game runs (the host skipped nativeEnd) ends that game first. False, logged, when an argument is
// unusable; nothing is started then.
JNIEXPORT jboolean JNICALL SORAHAMI_JNI_CALLBACK(nativeStart)(JNIEnv* env, jclass /*caller*/,
                                                              jstring assetDirectory,
                                                              jstring writableDirectory, jstring platform,
                                                              jstring language) {
    const std::string assets = utf8FromJava(env, assetDirectory);
    const std::string writable = utf8FromJava(env, writableDirectory);
    const std::string platformName = utf8FromJava(env, platform);
    const std::string languageName = utf8FromJava(env, language);
    engine::logInfo("JNI: nativeStart(%s, %s, %s)", assets.c_str(), writable.c_str(),
                    platformName.empty() ? "android" : platformName.c_str());
    engine::Platform chosen = engine::Platform::Android;
    if (!platformName.empty() && !engine::parsePlatform(platformName, chosen)) {
        engine::logError("JNI: nativeStart: unknown platform \"%s\"; nothing started", platformName.c_str());
        return JNI_FALSE;
    }
    if (assets.empty() || writable.empty()) {
        engine::logError(
            "JNI: nativeStart needs the asset directory and the writable directory; nothing started");
        return JNI_FALSE;
    }
    if (g_session) {
        engine::logWarning("JNI: nativeStart while a game runs; ending it first");
        endSession();
    }
    Language::setSystemLanguage(languageName);
    openWritableDirectory(writable);
    engine::FileUtils::instance().setResourceRoot(assets);
    // The host shows every frame.
    engine::Director::instance().setDrawing(engine::Director::Drawing::EveryFrame);
    engine::Audio::setShared(createDeviceAudio());
    g_session = std::make_unique<Session>();
    g_session->platform = chosen;
    return JNI_TRUE;
}

// surfaceChanged: the surface's size in pixels. The first call launches the game at that size; a
// later one refits the view (the correction factors stay those of the launch).
JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(nativeSurfaceChanged)(JNIEnv* /*env*/, jclass /*caller*/,
                                                                   jint width, jint height) {
    Session* session = sessionFor("nativeSurfaceChanged");
    if (!session) {
        return;
    }
    if (width <= 0 || height <= 0) {
        engine::logError("JNI: nativeSurfaceChanged(%d, %d): not a surface size; ignored", width, height);
        return;
    }
    engine::logInfo("JNI: nativeSurfaceChanged(%d, %d)", width, height);
    session->surface = {static_cast<float>(width), static_cast<float>(height)};
    if (session->game.isLaunched()) {
        session->game.resize(session->surface);
    } else if (!session->game.launch(session->surface, session->platform, nullptr)) {
        engine::logError("JNI: the game did not launch");
    }
    engine::Director::instance().setRenderer(session->renderer.get());
}

// One frame of the fixed 0.02 s step, drawn into `pixels`: a direct buffer of at least
// width x height x 4 bytes of the last surface size, each pixel one 32-bit ARGB word in native byte
// order (an int read through an IntBuffer in native order is an ARGB colour int), rows top to bottom.
// Returns 1 when the buffer now holds the new frame, 0 when nothing was drawn into it (the game is
// in the background, no surface yet, or the buffer does not fit: logged once), -1 when the game has
// ended itself and the activity should finish. A host that keeps one buffer may show it after 0.
JNIEXPORT jint JNICALL SORAHAMI_JNI_CALLBACK(nativeFrame)(JNIEnv* env, jclass /*caller*/, jobject pixels) {
    Session* session = sessionFor("nativeFrame");
    if (!session) {
        return FrameNotDrawn;
    }
    if (session->ended) {
        return GameEnded;
    }
    if (!session->game.isLaunched()) {
        if (!session->reportedNoSurface) {
            session->reportedNoSurface = true;
            engine::logError("JNI: nativeFrame before nativeSurfaceChanged: no frame size yet");
        }
        return FrameNotDrawn;
    }
    const int width = static_cast<int>(session->surface.width);
    const int height = static_cast<int>(session->surface.height);
    void* address = pixels ? env->GetDirectBufferAddress(pixels) : nullptr;
    const jlong capacity = pixels ? env->GetDirectBufferCapacity(pixels) : -1;
    const bool fits = address && reinterpret_cast<uintptr_t>(address) % alignof(uint32_t) == 0 &&
                      capacity >= static_cast<jlong>(width) * height * 4;
    if (!fits) {
        if (!session->reportedBadBuffer) {
            session->reportedBadBuffer = true;
            engine::logError("JNI: nativeFrame needs a direct buffer of %d x %d x 4 bytes, 4-aligned "
                             "(got %lld bytes); the frame is not drawn",
                             width, height, static_cast<long long>(capacity));
        }
        return FrameNotDrawn;
    }
    auto* frame = static_cast<uint32_t*>(address);
    if (!session->renderer) {
        session->renderer = engine::SdlRenderer::createForBuffer(frame, width, height, width);
        if (!session->renderer) {
            return FrameNotDrawn;
        }
        engine::Director::instance().setRenderer(session->renderer.get());
    } else {
        session->renderer->setFrameBuffer(frame, width, height, width);
    }
    const uint64_t framesBefore = session->renderer->stats().frames;
    if (!session->game.frame()) {
        engine::logInfo("JNI: the game has ended; the activity should finish");
        session->ended = true;
        return GameEnded;
    }
    return session->renderer->stats().frames != framesBefore ? FrameDrawn : FrameNotDrawn;
}

// onTouchEvent: one pointer's id and position in surface pixels, origin at the top left.
JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(nativeTouchBegan)(JNIEnv*, jclass, jint id, jfloat x, jfloat y) {
    touch("nativeTouchBegan", TouchPhase::Began, id, x, y);
}
JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(nativeTouchMoved)(JNIEnv*, jclass, jint id, jfloat x, jfloat y) {
    touch("nativeTouchMoved", TouchPhase::Moved, id, x, y);
}
JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(nativeTouchEnded)(JNIEnv*, jclass, jint id, jfloat x, jfloat y) {
    touch("nativeTouchEnded", TouchPhase::Ended, id, x, y);
}
JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(nativeTouchCancelled)(JNIEnv*, jclass, jint id, jfloat x,
                                                                   jfloat y) {
    touch("nativeTouchCancelled", TouchPhase::Cancelled, id, x, y);
}

// onBackPressed: the back key, pressed and released.
JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(nativeBackKey)(JNIEnv* /*env*/, jclass /*caller*/) {
    Session* session = sessionFor("nativeBackKey");
    if (!session || !session->game.isLaunched()) {
        return;
    }
    engine::EventDispatcher& events = engine::Director::instance().eventDispatcher();
    events.keyPressed(engine::KeyCode::Back);
    events.keyReleased(engine::KeyCode::Back);
}

// onPause / onResume: the application's background and foreground hooks.
JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(nativePause)(JNIEnv* /*env*/, jclass /*caller*/) {
    if (Session* session = sessionFor("nativePause")) {
        engine::logInfo("JNI: nativePause");
        session->game.enterBackground();
    }
}
JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(nativeResume)(JNIEnv* /*env*/, jclass /*caller*/) {
    if (Session* session = sessionFor("nativeResume")) {
        engine::logInfo("JNI: nativeResume");
        session->game.enterForeground();
    }
}

// onDestroy: the game ends (its destruction hook runs), the store is flushed and closed, the
// audio stops; nothing is left running. A later nativeStart begins anew.
JNIEXPORT void JNICALL SORAHAMI_JNI_CALLBACK(nativeEnd)(JNIEnv* /*env*/, jclass /*caller*/) {
    if (sessionFor("nativeEnd")) {
        engine::logInfo("JNI: nativeEnd");
        endSession();
    }
}

} // extern "C"
