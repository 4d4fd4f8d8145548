/*
 * Installs the engine's shared services for one game, and its destructor takes them down again.
 * Those services and the director belong to the whole process, which is why two runs must not
 * overlap. The constructor builds the application without launching it: the caller launches it
 * through app(), then moves it on with step(), seconds() or tap(), all of which end in the
 * director's step.
 */
#pragma once

// The real game headless, launched as the desktop program launches it: the generated asset tree, a
// fresh data directory, recorded audio and message box, a fixed clock and seed, a software renderer
// of the frame's size that draws every step. One at a time.

#include "app/GameApplication.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "engine/Random.h"
#include "engine/RecordingAudio.h"
#include "engine/SdlRenderer.h"
#include "engine/Store.h"
#include "engine/TextureCache.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

class GameRun {
public:
    GameRun(int frameWidth, int frameHeight) {
        engine::setLogLevel(engine::LogLevel::Warning);
        // mkdtemp writes the final name over the six X's, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/sorahami-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) {
            throw std::runtime_error("GameRun: no temporary directory");
        }
        m_dir = made;
        engine::Clock::setFixed(1767225600);
        engine::setRandomSeed(12345);
        engine::FileUtils& files = engine::FileUtils::instance();
        files.setWritablePath(m_dir);
        files.setResourceRoot(SORAHAMI_ASSET_DIR);
        engine::Store::setShared(engine::Store::open(m_dir));
        engine::Audio::setShared(
            std::make_unique<engine::RecordingAudio>(engine::RecordingAudio::Calls::Dropped));
        engine::MessageBox::setShared(std::make_unique<engine::RecordingMessageBox>());

        const engine::Size frame{static_cast<float>(frameWidth), static_cast<float>(frameHeight)};
        engine::Director& director = engine::Director::instance();
        director.setTargetPlatform(engine::Platform::Linux);
        engine::GLView* view = engine::GLView::create("bench");
        view->setFrameSize(frame);
        director.setOpenGLView(view);
        director.resume();
        director.startAnimation();
        m_renderer = engine::SdlRenderer::createHeadless(frame);
        if (!m_renderer) {
            throw std::runtime_error("GameRun: no renderer");
        }
        // The director gets a plain pointer while m_renderer keeps ownership, so the destructor
        // clears the pointer before it frees the renderer.
        director.setRenderer(m_renderer.get());
        m_app = std::make_unique<GameApplication>();
    }
    ~GameRun() {
        engine::Director& director = engine::Director::instance();
        // The scene ends and the pool drains while the application, renderer and services still
        // exist, so whatever is released here can still reach them. Cached textures go before the
        // renderer, and the store before its directory is deleted.
        director.end();
        engine::ReleasePool::drain();
        m_app.reset();
        director.setRenderer(nullptr);
        director.setOpenGLView(nullptr);
        engine::TextureCache::instance().removeAll();
        m_renderer.reset();
        engine::Store::setShared(nullptr);
        engine::Audio::setShared(nullptr);
        engine::MessageBox::setShared(nullptr);
        // With an error code, remove_all reports a failed deletion instead of throwing, and an
        // exception leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    GameApplication& app() { return *m_app; }
    engine::SdlRenderer& renderer() { return *m_renderer; }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            engine::Director::instance().step();
        }
    }
    // Counts 0.02 s to a step and adds 0.5 to round to the nearest: 0.05 s gives 2.5 + 0.5, so 3
    // steps.
    void seconds(double s) { step(static_cast<int>(s / 0.02 + 0.5)); }
    // Press and release at a point given as fractions of the visible area from its bottom left.
    void tap(float a, float b) {
        engine::Director& director = engine::Director::instance();
        const engine::Vec2 origin = director.visibleOrigin();
        const engine::Size size = director.visibleSize();
        // With origin (10, 0) and size 500 x 1000, tap(0.5, 0.25) lands at (260, 250).
        const engine::Vec2 point{origin.x + a * size.width, origin.y + b * size.height};
        director.eventDispatcher().touchBegan(m_touchId, point);
        step();
        // The release carries the same id as its press, and only then does the id grow for the
        // next tap. The steps after press and release make each tap advance the game by two
        // frames.
        director.eventDispatcher().touchEnded(m_touchId++, point);
        step();
    }

private:
    std::string m_dir;
    std::unique_ptr<engine::SdlRenderer> m_renderer;
    std::unique_ptr<GameApplication> m_app;
    int m_touchId = 1;
};
