#pragma once

#include "engine/Action.h"
#include "engine/EventDispatcher.h"
#include "engine/Ref.h"
#include "engine/Scheduler.h"
#include "engine/Types.h"

#include <string>

namespace engine {

class Renderer;
class Scene;

// The platform the game runs on; the numbers are the codes the game compares against.
enum class Platform { Windows = 0, Linux = 1, Mac = 2, Android = 3, IPhone = 4, IPad = 5 };
const char* platformName(Platform platform);
// Accepts "linux", "android", "ios-phone", "ios-tablet", "windows", "mac".
bool parsePlatform(const std::string& name, Platform& out);

enum class ResolutionPolicy {
    // Scale uniformly so the design area fills the whole frame; what overflows is cropped.
    NoBorder,
    // Scale uniformly so the whole design area is visible; the rest of the frame is empty.
    ShowAll,
};

// The display surface: the frame in pixels and how the design resolution is fitted into it.
class GLView : public Ref {
public:
    static GLView* create(const std::string& name);
    const std::string& name() const { return m_name; }

    Size frameSize() const { return m_frameSize; }
    void setFrameSize(Size pixels);
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size designResolutionSize() const { return m_designSize; }
    // The part of the design area that is on screen, and where it starts, in design units.
    Size visibleSize() const;
    Vec2 visibleOrigin() const;
    // Design units to frame pixels.
    float scale() const { return m_scale; }
    // A frame pixel (origin at the top left, y down) to design coordinates (y up).
    Vec2 frameToDesign(Vec2 pixel) const;
    Vec2 designToFrame(Vec2 point) const;

private:
    explicit GLView(std::string name) : m_name(std::move(name)) {}
    void updateScale();
    std::string m_name;
    Size m_frameSize{577, 1024};
    Size m_designSize{577, 1024};
    ResolutionPolicy m_policy = ResolutionPolicy::NoBorder;
    float m_scale = 1;
    template <typename T, typename... Args> friend T* makeAutoreleased(Args&&...);
};

// Runs one scene at a time, in fixed frames.
class Director {
public:
    static Director& instance();

    // --- Scenes -----------------------------------------------------------------------------
    // The scene starts running on the next step().
    void runWithScene(Scene* scene);
    // Replaces the running scene on the next step(); a TransitionScene keeps both scenes alive until it ends.
    void replaceScene(Scene* scene);
    Scene* runningScene() const { return m_runningScene.get(); }
    // The running scene, or the incoming scene when a transition runs.
    Scene* currentContentScene() const;
    bool isInTransition() const;
    // Ends the running scene, drops every listener and restarts the frame count (end of the program, tests).
    // The scene itself is freed when the release pool is next drained (the next step, or
    // ReleasePool::drain()).
    void end();

    // --- Time -------------------------------------------------------------------------------
    // One frame: actions, per-frame updates, timers, the pending scene change, drawing, deferred releases.
    void step();
    float animationInterval() const { return m_intervalSeconds; }
    void setAnimationInterval(float seconds) { m_intervalSeconds = seconds; }
    uint64_t totalFrames() const { return m_totalFrames; }
    // A paused director still draws but does not advance time.
    void pause() { m_paused = true; }
    void resume() { m_paused = false; }
    bool isPaused() const { return m_paused; }
    // With the animation stopped the host does not call step() at all.
    void stopAnimation() { m_animating = false; }
    void startAnimation() { m_animating = true; }
    bool isAnimating() const { return m_animating; }
    void setDisplayStats(bool shown) { m_displayStats = shown; }
    bool isDisplayingStats() const { return m_displayStats; }

    // --- Display ----------------------------------------------------------------------------
    GLView* openGLView() const { return m_view.get(); }
    void setOpenGLView(GLView* view) { m_view = view; }
    // Shorthands for the view's geometry, in design units.
    Size winSize() const;
    Size visibleSize() const;
    Vec2 visibleOrigin() const;
    float contentScaleFactor() const { return m_contentScaleFactor; }
    void setContentScaleFactor(float factor) { m_contentScaleFactor = factor > 0 ? factor : 1; }
    Platform targetPlatform() const { return m_platform; }
    void setTargetPlatform(Platform platform) { m_platform = platform; }
    // Draws each frame when set; null runs without drawing.
    void setRenderer(Renderer* renderer) { m_renderer = renderer; }
    Renderer* renderer() const { return m_renderer; }
    // Drawing is most of a frame's cost: a host that shows nothing (headless automation) draws only
    // when a picture is wanted, through drawNow() or a screen capture.
    enum class Drawing { EveryFrame, OnRequest };
    void setDrawing(Drawing drawing) { m_drawing = drawing; }
    Drawing drawing() const { return m_drawing; }
    // Draws the world as it stands, without stepping it; nothing without a renderer.
    void drawNow() { drawScene(); }

    Scheduler& scheduler() { return m_scheduler; }
    ActionManager& actionManager() { return m_actionManager; }
    EventDispatcher& eventDispatcher() { return m_eventDispatcher; }

private:
    Director() = default;
    void switchToPendingScene();
    void drawScene();

    RefPtr<Scene> m_runningScene;
    RefPtr<Scene> m_pendingScene;
    RefPtr<GLView> m_view;
    Scheduler m_scheduler;
    ActionManager m_actionManager;
    EventDispatcher m_eventDispatcher;
    Renderer* m_renderer = nullptr;
    Drawing m_drawing = Drawing::EveryFrame;
    float m_intervalSeconds = 0.02f;
    float m_contentScaleFactor = 1;
    uint64_t m_totalFrames = 0;
    Platform m_platform = Platform::Linux;
    bool m_paused = false;
    bool m_animating = true;
    bool m_displayStats = false;
    // A scene left the stage in this step, or began to leave it through a transition: unused pictures
    // (its own, once the release pool has freed it) go at the end of the step.
    bool m_sceneEnded = false;
};

} // namespace engine
