/*
 * Drives the options screen through taps on its plates and compares three things after each: the
 * saved value, the picture or text shown, and the effect on audio, host or language. Most cases
 * start with freshGame, put their own values in the store and only then call runOptions, because
 * the screen takes its pictures from the store when it is created. The small readers above the
 * tests turn nodes into file names, level texts and name bands, so expectations can be written as
 * plain values. Later cases leave the screen, reset all data or reload it in another language, and
 * then fetch the new layer, since the old pointer no longer stands for what is on screen.
 */
#include "front/OptionScene.h"

#include "FrontSceneSupport.h"
#include "RecordingHostServices.h"
#include "app/GameLinks.h"
#include "app/HostServices.h"
#include "app/NativeCallbacks.h"
#include "app/Notifications.h"
#include "engine/Focus.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Transition.h"
#include "front/TitleScene.h"
#include "meditation/GameScene.h"
#include "overlay/MenuLayer.h"
#include "story/AdvScene.h"
#include "text/Language.h"
#include "text/UiText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

#ifdef SORAHAMI_ASSET_DIR

namespace {

using front::layerOf;

// The first-run defaults, then the saved values the case needs.
void freshGame(harness::Harness& h) {
    // Call this before saving the values of a case, so that they are laid over the defaults. The
    // audio record is emptied so that a case sees only the sounds it causes itself.
    DataManager::sharedDataManager()->firstPlayProcess();
    h.audio().clearCalls();
}

// The corrections are set before the scene is created, as its layout depends on them, and the
// frame must be the one the harness was booted with. The layer is read back from the running scene
// after one frame; calling this again puts a new screen in place of the old one.
OptionScene* runOptions(harness::Harness& h, Size frame = {640, 1136}) {
    front::applyCorrections(frame);
    Scene* scene = OptionScene::createScene();
    EXPECT_NE(scene, nullptr);
    Director::instance().runWithScene(scene);
    h.stepFrames(1);
    return layerOf<OptionScene>(h);
}

// Plates are tagged by entry number from PlateTag upwards, inside the icon menu. Null means that
// there is no such node or that it is not a sprite item. The cast is needed because findFrom takes
// a node that is not const.
MenuItemSprite* plateOf(const harness::Harness& h, const OptionScene* options, int entry) {
    return dynamic_cast<MenuItemSprite*>(h.findFrom(
        const_cast<OptionScene*>(options), {OptionScene::IconMenuTag, OptionScene::PlateTag + entry}));
}

std::string iconFile(const OptionScene* options, int entry) {
    const auto* icon = dynamic_cast<const Sprite*>(options->getChildByTag(OptionScene::IconTag + entry));
    if (!icon) {
        return "<none>";
    }
    // Only the file name is kept, so the expectations do not depend on the asset folder. A path
    // without a slash comes back whole, because npos + 1 is 0.
    const std::string& path = icon->texture()->path();
    return path.substr(path.find_last_of('/') + 1);
}

std::string levelText(const OptionScene* options, int entry) {
    const auto* level =
        dynamic_cast<const Label*>(options->getChildByTag(OptionScene::VolumeLevelTag + entry));
    return level ? level->string() : "<none>";
}

// Which tenth of "option_icon_name.png" the entry's name shows, band 0 at the top.
int nameBand(const OptionScene* options, int entry) {
    // A name that is not a picture gives -1; the unread skip's name is a label and takes this way
    // out.
    const auto* name = dynamic_cast<const Sprite*>(options->getChildByTag(OptionScene::NameTag + entry));
    if (!name) {
        return -1;
    }
    const Rect rect = name->textureRect();
    // The band is the rectangle's top divided by its height, with 0.5 added so that the cast
    // rounds to the nearest. A band 40 high that starts at 360 gives 9, and one read as 359.9
    // still does.
    return static_cast<int>(rect.origin.y / rect.size.height + 0.5f);
}

// Every saved key with its value, for comparing whole stores.
std::vector<std::string> storeContents(const Store& store, const std::vector<std::string>& except = {}) {
    // The rows keep the order of the store's entries, so two lists compare equal only if the keys
    // also come in the same order; the reset test sorts both sides for that reason. Keys in the
    // except list are dropped, which suits values such as the save time.
    std::vector<std::string> contents;
    for (const Store::Entry& e : store.entries()) {
        if (std::find(except.begin(), except.end(), e.key) == except.end()) {
            contents.push_back(e.key + "=" + store.describe(e.key));
        }
    }
    return contents;
}

TEST(OptionSceneTest, EntriesShowTheSavedSettings) {
    struct Case {
        bool gameClear;
        bool animeTone;
        const char* bonusIcon;
        int bonusBand;
    };
    // The first case has the picture style switched on but the game not cleared: the question mark
    // must win over the saved style. The other two show that the style's icon follows its flag
    // once the game is cleared.
    for (const Case& c :
         {Case{false, true, "option_hatena.png", 9}, Case{true, false, "option_icon_anime_0.png", 8},
          Case{true, true, "option_icon_anime_1.png", 8}}) {
        SCOPED_TRACE(c.bonusIcon);
        harness::Harness h(largeAssetOptions());
        freshGame(h);
        // The two volumes differ, so a screen that mixed up their keys would show the wrong icons.
        h.store().setInt("BgmVolume", 2);
        h.store().setInt("SoundVolume", 0);
        h.store().setBool("PushInfoFlag", true);
        h.store().setBool("GameClear", c.gameClear);
        h.store().setBool("AnimeToneFlag", c.animeTone);
        h.store().setInt("TextSpeed", 3);
        h.store().flush();
        OptionScene* options = runOptions(h);
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->color(), Color3B::black());
        // The position in this list is the entry number, so the order must match the entries.
        // Entries without a state of their own, such as the links, have a fixed picture.
        const std::vector<std::string> icons = {
            "option_sound_2.png",      "option_sound_0.png",     "option_notification_1.png",
            "option_icon_skip_0.png",  "option_icon_review.png", "option_icon_facebook.png",
            "option_icon_website.png", "option_icon_app.png",    c.bonusIcon,
            "option_text_speed_3.png", "option_auto_wait_1.png", "option_language_0.png",
            "option_icon_skip_0.png"};
        // Checked before the loop, which indexes the list up to EntryCount; a newly added entry
        // stops the case here instead of reading past the end.
        ASSERT_EQ(icons.size(), static_cast<size_t>(OptionScene::EntryCount));
        const Rect visible = front::visibleRect();
        // For the name bands, the bonus, language and unread skip entries are sorted out before
        // the test for 9 and above, because the last two are numbered 11 and 12 and would
        // otherwise count as bands 2 and 3. Text speed, entry 9, is then band 0 and the auto wait,
        // entry 10, band 1.
        for (int n = 0; n < OptionScene::EntryCount; ++n) {
            EXPECT_EQ(iconFile(options, n), icons[static_cast<size_t>(n)]) << n;
            // The reader's entries are bands 0 and 1 of a picture of their own; the language's name
            // is the last band of the others' picture; the unread skip's name is drawn in code.
            EXPECT_EQ(nameBand(options, n), n == OptionScene::BonusEntry        ? c.bonusBand
                                            : n == OptionScene::LanguageEntry   ? OptionScene::LanguageBand
                                            : n == OptionScene::SkipUnreadEntry ? -1
                                            : n >= 9                            ? n - 9
                                                                                : n)
                << n;
            MenuItemSprite* plate = plateOf(h, options, n);
            ASSERT_NE(plate, nullptr) << n;
            EXPECT_EQ(plate->opacity(), 180);
            // Three columns from 0.22 at a pitch of 0.29 in the full rows; the last, of one, centred.
            const float column = n == OptionScene::SkipUnreadEntry ? 1.0f : float(n % 3);
            // The columns are at 0.22, 0.51 and 0.80 of the width. Entry 12 would fall into the
            // first by its remainder, so it is given column 1 and stands at 0.51.
            EXPECT_FLOAT_EQ(plate->positionX(),
                            visible.minX() + (0.22f + 0.29f * column) * visible.size.width);
            // Three entries share a row, so n / 3 counts rows downwards from 0.86 of the height;
            // entry 12 stands four pitches below the first row.
            EXPECT_FLOAT_EQ(plate->positionY(),
                            visible.minY() +
                                (0.86f - OptionScene::rowPitch() * float(n / 3)) * visible.size.height);
            const Node* icon = options->getChildByTag(OptionScene::IconTag + n);
            EXPECT_FLOAT_EQ(icon->positionX(), plate->positionX());
            // The volume plates also have to hold the row of dots, so their icons move up; the
            // other icons share the exact position of their plate.
            if (n == OptionScene::BgmVolumeEntry || n == OptionScene::SoundVolumeEntry) {
                EXPECT_GT(icon->positionY(), plate->positionY()) << "raised above the level";
            } else {
                EXPECT_EQ(icon->position(), plate->position());
            }
            EXPECT_EQ(icon->color(), Color3B::black());
        }
    }
}

TEST(OptionSceneTest, MusicVolumeCyclesAndIsHeardAtOnce) {
    harness::Harness h(largeAssetOptions());
    freshGame(h);
    h.store().setInt("BgmVolume", 1);
    h.store().setInt("SoundVolume", 2);
    h.store().flush();
    // Saving a volume does not by itself change what is heard in this test, so the saved steps are
    // applied to the audio here and the starting volume of 0.1 is known.
    DataManager::sharedDataManager()->setVolume();
    OptionScene* options = runOptions(h);
    h.audio().playMusic("bgm_title.mp3", Loop::Forever);
    EXPECT_FLOAT_EQ(h.audio().musicVolume(), 0.1f);

    // The two tables run side by side: from step 1 the taps give 2, 3, then round to 0 and back to
    // 1, heard as 0.4, 0.85, silence and 0.1.
    const int steps[] = {2, 3, 0, 1};
    const float volumes[] = {0.4f, 0.85f, 0.0f, 0.1f};
    for (int tap = 0; tap < 4; ++tap) {
        // Emptied on each round, so the list of effects below holds the sound of this one tap.
        h.audio().clearCalls();
        front::tapNode(h, plateOf(h, options, OptionScene::BgmVolumeEntry));
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_select.mp3"});
        EXPECT_EQ(h.store().getInt("BgmVolume"), steps[tap]);
        EXPECT_EQ(h.store().pendingCount(), 0u) << "flushed";
        EXPECT_FLOAT_EQ(h.audio().musicVolume(), volumes[tap]) << "at once, while the title music plays";
        // The sound step stays at 2, heard as 0.4, so a tap on the music plate must leave the
        // effects volume alone.
        EXPECT_FLOAT_EQ(h.audio().effectsVolume(), 0.4f);
        EXPECT_EQ(iconFile(options, OptionScene::BgmVolumeEntry),
                  "option_sound_" + std::to_string(steps[tap]) + ".png");
        // The level shows on the plate: a filled dot a step.
        EXPECT_EQ(levelText(options, OptionScene::BgmVolumeEntry), OptionScene::volumeLevelText(steps[tap]));
    }
    // The loop compares the label with the same helper that may have produced it, so the helper's
    // own output is pinned here with literal dots.
    EXPECT_EQ(OptionScene::volumeLevelText(0), "○○○");
    EXPECT_EQ(OptionScene::volumeLevelText(2), "●●○");
    EXPECT_EQ(levelText(options, OptionScene::SoundVolumeEntry), "●●○");
    // Only one step is tried for the sound plate, from 2 to 3, to see that it has its own key,
    // icon, level and volume.
    front::tapNode(h, plateOf(h, options, OptionScene::SoundVolumeEntry));
    EXPECT_EQ(levelText(options, OptionScene::SoundVolumeEntry), "●●●");
    EXPECT_EQ(h.store().getInt("SoundVolume"), 3);
    EXPECT_FLOAT_EQ(h.audio().effectsVolume(), 0.85f);
    EXPECT_EQ(iconFile(options, OptionScene::SoundVolumeEntry), "option_sound_3.png");
}

TEST(OptionSceneTest, SkipUnreadEntryTogglesTheSavedPreference) {
    harness::Harness h(largeAssetOptions());
    freshGame(h);
    OptionScene* options = runOptions(h);
    ASSERT_NE(options, nullptr);
    // The name is looked up as a label, not a sprite, since its text comes from the current
    // language's table.
    const auto* name = dynamic_cast<const Label*>(
        options->getChildByTag(OptionScene::NameTag + OptionScene::SkipUnreadEntry));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->string(), UiText::current().skipUnreadName);
    // The preference starts switched off, so the first tap must save true and the second false
    // again.
    for (bool expected : {true, false}) {
        front::tapNode(h, plateOf(h, options, OptionScene::SkipUnreadEntry));
        EXPECT_EQ(h.store().getBool("SkipUnread"), expected);
        EXPECT_EQ(h.store().pendingCount(), 0u) << "flushed";
        EXPECT_EQ(iconFile(options, OptionScene::SkipUnreadEntry),
                  std::string("option_icon_skip_") + (expected ? "1" : "0") + ".png");
    }
}

// The options opened from the story's menu or the meditation's go back there, the story to the
// page it was left on (a replay's too, with nothing saved); from the title they go back to the title.
TEST(OptionSceneTest, OpenedFromTheStoryOrTheMeditationTheyLeadBackThere) {
    enum class From { Story, Replay, Meditation };
    for (From from : {From::Story, From::Replay, From::Meditation}) {
        SCOPED_TRACE(from == From::Story ? "story" : from == From::Replay ? "replay" : "meditation");
        harness::Harness::Options options = largeAssetOptions();
        // The test story is put ahead of the generated assets, so that its files are found first
        // and the pages are known.
        options.searchPaths.insert(options.searchPaths.begin(),
                                   std::string(SORAHAMI_TEST_DATA) + "/story/story_flow");
        harness::Harness h(options);
        RecordingHostServices::install();
        freshGame(h);
        // runOptions is not used to open the options here, so the corrections it would set have to
        // be made by hand, before the first scene is created.
        front::applyCorrections({640, 1136});
        DataManager* data = DataManager::sharedDataManager();
        Store& store = h.store();
        store.setInt("SaveDay", data->getDay());
        store.setBool("Tutorial1", true);
        store.setInt("StoryChapter", 3);
        // For a replay the saved page is 2 while the replay page is 6. Coming back to page 6 thus
        // shows that the replay's own page was used and not the saved one.
        store.setInt("StoryPage", from == From::Story ? 6 : 2);
        store.flush();
        data->m_ReplayMode = from == From::Replay;
        data->m_ReplayPage = from == From::Replay ? 6 : 0;
        // The saved chapter is 3 in all three cases, but both story cases run chapter 1, so the
        // final check can tell the chapter being read from the saved one.
        data->m_CurrentChapter = from == From::Meditation ? 3 : 1;
        if (from == From::Meditation) {
            Director::instance().runWithScene(GameScene::createScene());
            h.advanceSeconds(2.5);
            GameScene* meditation = layerOf<GameScene>(h);
            ASSERT_NE(meditation, nullptr);
            // The handler is called directly and the next frame lets the overlay appear; the
            // options entry itself is then tapped like a player would.
            meditation->callBackMenu(nullptr);
            h.stepFrames(1);
        } else {
            Director::instance().runWithScene(AdvScene::createScene());
            h.stepFrames(1);
            ASSERT_NE(layerOf<AdvScene>(h), nullptr);
            // Waits until the page can be turned, for at most 500 frames, so that a story that
            // never gets ready fails at the checks below instead of hanging the test.
            for (int frame = 0; frame < 500 && !layerOf<AdvScene>(h)->isNextReady(); ++frame) {
                h.stepFrames(1);
            }
            ASSERT_EQ(layerOf<AdvScene>(h)->pageNum(), 6);
            layerOf<AdvScene>(h)->callbackMenu(nullptr);
            h.stepFrames(1);
        }
        // Taken with the menu already open, so it holds whatever the scene saved on its way here;
        // the replay case is measured against it.
        const std::vector<std::string> before = storeContents(h.store());
        // The menu's options entry, where its overlay put it.
        Node* overlay = h.scene()->children().front()->getChildByTag(from == From::Meditation ? 900 : 400);
        ASSERT_NE(overlay, nullptr);
        Node* entry = nullptr;
        for (Node* child : overlay->children()) {
            // The entry sits one level below the overlay, in whichever child holds it. The first
            // match is kept and later children are not asked any more.
            entry = entry ? entry : child->getChildByTag(MenuLayer::OptionsButtonTag);
        }
        ASSERT_NE(entry, nullptr);
        front::tapNode(h, entry);
        // Long enough for the options to have replaced the caller, so that layerOf finds them.
        h.advanceSeconds(1.5);
        OptionScene* opened = layerOf<OptionScene>(h);
        ASSERT_NE(opened, nullptr);
        // A volume changed there is what the story or meditation plays at.
        front::tapNode(h, plateOf(h, opened, OptionScene::BgmVolumeEntry));
        // The music stands at its default step 3, so one tap takes it round to 0.
        EXPECT_EQ(h.store().getInt("BgmVolume"), 0);
        h.pressBack();
        // The back key starts a transition; only after it is the caller's layer the one in the
        // running scene.
        h.advanceSeconds(2.5);
        if (from == From::Meditation) {
            EXPECT_NE(layerOf<GameScene>(h), nullptr) << "back to the meditation";
            EXPECT_EQ(DataManager::sharedDataManager()->m_CurrentChapter, 3);
        } else {
            AdvScene* story = layerOf<AdvScene>(h);
            ASSERT_NE(story, nullptr) << "back to the story";
            EXPECT_EQ(story->pageNum(), 6) << "at the page it was left on";
            EXPECT_EQ(story->selectChapter(), 1);
        }
        if (from == From::Replay) {
            // The volume is the one value this test changed on purpose, so it is left out of both
            // lists. Everything else must match row by row, in the same order.
            std::vector<std::string> after = storeContents(h.store(), {"BgmVolume"});
            std::vector<std::string> expected;
            for (const std::string& row : before) {
                if (row.rfind("BgmVolume=", 0) != 0) {
                    expected.push_back(row);
                }
            }
            EXPECT_EQ(after, expected) << "a replay saves nothing on its way";
            EXPECT_TRUE(DataManager::sharedDataManager()->m_ReplayMode);
        }
        // The caller must be cleared when the options are left, or a later visit from the title
        // would lead to the story or the meditation.
        EXPECT_EQ(DataManager::sharedDataManager()->m_OptionsCaller, 0) << "forgotten on the way back";
        // The host is a shared one, so it is taken away at the end of each round and the next
        // round installs its own.
        HostServices::setShared(nullptr);
    }
}

TEST(OptionSceneTest, VolumeStepOutsideItsRangeIsReportedAndShownAsFull) {
    harness::Harness h(largeAssetOptions());
    freshGame(h);
    // Steps run from 0 to 3. A 9 must be logged and drawn as 3, and the next tap must go on from
    // there, round to 0, without using 9 as an index.
    h.store().setInt("SoundVolume", 9);
    h.store().flush();
    OptionScene* options = runOptions(h);
    EXPECT_TRUE(h.logged("SoundVolume 9"));
    EXPECT_EQ(iconFile(options, OptionScene::SoundVolumeEntry), "option_sound_3.png");
    front::tapNode(h, plateOf(h, options, OptionScene::SoundVolumeEntry));
    EXPECT_EQ(h.store().getInt("SoundVolume"), 0);
}

TEST(OptionSceneTest, SwitchesToggleTheirKeysAndIcons) {
    struct Case {
        int entry;
        const char* key;
        const char* pattern;
    };
    // Both switches start off and share one behaviour: a flag in the store and an icon whose
    // number is 1 for on and 0 for off.
    const Case cases[] = {{OptionScene::NotificationEntry, "PushInfoFlag", "option_notification_%d.png"},
                          {OptionScene::TitleSkipEntry, "TitleSkipFlag", "option_icon_skip_%d.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        harness::Harness h(largeAssetOptions());
        freshGame(h);
        OptionScene* options = runOptions(h);
        for (bool expected : {true, false}) {
            front::tapNode(h, plateOf(h, options, c.entry));
            EXPECT_EQ(h.store().getBool(c.key), expected);
            EXPECT_EQ(h.store().pendingCount(), 0u);
            char name[64];
            // The expected name is built from the pattern, for example "option_notification_1.png"
            // after the first tap; 64 characters leave ample room for either pattern.
            std::snprintf(name, sizeof name, c.pattern, expected ? 1 : 0);
            EXPECT_EQ(iconFile(options, c.entry), name);
        }
    }
}

// The reader's row: each tap takes the next step, round to the first, saved at once and read by the
// story scene and the meditation dialogue the next time they open.
TEST(OptionSceneTest, TextSpeedAndAutoWaitStepRoundAndAreSaved) {
    struct Case {
        int entry;
        const char* key;
        const char* pattern;
        std::vector<int> steps; // from the default, one a tap
    };
    // Both settings start at step 1 but wrap at different ends: the text speed has steps 0 to 3,
    // the auto wait only 0 to 2. Each list therefore ends where it began, after four taps and
    // after three.
    const Case cases[] = {
        {OptionScene::TextSpeedEntry, "TextSpeed", "option_text_speed_%d.png", {2, 3, 0, 1}},
        {OptionScene::AutoWaitEntry, "AutoAdvanceWait", "option_auto_wait_%d.png", {2, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        harness::Harness h(largeAssetOptions());
        freshGame(h);
        // Checked before the first tap, because the step lists are only right if the cycle starts
        // at 1.
        EXPECT_EQ(h.store().getInt(c.key), 1) << "normal at the first run";
        OptionScene* options = runOptions(h);
        for (int step : c.steps) {
            h.audio().clearCalls();
            front::tapNode(h, plateOf(h, options, c.entry));
            EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_select.mp3"});
            EXPECT_EQ(h.store().getInt(c.key), step);
            EXPECT_EQ(h.store().pendingCount(), 0u);
            char name[64];
            std::snprintf(name, sizeof name, c.pattern, step);
            EXPECT_EQ(iconFile(options, c.entry), name);
        }
    }
}

TEST(OptionSceneTest, ReaderSettingsSurviveARestartAndOutOfRangeValuesReadAsNormal) {
    {
        // This harness lives in a block of its own, so it is gone before the second one is made.
        harness::Harness h(largeAssetOptions());
        freshGame(h);
        h.store().setInt("TextSpeed", 0);
        h.store().setInt("AutoAdvanceWait", 2);
        h.store().flush();
        // Reopening the store stands for the restart: only flushed values are there afterwards.
        // The first-play step then runs a second time and must leave the two chosen settings as
        // they are.
        h.reopenStore();
        DataManager::sharedDataManager()->firstPlayProcess();
        EXPECT_EQ(DataManager::textSpeedStep(), 0);
        EXPECT_EQ(DataManager::autoWaitStep(), 2);
        OptionScene* options = runOptions(h);
        EXPECT_EQ(iconFile(options, OptionScene::TextSpeedEntry), "option_text_speed_0.png");
        EXPECT_EQ(iconFile(options, OptionScene::AutoWaitEntry), "option_auto_wait_2.png");
    }
    // A save from before these settings gets them at normal; a damaged value is read as normal.
    harness::Harness h(largeAssetOptions());
    // The flag marks a game that has been played before, so the first-play step may only add what
    // is missing. TextSpeed is deliberately not set, and the chapter is there to show that
    // existing values are kept.
    h.store().setBool("FirstPlay", true);
    h.store().setInt("StoryChapter", 4);
    h.store().setInt("AutoAdvanceWait", -4);
    h.store().flush();
    DataManager::sharedDataManager()->firstPlayProcess();
    EXPECT_EQ(h.store().getInt("StoryChapter"), 4) << "nothing else is rewritten";
    EXPECT_EQ(h.store().getInt("TextSpeed"), 1);
    // Nothing is left pending, so the added default has been written out and not just held in
    // memory.
    EXPECT_EQ(h.store().pendingCount(), 0u);
    // The -4 is outside the range and is read as step 1, with a log line that names the key and
    // the value. The icon shows step 1 too, and the tap below goes on from it to 2.
    EXPECT_EQ(DataManager::autoWaitStep(), 1);
    EXPECT_TRUE(h.logged("\"AutoAdvanceWait\" -4"));
    OptionScene* options = runOptions(h);
    EXPECT_EQ(iconFile(options, OptionScene::AutoWaitEntry), "option_auto_wait_1.png");
    front::tapNode(h, plateOf(h, options, OptionScene::AutoWaitEntry));
    EXPECT_EQ(h.store().getInt("AutoAdvanceWait"), 2);
}

TEST(OptionSceneTest, LinkEntriesOpenTheConfiguredPages) {
    harness::Harness h(largeAssetOptions());
    freshGame(h);
    RecordingHostServices& host = RecordingHostServices::install();
    OptionScene* options = runOptions(h);
    // Taken after the screen is up, so that any difference at the end comes from the taps on the
    // links.
    const std::vector<std::string> before = storeContents(h.store());
    // The entries are tapped in the order of the expected calls, because the comparison covers the
    // sequence as well as the addresses, and one call too many would also fail.
    for (int entry : {OptionScene::ReviewEntry, OptionScene::SocialEntry, OptionScene::WebsiteEntry,
                      OptionScene::OtherAppsEntry}) {
        front::tapNode(h, plateOf(h, options, entry));
    }
    using Call = RecordingHostServices::Call;
    EXPECT_EQ(host.calls(), (std::vector<Call>{{"launchUrl", {GameLinks::ReviewPage}},
                                               {"launchUrl", {GameLinks::SocialPage}},
                                               {"launchUrl", {GameLinks::Website}},
                                               {"launchUrl", {GameLinks::DeveloperPage}}}));
    EXPECT_EQ(storeContents(h.store()), before);
}

TEST(OptionSceneTest, PictureStyleIsLockedUntilTheGameIsCleared) {
    harness::Harness h(largeAssetOptions());
    freshGame(h);
    OptionScene* options = runOptions(h);
    const std::vector<std::string> before = storeContents(h.store());
    // While locked, the tap gives one message and nothing more: store and icon must be the same as
    // before.
    front::tapNode(h, plateOf(h, options, OptionScene::BonusEntry));
    ASSERT_EQ(h.messageBox().shown().size(), 1u);
    EXPECT_EQ(h.messageBox().shown()[0].text, "この項目はゲームクリア後に操作できます");
    EXPECT_EQ(h.messageBox().shown()[0].title, "");
    EXPECT_EQ(storeContents(h.store()), before);
    EXPECT_EQ(iconFile(options, OptionScene::BonusEntry), "option_hatena.png");

    h.store().setBool("GameClear", true);
    h.store().flush();
    // The screen is created again after the flag is saved and the pointer is replaced, so the tap
    // goes to the new plate.
    options = runOptions(h);
    front::tapNode(h, plateOf(h, options, OptionScene::BonusEntry));
    EXPECT_TRUE(h.store().getBool("AnimeToneFlag"));
    EXPECT_EQ(iconFile(options, OptionScene::BonusEntry), "option_icon_anime_1.png");
    // Still the one message from the locked tap, so the unlocked entry switches without a box.
    EXPECT_EQ(h.messageBox().shown().size(), 1u);
}

TEST(OptionSceneTest, DataResetWaitsForTheHostThenRestoresEveryDefault) {
    harness::Harness h(largeAssetOptions());
    RecordingHostServices& host = RecordingHostServices::install();
    freshGame(h);
    // The reference for the end of the test, taken before anything is played. The save time is
    // left out because it can differ between the two moments.
    const std::vector<std::string> defaults = storeContents(h.store(), {"SaveTime"});

    // A game well under way.
    Store& store = h.store();
    // Each of these must be undone by the reset except for ChoiceResult3 and SaveDay, which are
    // meant to survive it and are added to the expected list below.
    store.setInt("StoryChapter", 7);
    store.setInt("StoryPage", 12);
    store.setInt("FeatherNum", 40);
    store.setInt("KyouLv", 5);
    store.setBool("GameClear", true);
    store.setBool("AnimeToneFlag", true);
    store.setBool("FirstPlay", true);
    store.setBool("SatiOpenFlag19", true);
    store.setInt("SatiType16", 3);
    store.setInt("BgmVolume", 1);
    store.setInt("TextSpeed", 3);
    store.setInt("AutoAdvanceWait", 0);
    store.setBool("ChoiceResult3", true);
    store.setInt("SaveDay", 20251231);
    store.flush();
    DataManager* data = DataManager::sharedDataManager();
    // These two live in memory and not in the store, so the reset has to put them back separately.
    data->m_CurrentChapter = 7;
    data->m_SelectScroll = 300;
    data->setVolume();
    OptionScene* options = runOptions(h);
    // Taken after the screen has opened, so that the check before the confirmation measures the
    // tap on the bar alone.
    const std::vector<std::string> played = storeContents(store);
    h.audio().clearCalls();

    Node* bar = h.findFrom(options, {OptionScene::LongBarMenuTag, OptionScene::DataResetTag});
    front::tapNode(h, bar);
    EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_decision.mp3"});
    using Call = RecordingHostServices::Call;
    EXPECT_EQ(host.calls(), (std::vector<Call>{{"showAlert", {}}}));
    // A few frames are allowed to pass so that a reset that was merely delayed would also be
    // caught.
    h.stepFrames(5);
    EXPECT_EQ(storeContents(store), played) << "nothing changes before the player confirms";

    // The alert has been checked, so the record is emptied; the list compared further down then
    // holds only what the confirmation caused.
    host.clear();
    // Stands for the host reporting that the player confirmed. The store is compared right after
    // it, with no frame in between, so the reset has to be complete when the call returns.
    callbackAlertResult();
    std::vector<std::string> expected = defaults;
    expected.push_back("ChoiceResult3=true");
    expected.push_back("SaveDay=20251231");
    // The surviving keys were appended at the end while the store may list them elsewhere, so both
    // sides are sorted before they are compared.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> after = storeContents(store, {"SaveTime"});
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, expected);
    EXPECT_EQ(store.pendingCount(), 0u);
    EXPECT_EQ(data->m_CurrentChapter, 0);
    EXPECT_FLOAT_EQ(data->m_SelectScroll, 0.0f);
    // The music was turned down to step 1, heard as 0.1. The default step 3 must be audible at
    // once, not just saved.
    EXPECT_FLOAT_EQ(h.audio().musicVolume(), 0.85f);
    EXPECT_EQ(host.calls(),
              (std::vector<Call>{{"cancelLocalNotification", {"1"}}, {"cancelLocalNotification", {"2"}}}));

    // The screen is replaced after the reset; the wait lets that finish before the new layer is
    // looked up and its pictures compared with the defaults.
    h.advanceSeconds(1.0);
    OptionScene* fresh = layerOf<OptionScene>(h);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, options);
    EXPECT_EQ(iconFile(fresh, OptionScene::BgmVolumeEntry), "option_sound_3.png");
    EXPECT_EQ(iconFile(fresh, OptionScene::BonusEntry), "option_hatena.png");
    EXPECT_EQ(nameBand(fresh, OptionScene::BonusEntry), 9);
    EXPECT_EQ(iconFile(fresh, OptionScene::TextSpeedEntry), "option_text_speed_1.png");
    EXPECT_EQ(iconFile(fresh, OptionScene::AutoWaitEntry), "option_auto_wait_1.png");
    EXPECT_EQ(NotificationCenter::instance().observerCount(Notification::DataAllInit), 1u)
        << "the old screen stopped listening when it went";
}

// The language entry switches at once: the same screen again, its pictures and texts in the other
// language, and the setting saved.
TEST(OptionSceneTest, LanguageEntrySwitchesTheScreenAtOnce) {
    harness::Harness h(largeAssetOptions());
    freshGame(h);
    // The language is set outright, so the case does not depend on what the system or an earlier
    // test chose.
    Language::set(GameLanguage::Japanese);
    OptionScene* options = runOptions(h);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(iconFile(options, OptionScene::LanguageEntry), "option_language_0.png");

    struct Step {
        GameLanguage language;
        const char* caption;
        const char* icon;
        bool englishNames;
        const char* musicCaption; // what the voice says of the music plate
    };
    // English comes first because the screen starts in Japanese; the second tap then shows that
    // the entry leads back as well.
    for (const Step& step :
         {Step{GameLanguage::English, "Reset All Data", "option_language_1.png", true, "Music"},
          Step{GameLanguage::Japanese, "データの初期化", "option_language_0.png", false, "BGM音量"}}) {
        SCOPED_TRACE(step.caption);
        h.audio().clearCalls();
        front::tapNode(h, plateOf(h, options, OptionScene::LanguageEntry));
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_select.mp3"});
        EXPECT_EQ(h.store().getInt(Language::StoreKey), static_cast<int>(step.language));
        EXPECT_EQ(h.store().pendingCount(), 0u);
        // One frame has to be enough for the new screen. A transition would still be running at
        // this point and fail the next check.
        h.stepFrames(1);
        EXPECT_EQ(dynamic_cast<TransitionScene*>(Director::instance().runningScene()), nullptr) << "no fade";
        OptionScene* fresh = layerOf<OptionScene>(h);
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, options);
        // The next round must tap the plate of the screen now showing, so the pointer moves on to
        // the new layer.
        options = fresh;
        const auto* caption =
            dynamic_cast<const Label*>(options->getChildByTag(OptionScene::DataResetCaptionTag));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->string(), step.caption);
        EXPECT_EQ(iconFile(options, OptionScene::LanguageEntry), step.icon);
        // The bare tag is that of entry 0, the music volume. One name picture is enough, as its
        // path shows which language's folder it came from.
        const auto* names = dynamic_cast<const Sprite*>(options->getChildByTag(OptionScene::NameTag));
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(names->texture()->path().find("/en/") != std::string::npos, step.englishNames)
            << names->texture()->path();
        // The caption for the voice is checked apart from the pictures: it is text of its own and
        // has to change with the language too.
        EXPECT_EQ(FocusNavigator::captionOf(plateOf(h, options, OptionScene::BgmVolumeEntry)),
                  step.musicCaption);
    }
}

TEST(OptionSceneTest, TitleBackAndTheBackKeyReturnToTheTitle) {
    for (bool backKey : {false, true}) {
        SCOPED_TRACE(backKey ? "back key" : "button");
        harness::Harness h(largeAssetOptions());
        freshGame(h);
        OptionScene* options = runOptions(h);
        h.audio().playMusic("bgm_title.mp3", Loop::Forever);
        h.audio().clearCalls();
        // The key press is followed by a frame so that it is handled; both ways must then give the
        // same sound and the same transition.
        if (backKey) {
            h.pressBack();
            h.stepFrames(1);
        } else {
            front::tapNode(
                h, h.findFrom(options, {OptionScene::TitleBackMenuTag, OptionScene::TitleBackButtonTag}));
        }
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_select.mp3"});
        auto* transition = dynamic_cast<TransitionScene*>(Director::instance().runningScene());
        ASSERT_NE(transition, nullptr);
        EXPECT_FLOAT_EQ(transition->duration(), 0.8f);
        // One second outlasts the 0.8 s transition, so the title is the running scene when its
        // layer is looked up.
        h.advanceSeconds(1.0);
        EXPECT_NE(layerOf<TitleScene>(h), nullptr);
        // The title music was already playing in the options and must still be the current piece
        // after the return.
        EXPECT_EQ(h.audio().currentMusic(), "bgm_title.mp3");
    }
}

TEST(OptionSceneTest, WithoutItsPicturesTheOptionsReportThemAndTheBackKeyStillLeaves) {
    harness::Harness h; // no asset tree
    freshGame(h);
    OptionScene* options = runOptions(h);
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(h.logged("option_icon_plate.png"));
    // Posts the notice that follows a data reset, so that the screen is rebuilt without its
    // pictures as well. The rebuilt screen must exist and still react to the back key.
    NotificationCenter::instance().postNotification(Notification::DataAllInit);
    h.advanceSeconds(1.0);
    ASSERT_NE(layerOf<OptionScene>(h), nullptr);
    h.pressBack();
    h.advanceSeconds(1.0);
    EXPECT_NE(layerOf<TitleScene>(h), nullptr);
}

// Each shape, before and after the game is cleared: every entry, its name, the reset bar and the way
// back sit inside the visible area, clear of one another.
TEST(OptionSceneTest, LayoutFitsTheVisibleAreaOnEveryShape) {
    std::vector<Size> shapes(std::begin(front::PhoneShapes), std::end(front::PhoneShapes));
    shapes.push_back({1080, 1920}); // 9:16 at a phone's own pixels, with the reader's row the grid is fullest
    for (const Size frame : shapes) {
        for (bool cleared : {false, true}) {
            const std::string shot =
                "options_" + front::shapeName(frame) + (cleared ? "_cleared" : "_fresh") + ".png";
            SCOPED_TRACE(shot);
            // Rendering is switched on because this case saves a picture of each layout for people
            // to look at.
            harness::Harness h(front::shapeOptions(frame, true));
            freshGame(h);
            // The bonus entry shows a different icon and name once the game is cleared, so both
            // states have to fit.
            h.store().setBool("GameClear", cleared);
            h.store().flush();
            OptionScene* options = runOptions(h, frame);
            ASSERT_NE(options, nullptr);
            std::vector<const Node*> nodes;
            // The order matters for the checks below: entry n has its plate at index 2n and its
            // name at 2n + 1. With 13 entries these fill 0 to 25, then come the reset bar at 26
            // and the way back at 27.
            for (int n = 0; n < OptionScene::EntryCount; ++n) {
                nodes.push_back(plateOf(h, options, n));
                nodes.push_back(options->getChildByTag(OptionScene::NameTag + n));
            }
            nodes.push_back(h.findFrom(options, {OptionScene::LongBarMenuTag, OptionScene::DataResetTag}));
            nodes.push_back(
                h.findFrom(options, {OptionScene::TitleBackMenuTag, OptionScene::TitleBackButtonTag}));
            for (size_t a = 0; a < nodes.size(); ++a) {
                ASSERT_NE(nodes[a], nullptr) << a;
                EXPECT_TRUE(front::insideVisibleArea(front::worldRect(nodes[a]))) << nodes[a]->describeTree();
                // Starting at a + 1 compares each pair once and never a node with itself.
                for (size_t b = a + 1; b < nodes.size(); ++b) {
                    // Skips a plate with its own name only, such as 0 and 1 or 24 and 25. The
                    // bound on a keeps the reset bar and the way back, 26 and 27, among the pairs
                    // that are compared, although they would match the even and odd pattern.
                    if (b == a + 1 && a % 2 == 0 && a < 2 * OptionScene::EntryCount) {
                        continue; // a name hangs from the lower edge of its own plate
                    }
                    EXPECT_FALSE(front::overlap(front::worldRect(nodes[a]), front::worldRect(nodes[b])))
                        << a << " and " << b;
                }
            }
            // The icons are not in the node list, where they would overlap their plates. Each is
            // checked here to lie within its own plate, with no allowance for rounding.
            for (int n = 0; n < OptionScene::EntryCount; ++n) {
                const Rect icon = front::worldRect(options->getChildByTag(OptionScene::IconTag + n));
                const Rect plate = front::worldRect(plateOf(h, options, n));
                EXPECT_TRUE(icon.minX() >= plate.minX() && icon.maxX() <= plate.maxX() &&
                            icon.minY() >= plate.minY() && icon.maxY() <= plate.maxY())
                    << "icon " << n << " inside its plate";
            }
            const Rect caption = front::worldRect(options->getChildByTag(OptionScene::DataResetCaptionTag));
            // The bar was added second to last, so it is found from the end, whatever the number
            // of entries.
            const Rect bar = front::worldRect(nodes[nodes.size() - 2]);
            // Only the width is compared: a caption too long for the bar would stick out at the
            // sides, in either game state and on each shape.
            EXPECT_TRUE(caption.minX() >= bar.minX() && caption.maxX() <= bar.maxX());
            EXPECT_TRUE(h.saveFrame(front::kept(shot)));
        }
    }
}

} // namespace

#endif // SORAHAMI_ASSET_DIR
