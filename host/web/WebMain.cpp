// The web edition's platform layer: what host/web/shell/sorahami.js calls in the module. Like the
// Java host's (host/jni/JniPlatform.cpp): start, the canvas's size, one fixed 0.02 s step drawn into a
// buffer in the module's memory, the damaged rectangles to present, the one pointer, keys and wheel,
// the page's visibility as the lifecycle, and the save's copy in the browser's storage.
//
// Everything runs on the page's one thread (the build has no threads): the page calls these between
// its animation frames, never inside one, so nothing here is locked.

#include "GameRunner.h"
#include "MainThreadQueue.h"
#include "WebHostServices.h"
#include "WebInput.h"
#include "app/NativeCallbacks.h"
#include "engine/BackgroundAudio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/SdlRenderer.h"
#include "engine/Store.h"
#include "text/Language.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <emscripten.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// At most this many rectangles are handed to the page a frame; more become their bounds.
constexpr size_t MaxPresentedRects = 8;

struct Session {
    engine::Platform platform = engine::Platform::Linux;
    int width = 0, height = 0;
    GameRunner game;
    MainThreadQueue queue;
    WebInput input;
    engine::BackgroundAudio* audio = nullptr; // owned by engine::Audio::shared()
    std::unique_ptr<engine::SdlRenderer> renderer;
    // The renderer draws 0xAARRGGBB words; the canvas takes R, G, B, A bytes. The page presents from
    // `rgba`, which only the damaged rectangles are converted into.
    std::vector<uint32_t> argb;
    std::vector<uint8_t> rgba;
    // Rectangles converted since the page last took them: {x, y, width, height} each.
    std::vector<int> damaged;
    std::vector<int> handedOver;
    bool ended = false;
    // The save's copy in the browser's storage.
    uint64_t flushesCopied = 0;
    bool syncFailing = false;
    bool toldSyncFailing = false;
    std::string scratch; // the text handed out by the inspection calls
};

Session* g_session = nullptr;

Session* session(const char* entry) {
    if (!g_session) {
        engine::logError("web: %s before sorahami_start; ignored", entry);
    }
    return g_session;
}

bool running(Session* s) {
    return s && s->game.isLaunched() && !s->game.inBackground() && !s->ended;
}

void convert(Session& s, const engine::SdlRenderer::PixelRect& r) {
    for (int y = r.y; y < r.y + r.height; ++y) {
        const uint32_t* from = s.argb.data() + static_cast<size_t>(y) * s.width + r.x;
        uint8_t* to = s.rgba.data() + (static_cast<size_t>(y) * s.width + r.x) * 4;
        for (int x = 0; x < r.width; ++x, ++from, to += 4) {
            const uint32_t p = *from;
            to[0] = static_cast<uint8_t>(p >> 16);
            to[1] = static_cast<uint8_t>(p >> 8);
            to[2] = static_cast<uint8_t>(p);
            to[3] = 0xFF; // the frame is opaque; the canvas must not blend it with the page
        }
    }
    s.damaged.insert(s.damaged.end(), {r.x, r.y, r.width, r.height});
}

// The frame buffers for the canvas's size; the next frame is drawn in full into the new memory.
void allocateFrame(Session& s) {
    const size_t pixels = static_cast<size_t>(s.width) * s.height;
    s.argb.assign(pixels, 0xFF000000u);
    s.rgba.assign(pixels * 4, 0);
    s.damaged.clear();
    if (!s.renderer) {
        s.renderer = engine::SdlRenderer::createForBuffer(s.argb.data(), s.width, s.height, s.width);
    } else {
        s.renderer->setFrameBuffer(s.argb.data(), s.width, s.height, s.width);
    }
    engine::Director::instance().setRenderer(s.renderer.get());
}

} // namespace

extern "C" {

// Before the first frame: the page's language ("ja-JP", "en-US"), the platform whose branches the game
// runs ("linux" unless the page asks for another), where the save lives (the browser's storage is
// mounted there; a folder that cannot be written when the storage is refused, so that the store plays
// from memory and tells the player once), and, for tests, a seed and a clock (0: none; frozen there when
// clockFixed, as headless desktop runs are, else running from there). False when an argument is unusable.
EMSCRIPTEN_KEEPALIVE int sorahami_start(const char* language, const char* platform, const char* saveDirectory,
                                        int seed, double clockEpochSeconds, int clockFixed) {
    if (g_session) {
        engine::logWarning("web: sorahami_start while a game runs; ignored");
        return 0;
    }
    engine::Platform chosen = engine::Platform::Linux;
    if (platform && *platform && !engine::parsePlatform(platform, chosen)) {
        engine::logError("web: unknown platform \"%s\"; nothing started", platform);
        return 0;
    }
    if (clockEpochSeconds > 0 && clockFixed) {
        engine::Clock::setFixed(static_cast<int64_t>(clockEpochSeconds));
    } else if (clockEpochSeconds > 0) {
        engine::Clock::startFrom(static_cast<int64_t>(clockEpochSeconds));
    }
    if (seed > 0) {
        engine::setRandomSeed(static_cast<uint32_t>(seed));
    }
    Language::setSystemLanguage(language ? language : "");
    engine::FileUtils& files = engine::FileUtils::instance();
    files.setWritablePath(saveDirectory);
    files.setResourceRoot("/assets");
    engine::Store::setShared(engine::Store::open(saveDirectory));
    engine::Director::instance().setDrawing(engine::Director::Drawing::EveryFrame);
    g_session = new Session;
    g_session->platform = chosen;
    // Sound waits for the page: a browser starts audio only after the player's first tap.
    auto audio = std::make_unique<engine::BackgroundAudio>();
    g_session->audio = audio.get();
    engine::Audio::setShared(std::move(audio));
    engine::MessageBox::setShared(std::make_unique<WebMessageBox>());
    HostServices::setShared(std::make_unique<WebHostServices>(g_session->queue));
    g_session->flushesCopied = engine::Store::shared().flushesWritten();
    return 1;
}

// The canvas's size in pixels (its CSS size times the device pixel ratio). The first call launches the
// game at that frame size (resource set, correction factors, first scene); a later one refits the view.
EMSCRIPTEN_KEEPALIVE void sorahami_resize(int width, int height) {
    Session* s = session("sorahami_resize");
    if (!s || width <= 0 || height <= 0 || (width == s->width && height == s->height)) {
        return;
    }
    engine::logInfo("web: canvas %d x %d", width, height);
    s->width = width;
    s->height = height;
    if (!s->game.isLaunched()) {
        if (!s->game.launch({static_cast<float>(width), static_cast<float>(height)}, s->platform, nullptr)) {
            engine::logError("web: the game did not launch");
            s->ended = true;
            return;
        }
    } else {
        s->game.resize({static_cast<float>(width), static_cast<float>(height)});
    }
    allocateFrame(*s);
}

// One fixed step. 1: the buffer changed (sorahami_take_damage says where), 0: nothing was drawn,
// -1: the game has ended itself (the page says so and offers a restart).
EMSCRIPTEN_KEEPALIVE int sorahami_frame() {
    Session* s = g_session;
    if (!s || !s->game.isLaunched()) {
        return 0;
    }
    if (s->ended) {
        return -1;
    }
    s->queue.runDue();
    const bool stillRunning = s->game.frame();
    bool drew = false;
    for (const engine::SdlRenderer::PixelRect& r : s->renderer->takeDamage()) {
        convert(*s, r);
        drew = true;
    }
    if (!stillRunning) {
        engine::logInfo("web: the game has ended");
        s->ended = true;
        s->game.end();
        return -1;
    }
    return drew ? 1 : 0;
}

// The frame in R, G, B, A bytes, width x height, rows from the top (valid until the next resize).
EMSCRIPTEN_KEEPALIVE uint8_t* sorahami_pixels() {
    return g_session && !g_session->rgba.empty() ? g_session->rgba.data() : nullptr;
}

// The rectangles changed since the last call: their count, and {x, y, width, height} each at
// sorahami_damage_rects().
EMSCRIPTEN_KEEPALIVE int sorahami_take_damage() {
    Session* s = g_session;
    if (!s) {
        return 0;
    }
    s->handedOver.swap(s->damaged);
    s->damaged.clear();
    if (s->handedOver.size() / 4 > MaxPresentedRects) {
        int left = s->width, top = s->height, right = 0, bottom = 0;
        for (size_t i = 0; i < s->handedOver.size(); i += 4) {
            left = std::min(left, s->handedOver[i]);
            top = std::min(top, s->handedOver[i + 1]);
            right = std::max(right, s->handedOver[i] + s->handedOver[i + 2]);
            bottom = std::max(bottom, s->handedOver[i + 1] + s->handedOver[i + 3]);
        }
        s->handedOver = {left, top, right - left, bottom - top};
    }
    return static_cast<int>(s->handedOver.size() / 4);
}
EMSCRIPTEN_KEEPALIVE const int* sorahami_damage_rects() {
    return g_session ? g_session->handedOver.data() : nullptr;
}

// The one pointer, in canvas pixels from the top left: phase 0 down, 1 move, 2 up, 3 cancel.
EMSCRIPTEN_KEEPALIVE void sorahami_pointer(int phase, float x, float y) {
    Session* s = g_session;
    if (!running(s) || phase < 0 || phase > 3) {
        return;
    }
    s->input.pointer(static_cast<WebInput::Pointer>(phase), {x, y});
}

EMSCRIPTEN_KEEPALIVE void sorahami_key(const char* key, int down, int repeat) {
    Session* s = g_session;
    if (running(s) && key) {
        s->input.key(key, down != 0, repeat != 0);
    }
}

EMSCRIPTEN_KEEPALIVE void sorahami_wheel(double deltaY, int shift) {
    Session* s = g_session;
    if (running(s)) {
        s->input.wheel(deltaY, shift != 0);
    }
}

EMSCRIPTEN_KEEPALIVE void sorahami_focus_lost() {
    if (running(g_session)) {
        g_session->input.focusLost();
    }
}

// The page is hidden (visibilitychange, pagehide) / shown again: the application's lifecycle hooks,
// each once per change.
EMSCRIPTEN_KEEPALIVE void sorahami_background() {
    Session* s = g_session;
    if (s && s->game.isLaunched() && !s->ended) {
        s->input.cancelPointer();
        s->input.focusLost();
        s->game.enterBackground();
    }
}
EMSCRIPTEN_KEEPALIVE void sorahami_foreground() {
    Session* s = g_session;
    if (s && s->game.isLaunched() && !s->ended) {
        s->game.enterForeground();
    }
}

// The first tap came and the sounds are there: the mixer opens (over the browser's audio) and takes
// the music and volumes the game asked for meanwhile.
EMSCRIPTEN_KEEPALIVE int sorahami_start_audio() {
    Session* s = session("sorahami_start_audio");
    if (!s || !s->audio) {
        return 0;
    }
    const bool started = s->audio->adopt(engine::createMixerAudio());
    if (!started) {
        engine::logWarning("web: no sound: the browser's audio could not be opened");
    }
    s->audio = nullptr;
    return started ? 1 : 0;
}

// 1 when the store wrote a flush since its last copy (or `always`): the log is checkpointed into the
// file then, so the copy the page makes next (the browser's storage) holds every flushed key in one
// file. 0 when there is nothing new to copy.
EMSCRIPTEN_KEEPALIVE int sorahami_prepare_sync(int always) {
    Session* s = g_session;
    if (!s || !engine::Store::hasShared()) {
        return 0;
    }
    engine::Store& store = engine::Store::shared();
    if (!store.isPersistent() || (!always && store.flushesWritten() == s->flushesCopied)) {
        return 0;
    }
    store.syncToDisk();
    s->flushesCopied = store.flushesWritten();
    return 1;
}

// How the page's copy went. A refused one (the quota, a private window) takes the store's own path:
// the game plays on from memory, the player is told once, and once a later copy works, told that
// saving works again.
EMSCRIPTEN_KEEPALIVE void sorahami_sync_result(int ok, const char* cause) {
    Session* s = g_session;
    if (!s) {
        return;
    }
    const engine::Store::PlayerNotices& notices = engine::Store::playerNotices();
    if (!ok && !s->syncFailing) {
        s->syncFailing = true;
        engine::logError("web: the save cannot be kept in the browser's storage: %s", cause ? cause : "");
        if (!s->toldSyncFailing) {
            s->toldSyncFailing = true;
            engine::MessageBox::shared().show(notices.saveFailed, notices.title);
        }
    } else if (ok && s->syncFailing) {
        s->syncFailing = false;
        engine::logInfo("web: the save is kept in the browser's storage again");
        if (s->toldSyncFailing) {
            s->toldSyncFailing = false;
            engine::MessageBox::shared().show(notices.savingAgain, notices.savingAgainTitle);
        }
    }
    // A copy that failed is retried with the next flush.
    if (!ok) {
        s->flushesCopied = 0;
    }
}

// The share went out (the Web Share API resolved, or the picture was downloaded and the text copied).
EMSCRIPTEN_KEEPALIVE void sorahami_posted_social() {
    if (Session* s = session("sorahami_posted_social")) {
        s->queue.post(callbackPostedSocial);
    }
}

// Inspection for the page's tests and the console: a saved key as text ("(not set)" when never
// written); a key set and flushed ("true", "false", an integer or a decimal); the game clock moved
// on; the running scene's node tree.
EMSCRIPTEN_KEEPALIVE const char* sorahami_get(const char* key) {
    Session* s = session("sorahami_get");
    if (!s || !key) {
        return "";
    }
    s->scratch = engine::Store::shared().describe(key);
    return s->scratch.c_str();
}
EMSCRIPTEN_KEEPALIVE void sorahami_set(const char* key, const char* value) {
    if (!session("sorahami_set") || !key || !value) {
        return;
    }
    engine::Store& store = engine::Store::shared();
    const std::string text = value;
    char* end = nullptr;
    if (text == "true" || text == "false") {
        store.setBool(key, text == "true");
    } else if (const long integer = std::strtol(text.c_str(), &end, 10); *end == '\0' && !text.empty()) {
        store.setInt(key, static_cast<int>(integer));
    } else {
        store.setFloat(key, std::strtof(text.c_str(), nullptr));
    }
    store.flush();
}
EMSCRIPTEN_KEEPALIVE void sorahami_advance_clock(double seconds) {
    engine::Clock::advance(static_cast<int64_t>(seconds));
}
EMSCRIPTEN_KEEPALIVE const char* sorahami_tree() {
    Session* s = session("sorahami_tree");
    engine::Scene* scene = engine::Director::instance().runningScene();
    if (!s || !scene) {
        return "";
    }
    s->scratch = scene->describeTree();
    return s->scratch.c_str();
}

} // extern "C"

int main() {
    // The page drives the frames; main only keeps the runtime alive after it returns.
    emscripten_exit_with_live_runtime();
    return 0;
}
