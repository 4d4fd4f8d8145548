// A Java host alone plays the game through libsorahami.so: the stand-in activity in a JVM of its
// own, under -Xcheck:jni, starts the game, draws its frames into its own buffer, taps, reads, goes
// to the background and back, sends the back key and ends; a new activity on the same files
// resumes where the first one left off.

#include "GoldenTolerance.h"
#include "JavaProcess.h"
#include "engine/Image.h"
#include "engine/Store.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#if defined(SORAHAMI_EXECUTABLE) && defined(SORAHAMI_ASSET_DIR)

namespace {

namespace fs = std::filesystem;

constexpr int Width = 640;
constexpr int Height = 1136;

// Runs one part of the stand-in's scenario (see ActivityScenario.java.in).
// The stand-in passes the "sorahami.language" property to nativeStart as the device's language.
ProcessRun runScenario(const fs::path& scratch, const fs::path& writable, const char* part,
                       const std::string& deviceLanguage = "") {
    std::vector<std::string> arguments = {"-Xcheck:jni"};
    if (!deviceLanguage.empty()) {
        arguments.push_back("-Dsorahami.language=" + deviceLanguage);
    }
    for (const std::string& argument :
         {std::string("-cp"), fs::path(SORAHAMI_HOST_STANDIN_JAR).string(),
          std::string(SORAHAMI_ACTIVITY_SCENARIO_MAIN), std::string(SORAHAMI_NATIVE_LIBRARY),
          std::string(SORAHAMI_ASSET_DIR), writable.string(), scratch.string(), std::string(part)}) {
        arguments.push_back(argument);
    }
    return runJava(arguments, javaEnvironment(), scratch / (std::string(part) + "-output.txt"), 600);
}

// The value the scenario printed as "name: value", or "" (with a failure) when it printed none.
std::string reported(const std::string& output, const std::string& name) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(name + ": ", 0) == 0) {
            return line.substr(name.size() + 2);
        }
    }
    ADD_FAILURE() << "the scenario did not report \"" << name << "\"";
    return "";
}

size_t countOf(const std::string& text, const std::string& fragment) {
    size_t count = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) {
        ++count;
    }
    return count;
}

// A clean exit, and nothing -Xcheck:jni complained about (it reports misuse on the output and lets
// the call go on, so the exit alone proves nothing).
void expectCleanRun(const ProcessRun& run, size_t callsOffTheGameThread) {
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("scenario done"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("in native method"), std::string::npos) << run.output;
    EXPECT_EQ(countOf(run.output, "called off the game thread"), callsOffTheGameThread) << run.output;
    EXPECT_EQ(run.output.find("before nativeStart"), std::string::npos) << run.output;
}

// The frame the activity held (native-order ARGB words) against the desktop program's PNG.
void expectSameFrame(const fs::path& activityFrame, const fs::path& desktopFrame) {
    std::ifstream in(activityFrame, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), static_cast<size_t>(Width) * Height * 4) << activityFrame;
    engine::Image desktop;
    std::string error;
    ASSERT_TRUE(engine::loadImageFile(desktopFrame.string(), desktop, error)) << error;
    ASSERT_EQ(desktop.width, Width);
    ASSERT_EQ(desktop.height, Height);

    int different = 0;
    int worst = 0;
    uint64_t brightness = 0;
    for (size_t i = 0; i < static_cast<size_t>(Width) * Height; ++i) {
        uint32_t argb = 0;
        std::memcpy(&argb, bytes.data() + i * 4, 4);
        const int ours[4] = {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                             static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24)};
        int distance = 0;
        for (int c = 0; c < 4; ++c) {
            distance = std::max(distance, std::abs(ours[c] - static_cast<int>(desktop.rgba[i * 4 + c])));
        }
        brightness += static_cast<uint64_t>(ours[0] + ours[1] + ours[2]);
        worst = std::max(worst, distance);
        different += distance > harness::ChannelTolerance ? 1 : 0;
    }
    EXPECT_LE(different, static_cast<int>(harness::DifferentShareAllowed * Width * Height))
        << "pixels beyond the tolerance; worst difference " << worst;
    // Not a black (undrawn) buffer matching a black frame.
    EXPECT_GT(brightness / (static_cast<uint64_t>(Width) * Height), 20u);
}

// The shared libraries an ELF file names as needed (DT_NEEDED), in order; empty when it cannot be read.
std::vector<std::string> neededLibraries(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> needed;
    Elf64_Ehdr header;
    if (bytes.size() < sizeof header) {
        return needed;
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        return needed;
    }
    auto section = [&](size_t index, Elf64_Shdr& out) {
        const size_t at = header.e_shoff + index * sizeof(Elf64_Shdr);
        if (index >= header.e_shnum || at + sizeof out > bytes.size()) {
            return false;
        }
        std::memcpy(&out, bytes.data() + at, sizeof out);
        return true;
    };
    Elf64_Shdr dynamic, strings;
    for (size_t i = 0; section(i, dynamic); ++i) {
        if (dynamic.sh_type != SHT_DYNAMIC || !section(dynamic.sh_link, strings) ||
            dynamic.sh_offset + dynamic.sh_size > bytes.size()) {
            continue;
        }
        for (size_t at = dynamic.sh_offset; at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes.data() + at, sizeof entry);
            if (entry.d_tag == DT_NULL) {
                break;
            }
            const size_t name = strings.sh_offset + entry.d_un.d_val;
            if (entry.d_tag == DT_NEEDED && name < bytes.size()) {
                needed.emplace_back(bytes.data() + name);
            }
        }
    }
    return needed;
}

TEST(JavaActivityTest, TheLibraryNeedsNoDesktopSoundStack) {
    const std::vector<std::string> needed = neededLibraries(SORAHAMI_NATIVE_LIBRARY);
    ASSERT_FALSE(needed.empty()) << "cannot read the needed libraries of " << SORAHAMI_NATIVE_LIBRARY;
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
    for (const std::string& library : needed) {
        for (const char* sound : {"SDL2_mixer", "libpulse", "libasound", "libpipewire", "libjack"}) {
            EXPECT_EQ(library.find(sound), std::string::npos)
                << SORAHAMI_NATIVE_LIBRARY << " needs " << library;
        }
    }
}

TEST(JavaActivityTest, AJavaHostPlaysTheGameAndANewActivityResumesWhereItWas) {
    ScratchDirectory scratch("sorahami-activity");
    ASSERT_FALSE(scratch.path().empty());
    const fs::path writable = scratch.path() / "files";

    // The desktop program's headless frame at the same size, platform and step: its first frame,
    // then 99 more.
    const fs::path script = scratch.path() / "title.script";
    const fs::path desktopFrame = scratch.path() / "desktop100.png";
    std::ofstream(script) << "frames 99\nscreenshot " << desktopFrame.string() << "\n";
    const ProcessRun desktop = runProgram(
        SORAHAMI_EXECUTABLE,
        {"--headless", "--platform", "android", "--frame-size", "640x1136", "--assets", SORAHAMI_ASSET_DIR,
         "--data-dir", (scratch.path() / "desktop-files").string(), "--script", script.string()},
        environmentWith({{"SDL_AUDIODRIVER", "dummy"}, {"SDL_VIDEODRIVER", "dummy"}}),
        scratch.path() / "desktop-output.txt");
    ASSERT_EQ(desktop.exitCode, 0) << desktop.output;

    const ProcessRun play = runScenario(scratch.path(), writable, "play");
    expectCleanRun(play, 1);
    const std::string& out = play.output;
    EXPECT_EQ(reported(out, "started"), "true");
    // Every frame drew into the activity's buffer, and it holds what the desktop program shows.
    EXPECT_EQ(reported(out, "100 title frames"), "1");
    expectSameFrame(scratch.path() / "frame100.argb", desktopFrame);
    // The title's start entry, then the prologue read page by page.
    EXPECT_NE(out.find("audio: playMusic bgm_title.mp3"), std::string::npos) << out;
    EXPECT_NE(out.find("チャプター保存:0"), std::string::npos) << out;
    // Away and back: the hooks ran, the music paused and came back, nothing was drawn while away.
    EXPECT_NE(out.find("バッググラウンドに移行"), std::string::npos) << out;
    EXPECT_NE(out.find("ゲーム再開"), std::string::npos) << out;
    EXPECT_LT(out.find("audio: pauseMusic "), out.find("audio: resumeMusic ")) << out;
    EXPECT_EQ(reported(out, "frame in the background"), "0");
    EXPECT_EQ(reported(out, "frame after the return"), "1");
    // The back key opened the story's menu, and the second one closed it.
    EXPECT_EQ(countOf(out, "バックキーを押した"), 2u) << out;
    EXPECT_NE(out.find("メニュー押した"), std::string::npos) << out;
    // A frame asked for on another thread was refused; a new surface size draws on.
    EXPECT_EQ(reported(out, "frame from another thread"), "0");
    EXPECT_EQ(reported(out, "frames after the surface changed"), "1");
    // The host is told where each frame changed its buffer: nothing on a still title, the whole of a
    // new surface, a part of the page while it types.
    EXPECT_EQ(reported(out, "dirty after a still frame"), "null");
    EXPECT_EQ(reported(out, "dirty after the surface changed"), "[0, 0, 768, 1024]");
    int left = -1, top = -1, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(reported(out, "dirty while a page types").c_str(), "[%d, %d, %d, %d]", &left, &top,
                          &width, &height),
              4)
        << out;
    EXPECT_TRUE(left >= 0 && top >= 0 && width > 0 && height > 0 && left + width <= 640 &&
                top + height <= 1136);
    EXPECT_LT(width * height, 640 * 1136 / 2) << "a typing page changes only around its text";
    EXPECT_NE(out.find("JNI: nativeSurfaceChanged(768, 1024)"), std::string::npos) << out;
    // The end of the activity ran the destruction hook and left the reading position on disk.
    EXPECT_NE(out.find("アプリ終了"), std::string::npos) << out;

    int chapter = -1, page = -1;
    {
        const std::unique_ptr<engine::Store> store = engine::Store::open(writable.string());
        ASSERT_TRUE(store->isPersistent());
        chapter = store->getInt("StoryChapter");
        page = store->getInt("StoryPage");
    }
    EXPECT_EQ(chapter, 0);
    ASSERT_GE(page, 3) << "the prologue was not read into";
    {
        const std::unique_ptr<engine::Store> store = engine::Store::open(writable.string());
        EXPECT_EQ(store->getInt("Language"), 0) << "a host that names no language plays in Japanese";
    }

    const ProcessRun resume = runScenario(scratch.path(), writable, "resume");
    expectCleanRun(resume, 0);
    EXPECT_EQ(reported(resume.output, "frames into the story"), "1");
    EXPECT_EQ(countOf(resume.output, "JNI: nativeEnd"), 2u) << resume.output;
    // The last activity, in the same process, ended the game from its title with the back key: the
    // touch the system cancelled on the start entry did not open the story (only the resumed
    // activity did).
    EXPECT_EQ(reported(resume.output, "frame after the back key on the title"), "-1");
    EXPECT_EQ(countOf(resume.output, "チャプター保存:"), 1u) << resume.output;
    // The story opened at the saved page and stayed there.
    EXPECT_NE(resume.output.find("m_PageNum : " + std::to_string(page)), std::string::npos) << resume.output;
    {
        const std::unique_ptr<engine::Store> store = engine::Store::open(writable.string());
        EXPECT_EQ(store->getInt("StoryChapter"), chapter);
        EXPECT_EQ(store->getInt("StoryPage"), page);
    }
}

// A device in English starts the game in English: nativeStart's language picks it at the first start.
TEST(JavaActivityTest, ADeviceInEnglishStartsTheGameInEnglish) {
    ScratchDirectory scratch("sorahami-activity-english");
    ASSERT_FALSE(scratch.path().empty());
    const fs::path writable = scratch.path() / "files";
    const ProcessRun play = runScenario(scratch.path(), writable, "play", "en-US");
    EXPECT_NE(play.output.find("JNI: nativeStart("), std::string::npos) << play.output;
    const std::unique_ptr<engine::Store> store = engine::Store::open(writable.string());
    EXPECT_EQ(store->getInt("Language"), 1) << play.output;
}

// The JVM of a process that simply ends (no onDestroy, as bench/JniFrameBench ends) exits cleanly:
// nothing of the game runs while the library's static objects are destroyed.
TEST(JavaActivityTest, AJvmThatEndsWithoutNativeEndExitsCleanly) {
    ScratchDirectory scratch("sorahami-exit");
    ASSERT_FALSE(scratch.path().empty());
    const ProcessRun run = runScenario(scratch.path(), scratch.path() / "files", "exit");
    expectCleanRun(run, 0);
    EXPECT_EQ(reported(run.output, "frames before the exit"), "1");
    EXPECT_NE(run.output.find("チャプター保存:0"), std::string::npos) << run.output;
    // The story was running: the game was not ended, only left.
    EXPECT_EQ(run.output.find("アプリ終了"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("バッググラウンドに移行"), std::string::npos) << run.output;
    // What the game flushed is on disk.
    const std::unique_ptr<engine::Store> store = engine::Store::open((scratch.path() / "files").string());
    EXPECT_TRUE(store->getBool("FirstPlay"));
}

TEST(JavaActivityTest, WhatAHostGetsWrongIsRefusedQueuedOrDropped) {
    ScratchDirectory scratch("sorahami-edges");
    ASSERT_FALSE(scratch.path().empty());
    const ProcessRun run = runScenario(scratch.path(), scratch.path() / "files", "edges");
    // The start from the other thread is refused like every call from a foreign thread.
    expectCleanRun(run, 1);
    const std::string& out = run.output;

    // No asset tree, or one without the resource set: refused, logged.
    EXPECT_EQ(reported(out, "start without an asset directory"), "false");
    EXPECT_EQ(reported(out, "start on a directory without resources-large"), "false");
    EXPECT_NE(out.find("no-such-assets"), std::string::npos) << out;
    EXPECT_EQ(countOf(out, "nothing started"), 2u) << out;

    // A save location under a regular file: the player is told, as on the desktop.
    EXPECT_NE(reported(out, "host calls with an unwritable save location")
                  .find("[showMessageBox|保存先に書き込めない"),
              std::string::npos)
        << out;

    // Callbacks from the UI thread ran on the game thread at the start of the next frame: the
    // message box of the failed video came only then.
    EXPECT_EQ(reported(out, "host calls before the next frame"), "none");
    EXPECT_EQ(reported(out, "frame after the callbacks"), "1");
    EXPECT_EQ(reported(out, "host calls after the next frame"),
              "[showMessageBox|動画広告の取得が完了していません|]");
    EXPECT_EQ(countOf(out, "queued for the game thread"), 2u) << out;
    // networkResult ran there too, and its flag is on disk.
    {
        const std::unique_ptr<engine::Store> store = engine::Store::open((scratch.path() / "files").string());
        EXPECT_TRUE(store->getBool("NetWorkError"));
    }

    // A second start from another thread: refused; the running game goes on.
    EXPECT_EQ(reported(out, "start from another thread"), "false");
    EXPECT_EQ(reported(out, "frames after the start from another thread"), "1");
    EXPECT_EQ(out.find("nativeStart while a game runs"), std::string::npos) << out;

    // Input while paused was dropped: the back key did not end the game on the title, neither the
    // finger lifted while paused nor the tap opened the story; the first tap after the return did,
    // since the finger down at the pause was cancelled.
    EXPECT_EQ(reported(out, "frames after input while paused"), "1");
    EXPECT_EQ(countOf(out, "バックキーを押した"), 0u) << out;
    EXPECT_EQ(countOf(out, "チャプター保存:0"), 1u) << out;
    EXPECT_GT(out.find("チャプター保存:0"), out.find("tap after the return")) << out;
}

} // namespace

#endif
