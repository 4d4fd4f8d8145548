/*
 * Starts the built desktop program as a child process and judges it by its exit code, its printed
 * text and the files it leaves behind. A fixture gives each such test a fresh temporary directory
 * that holds the scripts, the save and the pictures, so runs inside one test see each other's save
 * while tests stay apart. A typical test writes a small script, runs the program on it headless,
 * then searches the output for lines printed by script commands or by the store dump. Fixed clocks
 * and seeds make times and pictures repeatable. The script parser and the window geometry are also
 * tested directly, without a process.
 */
#include "CommandLine.h"
#include "Script.h"
#include "ShellRun.h"
#include "WindowState.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <vector>

namespace {

// Runs the real program with a command line made of fixed test strings.
ProgramRun runProgram(const std::string& arguments) {
    // The arguments are pasted in without quoting, so a path with a space in it would reach the
    // program as two arguments. Paths under the fixture's directory have none.
    return runShell(std::string(SORAHAMI_EXECUTABLE) + " " + arguments);
}

// Owns the directory that a test passes as the data directory. A save written by one run is found
// by the next run of the same test, and several tests depend on that.
class DesktopProgramTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/sorahami-desktop-XXXXXX";
        dir = mkdtemp(pattern);
    }
    // Removes everything below the directory, so saves, scripts and pictures may be left lying in
    // it by a test.
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Returns the path to put after --script. The stream is a temporary that is flushed and closed
    // at the end of its statement, so the file is complete before a program can be started on it.
    // A second call with the same name replaces the first script; a test that needs two scripts at
    // once has to name them.
    std::string writeScript(const std::string& text, const std::string& name = "script.txt") {
        const auto path = dir / name;
        std::ofstream(path) << text;
        return path.string();
    }
};

TEST_F(DesktopProgramTest, HeadlessScriptStartsTheGameDumpsTheStoreAndTakesAScreenshot) {
    const std::string shot = (dir / "shot.png").string();
    // The commands run in order in one process: the flag is set and read back, the clock moves on
    // an hour, the app goes to the background and returns, and only then is the screen tapped and
    // captured.
    const std::string script = writeScript("# a smoke run\n"
                                           "frames 10\n"
                                           "set TitleSkipFlag true\n"
                                           "get TitleSkipFlag\n"
                                           "clock +3600\n"
                                           "background\n"
                                           "foreground\n"
                                           "tap 0.5 0.5\n"
                                           "screenshot " +
                                           shot +
                                           "\n"
                                           "tree\n"
                                           "quit\n");
    // The start clock is fixed so that the saved time below can be compared as an exact number.
    const ProgramRun run =
        runProgram("--headless --frame-size 320x568 --seed 7 --clock 1767225600 --data-dir " + dir.string() +
                   " --script " + script + " --dump-store");
    // The later checks make no sense after a failed run, so this one stops the test and prints
    // what the program said.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("TitleSkipFlag = true"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("FirstPlay = true"), std::string::npos) << run.output;
    // This is the start time given by --clock, not 1767229200, although the script moves the clock
    // on by 3600 seconds.
    EXPECT_NE(run.output.find("SaveTime = 1767225600"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Scene tag="), std::string::npos) << "the tree command lists the scene";
    EXPECT_TRUE(std::filesystem::exists(dir / "save.sqlite3"));
    // The screenshot is a PNG of the frame size.
    std::ifstream png(shot, std::ios::binary);
    ASSERT_TRUE(png) << run.output;
    // A PNG opens with 8 signature bytes, then the 4-byte length and 4-byte name of the IHDR
    // chunk, so the width lies in bytes 16 to 19 and the height in 20 to 23. These 24 bytes are
    // all the test needs.
    unsigned char header[24] = {};
    png.read(reinterpret_cast<char*>(header), sizeof header);
    // The first signature byte is 0x89, and the letters follow it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header + 1), 3), "PNG");
    // PNG numbers are big-endian. A width of 320 is stored as 0, 0, 1, 64, which gives 1 << 8 | 64
    // = 320.
    const unsigned width = header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19];
    const unsigned height = header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23];
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 568u);

    // The saved state survives into a second run.
    const ProgramRun second = runProgram("--headless --data-dir " + dir.string() + " --dump-store");
    EXPECT_EQ(second.exitCode, 0) << second.output;
    // This run has no script to set the flag, so the value can only come from the save of the
    // first run.
    EXPECT_NE(second.output.find("TitleSkipFlag = true"), std::string::npos);
}

// In a window (SDL's dummy video driver here) the frame keeps the size it was opened with.
TEST_F(DesktopProgramTest, WindowedRunShowsFramesOfTheSizeItOpenedWith) {
    const std::string shot = (dir / "window.png").string();
    // The variable is set for this one command and --headless is left out, so the windowed path
    // runs without a real display.
    const ProgramRun run = runShell("SDL_VIDEODRIVER=dummy " + std::string(SORAHAMI_EXECUTABLE) +
                                    " --frame-size 360x640 --data-dir " + dir.string() + " --script " +
                                    writeScript("frames 20\nscreenshot " + shot + "\nquit\n"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream png(shot, std::ios::binary);
    unsigned char header[24] = {};
    ASSERT_TRUE(png.read(reinterpret_cast<char*>(header), sizeof header)) << run.output;
    // The two low bytes are enough for sizes below 65536: 360 is 1 << 8 | 104, and 640 in the next
    // line is 2 << 8 | 128.
    EXPECT_EQ(header[18] << 8 | header[19], 360);
    EXPECT_EQ(header[22] << 8 | header[23], 640);
}

// Counts matches that do not overlap, since each search resumes behind the last match: "aa" occurs
// twice in "aaaa". The part must not be empty, or the search would resume at the same place
// without end.
int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// However the program ends, the app's background hook runs once before the end: a meditation left
// by closing the window records its time away as going to the background would.
TEST_F(DesktopProgramTest, LeavingTheProgramRunsTheBackgroundHookOnce) {
    // The number of hooks counts one for each move to the background plus one for the end of the
    // program, unless the app is already in the background by then.
    struct Case {
        const char* script;
        int hooks;
    };
    // In the third case the app is still in the background when it quits, so no second hook is
    // due. In the fourth it has come back, so leaving runs the hook again. The cases share one
    // data directory, and each run starts from the save of the one before.
    for (const Case& c :
         {Case{"frames 5\nquit\n", 1}, Case{"frames 5\n", 1}, Case{"background\nframes 5\nquit\n", 1},
          Case{"background\nforeground\nquit\n", 2}}) {
        SCOPED_TRACE(c.script);
        const ProgramRun run =
            runProgram("--headless --data-dir " + dir.string() + " --script " + writeScript(c.script));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // The text is compared byte for byte with the program's output, so its spelling has to
        // follow what the program prints.
        EXPECT_EQ(occurrences(run.output, "バッググラウンドに移行"), c.hooks) << run.output;
        // The last hook is compared with the first end message, so passing means that every hook
        // came before the end. A missing hook would give npos, the largest value, and fail the
        // comparison as well.
        const size_t hook = run.output.rfind("バッググラウンドに移行");
        const size_t end = run.output.find("アプリ終了");
        ASSERT_NE(end, std::string::npos) << run.output;
        EXPECT_LT(hook, end) << "the hook runs before the application ends";
    }
}

// Ending the program in the meditation records the time away, as going to the background would:
// the moment is saved and the next start measures from it.
TEST_F(DesktopProgramTest, QuittingDuringTheMeditationRecordsTheTimeAway) {
    // Both runs start at the same clock value, so the time that is saved depends only on what the
    // script adds.
    const std::string common = "--headless --clock 1767225600 --data-dir " + dir.string();
    // The first run only prepares a save that is in the middle of a meditation. The second one
    // opens it, and its own quit is what the test looks at.
    ASSERT_EQ(runProgram(common + " --script " +
                         writeScript("set TitleSkipFlag true\nset MeisoStart true\nset Tutorial1 true\n"
                                     "set StoryChapter 1\nquit\n"))
                  .exitCode,
              0);
    const ProgramRun run =
        runProgram(common + " --dump-store --script " + writeScript("frames 100\nclock +600\nquit\n"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("バックグラウンド移行処理 実行"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("IsSaveFlag = true"), std::string::npos) << run.output;
    // The start clock plus the script's step: 1767225600 + 600 = 1767226200.
    EXPECT_NE(run.output.find("SaveTime = 1767226200"), std::string::npos) << run.output;
}

// Reads a whole file unchanged, which is why it is opened as binary. A file that cannot be opened
// gives an empty string and no error, so callers have to check for that themselves.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Headless runs draw only the frames a screenshot needs; the screenshots are those of a run that
// draws every frame, pixel for pixel, mid-transition as well.
TEST_F(DesktopProgramTest, ScreenshotsAreTheSameWhetherEveryFrameIsDrawnOrNot) {
    // Index 0 holds the pictures of the run that draws on request, index 1 those of the run that
    // draws every frame. Within each, the first is taken mid-transition and the second is the
    // title card.
    std::vector<std::string> shots[2];
    for (int every = 0; every < 2; ++every) {
        // Each run gets its own data directory, so the second also begins without a save. With
        // equal seed, clock and script, the drawing option is the only intended difference.
        const std::filesystem::path data = dir / (every ? "every" : "onrequest");
        const std::string mid = (data / "mid.png").string();
        const std::string card = (data / "card.png").string();
        std::filesystem::create_directories(data);
        const std::string script = writeScript("frames 10\ntap 0.5 0.3\nframes 8\nscreenshot " + mid +
                                               "\nframes 100\nscreenshot " + card + "\nquit\n");
        const ProgramRun run = runProgram(
            std::string("--headless --frame-size 320x568 --seed 3 --clock 1767225600") +
            (every ? " --draw-every-frame" : "") + " --data-dir " + data.string() + " --script " + script);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        shots[every] = {fileBytes(mid), fileBytes(card)};
        // Two missing pictures would both read as empty and compare equal, so the comparison below
        // needs this check.
        ASSERT_FALSE(shots[every][0].empty());
    }
    // The comparison is made inside EXPECT_TRUE because EXPECT_EQ would print the raw bytes of
    // both pictures on a failure.
    EXPECT_TRUE(shots[0][0] == shots[1][0]) << "mid-transition";
    EXPECT_TRUE(shots[0][1] == shots[1][1]) << "the title card";
    // Without this, a script whose tap and waiting changed nothing on the screen would still pass
    // the two comparisons above.
    EXPECT_FALSE(shots[0][0] == shots[0][1]) << "the two moments differ";
}

// The first start takes the language from the desktop's locale (LC_ALL, then LC_MESSAGES, then LANG);
// later starts keep what was saved, whatever the locale says then.
TEST_F(DesktopProgramTest, FirstStartPicksTheLanguageFromTheLocale) {
    struct Case {
        const char* environment;
        const char* saved;
    };
    // Each row shows one step of the order. LC_ALL=C wins over an English LANG and gives 0, and a
    // French LC_MESSAGES wins over a Japanese LANG and gives 1. The -u options drop variables
    // inherited from the machine that runs the tests, which would otherwise take part in the
    // choice.
    const Case cases[] = {
        {"env -u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8", "Language = 1"},
        {"env -u LC_ALL -u LC_MESSAGES LANG=ja_JP.UTF-8", "Language = 0"},
        {"env LC_ALL=C.UTF-8 LANG=en_US.UTF-8", "Language = 0"},
        {"env -u LC_ALL LC_MESSAGES=fr_FR.UTF-8 LANG=ja_JP.UTF-8", "Language = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        // SQLite may keep recent changes in the -wal file beside the database, so all three go to
        // make every case a first start. Removing a file that does not exist is no error here.
        for (const char* file : {"save.sqlite3", "save.sqlite3-wal", "save.sqlite3-shm"}) {
            std::filesystem::remove(dir / file);
        }
        const ProgramRun run = runShell(std::string(c.environment) + " " + SORAHAMI_EXECUTABLE +
                                        " --headless --data-dir " + dir.string() + " --dump-store");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.saved), std::string::npos) << run.output;
    }
    // The last case of the loop left Language = 1 in the save. A Japanese locale would pick 0 on a
    // first start, so reading 1 shows that the saved choice is kept.
    const ProgramRun later = runShell("env LC_ALL=ja_JP.UTF-8 " + std::string(SORAHAMI_EXECUTABLE) +
                                      " --headless --data-dir " + dir.string() + " --dump-store");
    EXPECT_NE(later.output.find("Language = 1"), std::string::npos) << later.output;
}

TEST_F(DesktopProgramTest, DamagedSaveStartsFromDefaultsAndIsKeptAside) {
    // The file is written before the program's first start, so the program meets text where it
    // expects a database.
    std::ofstream(dir / "save.sqlite3", std::ios::binary) << "this is not a database, it was cut short";
    const ProgramRun run = runProgram("--headless --data-dir " + dir.string() + " --dump-store");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("FirstPlay = true"), std::string::npos) << run.output;
    int keptAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // rfind with position 0 can match only at the start, so this is a prefix test. The rest of
        // the name is left open.
        if (entry.path().filename().string().rfind("save.sqlite3.damaged-", 0) == 0) {
            ++keptAside;
            std::ifstream kept(entry.path());
            std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
            // The damaged file has to survive with its content unchanged; a new or emptied file
            // under that name would not do.
            EXPECT_EQ(text, "this is not a database, it was cut short");
        }
    }
    // Exactly one: zero would mean that the damaged file was lost, and two that it was set aside
    // more than once.
    EXPECT_EQ(keptAside, 1);
}

TEST_F(DesktopProgramTest, OutOfRangeStoredValuesDoNotStopTheGame) {
    // A volume step the game never writes and a chapter below the prologue, read on the next start.
    const std::string script = writeScript("set BgmVolume 7\nset StoryChapter -3\nset StoryPage 999\n"
                                           "set TitleSkipFlag true\nquit\n");
    // This run only stores the odd values. The next one starts with them and has to get through
    // the title and a tap.
    ASSERT_EQ(runProgram("--headless --data-dir " + dir.string() + " --script " + script).exitCode, 0);
    const ProgramRun run = runProgram("--headless --data-dir " + dir.string() + " --script " +
                                      writeScript("wait 3\ntap 0.5 0.5\nwait 1\nquit\n"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("BGM音量:7 0.850000"), std::string::npos) << run.output;

    // An int key written in exponent form keeps its type and its whole value.
    const ProgramRun exponent = runProgram("--headless --data-dir " + dir.string() + " --script " +
                                           writeScript("set FeatherNum 1e5\nget FeatherNum\nquit\n"));
    EXPECT_EQ(exponent.exitCode, 0) << exponent.output;
    // The line break belongs to the search: it makes the number end there, so neither 1000000 nor
    // 100000.000000 would match.
    EXPECT_NE(exponent.output.find("FeatherNum = 100000\n"), std::string::npos) << exponent.output;
}

// On the desktop the back key (Escape, the right button) on the title asks before the game ends: the
// script goes on past it and past the second press, which answers NO; YES in the box ends the game.
// Run as Android, the same press ends it at once.
TEST_F(DesktopProgramTest, TheBackKeyOnTheTitleAsksFirstOnTheDesktop) {
    // "はい" lies at (0.31, 0.51) of a 9:16 frame.
    const std::string script =
        writeScript("frames 60\nkey back\nframes 5\nkey back\nframes 5\nget FirstPlay\n"
                    "key back\nframes 30\ntap 0.31 0.51\nframes 5\nget GameClear\n");
    // The two get commands are markers. "FirstPlay = " is printed only if the script outlives the
    // first two presses, and "GameClear = " only if it runs on after YES. The script has no quit,
    // so that the box itself ends the game.
    const ProgramRun desktop = runProgram("--headless --data-dir " + dir.string() + " --script " + script);
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output;
    EXPECT_NE(desktop.output.find("FirstPlay = true"), std::string::npos) << desktop.output;
    EXPECT_NE(desktop.output.find("終了を選択"), std::string::npos) << desktop.output;
    EXPECT_NE(desktop.output.find("the game has ended"), std::string::npos) << desktop.output;
    EXPECT_EQ(desktop.output.find("GameClear = "), std::string::npos) << "nothing runs after YES";

    const ProgramRun android =
        runProgram("--headless --platform android --data-dir " + dir.string() + " --script " + script);
    EXPECT_EQ(android.exitCode, 0) << android.output;
    EXPECT_NE(android.output.find("the script stops before line 3"), std::string::npos) << android.output;
    EXPECT_EQ(android.output.find("FirstPlay = "), std::string::npos) << android.output;
}

TEST_F(DesktopProgramTest, BadCommandLinesAndScriptLinesAreRefused) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    const std::string badScript = writeScript("frames 2\n\ntap 0.5\n");
    // The whole table is built before the first run, so all its scripts have to exist side by
    // side. The last one is therefore written to set.txt; under the default name it would replace
    // the script of an earlier case.
    const Case cases[] = {
        {"--frame-size 640", "--frame-size: expected WIDTHxHEIGHT"},
        {"--platform amiga", "unknown platform \"amiga\""},
        {"--seed -3", "--seed: expected a whole number"},
        {"--clock soon", "--clock: expected seconds since 1970"},
        {"--bogus", "unknown option \"--bogus\""},
        {"--script", "--script needs a value"},
        {"--headless --script " + badScript, "script.txt:3: tap A B: expected two fractions"},
        {"--headless --script " + (dir / "missing.txt").string(), "cannot read the script file"},
        {"--headless --script " + writeScript("frames 1\nset FeatherNum 99999999999\n", "set.txt"),
         "set.txt:2: set KEY VALUE: the integer 99999999999 does not fit in an int"},
    };
    for (const Case& c : cases) {
        // The case's own arguments come last because the bare "--script" has to end the command
        // line to be without a value.
        const ProgramRun run = runProgram("--data-dir " + dir.string() + " " + c.arguments);
        EXPECT_NE(run.exitCode, 0) << c.arguments;
        // Refused, never aborted: a bad line or option is exit code 2, a missing file 1.
        EXPECT_TRUE(run.exitCode == 1 || run.exitCode == 2) << c.arguments << " exit " << run.exitCode;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    }
    const ProgramRun help = runProgram("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--frame-size WxH"), std::string::npos);
    const ProgramRun version = runProgram("--version");
    EXPECT_EQ(version.exitCode, 0);
    // The output must begin with the program's name; finding it further on would not be enough.
    EXPECT_EQ(version.output.rfind("sorahami ", 0), 0u);
}

// The thought field's 17 slots in percent of the visible area; on a 9:16 frame no correction applies.
constexpr int kSlots[17][2] = {{26, 38}, {14, 47}, {28, 55}, {50, 59}, {72, 55}, {86, 47},
                               {74, 38}, {11, 61}, {28, 68}, {50, 71}, {72, 68}, {89, 61},
                               {13, 75}, {29, 82}, {50, 83}, {71, 82}, {87, 75}};

// Builds script lines that touch all slots in turn, so a test need not know which slot holds the
// thought. Percent become the fractions that tap takes: {26, 38} gives "tap 0.26 0.38", followed
// by two frames in which the game can react before the next touch.
std::string tapEverySlot() {
    std::ostringstream taps;
    for (const auto& slot : kSlots) {
        taps << "tap " << slot[0] / 100.0 << ' ' << slot[1] / 100.0 << "\nframes 2\n";
    }
    return taps.str();
}

// Through a meditation part by script: taps on the screen points of the thought field's slots, a trip
// to the background with the clock moved on, and the clear that hands over to the next story chapter.
TEST_F(DesktopProgramTest, AScriptPlaysAMeditationPartToTheNextChapter) {
    // Ends with "--script " so that each run only has to append a path. Directory, seed and start
    // clock are shared by both runs.
    const std::string common = "--headless --frame-size 320x568 --seed 11 --clock 1767225600 --data-dir " +
                               dir.string() + " --script ";
    // Gives each script its own file name, so the setup and the play script both stay in the
    // directory.
    auto script = [&](const std::string& name, const std::string& text) { return writeScript(text, name); };

    // A save in the middle of chapter 3's meditation, the title skipped.
    const ProgramRun setup =
        runProgram(common + script("setup.txt", "set TitleSkipFlag true\nset MeisoStart true\n"
                                                "set StoryChapter 3\nset Tutorial1 true\n"
                                                "set SamadhiGuage 60.0\nquit\n"));
    // The play run depends on this save; without it the program would start a new game instead of
    // the meditation.
    ASSERT_EQ(setup.exitCode, 0) << setup.output;

    const std::string shot = (dir / "meditation.png").string();
    // Six hours away bring the gauge just below full; touching the thought that then appears clears it.
    const std::string playScript = "wait 1\nget GameFlag\nbackground\nclock +21600\nforeground\n"
                                   "get SamadhiGuage\nwait 4\nscreenshot " +
                                   shot + "\n" + tapEverySlot() +
                                   "wait 9\nget StoryChapter\nget MeisoStart\nget GameFlag\nquit\n";
    const ProgramRun play = runProgram(common + script("play.txt", playScript) + " --dump-store");
    ASSERT_EQ(play.exitCode, 0) << play.output;
    EXPECT_NE(play.output.find("GameFlag = true"), std::string::npos) << play.output;
    EXPECT_NE(play.output.find("経過時間加算処理 実行"), std::string::npos) << play.output;
    // The setup stored 60.0 and the script reads the gauge right after the return, before any slot
    // is touched. The search stops after the first decimal, so further digits do not matter.
    EXPECT_NE(play.output.find("SamadhiGuage = 69.9"), std::string::npos) << play.output;
    // The setup saved chapter 3, so a 4 appears only if the meditation was cleared and handed
    // over.
    EXPECT_NE(play.output.find("StoryChapter = 4"), std::string::npos) << play.output;
    EXPECT_NE(play.output.find("MeisoStart = false"), std::string::npos) << play.output;
    EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST(ScriptTest, EveryCommandParsesAndErrorsNameTheLine) {
    const ScriptParse ok = parseScript("frames 3\nwait 1.5\ntap 0.1 0.9\ndrag 0 0 1 1 0.5 # swipe\nkey back\n"
                                       "background\nforeground\nclock +60\nclock -5\nset BgmVolume 2\n"
                                       "get BgmVolume\nscreenshot a.png\ntree\nquit\n",
                                       "ok.txt");
    // These two checks stop the test on a failure, because the lines below index into the list.
    ASSERT_EQ(ok.error, "");
    ASSERT_EQ(ok.commands.size(), 14u);
    EXPECT_EQ(ok.commands[1].seconds, 1.5);
    // The points of a drag are kept in the order written, so for "0 0 1 1" index 2 is the first
    // number of the end point. The "# swipe" behind the command is dropped as a comment.
    EXPECT_EQ(ok.commands[3].points[2], 1.0f);
    EXPECT_EQ(ok.commands[7].clockSeconds, 60);
    // The sign is part of the argument, so the clock can also be moved back.
    EXPECT_EQ(ok.commands[8].clockSeconds, -5);
    EXPECT_EQ(ok.commands[9].value, "2");
    // The parser keeps the text of the value and also notes its type, here Int because "2" is a
    // plain whole number.
    EXPECT_EQ(ok.commands[9].valueType, ScriptCommand::ValueType::Int);

    const ScriptParse values = parseScript("set A 1e5\nset B -2147483648\nset C +7\nset D false\n", "v.txt");
    ASSERT_EQ(values.error, "");
    // The exponent form makes this a Decimal although its value is whole. Turning it into an int
    // for an int key happens later, as the FeatherNum run above shows.
    EXPECT_EQ(values.commands[0].valueType, ScriptCommand::ValueType::Decimal);
    EXPECT_EQ(values.commands[0].number, 100000.0);
    // The lowest 32-bit int is still accepted; the range check must not cut off this end.
    EXPECT_EQ(values.commands[1].number, -2147483648.0);
    EXPECT_EQ(values.commands[2].number, 7.0);
    EXPECT_EQ(values.commands[3].valueType, ScriptCommand::ValueType::Bool);

    // The limits are tried from outside: a fraction above 1, a clock step without a sign, integers
    // too large for 32 and even for 64 bits, values that are not finite, and 1.0e39, which is
    // above the largest float of about 3.4e38.
    const std::pair<const char*, const char*> bad[] = {
        {"frames x", "s.txt:1: frames N"},
        {"tap 1.5 0", "s.txt:1: tap A B"},
        {"key nosuchkey", "s.txt:1: key NAME"},
        {"clock 60", "s.txt:1: clock +SECONDS"},
        {"set Key maybe", "s.txt:1: set KEY"},
        {"jump", "s.txt:1: unknown command \"jump\""},
        {"quit now", "s.txt:1: quit: expected no arguments"},
        {"set FeatherNum 99999999999", "s.txt:1: set KEY VALUE: the integer 99999999999 does not fit"},
        {"set FeatherNum -99999999999999999999999", "s.txt:1: set KEY VALUE: the integer"},
        {"set SamadhiGuage nan", "s.txt:1: set KEY VALUE: the value must be"},
        {"set SamadhiGuage -inf", "s.txt:1: set KEY VALUE: the value must be"},
        {"set SamadhiGuage 1.0e39", "s.txt:1: set KEY VALUE: the decimal 1.0e39 is beyond"},
        {"wait nan", "s.txt:1: wait SECONDS"},
        {"drag 0 0 1 1 1e300", "s.txt:1: drag"},
    };
    for (auto [line, message] : bad) {
        const ScriptParse parsed = parseScript(line, "s.txt");
        // Only the start of the message is compared, so the table can leave out the wording that
        // follows. The file name and line number have to come first.
        EXPECT_EQ(parsed.error.rfind(message, 0), 0u) << line << " gave " << parsed.error;
        // A script with an error yields no commands at all, so a caller cannot run its good part
        // by mistake.
        EXPECT_TRUE(parsed.commands.empty());
    }
}

} // namespace

// --- Writers' tools and the remembered window ----------------------------------------------------

namespace {

// Adds nothing to the base; it only puts these tests into a group of their own with the same
// directory and script helper.
class WritersToolsTest : public DesktopProgramTest {};

} // namespace

TEST_F(WritersToolsTest, CheckPassesTheShippedFilesAndNamesEveryFaultOfTheBrokenOnes) {
    const ProgramRun shipped = runProgram("--check " + std::string(SORAHAMI_RESOURCES));
    EXPECT_EQ(shipped.exitCode, 0) << shipped.output;
    EXPECT_NE(shipped.output.find("clean"), std::string::npos) << shipped.output;
    EXPECT_EQ(shipped.output.find("["), std::string::npos) << "no fault lines:\n" << shipped.output;

    // The fixture is a directory below SORAHAMI_CONTENT_FIXTURES that is checked like a full set
    // of resources.
    struct Case {
        const char* fixture;
        std::vector<std::string> lines; // each must be printed, as file: entry: [rule]
    };
    // The line and page numbers belong to the fixture files, so an edit that shifts lines in a
    // fixture has to be followed here.
    const Case cases[] = {
        {"broken_chapter_3",
         {"chapter/message_3.plist: line 8 (page 1): [line-bytes]",
          "chapter/message_3.plist: line 13 (page 2): [lines-per-page]",
          "chapter/message_3.plist: line 15 (page 3): [required-key]",
          "chapter/message_3.plist: page 3: [page-consistent]",
          "chapter/message_3.plist: line 26 (the last line): [last-break]",
          "chapter/message_3.plist: file: [chapter-length]", "chapter/script_3.plist: file: [script-entries]",
          "chapter/script_3.plist: line 7 (page 1): [known-value]",
          "chapter/script_3.plist: line 11 (page 3): [face-without-chara]",
          "chapter/script_3.plist: line 13 (page 4): [page-label]",
          "chapter/script_3.plist: page 6: [branch-ends]", "chapter/meiso_3.plist: page 0: [decision-pages]",
          "chapter/meiso_3.plist: line 10 (page 2): [known-value]",
          "chapter/choices.plist: line 7 (entry 1): [choice-rewards]",
          "chapter/choices.plist: line 9 (entry 3): [required-key]", "chapter/message_4.plist: file: [file]",
          // The story scene's and the dialogue's own loaders read the same files.
          "chapter/message_3.plist: [loader] the game's loader reports: entry 1 (page 1) is 61 bytes long",
          "chapter/meiso_3.plist: [loader]", "picture_texts.plist: file: [file]"}},
        {"broken_verse_and_join",
         {"chapter/script_9.plist: page 11: [verse-page]", "chapter/script_11.plist: page 10: [join-last]",
          "picture_texts.plist: characters: [picture-texts]",
          "picture_texts.plist: chapterTitles: [picture-texts]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const ProgramRun run =
            runProgram("--check " + std::string(SORAHAMI_CONTENT_FIXTURES) + "/" + c.fixture);
        // Faults in the content give exit code 1, while a command line that is refused gives 2.
        EXPECT_EQ(run.exitCode, 1) << run.output;
        // Each expected line is searched for on its own. Their order is not checked, and a further
        // fault that is not listed does not fail the test.
        for (const std::string& line : c.lines) {
            EXPECT_NE(run.output.find(line), std::string::npos) << "not named: " << line << "\n"
                                                                << run.output;
        }
        EXPECT_NE(run.output.find(" faults\n"), std::string::npos) << "a line of totals";
        EXPECT_EQ(run.output.find("[coverage]"), std::string::npos)
            << "no coverage over a story with missing chapters";
    }
    const ProgramRun missing = runProgram("--check " + (dir / "nothing-here").string());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("no such directory"), std::string::npos) << missing.output;
}

TEST_F(WritersToolsTest, ChapterAndPageStartThereWithoutSavingUntilPlayedOn) {
    // Both runs below make the same jump and dump the store at the end; they differ only in
    // whether the script turns a page.
    const std::string common = "--headless --data-dir " + dir.string() + " --dump-store --chapter 2 --page 5";
    const ProgramRun look = runProgram(common + " --script " + writeScript("wait 3\ntree\nquit\n"));
    ASSERT_EQ(look.exitCode, 0) << look.output;
    EXPECT_NE(look.output.find("AdvScene"), std::string::npos) << look.output;
    // The dump still shows chapter 0 and page 0, although the scene on the screen is that of
    // chapter 2.
    EXPECT_NE(look.output.find("StoryChapter = 0"), std::string::npos) << "nothing saved:\n" << look.output;
    EXPECT_NE(look.output.find("StoryPage = 0"), std::string::npos) << look.output;

    // Played on: the page turned to is saved, with its chapter, in the jump's copy of the save (the
    // player's own save is left as it was: BadFilesTest).
    const ProgramRun played = runProgram(
        common + " --script " + writeScript("wait 4\ntap 0.5 0.2\nwait 1\ntap 0.5 0.2\nwait 3\nquit\n"));
    ASSERT_EQ(played.exitCode, 0) << played.output;
    EXPECT_NE(played.output.find("StoryChapter = 2"), std::string::npos) << played.output;
    // The jump opened page 5, so 6 is the page that the taps turned to.
    EXPECT_NE(played.output.find("StoryPage = 6"), std::string::npos) << played.output;

    // A page past the chapter's end opens its last page: a writer's request, not a damaged save.
    const ProgramRun past = runProgram("--headless --data-dir " + dir.string() +
                                       " --chapter 2 --page 149 --script " + writeScript("wait 2\nquit\n"));
    ASSERT_EQ(past.exitCode, 0) << past.output;
    EXPECT_NE(past.output.find("is shown"), std::string::npos) << past.output;
    // The message about a resume page must not appear, because it would treat the page asked for
    // as a faulty save.
    EXPECT_EQ(past.output.find("resume page"), std::string::npos) << past.output;

    const ProgramRun meditation =
        runProgram("--headless --data-dir " + dir.string() + " --meditation 3 --script " +
                   writeScript("wait 2\ntree\nquit\n"));
    ASSERT_EQ(meditation.exitCode, 0) << meditation.output;
    EXPECT_NE(meditation.output.find("GameScene"), std::string::npos) << meditation.output;

    // Refused are a page without a chapter, numbers out of range, two jumps at once and a value
    // that is no number. Exit code 2 is the one for a bad command line.
    for (const char* bad :
         {"--page 3", "--chapter 12", "--meditation 0", "--chapter 1 --meditation 2", "--chapter x"}) {
        EXPECT_EQ(runProgram(std::string("--headless ") + bad).exitCode, 2) << bad;
    }
}

TEST_F(WritersToolsTest, TheScreenshotKeyWritesThePictureIntoThePicturesFolder) {
    const std::string pictures = (dir / "pictures").string();
    // The config directory named here does not exist, so no user-dirs.dirs from the tester's own
    // home can take the place of XDG_PICTURES_DIR.
    const ProgramRun run = runShell(
        "XDG_CONFIG_HOME=" + (dir / "no-config").string() + " XDG_PICTURES_DIR=" + pictures + " " +
        std::string(SORAHAMI_EXECUTABLE) + " --headless --frame-size 360x640 --clock 1767225600 --data-dir " +
        dir.string() + " --script " + writeScript("wait 2\nkey S\nkey PrintScreen\nframes 2\ntree\nquit\n"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::filesystem::path> shots;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(pictures) / "sorahami")) {
        shots.push_back(entry.path());
    }
    // The two keys are pressed directly after each other on a clock that starts at a fixed time,
    // so a file name made from the second alone could be the same for both.
    ASSERT_EQ(shots.size(), 2u) << "S and Print each write one, never over the other";
    // A directory is listed in no particular order; sorting makes the checks below look at the
    // same file each time.
    std::sort(shots.begin(), shots.end());
    EXPECT_EQ(shots[0].filename().string().rfind("sorahami-", 0), 0u) << shots[0];
    EXPECT_EQ(shots[0].extension(), ".png");
    std::ifstream png(shots[0], std::ios::binary);
    unsigned char header[24] = {};
    ASSERT_TRUE(png.read(reinterpret_cast<char*>(header), sizeof header));
    EXPECT_EQ(header[18] << 8 | header[19], 360);
    EXPECT_EQ(header[22] << 8 | header[23], 640);
    EXPECT_NE(run.output.find("tag=9000"), std::string::npos) << "the notice at the top of the screen";
    EXPECT_NE(run.output.find("スクリーンショット: " + pictures + "/sorahami/"), std::string::npos)
        << "the player is told where:\n"
        << run.output;

    // The folder that ~/.config/user-dirs.dirs names comes first, as xdg-user-dir PICTURES says.
    const std::filesystem::path home = dir / "home";
    std::filesystem::create_directories(home / ".config");
    // After C++ escaping the file holds XDG_PICTURES_DIR="$HOME/Bilder \"neu\"". The program has
    // to put in HOME and take away the backslashes to reach the folder named Bilder "neu".
    std::ofstream(home / ".config" / "user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        << "XDG_PICTURES_DIR=\"$HOME/Bilder \\\"neu\\\"\"\n";
    // XDG_PICTURES_DIR still names the first folder, so a picture below home shows that the file
    // wins. With XDG_CONFIG_HOME removed, the file is looked for in .config under HOME.
    const ProgramRun named =
        runShell("env -u XDG_CONFIG_HOME HOME=" + home.string() + " XDG_PICTURES_DIR=" + pictures + " " +
                 std::string(SORAHAMI_EXECUTABLE) + " --headless --data-dir " + dir.string() + " --script " +
                 writeScript("wait 1\nkey S\nquit\n"));
    ASSERT_EQ(named.exitCode, 0) << named.output;
    const std::filesystem::path folder = home / "Bilder \"neu\"" / "sorahami";
    // The empty braces stand for the end iterator, so the distance is the number of files in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << named.output;
}

// F5 through the program's own keys: a writer's copy with a fixed line is read, a broken one refused.
TEST_F(WritersToolsTest, F5ReloadsFromTheResourcesDirectoryOrRefusesWithTheChecksMessages) {
    // The test changes a chapter file, so it works on a copy and leaves the shipped resources as
    // they are.
    const std::filesystem::path resources = dir / "resources";
    std::filesystem::create_directories(resources);
    std::filesystem::copy(std::string(SORAHAMI_RESOURCES) + "/chapter", resources / "chapter",
                          std::filesystem::copy_options::recursive);
    // Holds the line that is in the copy at the moment; rewrite needs it to find the place and
    // updates it after each change.
    std::string current = "僕はサラン。十九歳。";
    // Replaces one line of the chapter with another. The search includes the string tags, so only
    // an entry that consists of the whole line matches. If it is not found, the ASSERT leaves the
    // lambda before the file is written and before the current line is changed.
    const auto rewrite = [&](const std::string& line) {
        const std::filesystem::path file = resources / "chapter" / "message_0.plist";
        std::stringstream text;
        text << std::ifstream(file).rdbuf();
        std::string content = text.str();
        const std::string old = "<string>" + current + "</string>";
        const size_t at = content.find(old);
        ASSERT_NE(at, std::string::npos);
        content.replace(at, old.size(), "<string>" + line + "</string>");
        std::ofstream(file, std::ios::trunc) << content;
        current = line;
    };
    // Both runs use the same command and the same script; only the chapter file changes between
    // them.
    const std::string command = "--headless --data-dir " + dir.string() + " --resources " +
                                resources.string() + " --chapter 0 --page 2 --script " +
                                writeScript("wait 4\nkey F5\nframes 2\nquit\n");
    rewrite("僕はサラン。二十歳。");
    const ProgramRun fixed = runProgram(command);
    ASSERT_EQ(fixed.exitCode, 0) << fixed.output;
    EXPECT_NE(fixed.output.find("reload: 再読み込みしました: chapter/message_0.plist"), std::string::npos)
        << fixed.output;

    // These are 21 characters of three UTF-8 bytes each, 63 bytes in all. The fixture above
    // already has a line of 61 bytes reported as too long.
    rewrite("一二三四五六七八九十一二三四五六七八九十超");
    const ProgramRun broken = runProgram(command);
    ASSERT_EQ(broken.exitCode, 0) << "the game goes on:\n" << broken.output;
    EXPECT_NE(broken.output.find("reload: chapter/message_0.plist: line 7 (page 1): [line-bytes]"),
              std::string::npos)
        << broken.output;
    // The success message must be missing, since a refused reload may not also be announced as
    // done.
    EXPECT_EQ(broken.output.find("再読み込みしました"), std::string::npos);
}

// Works without the fixture, so it makes its own directory and removes it at the end.
TEST(WindowStateTest, SavedStateRoundTripsAndIsFittedToTheScreen) {
    char pattern[] = "/tmp/sorahami-window-XXXXXX";
    const std::filesystem::path dir = mkdtemp(pattern);
    const std::string file = WindowState::fileIn(dir.string());
    EXPECT_FALSE(WindowState::load(file)) << "no file: the default window";
    WindowState state{40, 60, 540, 960, true};
    ASSERT_TRUE(state.save(file));
    const auto loaded = WindowState::load(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->x, 40);
    EXPECT_EQ(loaded->height, 960);
    EXPECT_TRUE(loaded->fullscreen);

    struct Case {
        WindowState saved;
        WindowState::Area screen;
        WindowState fitted;
    };
    // The second case scales by 1040 / 1920, so the width becomes 1080 * 1040 / 1920 = 585. The
    // third is moved back until its far edges touch the screen: 1280 - 400 = 880 and 800 - 300 =
    // 500. In the last the screen begins at x = 1920, so that is the smallest x allowed, while y =
    // 10 already fits and stays.
    const Case cases[] = {
        {{40, 60, 540, 960, false}, {0, 0, 1920, 1080}, {40, 60, 540, 960, false}}, // fits: as it was
        {{0, 0, 1080, 1920, false},
         {0, 0, 1920, 1040},
         {0, 0, 585, 1040, false}}, // too tall: shrinks, same shape
        {{3000, 2000, 400, 300, false},
         {0, 0, 1280, 800},
         {880, 500, 400, 300, false}}, // off the screen: moved back
        {{-500, 10, 400, 300, false}, {1920, 0, 1280, 1024}, {1920, 10, 400, 300, false}}, // a second monitor
    };
    for (const Case& c : cases) {
        const WindowState f = c.saved.fittedTo(c.screen);
        // Comparing vectors makes a failure print all four numbers together.
        EXPECT_EQ(std::vector<int>({f.x, f.y, f.width, f.height}),
                  std::vector<int>({c.fitted.x, c.fitted.y, c.fitted.width, c.fitted.height}));
    }
    // A value that is no number, a width of zero and an empty file all count as no saved state, so
    // the caller falls back to the default window.
    for (const char* damaged : {"width = many\n", "x = 1\ny = 2\nwidth = 0\nheight = 5\n", ""}) {
        std::ofstream(file, std::ios::trunc) << damaged;
        EXPECT_FALSE(WindowState::load(file)) << damaged;
    }
    std::filesystem::remove_all(dir);
}

// Starts under a window manager with a 1 px side and a 20 px title bar, which places the frame
// where it is asked and reports the client area inside it: the window stays where it was left,
// whether SDL knows the borders when the place is asked for (it subtracts them) or not yet.
TEST(WindowStateTest, TheWindowStaysPutOverManyStartsUnderAWindowManager) {
    const WindowState::Borders decoration{20, 1};
    // The first round plays a start at which SDL does not know the borders yet, the second one at
    // which it does.
    for (const WindowState::Borders known : {WindowState::Borders{}, decoration}) {
        WindowState::Point saved{300, 200};
        // A mistake of one border would add up with each start: after five, the window would have
        // moved by 5 px sideways and 100 px down. With known borders one round runs from a saved
        // 300, 200 to a request for 301, 220, a frame at 300, 200, a client area at 301, 220 and
        // back to 300, 200.
        for (int start = 0; start < 5; ++start) {
            const WindowState::Point asked = WindowState::requestFor(saved, known);
            const WindowState::Point frame{asked.x - known.left, asked.y - known.top}; // what SDL sends on
            const WindowState::Point client{frame.x + decoration.left, frame.y + decoration.top};
            saved = WindowState::frameOf(client, decoration);
        }
        EXPECT_EQ(saved, (WindowState::Point{300, 200})) << "borders known at start: " << known.top;
    }
}

TEST_F(WritersToolsTest, TheWindowOpensAsItWasLeftFittedToTheScreen) {
    // The dummy video driver's screen is 1024 x 768: a saved window taller than that comes back fitted.
    std::ofstream(WindowState::fileIn(dir.string()))
        << "x = 5\ny = 7\nwidth = 3000\nheight = 5000\nfullscreen = 0\n";
    const ProgramRun run = runShell("SDL_VIDEODRIVER=dummy " + std::string(SORAHAMI_EXECUTABLE) +
                                    " --frame-size 360x640 --data-dir " + dir.string() + " --script " +
                                    writeScript("frames 5\nquit\n"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The program writes its window back to the same file when it ends, so loading it again shows
    // the size it really had. The 5000 put there before would mean that nothing was written.
    const auto kept = WindowState::load(WindowState::fileIn(dir.string()));
    ASSERT_TRUE(kept) << run.output;
    EXPECT_EQ(kept->height, 768);
    // The height shrinks from 5000 to 768, so the width is 3000 * 768 / 5000 = 460.8, rounded to
    // 461. It is not the 360 of --frame-size, so the remembered window decides.
    EXPECT_EQ(kept->width, 461);
    EXPECT_FALSE(kept->fullscreen);
}
