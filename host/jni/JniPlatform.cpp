// The platform layer a Java host needs to run the whole game through the library: start, the
// surface's size, one frame drawn into a buffer the host owns, touches, the back key, pause and
// resume, and the end of the activity. The natives are static methods of the host class, exported
// like the bridge's callbacks.
//
// Threads: everything runs on the host's game thread. nativeStart binds the game to its caller's
// thread; a later call of these natives from another thread (nativeStart included) is refused with a
// log line, since nothing in the game is locked. The bridge's callbacks may come from any thread:
// one from another thread is queued and runs on the game thread at the start of the next nativeFrame
// (see runOnGameThread).
//
// The end of the process: a host that never calls nativeEnd (a JVM that simply exits) leaves the
// session to the static destructors, which must not run the game: its scenes, its hooks and what
// they use may already be gone. So the session is never destroyed there; the store, flushed after
// each group of writes, closes on its own.
//
// A frame draws straight into the host's direct buffer (see nativeFrame): nothing is copied, in
// Java or here.

#include "GameRunner.h"
#include "JniHostClass.h"
#include "JniSupport.h"
#include "SilentAudio.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/SdlRenderer.h"
#include "engine/Store.h"
#include "text/Language.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <jni.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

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

// One activity's game, from nativeStart to nativeEnd. Only the game thread touches it.
struct Session {
    engine::Platform platform = engine::Platform::Android;
    engine::Size surface{0, 0};
    GameRunner game;
    std::unique_ptr<engine::SdlRenderer> renderer;
    // What the last frame changed in the buffer (see nativeDirtyRect); empty when nothing.
    engine::SdlRenderer::PixelRect dirty;
    bool ended = false;
    // Pointers down and not yet up or cancelled: cancelled when the activity pauses, as the system
    // does, so that a finger lifted while paused leaves nothing half pressed.
    std::vector<int> touchesDown;
    // Problems a host would repeat every frame are logged once.
    bool reportedNoSurface = false;
    bool reportedBadBuffer = false;
};

// A raw pointer on purpose: destroying a session runs the game, which only nativeEnd may do (see the
// top of this file).
Session* g_session = nullptr;

// What other threads may touch: which thread is the game's, and the callbacks waiting for it.
struct GameThread {
    std::mutex mutex;
    std::optional<std::thread::id> id; // set from nativeStart to nativeEnd
    std::vector<std::pair<const char*, std::function<void()>>> queued;
};
GameThread& gameThread() {
    // Never destroyed, like the session: a host thread may still call in while the process ends.
    static GameThread* shared = new GameThread;
    return *shared;
}

enum class Caller { NoSession, GameThread, OtherThread };
Caller caller() {
    GameThread& thread = gameThread();
    std::lock_guard lock(thread.mutex);
    if (!thread.id) {
        return Caller::NoSession;
    }
    return *thread.id == std::this_thread::get_id() ? Caller::GameThread : Caller::OtherThread;
}

// The session, when there is one and the caller is its thread; otherwise null, logged.
Session* sessionFor(const char* entry) {
    switch (caller()) {
    case Caller::NoSession:
        engine::logError("JNI: %s before nativeStart (or after nativeEnd); ignored", entry);
        return nullptr;
    case Caller::OtherThread:
        engine::logError("JNI: %s called off the game thread (the thread that called nativeStart); ignored",
                         entry);
        return nullptr;
    case Caller::GameThread:
        break;
    }
    return g_session;
}

// The callbacks queued by other threads, oldest first, on the game thread.
void runQueuedCallbacks() {
    std::vector<std::pair<const char*, std::function<void()>>> due;
    {
        GameThread& thread = gameThread();
        std::lock_guard lock(thread.mutex);
        due.swap(thread.queued);
    }
    for (auto& [entry, work] : due) {
        engine::logInfo("JNI: %s runs on the game thread", entry);
        work();
    }
}

// Ends the game, its renderer and its audio; flushes and closes the store. Callbacks still queued are
// dropped (logged): there is no game left to take them.
void endSession() {
    if (!g_session) {
        return;
    }
    size_t dropped = 0;
    {
        GameThread& thread = gameThread();
        std::lock_guard lock(thread.mutex);
        dropped = thread.queued.size();
        thread.queued.clear();
        thread.id.reset();
    }
    if (dropped > 0) {
        engine::logWarning("JNI: %zu callbacks queued for the game thread are dropped: the game ended",
                           dropped);
    }
    g_session->game.end();
    g_session->renderer.reset();
    delete std::exchange(g_session, nullptr);
    engine::Audio::setShared(nullptr);
    engine::Store::setShared(nullptr);
}

// What nativeStart needs of the asset tree: a readable resources-large/ in it.
bool usableAssetTree(const std::string& assets) {
    const std::filesystem::path large = std::filesystem::path(assets) / "resources-large";
    std::error_code error;
    if (!std::filesystem::is_directory(large, error)) {
        engine::logError("JNI: nativeStart: %s has no directory resources-large/ (%s); nothing started",
                         assets.c_str(), error ? error.message().c_str() : "missing or not a directory");
        return false;
    }
    if (access(large.c_str(), R_OK | X_OK) != 0) {
        engine::logError("JNI: nativeStart: %s cannot be read; nothing started", large.c_str());
        return false;
    }
    return true;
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
    // A paused activity gets no input; one that comes all the same is dropped.
    if (!session || !session->game.isLaunched() || session->game.inBackground()) {
        return;
    }
    engine::EventDispatcher& events = engine::Director::instance().eventDispatcher();
    std::vector<int>& down = session->touchesDown;
    switch (phase) {
    case TouchPhase::Began:
        down.push_back(id);
        events.touchBegan(id, designPoint(x, y));
        break;
    case TouchPhase::Moved:
        events.touchMoved(id, designPoint(x, y));
        break;
    case TouchPhase::Ended:
        std::erase(down, id);
        events.touchEnded(id, designPoint(x, y));
        break;
    case TouchPhase::Cancelled:
        std::erase(down, id);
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
// game runs (the host skipped nativeEnd) ends that game first, when it comes from the game's own
// thread; from another thread it is refused. False, logged, when an argument is unusable (no asset
// tree with a readable resources-large/, an unknown platform); nothing is started then. An unusable
// writable directory is not refused: the game plays from memory and tells the player at its first
// save, as on the desktop.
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
    if (caller() == Caller::OtherThread) {
        engine::logError("JNI: nativeStart called off the game thread (the thread that called nativeStart) "
                         "while a game runs; ignored");
        return JNI_FALSE;
    }
    if (!usableAssetTree(assets)) {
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
    g_session = new Session;
    g_session->platform = chosen;
    {
        GameThread& thread = gameThread();
        std::lock_guard lock(thread.mutex);
        thread.id = std::this_thread::get_id();
    }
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
// The buffer of the frame before, handed back unchanged, is drawn into only where the frame changed
// (nativeDirtyRect tells where); any other buffer gets the whole frame.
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
    // A frame that draws nothing changes nothing.
    session->dirty = {};
    runQueuedCallbacks();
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
    const bool running = session->game.frame();
    int left = width, top = height, right = 0, bottom = 0;
    for (const engine::SdlRenderer::PixelRect& r : session->renderer->takeDamage()) {
        left = std::min(left, r.x), top = std::min(top, r.y);
        right = std::max(right, r.x + r.width), bottom = std::max(bottom, r.y + r.height);
    }
    if (right > left && bottom > top) {
        session->dirty = {left, top, right - left, bottom - top};
    }
    if (!running) {
        engine::logInfo("JNI: the game has ended; the activity should finish");
        session->ended = true;
        return GameEnded;
    }
    return session->renderer->stats().frames != framesBefore ? FrameDrawn : FrameNotDrawn;
}

// Where the last nativeFrame changed the buffer, as one rectangle (an Android window lock takes one as
// its dirty bounds): rect[0..3] = left, top, width, height in pixels, rows from the top. A host that
// shows the buffer copies only that much. False, and rect untouched, when that frame changed nothing
// (or drew nothing), or when rect holds fewer than four ints.
JNIEXPORT jboolean JNICALL SORAHAMI_JNI_CALLBACK(nativeDirtyRect)(JNIEnv* env, jclass /*caller*/,
                                                                  jintArray rect) {
    Session* session = sessionFor("nativeDirtyRect");
    if (!session || !rect || env->GetArrayLength(rect) < 4 || session->dirty.width <= 0) {
        return JNI_FALSE;
    }
    const jint values[4] = {session->dirty.x, session->dirty.y, session->dirty.width, session->dirty.height};
    env->SetIntArrayRegion(rect, 0, 4, values);
    return JNI_TRUE;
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
    if (!session || !session->game.isLaunched() || session->game.inBackground()) {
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
        for (const int id : std::exchange(session->touchesDown, {})) {
            engine::Director::instance().eventDispatcher().touchCancelled(id);
        }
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

void runOnGameThread(const char* entry, std::function<void()> work) {
    {
        GameThread& thread = gameThread();
        std::lock_guard lock(thread.mutex);
        if (thread.id && *thread.id != std::this_thread::get_id()) {
            thread.queued.emplace_back(entry, std::move(work));
            engine::logInfo("JNI: %s came from another thread; queued for the game thread", entry);
            return;
        }
    }
    work();
}
