/*
 * Runs two scenes together for a set time, then hands over to the incoming one. onEnter blocks
 * event dispatch and starts the incoming scene, update adds up the time, and finish retires the
 * outgoing scene, restores events and asks the director to switch. Drawing goes through one
 * painter shared by all transitions, or a plain cut when none is set.
 */
#include "engine/Transition.h"

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Random.h"

#include <algorithm>

namespace engine {
namespace {

TransitionPainter g_painter = nullptr;

} // namespace

void setTransitionPainter(TransitionPainter painter) {
    g_painter = painter;
}

TransitionScene* TransitionScene::create(TransitionStyle style, float durationSeconds, Scene* incoming) {
    if (!incoming) {
        logError("TransitionScene::create: no incoming scene");
        return nullptr;
    }
    return createAndInit<TransitionScene>(style, durationSeconds, incoming);
}

// A negative duration becomes 0, which progress reports as 1 and the first update finishes.
TransitionScene::TransitionScene(TransitionStyle style, float durationSeconds, Scene* incoming)
    : m_style(style), m_durationSeconds(std::max(0.0f, durationSeconds)), m_in(incoming) {}

bool TransitionScene::init() {
    if (!Scene::init()) {
        return false;
    }
    m_tileSeed = randomSeed();
    return true;
}

float TransitionScene::progress() const {
    if (m_durationSeconds <= 0) {
        return 1;
    }
    // 0.3 s into a 1.2 s transition gives 0.25. The clamp holds the value at 1 when the last step
    // overshoots.
    return static_cast<float>(std::clamp(m_elapsedSeconds / m_durationSeconds, 0.0, 1.0));
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    Director::instance().eventDispatcher().setEnabled(false);
    if (m_out) {
        m_out->onExitTransitionDidStart();
    }
    m_in->onEnter();
    scheduleUpdate();
}

void TransitionScene::update(float dt) {
    m_elapsedSeconds += dt;
    // The tolerance lets a sum of frame times that rounding left a hair short still end on this
    // frame.
    if (m_elapsedSeconds >= m_durationSeconds - ActionInterval::EndToleranceSeconds) {
        finish();
    }
}

void TransitionScene::finish() {
    if (m_finished) {
        return;
    }
    m_finished = true;
    unscheduleUpdate();
    if (m_out) {
        if (m_out->isRunning()) {
            m_out->onExit();
        }
        m_out->cleanup();
    }
    Director::instance().eventDispatcher().setEnabled(true);
    // The director switches to the incoming scene and calls its onEnterTransitionDidFinish.
    Director::instance().replaceScene(m_in.get());
}

void TransitionScene::onExit() {
    Scene::onExit();
    // Needed when the scene is left before finish has run; otherwise events would stay disabled.
    Director::instance().eventDispatcher().setEnabled(true);
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    // The incoming scene lives on as the running scene; only drop our references at destruction.
}

void TransitionScene::visit(Renderer& renderer, const DrawState& parent) {
    if (g_painter) {
        g_painter(renderer, *this, parent);
        return;
    }
    // Cuts at the halfway point. Before it, with no outgoing scene, nothing is drawn.
    Scene* first = progress() < 0.5f ? m_out.get() : m_in.get();
    if (first) {
        first->visit(renderer, parent);
    }
}

} // namespace engine
