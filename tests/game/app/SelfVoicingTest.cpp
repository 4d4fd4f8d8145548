// Self-voicing through a recording speech service: each story and dialogue page is spoken with its
// speaker's name as it appears, in the game's language; the focused button is spoken when the focus
// moves; the accessibility page says its title and each new value; nothing is said while it is off.
#include "GameAssets.h"
#include "Harness.h"
#include "RecordingSpeechService.h"
#include "app/Accessibility.h"
#include "app/DataManager.h"
#include "app/Notifications.h"
#include "engine/Director.h"
#include "engine/Focus.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "front/TitleScene.h"
#include "meditation/TextLayer.h"
#include "overlay/AccessibilityLayer.h"
#include "story/AdvScene.h"
#include "text/Language.h"
#include "text/UiText.h"

#include <gtest/gtest.h>
#include <string>

#ifdef SORAHAMI_ASSET_DIR

using namespace engine;

namespace {

// Runs each test on a fresh harness that has already been through firstPlayProcess, with a
// recorder in place of the real speech service. Tests change settings through the store, step
// frames, then read what the recorder collected.
class SelfVoicingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_harness = std::make_unique<harness::Harness>(largeAssetOptions());
        DataManager::sharedDataManager()->firstPlayProcess();
        m_speech = &RecordingSpeechService::install();
    }
    void TearDown() override {
        // The recorder is taken out while the harness still exists. The language is process-wide,
        // so a test that ended in English would otherwise change the expected text of the tests
        // after it.
        RecordingSpeechService::uninstall();
        Language::set(GameLanguage::Japanese);
        m_harness.reset();
    }
    // Goes through the store, as a saved setting would, so a test can switch speech on or off
    // between two scenes.
    void voicing(bool on) {
        m_harness->store().setBool(Accessibility::SelfVoicingKey, on);
        m_harness->store().flush();
    }

    // The chapter is held by DataManager and the page by the store, so both are set before the
    // scene is created. Returns null when the page never becomes ready, which callers must assert
    // on before using the pointer.
    AdvScene* openStory(int chapter, int page) {
        DataManager::sharedDataManager()->m_CurrentChapter = chapter;
        m_harness->store().setInt("StoryPage", page);
        m_harness->store().flush();
        Director::instance().runWithScene(AdvScene::createScene());
        return waitReady();
    }
    // Steps a frame before its first look, so a command given just before the call has a frame to
    // act. It looks through the running scene's children afresh each time, because a newly run
    // scene may replace the old one. After 600 frames it gives up with null. The scene owns the
    // returned node.
    AdvScene* waitReady() {
        for (int frame = 0; frame < 600; ++frame) {
            m_harness->stepFrames(1);
            for (Node* child : m_harness->scene()->children()) {
                if (auto* story = dynamic_cast<AdvScene*>(child); story && story->isNextReady()) {
                    return story;
                }
            }
        }
        return nullptr;
    }

    // Held by pointer so that SetUp and TearDown decide when it lives and dies relative to the
    // recorder.
    std::unique_ptr<harness::Harness> m_harness;
    // Borrowed from install(), and not to be used after uninstall().
    RecordingSpeechService* m_speech = nullptr;
};

// Follows one page forward and back in each language, counting utterances as well as comparing
// them, so a page spoken twice or in pieces fails too.
TEST_F(SelfVoicingTest, EachStoryPageIsSpokenWithItsSpeakerInTheGamesLanguage) {
    struct Case {
        GameLanguage language;
        const char* tag;
        const char* speaker; // page 26's speaker, the teacher
        // Punctuation between the name and the first line.
        const char* afterName;
        const char* between; // how two lines join
    };
    // Japanese runs lines together with nothing between, while English needs a space. The English
    // page is therefore expected as "Master Roksa. " followed by its three lines separated by
    // single spaces.
    const Case cases[] = {{GameLanguage::Japanese, "ja", "ロクサ老師", "。", ""},
                          {GameLanguage::English, "en", "Master Roksa", ". ", " "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Language::set(c.language);
        voicing(true);
        // Both cases share one recorder, so without this the count of 1 below would include the
        // Japanese case's utterances.
        m_speech->clear();
        AdvScene* story = openStory(1, 26);
        ASSERT_NE(story, nullptr);
        // Built from the scene's own lines, so the expectation follows the script data and fixes
        // only the name, the joins and the order.
        const std::string expected = std::string(c.speaker) + c.afterName + story->text(26, 0) + c.between +
                                     story->text(26, 1) + c.between + story->text(26, 2);
        ASSERT_EQ(m_speech->utterances().size(), 1u);
        EXPECT_EQ(m_speech->utterances()[0], (RecordingSpeechService::Utterance{expected, c.tag}));
        // The next page, as soon as it appears: the hero's question (speaker 2).
        story->readerCommand(AdvScene::ReaderCommand::Advance);
        ASSERT_NE(waitReady(), nullptr);
        ASSERT_EQ(m_speech->utterances().size(), 2u);
        // Speaker numbers start at 2 for named speakers while the name table starts at 0, so
        // speaker 2 is entry 0. The comparison is exact, so this page must speak just its first
        // line after the name.
        EXPECT_EQ(m_speech->last(),
                  std::string(UiText::current().speakerName[0]) + c.afterName + story->text(27, 0));
        // A rollback speaks the page it returns to.
        story->readerCommand(AdvScene::ReaderCommand::RollBack);
        // Two frames are enough here; the test doesn't wait for the page to be ready again before
        // expecting the third utterance.
        m_harness->stepFrames(2);
        ASSERT_EQ(m_speech->utterances().size(), 3u);
        EXPECT_EQ(m_speech->last(), expected);
    }
}

// Tries the story, a page advance and a focus change with the setting off, then turns it on to
// check a page without a speaker.
TEST_F(SelfVoicingTest, NarrationHasNoNameAndNothingIsSpokenWhileOff) {
    voicing(false);
    AdvScene* story = openStory(1, 26);
    ASSERT_NE(story, nullptr);
    story->readerCommand(AdvScene::ReaderCommand::Advance);
    ASSERT_NE(waitReady(), nullptr);
    Accessibility::setFocusedCaption("はい");
    NotificationCenter::instance().postNotification(Notification::FocusChanged);
    EXPECT_TRUE(m_speech->utterances().empty());

    // Chapter 1's first page is narration (speaker 0): its lines alone.
    voicing(true);
    story = openStory(1, 1);
    ASSERT_NE(story, nullptr);
    // Guards the fixture data: with a named speaker on this page, the prefix check below would
    // fail for the wrong reason.
    ASSERT_EQ(AdvScene::pageValue(1, AdvScene::Speaker), 0) << "the fixture page is narration";
    ASSERT_FALSE(m_speech->utterances().empty());
    // rfind with position 0 can match only at the start, so this tests a prefix. A name spoken
    // first would break it, while further lines after the first are allowed.
    EXPECT_EQ(m_speech->last().rfind(story->text(1, 0), 0), 0u) << m_speech->last();
}

// Puts a text layer in an otherwise empty scene and lets page 0 type itself out, for at most 500
// frames.
TEST_F(SelfVoicingTest, TheDialogueSpeaksEachPageAsItsTypingBegins) {
    voicing(true);
    DataManager::sharedDataManager()->m_CurrentChapter = 1;
    Scene* scene = Scene::create();
    Director::instance().runWithScene(scene);
    TextLayer* layer = TextLayer::create();
    ASSERT_NE(layer, nullptr);
    scene->addChild(layer, TextLayer::SceneTag, TextLayer::SceneTag);
    layer->setPageNum(0);
    for (int frame = 0; frame < 500 && !layer->isPageEnd(); ++frame) {
        m_harness->stepFrames(1);
    }
    ASSERT_TRUE(layer->isPageEnd());
    ASSERT_EQ(m_speech->utterances().size(), 1u) << "once a page, not once a character";
    const int who = layer->speaker(0);
    // Speakers below 2 have no name and add nothing, which also keeps the index from going
    // negative. For example, speaker 3 gives speakerName[1] followed by "。".
    const std::string name = who >= 2 ? std::string(UiText::current().speakerName[who - 2]) + "。" : "";
    EXPECT_EQ(m_speech->last(), name + layer->message(0, 0) + layer->message(0, 1) + layer->message(0, 2));
    // This test sets no language itself, so it relies on the Japanese that TearDown restores.
    EXPECT_EQ(m_speech->utterances()[0].language, "ja");
}

// Checks three sources of focus speech in turn: a caption posted by hand, the keyboard navigator
// on the title, and the accessibility page.
TEST_F(SelfVoicingTest, TheFocusedButtonAndTheAccessibilityPageAreSpoken) {
    voicing(true);
    Accessibility::listenForFocus();
    Accessibility::listenForFocus(); // twice changes nothing: one voice per focus change
    // The caption must be set before the notification, which carries no text of its own.
    Accessibility::setFocusedCaption(UiText::current().dataReset);
    NotificationCenter::instance().postNotification(Notification::FocusChanged);
    ASSERT_EQ(m_speech->utterances().size(), 1u);
    EXPECT_EQ(m_speech->last(), UiText::current().dataReset);

    // The keyboard's own focus, on the title: each move says the caption of the button it reached.
    Director::instance().runWithScene(TitleScene::createScene());
    m_harness->stepFrames(60);
    FocusNavigator& focus = FocusNavigator::instance();
    for (int move = 0; move < 2; ++move) {
        // Counted afresh before each move, so anything said while the title came up doesn't
        // matter; only one new utterance per move does.
        const size_t said = m_speech->utterances().size();
        ASSERT_TRUE(focus.move(FocusNavigator::Move::Next));
        const std::string caption = FocusNavigator::captionOf(focus.focused());
        // An empty caption would make the comparison below prove nothing.
        ASSERT_FALSE(caption.empty());
        ASSERT_EQ(m_speech->utterances().size(), said + 1);
        EXPECT_EQ(m_speech->last(), caption);
    }

    Director::instance().runWithScene(Scene::create());
    // Lets the empty scene become the running one before the page is opened over it.
    m_harness->stepFrames(1);
    AccessibilityLayer* page = AccessibilityLayer::openOver(m_harness->scene());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(m_speech->last(), UiText::current().accessibility);
    Node* voice =
        m_harness->findFrom(page, {AccessibilityLayer::MenuTag,
                                   AccessibilityLayer::RowButtonTag + AccessibilityLayer::SelfVoicingRow});
    ASSERT_NE(voice, nullptr);
    const size_t before = m_speech->utterances().size();
    // Calls the row's handler directly, so no touch or key has to be simulated. The first call
    // turns speech off and must add nothing, not even the new value.
    page->callbackRow(voice); // off: silent
    EXPECT_EQ(m_speech->utterances().size(), before);
    page->callbackRow(voice); // on again: says so
    EXPECT_EQ(m_speech->last(), AccessibilityLayer::rowText(AccessibilityLayer::SelfVoicingRow));
    // Comparing with rowText alone would also pass if the row still read as off, so the on wording
    // is looked for separately.
    EXPECT_NE(m_speech->last().find(UiText::current().switchOn), std::string::npos);
}

} // namespace

#endif // SORAHAMI_ASSET_DIR
