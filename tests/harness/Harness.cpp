/*
 * Sets up the engine's process-wide objects for one test, drives the game frame by frame and puts
 * those objects back afterwards. Construction runs boot(), which replaces the log sink, clock,
 * random seed, store, audio and message box and gives the director a new view. Input goes straight
 * to the event dispatcher, and the game advances only as frames are stepped. Results are read from
 * the scene, the recorders, the store and the collected log lines. The destructor undoes the setup
 * in an order that matters, since the director and the log sink hold pointers into this object.
 */
#include "Harness.h"

#include "engine/Capture.h"
#include "engine/Clock.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/TextureCache.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace harness {
namespace {

// Guards the engine singletons, which a second live harness would overwrite under the first.
bool g_harnessAlive = false;

} // namespace

Harness::Harness() : Harness(Options{}) {}

Harness::Harness(Options options) : m_options(std::move(options)) {
    if (g_harnessAlive) {
        throw std::logic_error("Harness: only one harness may exist at a time");
    }
    g_harnessAlive = true;
    boot();
}

void Harness::boot() {
    // mkdtemp replaces the X's in this array, so it has to be writable and not a string literal.
    char pattern[] = "/tmp/sorahami-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        throw std::runtime_error("Harness: cannot create a temporary directory");
    }
    m_dataDirectory = made;

    // The sink captures this, so the destructor has to remove it before m_logLines goes away.
    engine::setLogSink([this](engine::LogLevel, const std::string& line) { m_logLines.push_back(line); });
    engine::clearAssertReports();
    engine::Clock::setFixed(m_options.clockEpochSeconds);
    engine::setRandomSeed(m_options.seed);
    engine::NotificationCenter::instance().setRecorder(std::make_unique<engine::NotificationRecorder>());

    engine::FileUtils& files = engine::FileUtils::instance();
    files.setWritablePath(m_dataDirectory);
    files.setResourceRoot(m_options.resourceRoot);
    files.setSearchPaths(m_options.searchPaths);
    files.clearMissingNames();

    engine::Store::setShared(engine::Store::open(m_dataDirectory));
    engine::Audio::setShared(std::make_unique<engine::RecordingAudio>());
    engine::MessageBox::setShared(std::make_unique<engine::RecordingMessageBox>());

    engine::Director& director = engine::Director::instance();
    // Whatever an earlier user of the director left running is ended, and its pending releases
    // drained, before the new view goes in.
    director.end();
    engine::ReleasePool::drain();
    engine::GLView* view = engine::GLView::create("harness");
    view->setFrameSize(m_options.framePixels);
    view->setDesignResolutionSize(m_options.designSize.width, m_options.designSize.height,
                                  engine::ResolutionPolicy::NoBorder);
    director.setOpenGLView(view);
    director.setTargetPlatform(m_options.platform);
    director.setContentScaleFactor(m_options.contentScaleFactor);
    // Every step stands for 0.02 seconds; advanceSeconds() and drag() read this interval back to
    // turn seconds into frames.
    director.setAnimationInterval(0.02f);
    director.setDrawing(engine::Director::Drawing::EveryFrame);
    director.resume();
    director.startAnimation();
    director.eventDispatcher().setEnabled(true);
    if (m_options.render) {
        m_renderer = engine::SdlRenderer::createHeadless(m_options.framePixels);
        if (!m_renderer) {
            throw std::runtime_error("Harness: cannot create the headless renderer");
        }
        // Without drawEveryFrame the renderer is made but not attached, and saveFrame() attaches
        // it for as long as it needs.
        if (m_options.drawEveryFrame) {
            director.setRenderer(m_renderer.get());
        }
    }
}

bool Harness::saveFrame(const std::string& path) {
    if (!m_renderer) {
        return false;
    }
    engine::Director& director = engine::Director::instance();
    // Attached before the step, so that this step draws the picture to be captured.
    director.setRenderer(m_renderer.get());
    stepFrames(1);
    bool saved = false;
    bool answered = false;
    engine::saveFrame(*m_renderer, path, [&](bool ok, const std::string&) {
        saved = ok;
        answered = true;
    });
    // The answer comes on the next frame, on the main thread.
    for (int i = 0; i < 3 && !answered; ++i) {
        stepFrames(1);
    }
    // Detached again so that later steps go back to running without drawing.
    if (!m_options.drawEveryFrame) {
        director.setRenderer(nullptr);
    }
    return saved;
}

Harness::~Harness() {
    engine::Director& director = engine::Director::instance();
    director.end();
    engine::ReleasePool::drain();
    director.setOpenGLView(nullptr);
    // The director holds a bare pointer to the renderer, so it is cleared before m_renderer is
    // destroyed.
    director.setRenderer(nullptr);
    // Cached pictures belong to this run (and to its renderer): the next harness starts clean.
    engine::TextureCache::instance().removeAll();
    m_renderer.reset();
    engine::Store::setShared(nullptr);
    engine::Audio::setShared(nullptr);
    engine::MessageBox::setShared(nullptr);
    engine::setLogSink({});
    engine::setRandomSeed(std::nullopt);
    engine::Clock::useSystem();
    engine::FileUtils::instance().setResourceRoot("");
    engine::FileUtils::instance().setSearchPaths({});
    engine::NotificationCenter::instance().setRecorder(nullptr);
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_dataDirectory, ignored);
    g_harnessAlive = false;
}

void Harness::stepFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        engine::Director::instance().step();
    }
}

void Harness::advanceSeconds(double seconds) {
    const double interval = engine::Director::instance().animationInterval();
    // Rounding keeps a quotient just under a whole number from losing a frame: 0.5 seconds at 0.02
    // is 25 steps.
    stepFrames(static_cast<int>(std::lround(seconds / interval)));
}

engine::Vec2 Harness::screenPoint(float a, float b) const {
    engine::Director& director = engine::Director::instance();
    const engine::Vec2 origin = director.visibleOrigin();
    const engine::Size size = director.visibleSize();
    // With an origin of (10, 0) and a visible size of 500 by 1000, the fractions (0.5, 0.25) give
    // (260, 250).
    return {origin.x + a * size.width, origin.y + b * size.height};
}

void Harness::touchDown(float a, float b) {
    engine::Director::instance().eventDispatcher().touchBegan(m_touchId, screenPoint(a, b));
}

void Harness::touchMove(float a, float b) {
    engine::Director::instance().eventDispatcher().touchMoved(m_touchId, screenPoint(a, b));
}

void Harness::touchUp(float a, float b) {
    engine::Director::instance().eventDispatcher().touchEnded(m_touchId, screenPoint(a, b));
    // The id changes only after the release, so a press, its moves and its release share one id
    // and the next press gets a new one.
    ++m_touchId;
}

void Harness::tap(float a, float b) {
    touchDown(a, b);
    stepFrames(1);
    touchUp(a, b);
    stepFrames(1);
}

void Harness::drag(float a1, float b1, float a2, float b2, double seconds) {
    const double interval = engine::Director::instance().animationInterval();
    // At least one frame, so a drag of zero seconds still moves and the division below has no zero
    // divisor. A drag of 0.1 seconds takes 5 frames, with t going 0.2, 0.4 and so on up to 1, so
    // the last move is already at the release point.
    const int frames = std::max(1, static_cast<int>(std::lround(seconds / interval)));
    touchDown(a1, b1);
    for (int i = 1; i <= frames; ++i) {
        stepFrames(1);
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        touchMove(a1 + (a2 - a1) * t, b1 + (b2 - b1) * t);
    }
    touchUp(a2, b2);
    stepFrames(1);
}

// Steps no frame, unlike tap() and drag(); a caller that wants the game to run on afterwards steps
// it.
void Harness::pressBack() {
    engine::EventDispatcher& events = engine::Director::instance().eventDispatcher();
    events.keyPressed(engine::KeyCode::Back);
    events.keyReleased(engine::KeyCode::Back);
}

engine::Scene* Harness::scene() const {
    return engine::Director::instance().currentContentScene();
}

engine::Node* Harness::find(std::initializer_list<int> tagPath) const {
    return findFrom(scene(), tagPath);
}

// A null start or a missing child ends the walk with null, and an empty path returns the start
// node itself.
engine::Node* Harness::findFrom(engine::Node* from, std::initializer_list<int> tagPath) const {
    engine::Node* node = from;
    for (int tag : tagPath) {
        if (!node) {
            return nullptr;
        }
        node = node->getChildByTag(tag);
    }
    return node;
}

// The unchecked cast relies on boot() having installed the recording kind; a test that shares
// another kind must not call this. The same holds for messageBox().
engine::RecordingAudio& Harness::audio() const {
    return static_cast<engine::RecordingAudio&>(engine::Audio::shared());
}

engine::RecordingMessageBox& Harness::messageBox() const {
    return static_cast<engine::RecordingMessageBox&>(engine::MessageBox::shared());
}

engine::Store& Harness::store() const {
    return engine::Store::shared();
}

void Harness::reopenStore() {
    // The old store is let go before the file is opened again, so a reference taken from store()
    // earlier must not be used afterwards.
    engine::Store::setShared(nullptr);
    engine::Store::setShared(engine::Store::open(m_dataDirectory));
}

// Searches every line since boot(), as the list is not emptied between steps; a match may
// therefore come from long before the action being tested.
bool Harness::logged(const std::string& fragment) const {
    for (const std::string& line : m_logLines) {
        if (line.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace harness
