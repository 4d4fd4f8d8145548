#pragma once

#include "engine/Director.h"
#include "engine/Types.h"

#include <memory>

class GameApplication;
namespace engine {
class Renderer;
}

// What every host does with the game between its own set-up and tear-down: give it a view,
// launch it, step its frames, send it to the background and bring it back, end it. Hosts differ in
// where frames go, where input comes from and which services they install; this is what they share.
// Main thread only, like the game.
class GameRunner {
public:
    GameRunner();
    ~GameRunner();
    GameRunner(const GameRunner&) = delete;
    GameRunner& operator=(const GameRunner&) = delete;

    // Gives the director a view of the frame size, the renderer (null: frames are not drawn) and
    // the platform, then runs the launch hook; the first scene enters on the first frame. The host
    // installs its services (store, audio, message box, host services) before. False when the
    // hook failed.
    bool launch(engine::Size framePixels, engine::Platform platform, engine::Renderer* renderer);
    bool isLaunched() const { return m_app != nullptr; }
    // One fixed step (drawn when the director has a renderer). False once the game has ended itself:
    // no scene runs any more (the back key on the title), and the host ends as the app would.
    bool frame();
    // The frame size changed (the surface was resized). The correction factors stay those of the launch.
    void resize(engine::Size framePixels);
    // The application's lifecycle hooks, each run once per change: a second background event
    // without a return in between does nothing.
    void enterBackground();
    void enterForeground();
    bool inBackground() const { return m_inBackground; }
    // Ends the game for good: runs the background hook unless the game is already away (so that a
    // meditation left this way records its time away, as on a phone), ends the running scene, runs the
    // destruction hook, lets go of the pictures, drops the renderer and flushes the store. The host's
    // services stay installed. Nothing happens before a launch.
    void end();

private:
    // end() without the background hook.
    void shutDown();

    std::unique_ptr<GameApplication> m_app;
    bool m_inBackground = false;
};
