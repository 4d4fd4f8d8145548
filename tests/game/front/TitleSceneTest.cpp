/*
 * Drives the title screen through a test harness: a scene is put on the Director, frames are
 * stepped, taps or back presses are sent, and the resulting scene, audio log, store and
 * DataManager state are compared with expected values. The helpers chain together: runTitle shows
 * the title, entry finds a button by tag, tapItem turns its position into a tap, and captionBand
 * reads which caption it shows. DataManager, the Director and the store in use are shared, so each
 * case builds its own Harness first, and most set their starting state before the title appears.
 * Without SORAHAMI_ASSET_DIR nothing here is compiled.
 */
#include "front/TitleScene.h"

#include "GameAssets.h"
#include "Harness.h"
#include "RecordingHostServices.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Transition.h"
#include "front/OptionScene.h"
#include "front/SelectScene.h"
#include "meditation/GameScene.h"
#include "overlay/MenuLayer.h"
#include "story/AdvScene.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

// Runs the title straight away (no entry transition), as start-up does.
TitleScene* runTitle(harness::Harness& h) {
    // The Harness must already exist. The three factors differ from one another, so a layout that
    // multiplies by the wrong one gives a different scale in the tests below.
    DataManager* data = DataManager::sharedDataManager();
    data->m_SizeCorrection = 0.9f;
    data->m_BgCorrection = 0.85f;
    data->m_AdHeightCorrection = 0.8f;
    Scene* scene = TitleScene::createScene();
    EXPECT_NE(scene, nullptr);
    Director::instance().runWithScene(scene);
    h.stepFrames(1);
    // The title layer is expected as the scene's first child; if that child has another type the
    // cast gives null, which callers can assert on.
    return scene ? dynamic_cast<TitleScene*>(scene->children().front()) : nullptr;
}

// Walks by tag from the scene's first child to its menu and then to the entry. The result is null
// without a scene, without children or when the node is not a MenuItemSprite, so callers check it
// or leave that to tapItem.
MenuItemSprite* entry(const harness::Harness& h, int tag) {
    Scene* scene = h.scene();
    if (!scene || scene->children().empty()) {
        return nullptr;
    }
    return dynamic_cast<MenuItemSprite*>(h.findFrom(scene->children().front(), {TitleScene::MenuTag, tag}));
}

// Converts the centre of the item from world coordinates to fractions of the visible area, which
// is what h.tap takes. With origin (0, 0) and a visible size of 640 x 960, a centre at (320, 288)
// becomes (0.5, 0.3). The ASSERT leaves only this helper on failure; the calling test goes on.
void tapItem(harness::Harness& h, const MenuItemSprite* item) {
    ASSERT_NE(item, nullptr);
    const Rect r = item->worldRect();
    const Vec2 origin = Director::instance().visibleOrigin();
    const Size size = Director::instance().visibleSize();
    h.tap((r.origin.x + r.size.width / 2 - origin.x) / size.width,
          (r.origin.y + r.size.height / 2 - origin.y) / size.height);
}

// Which quarter of "title_menu_label.png" the entry shows, band 0 at the top.
int captionBand(const MenuItemSprite* item) {
    // The caption is recognised by elimination: a sprite child that is neither the normal nor the
    // selected image.
    for (Node* child : item->children()) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite != item->normalImage() && sprite != item->selectedImage()) {
            EXPECT_NE(sprite->texture()->path().find("title_menu_label.png"), std::string::npos);
            const Rect rect = sprite->textureRect();
            // Adding 0.5 before the cast rounds to the nearest band, so a float just under a whole
            // number is not cut down. For a band 50 high that starts at y 100, 100 / 50 + 0.5 =
            // 2.5 gives band 2.
            return static_cast<int>(rect.origin.y / rect.size.height + 0.5f);
        }
    }
    // No caption found. No band has this value, so the comparison in the test fails.
    return -1;
}

// Saved progress and the band expected on the first entry; the other two entries have the same
// bands in each case.
struct CaptionCase {
    int chapter;
    int page;
    int firstBand;
};

TEST(TitleSceneTest, FirstEntryStartsOrContinuesFromTheSavedProgress) {
    const CaptionCase cases[] = {
        {0, 0, 0}, // fresh install: start
        {0, 3, 1}, // the prologue's reading position was saved: continue
        {4, 0, 1}, // a chapter after the prologue, at its title card
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE("chapter " + std::to_string(c.chapter) + " page " + std::to_string(c.page));
        // A new harness per case, with the progress stored before the title is created, because
        // the first caption depends on it.
        harness::Harness h(largeAssetOptions());
        h.store().setInt("StoryChapter", c.chapter);
        h.store().setInt("StoryPage", c.page);
        h.store().flush();
        ASSERT_NE(runTitle(h), nullptr);
        const int tags[3] = {TitleScene::StartButtonTag, TitleScene::SelectButtonTag,
                             TitleScene::OptionButtonTag};
        // Same order as the tags. Only the first band varies: 0 when chapter and page are both
        // zero, 1 when either is not.
        const int bands[3] = {c.firstBand, 2, 3};
        const Vec2 origin = Director::instance().visibleOrigin();
        const Size visible = Director::instance().visibleSize();
        // Each button sits one scaled height below the previous one. With a visible height of 1000
        // and a content height of 100, the centres lie 300, 210 and 120 above the origin.
        for (int j = 0; j < 3; ++j) {
            MenuItemSprite* button = entry(h, tags[j]);
            ASSERT_NE(button, nullptr) << tags[j];
            EXPECT_EQ(captionBand(button), bands[j]) << tags[j];
            EXPECT_FLOAT_EQ(button->scale(), 0.9f);
            EXPECT_FLOAT_EQ(button->positionX(), origin.x + 0.5f * visible.width);
            // The three buttons touch one another.
            EXPECT_NEAR(button->positionY(),
                        origin.y + 0.3f * visible.height - float(j) * button->contentSize().height * 0.9f,
                        1e-3);
            EXPECT_EQ(button->normalImage()->opacity(), 76);
            EXPECT_EQ(button->selectedImage()->opacity(), 204);
            EXPECT_EQ(button->selectedImage()->color(), (Color3B{255, 191, 17}));
        }
    }
}

TEST(TitleSceneTest, LayoutOfBackgroundLogoAndAdvertisementBand) {
    harness::Harness h(largeAssetOptions());
    TitleScene* title = runTitle(h);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->color(), Color3B::black());
    EXPECT_EQ(title->opacity(), 255);
    const Vec2 origin = Director::instance().visibleOrigin();
    const Size visible = Director::instance().visibleSize();

    auto* logo = dynamic_cast<Sprite*>(title->getChildByTag(TitleScene::LogoTag));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->localZOrder(), 2);
    // The logo uses the background factor reduced by a further 5 per cent: 0.85 * 0.95 = 0.8075.
    EXPECT_FLOAT_EQ(logo->scale(), 0.85f * 0.95f);
    EXPECT_NEAR(logo->positionY(), origin.y + 0.73f * visible.height, 1e-3);

    auto* band = dynamic_cast<Sprite*>(title->getChildByTag(TitleScene::AdBandTag));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->localZOrder(), 1000);
    EXPECT_FLOAT_EQ(band->scale(), 0.8f);
    // Anchored at the middle of its lower edge, so the position below places that edge exactly on
    // the bottom of the visible area.
    EXPECT_EQ(band->anchorPoint(), (Vec2{0.5f, 0.0f}));
    EXPECT_EQ(band->position(), (Vec2{origin.x + 0.5f * visible.width, origin.y}));

    // The background is looked up as the first child rather than by tag; the texture path then
    // confirms that it is the right sprite.
    Sprite* background = dynamic_cast<Sprite*>(title->children().front());
    ASSERT_NE(background, nullptr);
    EXPECT_NE(background->texture()->path().find("title_bg.jpg"), std::string::npos);
    EXPECT_FLOAT_EQ(background->scale(), 0.85f);
    EXPECT_EQ(background->anchorPoint(), (Vec2{0.5f, 0.0f}));
    EXPECT_NEAR(background->positionY(), origin.y + 0.05f * visible.height, 1e-3);
    EXPECT_EQ(title->getChildByTag(TitleScene::MenuTag)->localZOrder(), 100);
}

TEST(TitleSceneTest, EntryTransitionStartsTheTitleMusicAndTheBanner) {
    for (bool large : {false, true}) {
        harness::Harness h(largeAssetOptions());
        // The recorder is installed before the title is shown, so that the banner request made on
        // entry ends up in its call list.
        RecordingHostServices& host = RecordingHostServices::install();
        DataManager::sharedDataManager()->m_LargeBanner = large;
        // An empty scene runs first, so that the title comes in through a transition instead of
        // being started directly as in runTitle.
        Director::instance().runWithScene(Scene::create());
        h.stepFrames(1);
        Director::instance().replaceScene(
            TransitionScene::create(TransitionStyle::FadeThroughBlack, 0.8f, TitleScene::createScene()));
        h.stepFrames(2);
        EXPECT_EQ(h.audio().currentMusic(), "") << "not before the entry transition has finished";
        // Together with the two frames already stepped, this passes the full 0.8 seconds of the
        // fade.
        h.advanceSeconds(0.8);
        EXPECT_EQ(h.audio().currentMusic(), "bgm_title.mp3");
        // Compares the whole list, so a second banner request or another recorded host call fails
        // too.
        EXPECT_EQ(host.calls(),
                  (std::vector<RecordingHostServices::Call>{{"showBannerAd", {large ? "true" : "false"}}}));
    }
}

// The start entry opens the story at the saved chapter, or the meditation part in progress.
TEST(TitleSceneTest, StartEntryOpensTheStoryOrTheMeditationInProgress) {
    for (bool meditating : {false, true}) {
        SCOPED_TRACE(meditating ? "meditation in progress" : "story");
        harness::Harness h(largeAssetOptions());
        RecordingHostServices::install();
        h.store().setInt("StoryChapter", 3);
        h.store().setInt("StoryPage", 5);
        h.store().setBool("MeisoStart", meditating);
        h.store().flush();
        DataManager* data = DataManager::sharedDataManager();
        // Replay mode and chapter start at values that differ from the expected ones, so the
        // checks after the tap pass only if the entry really sets both.
        data->m_ReplayMode = true;
        data->m_CurrentChapter = 0;
        runTitle(h);
        // Music is put on by hand so that the entry has something to stop. Clearing the log
        // afterwards leaves only what the tap causes.
        h.audio().playMusic("bgm_title.mp3", Loop::Forever);
        h.audio().clearCalls();

        tapItem(h, entry(h, TitleScene::StartButtonTag));
        EXPECT_EQ(h.audio().playedEffects().front(), "se_title_select.mp3");
        // The selection sound is heard: nothing stops it on the way out.
        EXPECT_EQ(h.audio().liveEffectIds().size(), 1u);
        EXPECT_EQ(h.audio().countOf("stopAllEffects"), 0);
        EXPECT_FALSE(data->m_ReplayMode);
        EXPECT_EQ(data->m_CurrentChapter, 3);
        EXPECT_FALSE(h.audio().isMusicPlaying());
        // Checked while the fade is still running: the running scene is the transition itself, and
        // the destination is reached through incomingScene.
        auto* transition = dynamic_cast<TransitionScene*>(Director::instance().runningScene());
        ASSERT_NE(transition, nullptr);
        EXPECT_FLOAT_EQ(transition->duration(), 0.8f);
        ASSERT_FALSE(transition->incomingScene()->children().empty());
        Node* next = transition->incomingScene()->children().front();
        // Exactly one of the two casts may succeed: AdvScene when no meditation is in progress,
        // GameScene when one is.
        EXPECT_EQ(dynamic_cast<AdvScene*>(next) != nullptr, !meditating);
        auto* meditation = dynamic_cast<GameScene*>(next);
        EXPECT_EQ(meditation != nullptr, meditating);
        if (meditation) {
            EXPECT_EQ(meditation->chapter(), 3);
        }
        HostServices::setShared(nullptr);
    }
}

// The host may open the store anew (a second start-up call) while the title is shown: the start
// entry reads the store in use then, never the one that was closed.
TEST(TitleSceneTest, StartEntryReadsTheStoreOpenedWhileTheTitleWasShown) {
    harness::Harness h(largeAssetOptions());
    h.store().setInt("StoryChapter", 2);
    h.store().flush();
    runTitle(h);
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/sorahami-title-store-XXXXXX";
    const std::string directory = mkdtemp(pattern);
    {
        // The new store holds chapter 4 and the old one chapter 2, so the value found after the
        // tap tells which was read. The move hands ownership to the shared slot.
        std::unique_ptr<Store> reopened = Store::open(directory);
        reopened->setInt("StoryChapter", 4);
        reopened->flush();
        Store::setShared(std::move(reopened));
    }
    tapItem(h, entry(h, TitleScene::StartButtonTag));
    EXPECT_EQ(DataManager::sharedDataManager()->m_CurrentChapter, 4);
    // Lets the 0.8 second fade finish before the store is exchanged again.
    h.advanceSeconds(1.0);
    h.reopenStore(); // back to the harness's own directory before it is removed
    std::filesystem::remove_all(directory);
}

// One title entry with the replay mode expected after it is tapped.
struct FrontCase {
    const char* name;
    int tag;
    bool replayAfter;
};

// Story selection and options fade to their screens with the title music still playing; only the
// story selection turns replay mode on.
TEST(TitleSceneTest, StorySelectionAndOptionsOpenTheirScreens) {
    const FrontCase cases[] = {
        {"story selection", TitleScene::SelectButtonTag, true},
        {"options", TitleScene::OptionButtonTag, false},
    };
    for (const FrontCase& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Harness h(largeAssetOptions());
        DataManager* data = DataManager::sharedDataManager();
        data->m_ReplayMode = false;
        // Neither entry may touch the current chapter, unlike the start entry, which loads it from
        // the store; the last check expects the same 4.
        data->m_CurrentChapter = 4;
        runTitle(h);
        h.audio().playMusic("bgm_title.mp3", Loop::Forever);
        h.audio().clearCalls();

        tapItem(h, entry(h, c.tag));
        EXPECT_EQ(h.audio().playedEffects(), std::vector<std::string>{"se_title_select.mp3"});
        EXPECT_EQ(data->m_ReplayMode, c.replayAfter);
        auto* transition = dynamic_cast<TransitionScene*>(Director::instance().runningScene());
        ASSERT_NE(transition, nullptr);
        EXPECT_FLOAT_EQ(transition->duration(), 0.8f);
        // Longer than the 0.8 second fade, so h.scene() is now the destination and no longer the
        // transition.
        h.advanceSeconds(1.0);
        Node* layer = h.scene()->children().front();
        if (c.tag == TitleScene::SelectButtonTag) {
            EXPECT_NE(dynamic_cast<SelectScene*>(layer), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<OptionScene*>(layer), nullptr);
        }
        EXPECT_EQ(h.audio().currentMusic(), "bgm_title.mp3");
        EXPECT_TRUE(h.audio().isMusicPlaying());
        EXPECT_EQ(data->m_CurrentChapter, 4);
    }
}

TEST(TitleSceneTest, BackKeyEndsTheApplicationOnAndroid) {
    harness::Harness h(largeAssetOptions());
    runTitle(h);
    h.pressBack();
    // The scene is gone directly after the key press, without a question and without a further
    // frame.
    EXPECT_EQ(Director::instance().runningScene(), nullptr);
    EXPECT_TRUE(h.logged("アプリ終了"));
    // Frames must still be able to run when no scene is left.
    h.stepFrames(2);
}

// Where the back key is Escape or the right button, a stray press must not end the game: it asks
// first in the game's own box. NO (or the back key again) leaves the title as it was; YES ends it.
TEST(TitleSceneTest, BackKeyOnTheDesktopAsksBeforeTheGameEnds) {
    enum class Answer { No, BackAgain, Yes };
    // Each answer needs its own harness, since YES leaves no running scene behind.
    for (const Answer answer : {Answer::No, Answer::BackAgain, Answer::Yes}) {
        SCOPED_TRACE(static_cast<int>(answer));
        harness::Harness::Options options = largeAssetOptions();
        // The platform has to be chosen before the harness is constructed from these options.
        options.platform = Platform::Linux;
        harness::Harness h(options);
        TitleScene* title = runTitle(h);
        h.pressBack();
        h.stepFrames(1);
        ASSERT_NE(Director::instance().runningScene(), nullptr) << "the first press only asks";
        auto* box = dynamic_cast<MenuLayer*>(title->getChildByTag(TitleScene::QuitBoxTag));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->localZOrder(), TitleScene::QuitBoxTag);
        Node* frame = box->getChildByTag(MenuLayer::BoxTag);
        ASSERT_NE(frame, nullptr);
        std::vector<std::string> texts;
        // Gathers the label texts in child order and skips other nodes, so both wording and order
        // are compared.
        for (Node* child : frame->children()) {
            if (auto* label = dynamic_cast<Label*>(child)) {
                texts.push_back(label->string());
            }
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"ゲームを終了しますか？", "現在の状況は保存されます"}));
        // The box takes the touches: the entries below it do not react.
        h.tap(0.5f, 0.3f);
        // The tapped point is the centre of the first entry, at half the width and 0.3 of the
        // height; without the box this tap would have begun a transition.
        EXPECT_FALSE(Director::instance().isInTransition());

        // Button tags are grouped in steps of ten per kind of question, with YES first and NO one
        // higher. For a kind of 2 they would be the base plus 20 and plus 21.
        const int yesTag = MenuLayer::ConfiButtonTag + 10 * MenuLayer::QuitConfiKind;
        if (answer == Answer::BackAgain) {
            h.pressBack();
        } else {
            tapItem(h, dynamic_cast<MenuItemSprite*>(h.findFrom(
                           box, {MenuLayer::BoxMenuTag, answer == Answer::Yes ? yesTag : yesTag + 1})));
        }
        h.stepFrames(1);
        if (answer == Answer::Yes) {
            EXPECT_EQ(Director::instance().runningScene(), nullptr);
            EXPECT_TRUE(h.logged("アプリ終了"));
            // The title pointer is not used again on this path, as its scene is no longer running.
            continue;
        }
        EXPECT_NE(Director::instance().runningScene(), nullptr);
        // The box must be removed and not merely hidden, since the lookup by tag would still find
        // a hidden one.
        EXPECT_EQ(title->getChildByTag(TitleScene::QuitBoxTag), nullptr);
        EXPECT_FALSE(h.logged("アプリ終了"));
        // Asked again at the next press.
        h.pressBack();
        EXPECT_NE(title->getChildByTag(TitleScene::QuitBoxTag), nullptr);
    }
}

#endif // SORAHAMI_ASSET_DIR

} // namespace
