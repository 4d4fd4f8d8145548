#include "DesktopApp.h"

#include "ContentTools.h"
#include "DataLock.h"
#include "DesktopHostServices.h"
#include "DesktopInput.h"
#include "DesktopSpeech.h"
#include "Notice.h"
#include "Screen.h"
#include "WindowState.h"
#include "app/DataManager.h"
#include "engine/Audio.h"
#include "engine/BackgroundAudio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "engine/Random.h"
#include "engine/RecordingAudio.h"
#include "engine/Scene.h"
#include "engine/Store.h"
#include "meditation/GameScene.h"
#include "story/AdvScene.h"
#include "text/Language.h"
#include "text/UiText.h"

#include <SDL.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace {

// Passed to touchAt() as a plain int, since the header declares the parameter that way; a value
// that is neither Began nor Moved is handled as Ended.
enum TouchPhase { Began, Moved, Ended };

// The language of the desktop's messages, as POSIX ranks the variables: LC_ALL, LC_MESSAGES, LANG.
std::string localeLanguage() {
    // An empty variable counts as unset, so LC_ALL="" with LANG="ja_JP.UTF-8" yields the latter.
    // The value is returned whole, with territory and encoding still attached.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return value;
        }
    }
    return "";
}

// Integer arithmetic throughout: a screen 1080 high gives 1080 * 85 / 100 = 918 and a width of 918
// * 9 / 16 = 516. A screen 500 high would give 425, which the lower limit raises to 480, so the
// frame is 270 by 480. When SDL cannot tell the display mode, 960 stays and the width is 540.
engine::Size defaultWindowFrame() {
    // 9:16, as tall as 85% of the screen allows.
    SDL_DisplayMode mode;
    int height = 960;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.h > 0) {
        height = std::max(480, mode.h * 85 / 100);
    }
    return {static_cast<float>(height * 9 / 16), static_cast<float>(height)};
}

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : ".";
}

// XDG_PICTURES_DIR as ~/.config/user-dirs.dirs (or $XDG_CONFIG_HOME's) names it: a line
// XDG_PICTURES_DIR="$HOME/..." or "/...", the shell's backslash escapes inside the quotes. "" when
// the file or the line is missing or is written some other way. The file is read as a few KiB at most.
std::string picturesFromUserDirs() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path file =
        config && config[0] == '/' ? std::filesystem::path(config) / "user-dirs.dirs"
                                   : std::filesystem::path(homeDirectory()) / ".config" / "user-dirs.dirs";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) ||
        std::filesystem::file_size(file, error) > 64 * 1024 || error) {
        return "";
    }
    std::ifstream in(file);
    std::string found;
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        std::string value;
        bool closed = false;
        for (size_t i = start + key.size(); i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed) {
            continue;
        }
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            found = homeDirectory() + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            found = value;
        }
    }
    return found;
}

// The pictures folder as xdg-user-dir names it (user-dirs.dirs, else $XDG_PICTURES_DIR), else
// ~/Pictures, with the program's own folder.
std::filesystem::path screenshotFolder() {
    const std::string fromUserDirs = picturesFromUserDirs();
    if (!fromUserDirs.empty()) {
        return std::filesystem::path(fromUserDirs) / "sorahami";
    }
    const char* pictures = std::getenv("XDG_PICTURES_DIR");
    if (pictures && *pictures) {
        return std::filesystem::path(pictures) / "sorahami";
    }
    return std::filesystem::path(homeDirectory()) / "Pictures" / "sorahami";
}

// The borders SDL knows of around the window's client area; none where it knows none (yet).
WindowState::Borders bordersOf(SDL_Window* window) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
        return {};
    }
    return {top, left};
}

// The frame's top left, which is what the window's place means here (WindowState).
void framePosition(SDL_Window* window, int& x, int& y) {
    WindowState::Point client;
    SDL_GetWindowPosition(window, &client.x, &client.y);
    const WindowState::Point frame = WindowState::frameOf(client, bordersOf(window));
    x = frame.x;
    y = frame.y;
}

} // namespace

DesktopApp::DesktopApp(CommandLine options) : m_options(std::move(options)) {}

// Covers the paths on which run() returns early, such as a setUp() that failed halfway; after a
// full run it is the second call of tearDown().
DesktopApp::~DesktopApp() {
    tearDown();
}

bool DesktopApp::setUp() {
    if (m_options.headless) {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "sorahami: cannot start SDL: %s\n", SDL_GetError());
        return false;
    }
    m_sdlStarted = true;
    // Game controllers, also those plugged in later; the game plays on without them.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        engine::logWarning("sorahami: game controllers are unavailable: %s", SDL_GetError());
    }

    engine::Platform platform = engine::Platform::Linux;
    engine::parsePlatform(m_options.platform, platform);
    engine::Size frame{static_cast<float>(m_options.frameWidth), static_cast<float>(m_options.frameHeight)};
    if (frame.width <= 0) {
        frame = m_options.headless ? engine::Size{640, 1136} : defaultWindowFrame();
    }

    const int64_t epoch = m_options.clockEpochSeconds.value_or(engine::Clock::now());
    if (m_options.headless) {
        engine::Clock::setFixed(epoch);
    } else if (m_options.clockEpochSeconds) {
        engine::Clock::startFrom(epoch);
    }
    if (m_options.seed) {
        engine::setRandomSeed(*m_options.seed);
    }

    engine::FileUtils& files = engine::FileUtils::instance();
    if (!m_options.dataDirectory.empty()) {
        files.setWritablePath(m_options.dataDirectory);
    }
    files.setResourceRoot(m_options.assetDirectory);
    if (!lockDataDirectory(files.writablePath())) {
        return false;
    }
    const std::optional<std::string> saveDirectory = openSaveDirectory(files.writablePath());
    if (!saveDirectory) {
        return false;
    }
    engine::Store::setShared(engine::Store::open(*saveDirectory));

    m_screen = Screen::open(m_options.headless, frame, "Sorahami");
    if (!m_screen) {
        return false;
    }
    // Headless, nobody looks at the frames: a long script runs many times faster drawing only what a
    // screenshot (or the game's own capture) needs.
    engine::Director::instance().setDrawing(m_options.headless && !m_options.drawEveryFrame
                                                ? engine::Director::Drawing::OnRequest
                                                : engine::Director::Drawing::EveryFrame);
    // The window as it was left, before the input learns its size.
    restoreWindow();
    engine::Size windowSize = m_screen->framePixels();
    if (SDL_Window* window = m_screen->window()) {
        SDL_SetWindowResizable(window, SDL_TRUE);
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        windowSize = {static_cast<float>(w), static_cast<float>(h)};
    }
    m_input = std::make_unique<DesktopInput>(m_screen->framePixels(), windowSize);

    if (m_options.headless) {
        engine::Audio::setShared(
            std::make_unique<engine::RecordingAudio>(engine::RecordingAudio::Calls::Dropped));
        engine::MessageBox::setShared(std::make_unique<engine::RecordingMessageBox>());
    } else {
        // The sound device opens while the first picture is made and shown.
        auto audio = std::make_unique<engine::BackgroundAudio>([] {
            std::unique_ptr<engine::Audio> opened = engine::createMixerAudio();
            // SDL keeps per-thread data (its error text) for a thread it did not create; this one
            // ends here, so that data goes with it.
            SDL_TLSCleanup();
            return opened;
        });
        m_audio = audio.get();
        engine::Audio::setShared(std::move(audio));
        engine::MessageBox::setShared(engine::createDialogMessageBox(m_screen->window()));
    }
    HostServices::setShared(std::make_unique<DesktopHostServices>(
        m_queue, m_screen->window(), files.writablePath(),
        DesktopHostServices::openReminders(m_options.headless, files.writablePath())));
    // Headless runs (tests, automation) keep the logging voice: they say nothing aloud.
    if (!m_options.headless) {
        SpeechService::setShared(std::make_unique<DesktopSpeech>());
    }

    // A first start (and a data reset) picks the language from the desktop's locale.
    Language::setSystemLanguage(localeLanguage());
    if (!m_game.launch(m_screen->framePixels(), platform, m_screen->renderer())) {
        return false;
    }
    if (m_options.resourcesDirectory.empty()) {
        m_options.resourcesDirectory = contenttools::defaultResources();
    }
    startWhereAsked();
    return true;
}

bool DesktopApp::lockDataDirectory(const std::string& directory) {
    DataLock::Outcome outcome = DataLock::Outcome::Unavailable;
    std::string why;
    m_lock = DataLock::take(directory, outcome, why);
    if (outcome == DataLock::Outcome::Unavailable) {
        engine::logWarning("sorahami: the data directory cannot be locked (%s); the game goes on",
                           why.c_str());
    }
    if (outcome != DataLock::Outcome::HeldElsewhere) {
        return true;
    }
    // Nothing of this save is opened: the running program keeps it. The player's language is in that
    // save, so the desktop's locale picks the message's.
    Language::setSystemLanguage(localeLanguage());
    const std::string text = UiText::table(Language::systemDefault()).alreadyRunning;
    std::fprintf(stderr, "sorahami: %s (%s)\n", text.c_str(), directory.c_str());
    if (m_options.headless) {
        engine::MessageBox::setShared(std::make_unique<engine::RecordingMessageBox>());
    } else {
        engine::MessageBox::setShared(engine::createDialogMessageBox(nullptr));
    }
    engine::MessageBox::shared().show(text, "");
    engine::MessageBox::setShared(nullptr);
    return false;
}

std::optional<std::string> DesktopApp::openSaveDirectory(const std::string& dataDirectory) {
    if (!m_options.chapter && !m_options.meditation) {
        return dataDirectory;
    }
    // A writer's jump plays on a copy of the save in a scratch directory, removed at the end: the
    // pages and parts it reaches never become the player's progress.
    char pattern[] = "/tmp/sorahami-jump-XXXXXX";
    const char* scratch = mkdtemp(pattern);
    if (!scratch) {
        std::fprintf(stderr,
                     "sorahami: no scratch directory for the save's copy (%s); the jump is not made\n",
                     std::strerror(errno));
        return std::nullopt;
    }
    m_scratchSave = scratch;
    for (const char* name : {"save.sqlite3", "save.sqlite3-wal"}) {
        std::error_code error;
        const std::filesystem::path from = std::filesystem::path(dataDirectory) / name;
        if (std::filesystem::is_regular_file(from, error)) {
            std::filesystem::copy_file(from, m_scratchSave / name, error);
            if (error) {
                engine::logWarning("sorahami: cannot copy %s for the jump: %s", from.c_str(),
                                   error.message().c_str());
            }
        }
    }
    m_jumpNotice = "書き手の起動: セーブの写しで遊んでいます。進行状況は保存されません";
    std::fprintf(stderr, "sorahami: %s plays on a copy of the save in %s; the save in %s stays as it was\n",
                 m_options.chapter ? "--chapter" : "--meditation", m_scratchSave.c_str(),
                 dataDirectory.c_str());
    return m_scratchSave.string() + "/";
}

void DesktopApp::startWhereAsked() {
    if (!m_options.chapter && !m_options.meditation) {
        return;
    }
    DataManager* data = DataManager::sharedDataManager();
    data->m_ReplayMode = false;
    engine::Scene* scene = nullptr;
    if (m_options.chapter) {
        data->m_CurrentChapter = *m_options.chapter;
        data->m_StartPage = m_options.page.value_or(0);
        scene = AdvScene::createScene();
    } else {
        data->m_CurrentChapter = *m_options.meditation;
        scene = GameScene::createScene();
    }
    if (scene) {
        engine::Director::instance().replaceScene(scene);
        m_showJumpNotice = true;
    } else {
        engine::logError("sorahami: the asked scene could not be built; the game starts as usual");
    }
}

void DesktopApp::restoreWindow() {
    SDL_Window* window = m_screen->window();
    if (!window) {
        return;
    }
    framePosition(window, m_windowX, m_windowY);
    SDL_GetWindowSize(window, &m_windowWidth, &m_windowHeight);
    const auto saved = WindowState::load(WindowState::fileIn(engine::FileUtils::instance().writablePath()));
    if (!saved) {
        return;
    }
    SDL_Rect usable{0, 0, 0, 0};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    SDL_GetDisplayUsableBounds(display, &usable);
    const WindowState fitted = saved->fittedTo({usable.x, usable.y, usable.w, usable.h});
    SDL_SetWindowSize(window, fitted.width, fitted.height);
    const WindowState::Point request = WindowState::requestFor({fitted.x, fitted.y}, bordersOf(window));
    SDL_SetWindowPosition(window, request.x, request.y);
    m_windowX = fitted.x;
    m_windowY = fitted.y;
    m_windowWidth = fitted.width;
    m_windowHeight = fitted.height;
    if (fitted.fullscreen) {
        toggleFullscreen();
    }
}

void DesktopApp::rememberWindow() {
    SDL_Window* window = m_screen ? m_screen->window() : nullptr;
    if (!window) {
        return;
    }
    WindowState state;
    state.fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!state.fullscreen) {
        framePosition(window, m_windowX, m_windowY);
        SDL_GetWindowSize(window, &m_windowWidth, &m_windowHeight);
    }
    state.x = m_windowX;
    state.y = m_windowY;
    state.width = m_windowWidth;
    state.height = m_windowHeight;
    if (state.width > 0 && state.height > 0) {
        state.save(WindowState::fileIn(engine::FileUtils::instance().writablePath()));
    }
}

void DesktopApp::handleRequest(DesktopInput::Request request) {
    switch (request) {
    case DesktopInput::Request::ToggleFullscreen:
        toggleFullscreen();
        break;
    case DesktopInput::Request::Screenshot:
        saveScreenshot();
        break;
    case DesktopInput::Request::Reload:
        reloadContent();
        break;
    case DesktopInput::Request::None:
        break;
    }
}

void DesktopApp::saveScreenshot() {
    engine::Director& director = engine::Director::instance();
    if (director.drawing() == engine::Director::Drawing::OnRequest) {
        director.drawNow();
    }
    const std::filesystem::path folder = screenshotFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::time_t now = static_cast<std::time_t>(engine::Clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path file = folder / (std::string("sorahami-") + stamp + ".png");
    for (int n = 2; std::filesystem::exists(file, error); ++n) {
        file = folder / (std::string("sorahami-") + stamp + "-" + std::to_string(n) + ".png");
    }
    // The frame is written before the notice joins it.
    std::string why;
    const bool saved = m_screen->saveLastFrame(file.string(), why);
    const std::string notice = saved ? UiText::current().screenshotSaved + file.string()
                                     : UiText::current().screenshotFailed + file.string() + " (" + why + ")";
    engine::log(saved ? engine::LogLevel::Info : engine::LogLevel::Warning, "sorahami: %s", notice.c_str());
    showNotice({notice}, 2.0f);
}

void DesktopApp::reloadContent() {
    const contenttools::ReloadResult result = contenttools::reloadRunning(m_options.resourcesDirectory);
    // Refused files stay on screen long enough to read their faults.
    showNotice(result.messages, result.reloaded ? 2.0f : 8.0f);
}

void DesktopApp::leave() {
    // Leaving the program (the window closed, a script's quit, the game's own end) is going away
    // for good: the background hook runs, while the store is open, so that a meditation left this
    // way records its time away as it would on a phone.
    m_game.enterBackground();
}

void DesktopApp::tearDown() {
    rememberWindow();
    m_game.end(); // flushes the store
    if (!m_scratchSave.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_scratchSave, error);
        m_scratchSave.clear();
    }
    m_lock.reset();
    HostServices::setShared(nullptr);
    SpeechService::setShared(nullptr);
    engine::Audio::setShared(nullptr);
    m_audio = nullptr;
    engine::MessageBox::setShared(nullptr);
    m_screen.reset();
    m_input.reset(); // closes its game controllers while SDL still runs
    if (m_sdlStarted) {
        SDL_Quit();
        m_sdlStarted = false;
    }
}

// Returns 2 when the script cannot be loaded, 1 when the setup or a script command fails, and 0
// otherwise. The script is parsed before setUp(), so a mistake in it is reported without a window
// opening.
int DesktopApp::run() {
    std::vector<ScriptCommand> script;
    if (!m_options.scriptFile.empty()) {
        ScriptParse parsed = loadScript(m_options.scriptFile);
        if (!parsed.error.empty()) {
            std::fprintf(stderr, "sorahami: %s\n", parsed.error.c_str());
            return 2;
        }
        script = std::move(parsed.commands);
    }
    if (!setUp()) {
        return 1;
    }
    bool ok = true;
    // Set only now, so that the time spent in setUp() does not count as a stall in the first
    // frame's pacing.
    m_nextFrame = std::chrono::steady_clock::now();
    frame(); // the first scene enters
    if (!script.empty()) {
        ok = runScript(script);
    }
    // In a window the program stays open after the script, even a failed one, and the exit code
    // still reports the failure. Headless it ends with the script; with no script, after the
    // single frame above.
    if (!m_options.headless) {
        while (m_running) {
            frame();
        }
    }
    leave();
    // After leave(), so the dump includes what the background hook stored, and before tearDown()
    // ends the game.
    if (m_options.dumpStore) {
        dumpStore();
    }
    tearDown();
    return ok ? 0 : 1;
}

void DesktopApp::frame() {
    if (!m_options.headless) {
        pollEvents();
    }
    m_queue.runDue();
    if (m_audio && m_audio->adoptIfReady()) {
        m_audio = nullptr;
    }
    engine::Director& director = engine::Director::instance();
    if (m_showJumpNotice && !director.isInTransition() && director.runningScene()) {
        // Once the asked scene runs: a scene change takes a notice away.
        m_showJumpNotice = false;
        showNotice({m_jumpNotice}, 4.0f);
        engine::logInfo("sorahami: %s", m_jumpNotice.c_str());
    }
    if (!m_game.frame()) {
        // The game ended itself (the back key on the title): the program ends as the app would.
        m_running = false;
        return;
    }
    if (director.isAnimating()) {
        m_screen->present();
    }
    if (!m_options.headless) {
        // Hold 50 frames per second without spinning: sleep until the next frame is due, on a clock
        // finer than milliseconds (whole milliseconds, rounded each frame, let the frames drift by
        // several of them), to a deadline that does not move with how long a frame took.
        using Clock = std::chrono::steady_clock;
        const auto interval = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(director.animationInterval()));
        m_nextFrame += interval;
        const Clock::time_point now = Clock::now();
        if (m_nextFrame > now) {
            std::this_thread::sleep_until(m_nextFrame);
        } else if (now - m_nextFrame > 10 * interval) {
            m_nextFrame = now; // after a stall, do not race to catch up
        }
    }
}

void DesktopApp::toggleFullscreen() {
    SDL_Window* window = m_screen->window();
    if (!window) {
        return;
    }
    const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!fullscreen) {
        // Where the window goes back to, also at the next start.
        framePosition(window, m_windowX, m_windowY);
        SDL_GetWindowSize(window, &m_windowWidth, &m_windowHeight);
    }
    if (SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        engine::logWarning("sorahami: cannot change to %s: %s", fullscreen ? "a window" : "fullscreen",
                           SDL_GetError());
    }
}

void DesktopApp::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Each event goes to the input first, whatever its type; the switch below then adds what
        // concerns the program and the window.
        handleRequest(m_input->handle(event));
        switch (event.type) {
        case SDL_QUIT:
            m_running = false;
            break;
        case SDL_WINDOWEVENT:
            // Only our window minimised or restored moves the game; SDL's probes and helper windows
            // send events too, and showing or exposing a window is not coming back from the background.
            if (m_screen->window() && event.window.windowID != SDL_GetWindowID(m_screen->window())) {
                // Leaves the switch, not the loop, so the remaining events are still handled.
                break;
            }
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                m_game.enterBackground();
            } else if (event.window.event == SDL_WINDOWEVENT_RESTORED) {
                m_game.enterForeground();
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // The window's picture is gone (uncovered, a new size): show the frame again.
                m_screen->presentAgain();
            }
            break;
        default:
            break;
        }
    }
}

// The position is a fraction of the visible area, which keeps scripts independent of the frame
// size: with the origin at 0,0 and a size of 640 by 1136, a = 0.5 and b = 0.25 give the point 320,
// 284.
void DesktopApp::touchAt(int phase, float a, float b) {
    engine::Director& director = engine::Director::instance();
    const engine::Vec2 origin = director.visibleOrigin();
    const engine::Size size = director.visibleSize();
    const engine::Vec2 point{origin.x + a * size.width, origin.y + b * size.height};
    engine::EventDispatcher& events = director.eventDispatcher();
    if (phase == Began) {
        events.touchBegan(m_scriptTouchId, point);
    } else if (phase == Moved) {
        events.touchMoved(m_scriptTouchId, point);
    } else {
        // The touch ends under the id it began with, and the increment gives the next touch a new
        // one. A Began must therefore be followed by its Ended before another touch starts.
        events.touchEnded(m_scriptTouchId++, point);
    }
}

// Stops at the first command that fails and returns false. A game that has ended, by itself or by
// a Quit command, is no failure: the remaining commands are skipped and the result is true.
bool DesktopApp::runScript(const std::vector<ScriptCommand>& commands) {
    for (const ScriptCommand& command : commands) {
        if (!m_running) {
            engine::logInfo("sorahami: the game has ended; the script stops before line %d", command.line);
            break;
        }
        if (!runCommand(command)) {
            std::fprintf(stderr, "sorahami: %s:%d: command failed\n", m_options.scriptFile.c_str(),
                         command.line);
            return false;
        }
    }
    return true;
}

bool DesktopApp::runCommand(const ScriptCommand& c) {
    using Kind = ScriptCommand::Kind;
    engine::Store& store = engine::Store::shared();
    const double interval = engine::Director::instance().animationInterval();
    switch (c.kind) {
    case Kind::Frames:
        for (int i = 0; i < c.frames && m_running; ++i) {
            frame();
        }
        return true;
    case Kind::Wait: {
        const long frames = std::lround(c.seconds / interval);
        for (long i = 0; i < frames && m_running; ++i) {
            frame();
        }
        return true;
    }
    case Kind::Tap:
        touchAt(Began, c.points[0], c.points[1]);
        frame();
        touchAt(Ended, c.points[0], c.points[1]);
        frame();
        return true;
    case Kind::Drag: {
        const long frames = std::max(1L, std::lround(c.seconds / interval));
        touchAt(Began, c.points[0], c.points[1]);
        for (long i = 1; i <= frames; ++i) {
            frame();
            const float t = static_cast<float>(i) / static_cast<float>(frames);
            touchAt(Moved, c.points[0] + (c.points[2] - c.points[0]) * t,
                    c.points[1] + (c.points[3] - c.points[1]) * t);
        }
        touchAt(Ended, c.points[2], c.points[3]);
        frame();
        return true;
    }
    case Kind::KeyPress: {
        SDL_Event press{};
        press.type = SDL_KEYDOWN;
        press.key.keysym.sym = SDL_GetKeyFromName(c.key.c_str());
        press.key.state = SDL_PRESSED;
        handleRequest(m_input->handle(press));
        press.type = SDL_KEYUP;
        press.key.state = SDL_RELEASED;
        handleRequest(m_input->handle(press));
        frame();
        return true;
    }
    case Kind::KeyBack:
        engine::Director::instance().eventDispatcher().keyPressed(engine::KeyCode::Back);
        engine::Director::instance().eventDispatcher().keyReleased(engine::KeyCode::Back);
        frame();
        return true;
    case Kind::Background:
        m_game.enterBackground();
        return true;
    case Kind::Foreground:
        m_game.enterForeground();
        return true;
    case Kind::Clock:
        engine::Clock::advance(c.clockSeconds);
        return true;
    case Kind::Set: {
        // A key keeps the type it already has; a new key takes the type the value is written in.
        // The script's parser has checked that the value fits the type it is written in.
        using Type = engine::Store::Entry::Type;
        const auto existing = store.typeOf(c.key);
        const bool whole = std::trunc(c.number) == c.number && std::fabs(c.number) <= INT_MAX;
        if (c.valueType == ScriptCommand::ValueType::Bool) {
            store.setBool(c.key, c.number != 0);
        } else if (existing == Type::Float ||
                   (c.valueType == ScriptCommand::ValueType::Decimal && !(existing == Type::Int && whole))) {
            store.setFloat(c.key, static_cast<float>(c.number));
        } else {
            store.setInt(c.key, static_cast<int>(c.number));
        }
        store.flush();
        return true;
    }
    case Kind::Get:
        std::printf("%s = %s\n", c.key.c_str(), store.describe(c.key).c_str());
        return true;
    case Kind::Screenshot:
        if (engine::Director::instance().drawing() == engine::Director::Drawing::OnRequest) {
            engine::Director::instance().drawNow();
        }
        if (std::string why; !m_screen->saveLastFrame(c.file, why)) {
            std::fprintf(stderr, "sorahami: cannot write the screenshot %s: %s\n", c.file.c_str(),
                         why.c_str());
            return false;
        }
        return true;
    case Kind::Tree:
        if (engine::Scene* scene = engine::Director::instance().runningScene()) {
            std::fputs(scene->describeTree().c_str(), stdout);
        }
        return true;
    case Kind::Quit:
        m_running = false;
        return true;
    }
    return false;
}

void DesktopApp::dumpStore() const {
    // Prints in the same form as the script's Get command, so both outputs can be compared line by
    // line.
    for (const engine::Store::Entry& entry : engine::Store::shared().entries()) {
        std::printf("%s = %s\n", entry.key.c_str(), engine::Store::shared().describe(entry.key).c_str());
    }
}
