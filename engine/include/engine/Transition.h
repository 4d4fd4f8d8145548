#pragma once

#include "engine/Scene.h"

namespace engine {

// How one scene gives way to the next.
enum class TransitionStyle {
    FadeThroughBlack,
    TilesFadeTopRight,  // tiles fade out from the top-right corner towards the bottom left
    TilesTurnOffRandom, // tiles turn off one by one in random order
    TilesFadeUp,        // tiles fade out from the bottom upward
    TilesFadeDown,      // tiles fade out from the top downward
    ProgressInOut,      // the incoming scene grows from the centre outward
    ProgressRadialCW,   // the incoming scene is revealed by a clockwise sweep
};

// A scene that runs two scenes for its duration: the outgoing one (already running) and the incoming
// one, which enters at the start and gets onEnterTransitionDidFinish at the end. Input is blocked
// meanwhile. When it ends, the director's running scene becomes the incoming scene.
class TransitionScene : public Scene {
public:
    friend struct Construct;
    static TransitionScene* create(TransitionStyle style, float durationSeconds, Scene* incoming);

    TransitionStyle style() const { return m_style; }
    float duration() const { return m_durationSeconds; }
    // 0 at the start, 1 at the end.
    float progress() const;
    Scene* incomingScene() const { return m_in.get(); }
    Scene* outgoingScene() const { return m_out.get(); }
    bool isFinished() const { return m_finished; }
    // The seed of the random tile order (TilesTurnOffRandom).
    uint32_t tileSeed() const { return m_tileSeed; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const DrawState& parent) override;
    std::string typeName() const override { return "TransitionScene"; }

    // The director hands over the scene being replaced.
    void setOutgoingScene(Scene* outgoing) { m_out = outgoing; }
    // Ends the transition now (another replacement arrived, or the director ends).
    void finish();

protected:
    TransitionScene(TransitionStyle style, float durationSeconds, Scene* incoming);
    bool init() override;

private:
    TransitionStyle m_style;
    float m_durationSeconds;
    double m_elapsedSeconds = 0;
    RefPtr<Scene> m_in;
    RefPtr<Scene> m_out;
    uint32_t m_tileSeed = 0;
    bool m_finished = false;
};

// Draws a transition's frame; the pixels layer installs one. Without one both scenes are drawn
// as the style suggests in the simplest way (outgoing first, then incoming once half-way).
using TransitionPainter = void (*)(Renderer& renderer, TransitionScene& transition, const DrawState& parent);
void setTransitionPainter(TransitionPainter painter);

} // namespace engine
