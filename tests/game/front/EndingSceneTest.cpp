/*
 * Plays the ending scene on simulated time, from the acknowledgement through the staff rolls to
 * the title. EndingRun starts the scene and gives each case its layer, the roll on screen and a
 * running transition, while the store, the audio and the recorded host calls show what the scene
 * did beyond its own nodes. The scene acts on a tap only once its touch flag is set, so each case
 * must wait out a fade before the next tap, and many waits stop just before or at the end of one.
 */
#include "front/EndingScene.h"

#include "GameAssets.h"
#include "Harness.h"
#include "RecordingHostServices.h"
#include "app/DataManager.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Transition.h"
#include "front/TitleScene.h"

#include <gtest/gtest.h>
#include <string>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

// The ending, run as the story scene leaves it, with its layer and the store kept at hand.
struct EndingRun {
    // The harness is held by reference and must outlive the run; declaring the run after it, as
    // the cases do, has the run destroyed first. The volumes are saved before the scene is
    // created, so its music plays at step 3.
    explicit EndingRun(harness::Harness& h) : h(h) {
        host = &RecordingHostServices::install();
        h.store().setInt("BgmVolume", 3);
        h.store().setInt("SoundVolume", 3);
        h.store().flush();
        DataManager::sharedDataManager()->m_AdHeightCorrection = 0.8f;
        scene = EndingScene::createScene();
        EXPECT_NE(scene.get(), nullptr);
        ending = dynamic_cast<EndingScene*>(scene->children().front());
        Director::instance().runWithScene(scene.get());
        h.stepFrames(1);
    }
    // Looks the picture up afresh on each call, so it follows the change from one roll to the
    // next. Null means that the roll layer exists but holds no picture yet.
    Node* staffRoll() const {
        return ending->getChildByTag(EndingScene::StaffRollLayerTag)
            ->getChildByTag(EndingScene::StaffRollPictureTag);
    }
    // Reads the number from the texture's file name: the prefix is 11 characters long and stoi
    // stops at the dot, so "staff_roll_7.png" gives 7. 0 means no picture, -1 a picture from some
    // other file.
    int staffRollNumber() const {
        auto* picture = dynamic_cast<Sprite*>(staffRoll());
        if (!picture) {
            return 0;
        }
        const std::string& path = picture->texture()->path();
        const size_t at = path.rfind("staff_roll_");
        return at == std::string::npos ? -1 : std::stoi(path.substr(at + 11));
    }
    void tap() { h.tap(0.5f, 0.5f); }
    // From the acknowledgement on screen to staff roll 7 shown in full.
    void readToLastStaffRoll() {
        // Half a second completes the acknowledgement's fade-in; the 2.5 s after the tap cover 2 s
        // without a picture and the 0.5 s fade-in of roll 1.
        h.advanceSeconds(0.5);
        tap();
        h.advanceSeconds(2.5);
        // Roll 1 is already up, so the taps start with roll 2. Each 1.0 s is a 0.5 s fade-out and
        // a 0.5 s fade-in.
        for (int n = 2; n <= EndingScene::StaffRollCount; ++n) {
            tap();
            h.advanceSeconds(1.0);
            // A failed ASSERT leaves only this helper, not the test that called it.
            ASSERT_EQ(staffRollNumber(), n);
        }
        ASSERT_TRUE(ending->touchFlag());
    }
    TransitionScene* transition() const {
        return dynamic_cast<TransitionScene*>(Director::instance().runningScene());
    }

    harness::Harness& h;
    RecordingHostServices* host = nullptr;
    // This reference keeps the scene, and with it the ending pointer, alive after the title has
    // taken over, so the step can still be read then.
    RefPtr<Scene> scene;
    EndingScene* ending = nullptr;
};

TEST(EndingSceneTest, AcknowledgementIgnoresTapsUntilShownThenLeadsToStaffRollOneAndTheMusic) {
    harness::Harness h(largeAssetOptions());
    EndingRun run(h);
    EXPECT_EQ(run.host->calls(), (std::vector<RecordingHostServices::Call>{{"hideBannerAd", {}}}));
    auto* text = dynamic_cast<Label*>(run.ending->getChildByTag(EndingScene::AcknowledgementTag));
    ASSERT_NE(text, nullptr);
    // Searching backwards from position 0 can match only at the start, so this checks how the text
    // begins.
    EXPECT_EQ(
        text->string().rfind(
            "この物語の作成には、以下の書籍を大変参考にさせて頂きました。厚くお礼申し上げます。\n\n\n", 0),
        0u);
    // The books of the authored texts: translations are credited as such, entries one empty line apart.
    EXPECT_NE(
        text->string().find("\n\n\n中村元 訳\n『ブッダのことば　スッタニパータ』\n（岩波文庫）\n\n中村元 訳"),
        std::string::npos)
        << text->string();
    EXPECT_EQ(text->dimensions().width, 0.9f * Director::instance().visibleSize().width);
    EXPECT_FLOAT_EQ(text->scale(), 0.8f);

    h.advanceSeconds(0.2);
    run.tap(); // during the fade-in: claimed, nothing happens
    EXPECT_EQ(run.ending->scriptStep(), 1);
    EXPECT_FALSE(run.ending->touchFlag());
    h.advanceSeconds(0.3);
    ASSERT_TRUE(run.ending->touchFlag());
    EXPECT_EQ(text->opacity(), 255);

    run.tap();
    EXPECT_EQ(run.ending->scriptStep(), 2);
    Node* background = run.ending->getChildByTag(EndingScene::BackgroundTag);
    ASSERT_NE(background, nullptr);
    // 1.9 s and then 0.1 s bracket the 2 s pause: nothing may show before its end, and roll,
    // background and music must all be there at it.
    h.advanceSeconds(1.9);
    EXPECT_EQ(run.staffRoll(), nullptr);
    EXPECT_FALSE(background->isVisible());
    EXPECT_EQ(h.audio().currentMusic(), "");
    h.advanceSeconds(0.1);
    EXPECT_EQ(run.staffRollNumber(), 1);
    EXPECT_TRUE(background->isVisible());
    EXPECT_EQ(h.audio().currentMusic(), "bgm_13.mp3");
    EXPECT_EQ(h.audio().musicLoop(), Loop::Forever);
    EXPECT_FALSE(run.ending->touchFlag()) << "staff roll 1 is still fading in";
    h.advanceSeconds(0.5);
    EXPECT_TRUE(run.ending->touchFlag());
    EXPECT_EQ(background->opacity(), 255);
}

TEST(EndingSceneTest, EachStaffRollFadesOutOnItsTapAndTheNextFadesIn) {
    harness::Harness h(largeAssetOptions());
    EndingRun run(h);
    h.advanceSeconds(0.5);
    run.tap();
    h.advanceSeconds(2.5);
    ASSERT_EQ(run.staffRollNumber(), 1);

    run.tap();
    run.tap(); // while roll 1 fades out: ignored
    EXPECT_EQ(run.ending->scriptStep(), 2);
    // 0.4 s is still inside the 0.5 s fade-out, so the old picture stays; the next 0.1 s completes
    // it and swaps in roll 2.
    h.advanceSeconds(0.4);
    EXPECT_EQ(run.staffRollNumber(), 1);
    h.advanceSeconds(0.1);
    EXPECT_EQ(run.staffRollNumber(), 2);
    EXPECT_EQ(run.ending->scriptStep(), 3);
    run.tap(); // while roll 2 fades in: ignored
    h.advanceSeconds(0.5);
    EXPECT_EQ(run.staffRollNumber(), 2);
    EXPECT_EQ(h.audio().countOf("playMusic"), 1) << "the music starts once";
}

TEST(EndingSceneTest, FirstCompletionShowsTheMessageAndSetsBothFlagsThenReturnsToTheTitle) {
    harness::Harness h(largeAssetOptions());
    EndingRun run(h);
    run.readToLastStaffRoll();
    run.tap();
    h.advanceSeconds(0.5);
    // Roll 1 belongs to step 2 and roll 7 to step 8, so the tap on the last roll leads to step 9.
    EXPECT_EQ(run.ending->scriptStep(), 9);
    h.reopenStore(); // flushed, not only in memory
    EXPECT_TRUE(h.store().getBool("OmakeFlag"));
    EXPECT_TRUE(h.store().getBool("AnimeToneFlag"));
    EXPECT_TRUE(run.ending->touchFlag()) << "the message screen takes a tap at once";

    // Background and music fade out together over 2 s, then the message shows and the music stops.
    h.advanceSeconds(1.0);
    // Step 3 plays at 0.85, and halfway through the 2 s fade half of that is left, 0.425.
    EXPECT_NEAR(h.audio().musicVolume(), 0.425f, 0.02f);
    EXPECT_TRUE(h.audio().isMusicPlaying());
    h.advanceSeconds(1.1);
    EXPECT_EQ(run.ending->getChildByTag(EndingScene::BackgroundTag), nullptr);
    EXPECT_FALSE(h.audio().isMusicPlaying());
    bool messageShown = false;
    for (Node* child : run.ending->children()) {
        if (auto* label = dynamic_cast<Label*>(child)) {
            messageShown |= label->string() == "キャラクターイラストが\n選択できるようになりました！";
        }
    }
    EXPECT_TRUE(messageShown);
    EXPECT_EQ(run.transition(), nullptr);

    run.tap();
    ASSERT_NE(run.transition(), nullptr);
    EXPECT_FLOAT_EQ(run.transition()->duration(), 2.0f);
    EXPECT_NE(dynamic_cast<TitleScene*>(run.transition()->incomingScene()->children().front()), nullptr);
    EXPECT_EQ(run.ending->scriptStep(), 10);
    h.advanceSeconds(2.1);
    run.tap(); // after step 9: nothing more
    EXPECT_EQ(run.ending->scriptStep(), 10);
}

TEST(EndingSceneTest, LaterCompletionGoesFromTheLastStaffRollStraightToTheTitle) {
    harness::Harness h(largeAssetOptions());
    // The flag has to be in the store before the run starts, as it is what makes this a later
    // completion.
    h.store().setBool("OmakeFlag", true);
    h.store().flush();
    EndingRun run(h);
    run.readToLastStaffRoll();
    run.tap();
    h.advanceSeconds(0.4);
    EXPECT_EQ(run.transition(), nullptr) << "staff roll 7 still fading out";
    EXPECT_TRUE(h.audio().isMusicPlaying());
    h.advanceSeconds(0.1);
    ASSERT_NE(run.transition(), nullptr);
    EXPECT_FLOAT_EQ(run.transition()->duration(), 2.0f);
    EXPECT_FALSE(h.audio().isMusicPlaying());
    // The step is the same 10 that a first completion reaches after its message, so a further tap
    // finds nothing left to do.
    EXPECT_EQ(run.ending->scriptStep(), 10);
    h.reopenStore();
    EXPECT_FALSE(h.store().contains("AnimeToneFlag"));
    EXPECT_TRUE(h.store().getBool("OmakeFlag"));
}

TEST(EndingSceneTest, MissingStaffRollPictureIsLoggedAndTheRollGoesOn) {
    harness::Harness h; // no asset tree
    EndingRun run(h);
    h.advanceSeconds(0.5);
    run.tap();
    h.advanceSeconds(2.5);
    // A missing picture must not block the script: the flag is still set after the usual time and
    // the next tap moves on from step 2 to 3.
    EXPECT_TRUE(h.logged("staff_roll_1.png is missing"));
    EXPECT_TRUE(run.ending->touchFlag());
    run.tap();
    EXPECT_EQ(run.ending->scriptStep(), 3);
}

#endif // SORAHAMI_ASSET_DIR

} // namespace
