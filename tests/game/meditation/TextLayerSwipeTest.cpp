// The final battle's swipe mode on Mara's pages of tests/data/meiso/meiso_flow.plist (pages 4 to 7):
// which touches strike, the phases of the window and the arrow, the strikes' fades, and the release.
#include "GameAssets.h"
#include "TextLayerHarness.h"
#include "app/Notifications.h"
#include "engine/EventDispatcher.h"
#include "engine/RecordingAudio.h"

#include <gtest/gtest.h>
#include <vector>

#ifdef SORAHAMI_ASSET_DIR

using namespace engine;
using dialogue::posted;
using dialogue::tapScreen;
using dialogue::waitPageEnd;

namespace {

// Plays the swipe battle headless: drags, taps and stepped frames go in through the harness, and
// the layer's state, its child nodes, the recorded audio, the log and the posted notifications are
// read back. Most tests start from a page already typed and put into swipe mode, where the layer
// alternates between waiting for a swipe with the window hidden and showing the window after a
// strike. From there a tap turns to the next page, which waits again. The last test opens the
// default pages instead and takes the scene's part with its own observers.
constexpr const char* kFlow = "meiso_flow.plist";

// A missing child counts as not visible, so a false result does not tell a hidden node from an
// absent one.
bool visible(const TextLayer* layer, int tag) {
    Node* node = layer->getChildByTag(tag);
    return node && node->isVisible();
}

// Searches everything recorded so far and clears nothing, so it tells that a sound was played, not
// when or how often.
bool played(const harness::Harness& h, const std::string& name) {
    for (const RecordingAudio::Call& call : h.audio().calls())
        if (call.op == "playEffect" && call.name == name)
            return true;
    return false;
}

// Mara's page 4, typed out, in swipe mode.
TextLayer* battle(harness::Harness& h) {
    TextLayer* layer = dialogue::open(h, 10, 4, kFlow);
    if (!layer || !waitPageEnd(h, layer))
        return nullptr;
    // Called only once the page is typed, so the first strike brings back a finished page that a
    // single tap can turn.
    layer->swipeMara();
    return layer;
}

TEST(TextLayerSwipeTest, OnlyAQuickLongUpwardSwipeStrikes) {
    struct Case {
        const char* what;
        float rise; // share of the visible height, upwards
        int frames;
        bool strikes;
    };
    // Each failing case changes one thing about the striking first one: the distance, the time or
    // the direction.
    const Case cases[] = {
        {"0.25 H upwards in 15 frames", 0.25f, 15, true},
        {"0.15 H upwards in 15 frames", 0.15f, 15, false},
        {"0.25 H upwards in 25 frames", 0.25f, 25, false},
        {"0.25 H downwards in 15 frames", -0.25f, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new harness for each case, so that an earlier strike's sound, log line and opacity
        // cannot satisfy a later case.
        harness::Harness h(largeAssetOptions());
        TextLayer* layer = battle(h);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(layer->isSwipePhase());
        EXPECT_FALSE(dialogue::window(layer)->isVisible());
        EXPECT_TRUE(visible(layer, TextLayer::TagSwipeArrow));
        EXPECT_TRUE(visible(layer, TextLayer::TagSwipeHint));

        // The start is chosen so that both directions stay on the screen: 0.3 to 0.55 upwards, 0.7
        // to 0.45 downwards.
        const float from = c.rise > 0 ? 0.3f : 0.7f;
        // A frame is 0.02 s, so 15 frames make a swipe of 0.3 s and 25 frames one of 0.5 s.
        h.drag(0.5f, from, 0.5f, from + c.rise, c.frames * 0.02);
        EXPECT_EQ(layer->isSwipePhase(), !c.strikes);
        EXPECT_EQ(layer->maraOpacity(), c.strikes ? 215 : 255);
        EXPECT_EQ(dialogue::window(layer)->isVisible(), c.strikes);
        EXPECT_EQ(visible(layer, TextLayer::TagSwipeArrow), !c.strikes);
        EXPECT_EQ(played(h, "se_damage_mara.mp3"), c.strikes);
        EXPECT_EQ(h.logged("スワイプされた"), c.strikes);
        EXPECT_EQ(layer->getPageNum(), 4) << "a swipe never turns the page";
    }
}

TEST(TextLayerSwipeTest, EachPageOfTheBattleWaitsForItsStrikeAndTheMaskFlashes) {
    harness::Harness h(largeAssetOptions());
    TextLayer* layer = battle(h);
    ASSERT_NE(layer, nullptr);
    Node* mara = layer->getChildByTag(TextLayer::TagCharacter);
    ASSERT_NE(mara, nullptr);
    Node* mask = mara->getChildByTag(TextLayer::TagStrikeMask);
    ASSERT_NE(mask, nullptr);
    EXPECT_FALSE(mask->isVisible());

    tapScreen(h);
    EXPECT_EQ(layer->getPageNum(), 4) << "taps do not turn pages while a swipe is awaited";

    h.drag(0.5f, 0.3f, 0.5f, 0.6f, 0.2);
    ASSERT_FALSE(layer->isSwipePhase());
    EXPECT_TRUE(mask->isVisible());
    EXPECT_LT(mask->opacity(), 255) << "the mask fades out over 0.1 s";
    // Five frames are the mask's whole 0.1 s; Mara's own fade is given the 15 frames after that as
    // well.
    h.stepFrames(5);
    EXPECT_EQ(mask->opacity(), 0);
    h.stepFrames(15);
    EXPECT_EQ(mara->opacity(), 215);

    // A tap turns the page; the next page waits for a swipe with the arrow alone. The tap that
    // turned it is no swipe, even lifted far above where it began.
    h.touchDown(0.5f, 0.2f);
    h.stepFrames(2);
    // The page has turned while the finger is still down, so this same touch lives on into the new
    // swipe phase. Its later rise of half the height would be long and quick enough to strike.
    EXPECT_EQ(layer->getPageNum(), 5);
    EXPECT_TRUE(layer->isSwipePhase());
    h.touchMove(0.5f, 0.7f);
    h.touchUp(0.5f, 0.7f);
    h.stepFrames(1);
    EXPECT_TRUE(layer->isSwipePhase());
    EXPECT_EQ(layer->maraOpacity(), 215);
    EXPECT_FALSE(dialogue::window(layer)->isVisible());
    EXPECT_TRUE(visible(layer, TextLayer::TagSwipeArrow));
    EXPECT_FALSE(visible(layer, TextLayer::TagSwipeHint));

    h.drag(0.5f, 0.3f, 0.5f, 0.6f, 0.2);
    EXPECT_EQ(layer->maraOpacity(), 175);
    // Page 5 still has text to type after its strike, and a tap before the end would only finish
    // the typing instead of turning the page.
    ASSERT_TRUE(waitPageEnd(h, layer));
    tapScreen(h);
    h.drag(0.5f, 0.3f, 0.5f, 0.6f, 0.2);
    EXPECT_EQ(layer->maraOpacity(), 135);
    h.stepFrames(25);
    EXPECT_EQ(mara->opacity(), 135);
    // One post for each page turn, 4 to 5 and 5 to 6; the strikes and the refused tap post
    // nothing.
    EXPECT_EQ(posted(Notification::CheckScenario), 2);
}

TEST(TextLayerSwipeTest, StrikesPastTransparentClampAtZero) {
    harness::Harness h(largeAssetOptions());
    TextLayer* layer = battle(h);
    ASSERT_NE(layer, nullptr);
    // Each strike takes 40 from 255; the seventh would give 15 - 40 = -25 and stops at 0, and the
    // eighth stays there.
    const int expected[] = {215, 175, 135, 95, 55, 15, 0, 0};
    for (int want : expected) {
        ASSERT_TRUE(layer->isSwipePhase());
        // The call flips the phase: it strikes while a swipe is awaited and goes back to waiting
        // otherwise. No page turns, so eight strikes fit on one page.
        layer->checkSwipePhase(); // a strike
        EXPECT_EQ(layer->maraOpacity(), want);
        h.stepFrames(25);
        EXPECT_EQ(layer->getChildByTag(TextLayer::TagCharacter)->opacity(), want);
        layer->checkSwipePhase(); // the next page waits again
    }
}

TEST(TextLayerSwipeTest, ReleaseSpinsMaraAwayRefusingTouchesThenPostsKilledMara) {
    harness::Harness h(largeAssetOptions());
    TextLayer* layer = battle(h);
    ASSERT_NE(layer, nullptr);
    // What lies below the dialogue counts the touches that fall through.
    int below = 0;
    Node* under = Node::create();
    layer->parent()->addChild(under, 1);
    TouchListener* listener = TouchListener::create();
    // Returns true each time, and counts only where a touch begins, so a whole drag adds one.
    listener->onTouchBegan = [&below](Touch&) { return ++below > 0; };
    Director::instance().eventDispatcher().addTouchListener(listener, under);

    Node* mara = layer->getChildByTag(TextLayer::TagCharacter);
    ASSERT_NE(mara, nullptr);
    layer->releaseMara();
    EXPECT_TRUE(layer->isReleasing());
    EXPECT_TRUE(played(h, "jin_delete_mara.mp3"));
    EXPECT_FALSE(dialogue::window(layer)->isVisible());
    EXPECT_FALSE(visible(layer, TextLayer::TagSwipeArrow));

    h.advanceSeconds(3.75);
    // The turn is even, so half the time gives half of 1080 degrees. At 144 degrees a second a
    // frame is 2.88 degrees, and the tolerance covers one frame of slack.
    EXPECT_NEAR(mara->rotation(), 540.0f, 5.0f) << "it spins on the way: three turns in 7.5 s";
    h.advanceSeconds(3.75);
    EXPECT_NEAR(mara->scale(), 0.0f, 1e-4f);
    EXPECT_NEAR(mara->rotation(), 1080.0f, 1e-2f);
    EXPECT_NEAR(mara->opacity(), 50, 1);

    // 0.26 s of touches in the wait after the spin.
    h.drag(0.5f, 0.3f, 0.5f, 0.6f, 0.2);
    tapScreen(h);
    EXPECT_EQ(below, 2) << "touches during the release fall through";
    // The drag would have struck in swipe mode; the release fades the picture to 50 but leaves
    // this value alone.
    EXPECT_EQ(layer->maraOpacity(), 255);
    // With the 0.26 s of touches this is 1.26 s after the spin, and the next step makes 1.56 s;
    // the post must fall between the two.
    h.advanceSeconds(1.0);
    EXPECT_EQ(posted(Notification::KilledMara), 0);
    h.advanceSeconds(0.3);
    EXPECT_EQ(posted(Notification::KilledMara), 1);
    EXPECT_FALSE(layer->isReleasing());
    tapScreen(h);
    EXPECT_EQ(below, 2) << "the layer takes touches again";
}

// The shipped final battle under the meditation scene's rules: swipe mode from page 2, the release
// at page 5, and after "KilledMara" a new layer at the same page. Three strikes fade Mara's picture
// 255 -> 215 -> 175 -> 135.
TEST(TextLayerSwipeTest, TheShippedBattleTakesThreeStrikesThenMaraIsReleased) {
    harness::Harness h(largeAssetOptions());
    TextLayer* layer = dialogue::open(h, 10, 0);
    ASSERT_NE(layer, nullptr);
    Node* scene = layer->parent();
    int token = 0;
    NotificationCenter& center = NotificationCenter::instance();
    center.addObserver(
        &token,
        [&layer] {
            // Both observers hold the layer variable by reference, so they follow the replacement
            // layer. Pages 2, 3 and 4 each take a strike before the release at 5.
            if (layer->getPageNum() == 2)
                layer->swipeMara();
            else if (layer->getPageNum() == 5)
                layer->releaseMara();
        },
        Notification::CheckScenario);
    center.addObserver(
        &token,
        [&layer, scene] {
            // Read before the old layer leaves its parent, since the new layer must open at the
            // same page.
            const int page = layer->getPageNum();
            layer->setPageNum(page);
            layer->removeFromParent();
            layer = TextLayer::create();
            scene->addChild(layer, TextLayer::SceneTag, TextLayer::SceneTag);
            layer->setPageNum(page);
        },
        Notification::KilledMara);

    std::vector<int> opacities;
    // The cap on rounds makes a dialogue that gets stuck fail the checks below instead of looping
    // forever.
    for (int round = 0; round < 400 && posted(Notification::KilledMara) == 0; ++round) {
        // The order matters: touches fall through during a release, and a tap turns nothing while
        // a swipe is awaited, so both are handled before the page end.
        if (layer->isReleasing()) {
            h.advanceSeconds(0.5);
        } else if (layer->isSwipePhase()) {
            h.drag(0.5f, 0.3f, 0.5f, 0.6f, 0.2);
            // Recorded whether or not the drag struck, so a missed strike shows up as a repeated
            // value.
            opacities.push_back(layer->maraOpacity());
        } else if (layer->isPageEnd()) {
            tapScreen(h);
        } else {
            h.advanceSeconds(0.5);
        }
    }
    // The observers refer to locals of this test while the center is shared, so they must be gone
    // before the test returns.
    center.removeAllObservers(&token);
    EXPECT_EQ(opacities, (std::vector<int>{215, 175, 135}));
    ASSERT_EQ(posted(Notification::KilledMara), 1);
    h.stepFrames(20);
    EXPECT_EQ(layer->getPageNum(), 5);
    EXPECT_FALSE(layer->isSwipeMode());
    EXPECT_EQ(layer->getChildByTag(TextLayer::TagCharacter), nullptr) << "Mara is gone from page 5";
    EXPECT_TRUE(dialogue::window(layer)->isVisible());
    EXPECT_EQ(scene->children().size(), 1u) << "one dialogue layer";
}

} // namespace

#endif
