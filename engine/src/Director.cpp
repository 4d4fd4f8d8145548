/*
 * Keeps the running scene, drives it one frame at a time, and converts between window pixels and
 * design coordinates. A scene change is only recorded in m_pendingScene; step() carries it out
 * after actions and timers and before drawing, so a scene is not swapped out under its own update.
 * Scenes that leave go to the release pool and can die at the end of the frame, which is also when
 * unused textures are dropped. A running TransitionScene gets special handling, because the scene
 * it brings in has already been entered.
 */
#include "engine/Director.h"

#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/TextureCache.h"
#include "engine/Transition.h"

#include <algorithm>

namespace engine {
namespace {

// Moves a reference into the release pool so the object survives the current callback chain.
template <typename T> void deferRelease(RefPtr<T>& pointer) {
    // The extra retain is what the pool's later release takes back, so reset() can drop this
    // reference without destroying the object. A null pointer is left alone, as on the first scene
    // switch.
    if (T* object = pointer.get()) {
        object->retain();
        object->autorelease();
        pointer.reset();
    }
}

} // namespace

const char* platformName(Platform platform) {
    switch (platform) {
    case Platform::Windows:
        return "windows";
    case Platform::Linux:
        return "linux";
    case Platform::Mac:
        return "mac";
    case Platform::Android:
        return "android";
    case Platform::IPhone:
        return "ios-phone";
    case Platform::IPad:
        return "ios-tablet";
    }
    return "?";
}

// Compares against platformName, so the two directions cannot disagree; a new platform must join
// this list as well as that switch. The match is exact, and out keeps its old value on failure.
bool parsePlatform(const std::string& name, Platform& out) {
    for (Platform p : {Platform::Windows, Platform::Linux, Platform::Mac, Platform::Android, Platform::IPhone,
                       Platform::IPad}) {
        if (name == platformName(p)) {
            out = p;
            return true;
        }
    }
    return false;
}

// --- GLView ---------------------------------------------------------------------------------

GLView* GLView::create(const std::string& name) {
    return makeAutoreleased<GLView>(name);
}

void GLView::setFrameSize(Size pixels) {
    m_frameSize = pixels;
    updateScale();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    m_designSize = {width, height};
    m_policy = policy;
    updateScale();
}

// NoBorder takes the larger ratio, so the design fills the frame and part of it is cut off; other
// policies take the smaller one, so all of it fits. A 577x1024 design in a 1154x1536 frame has
// ratios 2 and 1.5: NoBorder scales by 2, the others by 1.5. Until both sizes are positive the
// scale is 1, which keeps the divisions by m_scale valid.
void GLView::updateScale() {
    if (m_designSize.width <= 0 || m_designSize.height <= 0 || m_frameSize.width <= 0 ||
        m_frameSize.height <= 0) {
        m_scale = 1;
        return;
    }
    const float sx = m_frameSize.width / m_designSize.width;
    const float sy = m_frameSize.height / m_designSize.height;
    m_scale = m_policy == ResolutionPolicy::NoBorder ? std::max(sx, sy) : std::min(sx, sy);
}

// In the NoBorder example of updateScale, 1536 / 2 leaves 768 of the 1024 design rows visible, and
// visibleOrigin centres them by starting at y = 128.
Size GLView::visibleSize() const {
    if (m_policy == ResolutionPolicy::NoBorder) {
        return {std::min(m_designSize.width, m_frameSize.width / m_scale),
                std::min(m_designSize.height, m_frameSize.height / m_scale)};
    }
    return m_designSize;
}

Vec2 GLView::visibleOrigin() const {
    const Size visible = visibleSize();
    return {(m_designSize.width - visible.width) / 2, (m_designSize.height - visible.height) / 2};
}

// Frame pixels count y downwards from the top, design points upwards from the bottom, hence the
// flip. The offsets are the margins around the centred design and turn negative where it is cut
// off: in the same example offsetY is -256, so pixel (0, 0) becomes (0, 896), the top of the
// visible part. designToFrame is the exact inverse and must change together with this.
Vec2 GLView::frameToDesign(Vec2 pixel) const {
    const float offsetX = (m_frameSize.width - m_designSize.width * m_scale) / 2;
    const float offsetY = (m_frameSize.height - m_designSize.height * m_scale) / 2;
    return {(pixel.x - offsetX) / m_scale, (m_frameSize.height - pixel.y - offsetY) / m_scale};
}

Vec2 GLView::designToFrame(Vec2 point) const {
    const float offsetX = (m_frameSize.width - m_designSize.width * m_scale) / 2;
    const float offsetY = (m_frameSize.height - m_designSize.height * m_scale) / 2;
    return {point.x * m_scale + offsetX, m_frameSize.height - (point.y * m_scale + offsetY)};
}

// --- Director -------------------------------------------------------------------------------

Director& Director::instance() {
    // Never destroyed: nodes released during static destruction still reach it.
    static Director* director = new Director;
    return *director;
}

Size Director::winSize() const {
    return m_view ? m_view->designResolutionSize() : Size{577, 1024};
}
Size Director::visibleSize() const {
    return m_view ? m_view->visibleSize() : winSize();
}
Vec2 Director::visibleOrigin() const {
    return m_view ? m_view->visibleOrigin() : Vec2{};
}

void Director::runWithScene(Scene* scene) {
    if (m_runningScene) {
        logWarning("Director::runWithScene: a scene is already running; replacing it");
    }
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        logError("Director::replaceScene: null scene (its factory failed); the running scene stays");
        return;
    }
    // Nothing is entered or exited yet. A later request before the switch replaces this one, so
    // the last caller wins.
    m_pendingScene = scene;
}

Scene* Director::currentContentScene() const {
    if (auto* transition = dynamic_cast<TransitionScene*>(m_runningScene.get())) {
        return transition->incomingScene();
    }
    return m_runningScene.get();
}

bool Director::isInTransition() const {
    return dynamic_cast<TransitionScene*>(m_runningScene.get()) != nullptr;
}

void Director::switchToPendingScene() {
    // A loop, because the handlers called below may ask for yet another scene; that one is then
    // shown in the same frame.
    while (m_pendingScene) {
        RefPtr<Scene> next = std::move(m_pendingScene);
        m_pendingScene.reset();
        auto* running = dynamic_cast<TransitionScene*>(m_runningScene.get());
        if (running && !running->isFinished()) {
            // A new scene arrives mid-transition: complete the transition first.
            running->finish();
            // Whatever finish() asked for is dropped: next was taken out beforehand and is the
            // newer wish.
            m_pendingScene.reset();
        }
        if (running) {
            // Hand over from the transition to its incoming scene, which is already running.
            RefPtr<Scene> incoming = running->incomingScene();
            running->onExit();
            running->cleanup();
            deferRelease(m_runningScene);
            m_sceneEnded = true;
            m_runningScene = incoming;
            incoming->onEnterTransitionDidFinish();
            // When the request was for the incoming scene itself, the handover above was the whole
            // switch. Going on would exit that scene and enter it a second time.
            if (next == incoming.get()) {
                continue;
            }
        }
        Scene* old = m_runningScene.get();
        auto* transition = dynamic_cast<TransitionScene*>(next.get());
        if (old) {
            if (transition) {
                // The old scene gets no exit calls here, since the transition still has to show
                // it.
                transition->setOutgoingScene(old);
                // Both scenes' pictures are about to be held at once: the unused ones go first.
                m_sceneEnded = true;
            } else {
                old->onExitTransitionDidStart();
                old->onExit();
                old->cleanup();
                m_sceneEnded = true;
            }
        }
        deferRelease(m_runningScene);
        // Set before onEnter, so that code run from there already finds the new scene as the
        // running one. A transition gets no onEnterTransitionDidFinish; its incoming scene
        // receives that call at the handover above.
        m_runningScene = next;
        next->onEnter();
        if (!transition) {
            next->onEnterTransitionDidFinish();
        }
    }
}

void Director::step() {
    if (!m_animating) {
        return;
    }
    // Pausing stops only actions and timers; scene switches, drawing and the release pool go on.
    if (!m_paused) {
        m_actionManager.update(m_intervalSeconds);
        m_scheduler.update(m_intervalSeconds);
    }
    // A scene asked for during this frame (or by runWithScene before it) is shown in this frame.
    switchToPendingScene();
    ++m_totalFrames;
    if (m_drawing == Drawing::EveryFrame) {
        drawScene();
    }
    // The pool is emptied before the textures are swept: a scene that left in this frame still
    // holds its pictures until then, and they would count as used.
    ReleasePool::drain();
    if (m_sceneEnded) {
        m_sceneEnded = false;
        TextureCache::instance().removeUnusedTextures();
    }
}

void Director::drawScene() {
    if (!m_renderer) {
        return;
    }
    m_renderer->beginFrame();
    if (m_runningScene) {
        m_runningScene->visit(*m_renderer, DrawState{});
    }
    m_renderer->endFrame();
}

void Director::end() {
    // Dropped first, so that a scene requested but not yet shown never starts.
    m_pendingScene.reset();
    if (m_runningScene) {
        if (auto* transition = dynamic_cast<TransitionScene*>(m_runningScene.get())) {
            transition->finish();
            m_pendingScene.reset();
            switchToPendingScene();
        }
    }
    if (m_runningScene) {
        // Keep the scene alive through its own exit handlers.
        RefPtr<Scene> scene = m_runningScene;
        scene->onExitTransitionDidStart();
        scene->onExit();
        scene->cleanup();
        deferRelease(m_runningScene);
    }
    m_eventDispatcher.removeAll();
    // The dispatcher outlives the run, so input switched off by the ended scene would otherwise
    // stay off for the next one.
    m_eventDispatcher.setEnabled(true);
    // The scene is released with the release pool, not here: end() may be called from a callback of
    // that very scene (the back key on the title), which must be able to return.
    m_totalFrames = 0;
}

} // namespace engine
