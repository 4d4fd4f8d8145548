// The desktop's voice: each utterance runs a stand-in `spd-say` that records its arguments, started
// without a shell; a missing program is logged once and the game goes on; the real game speaks its
// page through it.
#include "DesktopSpeech.h"

#include "Harness.h"
#include "RecordedCalls.h"
#include "app/Accessibility.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "story/AdvScene.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class DesktopSpeechTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::filesystem::path program;
    std::filesystem::path log;

    void SetUp() override {
        char pattern[] = "/tmp/sorahami-speech-XXXXXX";
        dir = mkdtemp(pattern);
        program = dir / "spd-say";
        log = dir / "calls.log";
        // Fields end with 0x1f, runs with 0x1e: the texts hold quotes, newlines and shell syntax. One
        // write a run, so that two runs at once do not interleave.
        std::ofstream(program) << "#!/bin/sh\nrecord=$(printf '%s\\037' \"$@\"; printf '\\036')\n"
                               << "printf '%s' \"$record\" >> '" << log.string() << "'\n";
        chmod(program.c_str(), 0755);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::vector<Call> calls() const { return readRecordedCalls(log); }
};

TEST_F(DesktopSpeechTest, EachUtteranceIsOneRunWithTheLanguageAndTheTextAsOneArgument) {
    harness::Harness h;
    DesktopSpeech speech(program.string());
    const std::string hostile =
        "-C \"quoted\" $(touch " + (dir / "ran").string() + "); `id` | rm -rf ~\nline two";
    speech.speak("ロクサ老師。念に気づいたら、", "ja");
    speech.speak(hostile, "en");
    speech.speak("", "en"); // nothing to say: no run
    speech.finish(5000);
    const Call prefix = {"-P", "text", "-N", "sorahami", "-l"};
    const auto expected = [&prefix](const std::string& language, const std::string& text) {
        Call call = prefix;
        call.insert(call.end(), {language, "--", text});
        return call;
    };
    std::vector<Call> runs = calls();
    // Two runs started back to back may append in either order.
    std::sort(runs.begin(), runs.end());
    std::vector<Call> want = {expected("ja", "ロクサ老師。念に気づいたら、"), expected("en", hostile)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(runs, want);
    EXPECT_FALSE(std::filesystem::exists(dir / "ran")) << "no shell ever read the text";
    EXPECT_TRUE(speech.isAvailable());
}

TEST_F(DesktopSpeechTest, AMissingProgramIsLoggedOnceAndTheGameGoesOn) {
    harness::Harness h;
    DesktopSpeech speech((dir / "no-such-spd-say").string());
    speech.speak("一つ目", "ja");
    speech.speak("二つ目", "ja");
    EXPECT_FALSE(speech.isAvailable());
    const auto said = std::count_if(h.logLines().begin(), h.logLines().end(), [](const std::string& line) {
        return line.find("self-voicing is unavailable") != std::string::npos;
    });
    EXPECT_EQ(said, 1);

    // A program that fails (no speech service to talk to) is logged once too.
    std::ofstream(program) << "#!/bin/sh\nexit 1\n";
    DesktopSpeech failing(program.string());
    failing.speak("一つ目", "ja");
    failing.finish(5000);
    failing.speak("二つ目", "ja");
    failing.finish(5000);
    EXPECT_TRUE(failing.isAvailable());
    EXPECT_EQ(std::count_if(h.logLines().begin(), h.logLines().end(),
                            [](const std::string& line) {
                                return line.find("ended with status 1") != std::string::npos;
                            }),
              1);
}

#ifdef SORAHAMI_ASSET_DIR
TEST_F(DesktopSpeechTest, TheStoryPageIsSpokenThroughTheDesktopsVoice) {
    harness::Harness::Options options;
    options.searchPaths = {std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
    harness::Harness h(options);
    auto speech = std::make_unique<DesktopSpeech>(program.string());
    DesktopSpeech* voice = speech.get();
    SpeechService::setShared(std::move(speech));
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    h.store().setBool(Accessibility::SelfVoicingKey, true);
    h.store().setInt("StoryPage", 26);
    h.store().flush();
    data->m_CurrentChapter = 1;
    engine::Director::instance().runWithScene(AdvScene::createScene());
    h.advanceSeconds(3);
    voice->finish(5000);
    const std::vector<Call> runs = calls();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), 8u);
    EXPECT_EQ(runs[0][5], "ja");
    EXPECT_EQ(runs[0][7].rfind("ロクサ老師。", 0), 0u) << runs[0][7];
    SpeechService::setShared(nullptr);
}
#endif

} // namespace
