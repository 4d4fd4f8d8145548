// The desktop program on files that are not what they should be: links in a loop, a FIFO or a device
// where a small text file belongs, a writer's tree named by a relative path. Nothing may abort, block
// or read without bound; each fault is reported and the game goes on.
#include "DesktopHostServices.h"
#include "Harness.h"
#include "MainThreadQueue.h"
#include "ShellRun.h"
#include "engine/Clock.h"
#include "engine/NotificationCenter.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class BadFilesTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        char pattern[] = "/tmp/sorahami-badfiles-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string writeScript(const std::string& text) {
        const fs::path path = dir / "script.txt";
        std::ofstream(path) << text;
        return path.string();
    }
    // A writer's copy of the shipped story files.
    fs::path resourcesCopy(const std::string& name = "resources") {
        const fs::path resources = dir / name;
        fs::create_directories(resources);
        fs::copy(std::string(SORAHAMI_RESOURCES) + "/chapter", resources / "chapter",
                 fs::copy_options::recursive);
        fs::copy_file(std::string(SORAHAMI_RESOURCES) + "/picture_texts.plist",
                      resources / "picture_texts.plist");
        return resources;
    }
};

ProgramRun runProgram(const std::string& arguments) {
    // A program that blocks is killed rather than left to hang the suite; 137 then says so.
    return runShell("timeout -s KILL 60 " + std::string(SORAHAMI_EXECUTABLE) + " " + arguments);
}

// The calls of std::filesystem that throw unless given an error code: each call in the program's and
// the game's sources passes one (its last argument is named `ec` or `error`).
TEST(NoThrowingFilesystemCalls, EveryCallInTheSourcesTakesAnErrorCode) {
    const fs::path root = fs::path(SORAHAMI_RESOURCES).parent_path();
    const std::regex call(
        R"((?:std::filesystem|fs)::(exists|is_directory|is_regular_file|is_symlink|is_empty|)"
        R"(status|symlink_status|file_size|last_write_time|create_directory|)"
        R"(create_directories|copy|copy_file|rename|remove|remove_all|canonical|)"
        R"(weakly_canonical|absolute|directory_iterator|recursive_directory_iterator|)"
        R"(temp_directory_path|space|resize_file|read_symlink|current_path)\s*\()");
    std::vector<std::string> throwing;
    int calls = 0;
    for (const char* folder : {"engine", "Classes", "host"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") {
                continue;
            }
            std::stringstream text;
            text << std::ifstream(entry.path()).rdbuf();
            const std::string source = text.str();
            for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
                // The arguments up to the matching parenthesis; the last one must be the error code.
                size_t at = static_cast<size_t>(it->position() + it->length());
                int depth = 1;
                size_t lastComma = std::string::npos;
                for (; at < source.size() && depth > 0; ++at) {
                    depth += source[at] == '(' ? 1 : source[at] == ')' ? -1 : 0;
                    if (depth == 1 && source[at] == ',') {
                        lastComma = at;
                    }
                }
                const std::string last =
                    lastComma == std::string::npos ? "" : source.substr(lastComma + 1, at - 2 - lastComma);
                ++calls;
                if (!std::regex_match(last, std::regex(R"(\s*(ec|error)\s*)"))) {
                    const auto line = std::count(source.begin(), source.begin() + it->position(), '\n') + 1;
                    throwing.push_back(fs::relative(entry.path(), root).string() + ":" +
                                       std::to_string(line) + ": " + it->str());
                }
            }
        }
    }
    EXPECT_GT(calls, 10) << "the scan finds the calls";
    std::string list;
    for (const std::string& where : throwing) {
        list += "  " + where + "\n";
    }
    EXPECT_TRUE(throwing.empty()) << "calls that throw on a link loop or an unreadable folder:\n" << list;
}

// A twin folder that links to itself: --check and F5 name the fault and go on.
TEST_F(BadFilesTest, LinksInALoopAreReportedByTheCheckAndByF5) {
    const fs::path resources = resourcesCopy();
    fs::remove_all(resources / "chapter" / "en");
    fs::create_directory_symlink("en", resources / "chapter" / "en");
    const ProgramRun check = runProgram("--check " + resources.string());
    EXPECT_EQ(check.exitCode, 1) << check.output;
    EXPECT_NE(check.output.find("chapter/en/message_0.plist: file: [file]"), std::string::npos)
        << check.output;
    EXPECT_NE(check.output.find("Too many levels of symbolic links"), std::string::npos) << check.output;
    EXPECT_EQ(check.output.find("terminate"), std::string::npos) << check.output;

    const ProgramRun reload =
        runProgram("--headless --data-dir " + dir.string() + " --resources " + resources.string() +
                   " --chapter 0 --page 2 --script " + writeScript("wait 4\nkey F5\nframes 2\nquit\n"));
    EXPECT_EQ(reload.exitCode, 0) << reload.output;
    EXPECT_NE(reload.output.find("reload: chapter/en/message_0.plist: file: [file]"), std::string::npos)
        << reload.output;
}

// A share beside a link in a loop takes the next free name; a shares folder that is such a link
// shares nothing, and says why.
TEST_F(BadFilesTest, SharesStepAroundLinksInALoop) {
    harness::Harness h;
    MainThreadQueue queue;
    const std::string data = h.dataDirectory() + "/";
    DesktopHostServices host(queue, nullptr, data, nullptr);
    const std::string picture = data + "picture.jpg";
    std::ofstream(picture, std::ios::binary) << "JPEG bytes";
    const std::time_t now = static_cast<std::time_t>(engine::Clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "share-%Y%m%d-%H%M%S", &local);
    fs::create_directories(data + "shares");
    fs::create_symlink(std::string(stamp) + ".jpg", data + "shares/" + stamp + ".jpg");

    host.sendSocial("text", "#tag", "links", picture);
    queue.runDue();
    EXPECT_TRUE(fs::is_regular_file(data + "shares/" + stamp + "-2.jpg"));
    EXPECT_TRUE(fs::is_regular_file(data + "shares/" + stamp + "-2.txt"));
    EXPECT_TRUE(fs::is_symlink(data + "shares/" + stamp + ".jpg")) << "the link is left as it was";

    fs::remove_all(data + "shares");
    fs::create_directory_symlink("shares", data + "shares");
    engine::NotificationCenter::instance().clearPostedNames();
    host.sendSocial("text", "#tag", "links", picture);
    queue.runDue();
    EXPECT_TRUE(engine::NotificationCenter::instance().postedNames().empty()) << "nothing counts as posted";
    EXPECT_TRUE(h.logged("nothing is shared"));
}

// window.ini as a FIFO would block the start in its open; as a link to /dev/zero it would never end.
// Either is refused at once, the game starts at its default size, and its end writes a real file.
TEST_F(BadFilesTest, AWindowFileThatIsNoRegularFileIsPassedOver) {
    for (const char* kind : {"fifo", "device"}) {
        SCOPED_TRACE(kind);
        const fs::path data = dir / kind;
        fs::create_directories(data);
        const fs::path file = data / "window.ini";
        if (std::string(kind) == "fifo") {
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        } else {
            fs::create_symlink("/dev/zero", file);
        }
        const ProgramRun run =
            runShell("SDL_VIDEODRIVER=dummy timeout -s KILL 30 " + std::string(SORAHAMI_EXECUTABLE) +
                     " --frame-size 360x640 --data-dir " + data.string() + " --script " +
                     writeScript("frames 5\nquit\n"));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("window.ini: not a regular file"), std::string::npos) << run.output;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << "the window is remembered in a file";
    }
}

// F5 from a tree named relative to the working directory reads that tree, as an absolute name does;
// a file far too large for a chapter is refused without being read.
TEST_F(BadFilesTest, F5TakesARelativeTreeAndRefusesAHugeFileAtOnce) {
    const fs::path resources = resourcesCopy("tree");
    const std::string command = "cd " + dir.string() + " && timeout -s KILL 60 " + SORAHAMI_EXECUTABLE +
                                " --headless --data-dir " + dir.string() +
                                " --resources tree --chapter 0 --page 2 --script " +
                                writeScript("wait 4\nkey F5\nframes 2\nquit\n");
    const ProgramRun relative = runShell(command);
    EXPECT_EQ(relative.exitCode, 0) << relative.output;
    EXPECT_NE(relative.output.find("reload: 再読み込みしました: chapter/message_0.plist"), std::string::npos)
        << relative.output;

    {
        std::ofstream huge(resources / "chapter" / "message_0.plist", std::ios::trunc);
        const std::string block(1 << 20, ' ');
        for (int i = 0; i < 200; ++i) {
            huge << block;
        }
    }
    const ProgramRun refused = runShell(command);
    EXPECT_EQ(refused.exitCode, 0) << refused.output;
    EXPECT_NE(refused.output.find("reload: chapter/message_0.plist: file: [file-bounds]"), std::string::npos)
        << refused.output;
}

// A second program on the same data directory says that the game runs already and ends without
// writing; the first one's progress stands. A program killed outright leaves no lock behind.
TEST_F(BadFilesTest, OneProgramPlaysOnOneSave) {
    const std::string exe = SORAHAMI_EXECUTABLE;
    const std::string data = (dir / "data").string();
    const fs::path first = dir / "first.txt";
    std::ofstream(first) << "set StoryPage 2\nwait 20\nquit\n";
    const fs::path second = dir / "second.txt";
    std::ofstream(second) << "set StoryPage 1\nquit\n";
    const fs::path third = dir / "third.txt";
    std::ofstream(third) << "get StoryPage\nquit\n";
    // The first runs in a (dummy) window, which keeps real time: it is still playing while the second
    // starts, until it is killed by its process id (its script would end it after 20 s).
    const ProgramRun run = runShell(
        "( SDL_VIDEODRIVER=dummy " + exe + " --frame-size 360x640 --data-dir " + data + " --script " +
        first.string() + " > " + (dir / "first.log").string() + " 2>&1 & FIRST=$!; sleep 2; " +
        "timeout -s KILL 30 " + exe + " --headless --data-dir " + data + " --script " + second.string() +
        "; echo \"second=$?\"; LANG=en_GB.UTF-8 timeout -s KILL 30 " + exe + " --headless --data-dir " +
        data + " --script " + second.string() +
        "; kill -9 $FIRST; wait $FIRST; echo \"first=$?\"; timeout -s KILL 30 " + exe +
        " --headless --data-dir " + data + " --script " + third.string() + "; echo \"third=$?\" ) 2>&1");
    EXPECT_NE(run.output.find("second=1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("message box []: ゲームはすでに起動しています。"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("message box []: The game is already running."), std::string::npos)
        << "in the desktop's language:\n"
        << run.output;
    EXPECT_NE(run.output.find("first=137"), std::string::npos) << "killed while playing:\n" << run.output;
    EXPECT_NE(run.output.find("StoryPage = 2"), std::string::npos) << "the first one's progress:\n"
                                                                   << run.output;
    EXPECT_NE(run.output.find("third=0"), std::string::npos) << "the next start plays:\n" << run.output;
}

// A writer's jump plays on a copy of the save and says so; the player's chapter, page and meditation
// are as they were, however far the jump plays.
TEST_F(BadFilesTest, AWritersJumpLeavesThePlayersSaveAsItWas) {
    const std::string exe =
        std::string(SORAHAMI_EXECUTABLE) + " --headless --data-dir " + (dir / "data").string();
    const ProgramRun saved =
        runShell(exe + " --script " +
                 writeScript("set StoryChapter 7\nset StoryPage 30\nset MeisoStart false\nquit\n"));
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    const char* jumps[] = {
        "--chapter 3 --page 149 --script SCRIPT",
        "--chapter 2 --page 5 --script SCRIPT",
        "--meditation 2 --script SCRIPT",
    };
    for (const char* jump : jumps) {
        SCOPED_TRACE(jump);
        std::string arguments = jump;
        arguments.replace(arguments.find("SCRIPT"), 6,
                          writeScript("wait 4\ntap 0.5 0.2\nwait 4\ntap 0.5 0.2\nwait 4\nquit\n"));
        const ProgramRun run = runShell(exe + " " + arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("plays on a copy of the save in /tmp/sorahami-jump-"), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("セーブの写しで遊んでいます"), std::string::npos) << "the notice:\n"
                                                                                    << run.output;
        const size_t at = run.output.find("/tmp/sorahami-jump-");
        ASSERT_NE(at, std::string::npos);
        const std::string scratch = run.output.substr(at, run.output.find(';', at) - at);
        EXPECT_FALSE(fs::exists(scratch)) << scratch << " is removed at the end";

        const ProgramRun after = runShell(
            exe + " --script " + writeScript("get StoryChapter\nget StoryPage\nget MeisoStart\nquit\n"));
        EXPECT_NE(after.output.find("StoryChapter = 7\nStoryPage = 30\nMeisoStart = false"),
                  std::string::npos)
            << after.output;
    }
}

// A disk that takes no more (here a file size limit: writes fail as on a full disk): the screenshot
// key says that the picture could not be saved and why, a script's screenshot fails, and no file,
// whole or cut, is left.
TEST_F(BadFilesTest, AScreenshotThatCannotBeWrittenLeavesNoFileAndSaysSo) {
    const fs::path pictures = dir / "pictures";
    const fs::path shot = dir / "shot.png";
    const ProgramRun run = runShell(
        "trap '' XFSZ; ulimit -f 40; XDG_PICTURES_DIR=" + pictures.string() + " timeout -s KILL 60 " +
        SORAHAMI_EXECUTABLE + " --headless --frame-size 360x640 --data-dir " + (dir / "data").string() +
        " --script " + writeScript("wait 2\nkey S\nframes 2\nscreenshot " + shot.string() + "\nquit\n"));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(
        run.output.find("スクリーンショットを保存できません: " + pictures.string() + "/sorahami/sorahami-"),
        std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("(File too large)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("cannot write the screenshot " + shot.string() + ": File too large"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_TRUE(fs::is_empty(pictures / "sorahami")) << "no picture and no partial file";
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
    }
}

} // namespace
