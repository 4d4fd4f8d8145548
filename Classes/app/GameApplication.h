#pragma once

#include <functional>

namespace engine {
class Scene;
}

// The colour, depth and stencil bits the game asks of the display surface.
struct GLContextAttributes {
    int redBits, greenBits, blueBits, alphaBits, depthBits, stencilBits;
};

// A resource set: the picture size it was drawn for and the directory that holds it.
struct Resource {
    float width;
    float height;
    char directory[100];
};

extern const Resource designResolutionSize;
extern const Resource largeResource;
extern const Resource xlargeResource;

// The game's entry point: the host calls these hooks when the display is configured, when launching
// has finished, when the app goes to the background and comes back, and when it ends.
class GameApplication {
public:
    // Makers of the three possible first scenes; the defaults are the game's scenes.
    struct FirstScenes {
        std::function<engine::Scene*()> title;
        std::function<engine::Scene*()> meditation;
        std::function<engine::Scene*()> story;
    };
    static FirstScenes gameScenes();

    GameApplication();
    explicit GameApplication(FirstScenes scenes);
    ~GameApplication();
    GameApplication(const GameApplication&) = delete;
    GameApplication& operator=(const GameApplication&) = delete;

    static GLContextAttributes initGLContextAttrs();
    bool applicationDidFinishLaunching();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    // The resource directory chosen at launch.
    const char* resourceDirectory() const { return m_Resource ? m_Resource->directory : ""; }

    // The three correction factors, from the frame size in pixels.
    static float sizeCorrection(float frameWidth, float frameHeight);
    static float bgCorrection(float sizeCorrection);
    static float adHeightCorrection(float sizeCorrection, float frameHeight);

private:
    // "GameFlag" is set and the meditation scene is really on screen.
    static bool meditationRunning();
    FirstScenes m_Scenes;
    const Resource* m_Resource = nullptr;
    bool m_Launched = false;
};
