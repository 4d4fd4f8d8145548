#pragma once

#include "CommandLine.h"
#include "DesktopInput.h"
#include "GameRunner.h"
#include "MainThreadQueue.h"
#include "Script.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class BackgroundAudio;
}
class Screen;
class DataLock;

// The sorahami program: sets up the engine's services for the desktop, runs the game's
// application hooks, and drives frames from the window's events or from a script.
class DesktopApp {
public:
    explicit DesktopApp(CommandLine options);
    ~DesktopApp();

    // The process exit code: 0 on success.
    int run();

private:
    bool setUp();
    void tearDown();
    // The background hook, once, when the program ends.
    void leave();
    // One frame: host answers, the game's step, presentation; in a window also events and pacing.
    void frame();
    void pollEvents();
    void toggleFullscreen();
    // What the keyboard asks of the program itself (DesktopInput::Request).
    void handleRequest(DesktopInput::Request request);
    // Writes the frame as PNG into the pictures folder and tells the player where.
    void saveScreenshot();
    void reloadContent();
    // The writers' start: a story page or a meditation part instead of the first scene.
    void startWhereAsked();
    // False, after telling the player, when another program plays on this data directory.
    bool lockDataDirectory(const std::string& directory);
    // Where the store opens: the data directory, or for a writer's jump a scratch copy of its save.
    // Nothing when no copy can be made: the jump is not made.
    std::optional<std::string> openSaveDirectory(const std::string& dataDirectory);
    void restoreWindow();
    void rememberWindow();
    bool runScript(const std::vector<ScriptCommand>& commands);
    bool runCommand(const ScriptCommand& command);
    void touchAt(int phase, float a, float b);
    void dumpStore() const;

    CommandLine m_options;
    std::unique_ptr<Screen> m_screen;
    GameRunner m_game;
    std::unique_ptr<DesktopInput> m_input;
    // The audio while its device is being opened; null once it is in use.
    engine::BackgroundAudio* m_audio = nullptr;
    MainThreadQueue m_queue;
    bool m_running = true;
    bool m_sdlStarted = false;
    // When the next frame is due (windowed).
    std::chrono::steady_clock::time_point m_nextFrame;
    int m_scriptTouchId = 1000;
    // The window's place and size out of fullscreen, for the next start.
    int m_windowX = 0, m_windowY = 0, m_windowWidth = 0, m_windowHeight = 0;
    std::unique_ptr<DataLock> m_lock;
    // A writer's jump: the scratch copy of the save it plays on, and the notice that says so.
    std::filesystem::path m_scratchSave;
    std::string m_jumpNotice;
    bool m_showJumpNotice = false;
};
