/*
 * Checks what the data manager writes, keeps, repairs and resets in the saved store, and how the
 * stored volume steps and the fade action reach the audio engine. Tests build a harness first,
 * since it provides the store and audio that the shared manager works on. Saved-state tests call
 * firstPlayProcess() once to write the defaults, plant values, then call it again as a later
 * start. Reopening the store before reading shows what was really flushed; references taken before
 * that are not used afterwards.
 */
#include "Harness.h"
#include "RecordingHostServices.h"
#include "app/DataManager.h"
#include "app/MusicFade.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Scene.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

using namespace engine;

namespace {

// Flags that a first run must write as false. FirstPlay is not among them, as it is true once the
// first run is over.
const char* const FirstRunFalseKeys[] = {
    "MaraBornFlag",  "MeisoStart", "ChoiceFlag",    "Tutorial1",   "Tutorial2",  "MaraAppearFlag",
    "GameFlag",      "IsSaveFlag", "MeisoTalkFlag", "FirstChoice", "FirstMeiso", "FirstMara",
    "AnimeToneFlag", "OpenLogin",  "PostedShare",   "OpenReview",  "GameClear",  "TitleSkipFlag",
    "PushInfoFlag",  "OmakeFlag",  "Torisetu1",     "Torisetu2",   "SkipUnread"};

TEST(SavedStateTest, FirstRunWritesEveryDefault) {
    harness::Harness h;
    DataManager::sharedDataManager()->firstPlayProcess();
    h.reopenStore(); // what was flushed, not what sits in memory
    Store& s = h.store();
    EXPECT_TRUE(s.getBool("FirstPlay"));
    for (const char* key : FirstRunFalseKeys) {
        // Presence is checked apart from the value, because a missing key also reads as a default:
        // SaveDay below is absent and still gives 0.
        EXPECT_TRUE(s.contains(key)) << key;
        EXPECT_FALSE(s.getBool(key)) << key;
    }
    for (const char* key : {"StoryChapter", "StoryPage", "PresentFeather", "FeatherNum"}) {
        EXPECT_TRUE(s.contains(key)) << key;
        EXPECT_EQ(s.getInt(key), 0) << key;
    }
    // No presence check is needed here, since an absent number would read as 0 and not 1.
    for (const char* key : {"KyouLv", "RonLv", "RituLv"}) {
        EXPECT_EQ(s.getInt(key), 1) << key;
    }
    EXPECT_EQ(s.getInt("BgmVolume"), 3);
    EXPECT_EQ(s.getInt("SoundVolume"), 3);
    EXPECT_TRUE(s.contains("Language"));
    EXPECT_EQ(s.getInt("Language"), 0) << "a system that names no language plays in Japanese";
    EXPECT_EQ(s.getInt("TextSpeed"), DataManager::TextNormal);
    EXPECT_EQ(s.getInt("AutoAdvanceWait"), DataManager::AutoNormal);
    // The accessibility settings: the standard text size, every switch off.
    EXPECT_EQ(s.getInt("TextSize"), 0);
    for (const char* key : {"HighContrast", "ReducedMotion", "SelfVoicing"}) {
        EXPECT_TRUE(s.contains(key)) << key;
        EXPECT_FALSE(s.getBool(key)) << key;
    }
    EXPECT_EQ(s.getInt("SaveTime"), Clock::now());
    EXPECT_TRUE(s.contains("SamadhiGuage"));
    EXPECT_TRUE(s.contains("TotalMaraPower"));
    // The highest index of each numbered family is present and the next one absent: slots run from
    // 0 to 16 and the open flags from 0 to 19.
    EXPECT_TRUE(s.contains("SatiType16"));
    EXPECT_TRUE(s.contains("SatiSpawnFlag0"));
    EXPECT_TRUE(s.contains("SatiLife16"));
    EXPECT_TRUE(s.contains("SatiLabel16"));
    EXPECT_TRUE(s.contains("SatiOpenFlag19"));
    EXPECT_FALSE(s.contains("SatiType17"));
    EXPECT_FALSE(s.contains("SatiOpenFlag20"));
    EXPECT_FALSE(s.contains("SaveDay"));
    EXPECT_EQ(s.getInt("SaveDay"), 0);
    // The terms add up to 131 keys, of which 17 * 4 = 68 are the four values of each slot and 20
    // the open flags. The exact total catches a key the lines above don't name, so a new default
    // has to be counted here too.
    EXPECT_EQ(s.entries().size(), 1 + std::size(FirstRunFalseKeys) + 4 + 3 + 2 + 2 + 1 + 2 + 17 * 4 + 20 + 1 + 4);
}

TEST(SavedStateTest, LaterStartOnlyReappliesVolumesAndResetsRunTimeFields) {
    harness::Harness h;
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    Store& s = h.store();
    s.setInt("StoryChapter", 4);
    s.setInt("BgmVolume", 1);
    s.setInt("SoundVolume", 7); // out of range: not produced by the game
    s.flush();
    // A copy, so it can be compared with the entries after the store has been reopened.
    const auto before = s.entries();
    data->m_ReplayMode = true;
    data->m_ReplayPage = 9;
    data->m_SelectScroll = 3.5f;
    data->m_BookPage = 2;
    // Time moves on so that a later start rewriting SaveTime would show up as a changed entry
    // below.
    Clock::advance(500);

    data->firstPlayProcess();
    h.reopenStore();
    const auto after = h.store().entries();
    // Has to stop the test on a mismatch, because the loop indexes both lists with the same i. The
    // entries must also keep their order.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].key, before[i].key);
        EXPECT_EQ(after[i].value, before[i].value) << after[i].key;
    }
    EXPECT_FALSE(data->m_ReplayMode);
    EXPECT_EQ(data->m_ReplayPage, 0);
    EXPECT_EQ(data->m_SelectScroll, 0.0f);
    EXPECT_EQ(data->m_BookPage, 2) << "the book page survives a start";
    EXPECT_EQ(data->m_CurrentChapter, 4);
    // Step 1 plays at 0.1. The stray step 7 plays at 0.85, like step 3, yet stays 7 in the store,
    // as the comparison above has shown.
    EXPECT_FLOAT_EQ(h.audio().musicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(h.audio().effectsVolume(), 0.85f);
}

TEST(SavedStateTest, DataResetKeepsKeysOutsideTheFirstRunList) {
    harness::Harness h;
    RecordingHostServices& host = RecordingHostServices::install();
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    Store& s = h.store();
    // ChoiceResult3 and SaveDay are not written by a first run, so the reset should leave them
    // alone. The other three are defaults and should go back to 0, 0 and 1.
    s.setBool("ChoiceResult3", true);
    s.setInt("StoryChapter", 6);
    s.setInt("FeatherNum", 12);
    s.setInt("KyouLv", 3);
    s.setInt("SaveDay", 20260101);
    s.flush();
    // Loads chapter 6 into the manager's field, so that the 0 found after the reset proves the
    // field was reset along with the store.
    data->firstPlayProcess();
    EXPECT_EQ(data->m_CurrentChapter, 6);
    Clock::advance(100);

    data->resetAllData();
    h.reopenStore();
    EXPECT_TRUE(h.store().getBool("ChoiceResult3"));
    EXPECT_EQ(h.store().getInt("SaveDay"), 20260101);
    EXPECT_EQ(h.store().getInt("StoryChapter"), 0);
    EXPECT_EQ(h.store().getInt("FeatherNum"), 0);
    EXPECT_EQ(h.store().getInt("KyouLv"), 1);
    EXPECT_EQ(h.store().getInt("SaveTime"), Clock::now());
    EXPECT_EQ(data->m_CurrentChapter, 0);
    // The whole list is compared: the reset cancels notifications 1 and 2 in that order, and
    // neither it nor the two starts before it ask the host for anything else. The outer
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(host.calls(), (std::vector<RecordingHostServices::Call>{{"cancelLocalNotification", {"1"}},
                                                                      {"cancelLocalNotification", {"2"}}}));
    HostServices::setShared(nullptr);
}

TEST(SavedStateTest, AStoryChapterOutsideTheStoryIsRepairedAtStartUp) {
    // Pairs of saved and repaired chapter, with valid chapters running from 0 to 11. The last two
    // lie on the limits and must come through unchanged.
    const std::pair<int, int> cases[] = {{-1, 0}, {INT_MIN, 0}, {12, 11}, {INT_MAX, 11}, {11, 11}, {0, 0}};
    for (const auto& [saved, repaired] : cases) {
        SCOPED_TRACE(saved);
        harness::Harness h;
        DataManager* data = DataManager::sharedDataManager();
        // Gets the first run out of the way. Otherwise the call below would be the first one and
        // would write its defaults over the planted values.
        data->firstPlayProcess();
        h.store().setInt("StoryChapter", saved);
        h.store().setInt("StoryPage", 7);
        h.store().flush();
        data->firstPlayProcess();
        EXPECT_EQ(data->m_CurrentChapter, repaired);
        h.reopenStore();
        EXPECT_EQ(h.store().getInt("StoryChapter"), repaired);
        // A repaired chapter also loses its page, since page 7 belonged to another chapter: 12
        // becomes 11 at page 0, while a saved 11 keeps page 7.
        EXPECT_EQ(h.store().getInt("StoryPage"), saved == repaired ? 7 : 0);
        EXPECT_EQ(h.logged("is not a chapter (0 to 11)"), saved != repaired);
    }
}

// Counts read back from a damaged save are mended at start-up, each with a warning naming its key.
TEST(SavedStateTest, DamagedCountsAreClampedAtStartUp) {
    struct Case {
        const char* key;
        int saved;
        int mended;
    };
    // Negative counts become 0 and a huge FeatherNum stops at 9999. The last two rows are sound
    // values, which must neither change nor be logged.
    const Case cases[] = {{"FeatherNum", -5, 0},         {"FeatherNum", INT_MIN, 0},
                          {"FeatherNum", INT_MAX, 9999}, {"PresentFeather", -1, 0},
                          {"PresentFeather", 31, 31},    {"FeatherNum", 12, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.saved));
        harness::Harness h;
        DataManager* data = DataManager::sharedDataManager();
        data->firstPlayProcess();
        h.store().setInt(c.key, c.saved);
        h.store().flush();
        h.reopenStore();
        data->firstPlayProcess();
        EXPECT_EQ(h.logged(std::string("saved \"") + c.key + "\""), c.saved != c.mended);
        // Reopened a second time, so the mended count must have been flushed and not just
        // corrected in memory.
        h.reopenStore();
        EXPECT_EQ(h.store().getInt(c.key), c.mended);
    }
}

TEST(SavedStateTest, TabletPlatformUsesTheLargeBanner) {
    // The platform is handed to the harness when it is built, before the manager decides on the
    // banner.
    harness::Harness::Options options;
    options.platform = Platform::IPad;
    harness::Harness h(options);
    DataManager::sharedDataManager()->firstPlayProcess();
    EXPECT_TRUE(DataManager::sharedDataManager()->m_LargeBanner);
    EXPECT_TRUE(h.logged("バナー広告大使用"));
}

// --- Volumes and music ----------------------------------------------------------------------

TEST(MusicTest, VolumeStepsMapToTheAudioEngine) {
    // Steps 0 to 3 each have a volume of their own; 7 and -1, on either side of that range, both
    // get the 0.85 of step 3.
    const std::pair<int, float> steps[] = {{0, 0.0f},  {1, 0.1f},  {2, 0.4f},
                                           {3, 0.85f}, {7, 0.85f}, {-1, 0.85f}};
    for (auto [step, volume] : steps) {
        harness::Harness h;
        h.store().setInt("BgmVolume", step);
        h.store().setInt("SoundVolume", step);
        DataManager* data = DataManager::sharedDataManager();
        data->setVolume();
        EXPECT_FLOAT_EQ(data->m_BgmVolume, volume) << step;
        EXPECT_FLOAT_EQ(data->m_SeVolume, volume) << step;
        EXPECT_FLOAT_EQ(h.audio().musicVolume(), volume) << step;
        EXPECT_FLOAT_EQ(h.audio().effectsVolume(), volume) << step;
    }
}

TEST(MusicTest, TitleMusicStartsOnceAndClearsEffectsAfterLeavingThroughTheMenu) {
    harness::Harness h;
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    // The first run has already applied step 3, so the silence expected below shows that playBGM()
    // reads the stored step again.
    h.store().setInt("BgmVolume", 0);
    data->playBGM();
    EXPECT_EQ(h.audio().currentMusic(), "bgm_title.mp3");
    EXPECT_EQ(h.audio().musicLoop(), Loop::Forever);
    EXPECT_FLOAT_EQ(h.audio().musicVolume(), 0.0f) << "a silent setting keeps the track running";

    // Empties the call list so that the count covers the second playBGM() alone.
    h.audio().clearCalls();
    data->playBGM(); // from the chapter select: the title music runs on
    EXPECT_EQ(h.audio().countOf("playMusic"), 0);

    data->stopBGM();
    EXPECT_FALSE(h.audio().isMusicPlaying());
    h.audio().playEffect("se_decide.mp3");
    // With the flag set and an effect still sounding, playBGM() must stop the effect, lower the
    // flag and start the track. That playMusic is the last call shows the effects were stopped
    // before it.
    data->m_StopEffectsFlag = true;
    data->playBGM();
    EXPECT_FALSE(data->m_StopEffectsFlag);
    EXPECT_TRUE(h.audio().liveEffectIds().empty());
    EXPECT_EQ(h.audio().calls()[h.audio().calls().size() - 1].op, "playMusic");
}

TEST(MusicTest, MusicFadeMovesFromTheCurrentVolume) {
    harness::Harness h;
    Scene* scene = Scene::create();
    Director::instance().runWithScene(scene);
    h.stepFrames(1);
    h.audio().playMusic("bgm_1.mp3", Loop::Forever);
    // The fade starts from this volume: halfway through its 2 seconds, 0.85 has dropped to 0.425.
    h.audio().setMusicVolume(0.85f);

    scene->runAction(MusicFade::create(2.0f, 0.0f, false));
    h.advanceSeconds(1.0);
    EXPECT_NEAR(h.audio().musicVolume(), 0.425f, 1e-5);
    h.advanceSeconds(1.0);
    EXPECT_FLOAT_EQ(h.audio().musicVolume(), 0.0f);
    EXPECT_TRUE(h.audio().isMusicPlaying()) << "without the stop flag the faded track keeps playing";

    h.audio().setMusicVolume(0.4f);
    scene->runAction(MusicFade::create(0.5f, 0.0f, true));
    h.advanceSeconds(0.5);
    EXPECT_FALSE(h.audio().isMusicPlaying());

    // This fade is never run, only inspected. A clone keeps all three settings, while reverse()
    // keeps duration and target but drops the stop at the end.
    RefPtr<MusicFade> fade = MusicFade::create(2.0f, 0.3f, true);
    RefPtr<MusicFade> copy = fade->clone();
    RefPtr<MusicFade> back = fade->reverse();
    EXPECT_EQ(copy->duration(), 2.0f);
    EXPECT_EQ(copy->targetVolume(), 0.3f);
    EXPECT_TRUE(copy->stopsAtEnd());
    EXPECT_EQ(back->duration(), 2.0f);
    EXPECT_EQ(back->targetVolume(), 0.3f);
    EXPECT_FALSE(back->stopsAtEnd());
}

} // namespace
