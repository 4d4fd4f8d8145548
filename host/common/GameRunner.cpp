/*
 * Takes one game application through launch, frames, background and end on the engine's shared
 * director. launch() fills m_app and shutDown() empties it; without it the background hooks and
 * shutDown() do nothing. A repeated end() therefore has no effect, and both launch() and the
 * destructor can call it whatever came before.
 */
#include "GameRunner.h"

#include "app/GameApplication.h"
#include "engine/Ref.h"
#include "engine/Store.h"
#include "engine/TextureCache.h"

GameRunner::GameRunner() = default;

GameRunner::~GameRunner() {
    end();
}

bool GameRunner::launch(engine::Size framePixels, engine::Platform platform, engine::Renderer* renderer) {
    end();
    engine::Director& director = engine::Director::instance();
    director.setTargetPlatform(platform);
    engine::GLView* view = engine::GLView::create("Sorahami");
    view->setFrameSize(framePixels);
    director.setOpenGLView(view);
    director.setRenderer(renderer);
    // A game ended while away (an activity finished from the background) left the director paused.
    director.resume();
    director.startAnimation();
    m_inBackground = false;
    m_app = std::make_unique<GameApplication>();
    if (!m_app->applicationDidFinishLaunching()) {
        // Not end(): a game that failed to launch gets no background hook.
        shutDown();
        return false;
    }
    return true;
}

bool GameRunner::frame() {
    engine::Director& director = engine::Director::instance();
    director.step();
    return director.runningScene() != nullptr;
}

void GameRunner::resize(engine::Size framePixels) {
    if (engine::GLView* view = engine::Director::instance().openGLView()) {
        view->setFrameSize(framePixels);
    }
}

void GameRunner::enterBackground() {
    if (m_app && !m_inBackground) {
        m_inBackground = true;
        m_app->applicationDidEnterBackground();
    }
}

void GameRunner::enterForeground() {
    if (m_app && m_inBackground) {
        m_inBackground = false;
        m_app->applicationWillEnterForeground();
    }
}

void GameRunner::end() {
    // Has to come first, since the hook runs on m_app, which shutDown() empties.
    enterBackground();
    shutDown();
}

void GameRunner::shutDown() {
    if (!m_app) {
        return;
    }
    engine::Director& director = engine::Director::instance();
    director.end();
    engine::ReleasePool::drain();
    m_app.reset(); // the destruction hook
    director.setRenderer(nullptr);
    engine::TextureCache::instance().removeAll();
    if (engine::Store::hasShared()) {
        engine::Store::shared().flush();
    }
    // end() sets this through enterBackground(); without the reset an ended game would still
    // report being in the background.
    m_inBackground = false;
}
