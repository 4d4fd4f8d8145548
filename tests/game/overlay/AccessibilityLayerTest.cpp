// The accessibility page: opened from the options, its rows step and save the settings, the screen
// below hears nothing while it is open, damaged saved values read as the defaults, and it fits every
// screen shape.
#include "overlay/AccessibilityLayer.h"

#include "app/Accessibility.h"
#include "app/Notifications.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/NotificationCenter.h"
#include "front/FrontSceneSupport.h"
#include "front/OptionScene.h"
#include "front/TitleScene.h"
#include "text/UiText.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#ifdef SORAHAMI_ASSET_DIR

using namespace engine;

namespace {

// 3:4, 9:16, 9:19.5, 9:20 and 9:21.
constexpr Size kShapes[] = {{768, 1024}, {640, 1136}, {1080, 2340}, {1080, 2400}, {1080, 2520}};

// The first-play setup and the corrections for this frame come before the scene is created, so
// that the options are built with both in place. The default frame matches the harness of the
// tests that omit it; a test with another shape must give the same frame to its harness and to
// this call. The result comes from a lookup that can fail, so callers assert that it is not null
// before using it.
OptionScene* runOptions(harness::Harness& h, Size frame = {640, 1136}) {
    DataManager::sharedDataManager()->firstPlayProcess();
    front::applyCorrections(frame);
    Director::instance().runWithScene(OptionScene::createScene());
    h.stepFrames(1);
    return front::layerOf<OptionScene>(h);
}

// Goes through the real button: the bar is found inside its menu by the two tags and tapped, and
// the page is looked up in the running scene one frame later. If the tap opened nothing, the
// lookup shows it, so callers assert on the result.
AccessibilityLayer* openFromOptions(harness::Harness& h, OptionScene* options) {
    front::tapNode(h,
                   h.findFrom(options, {OptionScene::AccessibilityMenuTag, OptionScene::AccessibilityTag}));
    h.stepFrames(1);
    return AccessibilityLayer::openIn(h.scene());
}

std::string captionOf(const AccessibilityLayer* page, int tag) {
    const auto* label = dynamic_cast<const Label*>(page->getChildByTag(tag));
    return label ? label->string() : "<none>";
}

// Row constants are offsets: the button of row r carries the tag RowButtonTag + r inside the
// page's menu, while its caption carries RowCaptionTag + r directly on the page.
Node* rowButton(const harness::Harness& h, AccessibilityLayer* page, int row) {
    return h.findFrom(page, {AccessibilityLayer::MenuTag, AccessibilityLayer::RowButtonTag + row});
}

// Taps each row through its values, checking the stored key and the caption after every tap, then
// leaves by the back key in two steps: page to options, options to title. The same page stays open
// through all the cases, so the settings pile up and are checked together at the end.
TEST(AccessibilityLayerTest, TheOptionsBarOpensThePageWhoseRowsStepAndSaveTheirSettings) {
    harness::Harness h(front::shapeOptions({640, 1136}));
    OptionScene* options = runOptions(h);
    ASSERT_NE(options, nullptr);
    const auto* bar =
        dynamic_cast<const Label*>(options->getChildByTag(OptionScene::AccessibilityCaptionTag));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->string(), UiText::current().accessibility);

    AccessibilityLayer* page = openFromOptions(h, options);
    ASSERT_NE(page, nullptr);
    const UiTextTable& t = UiText::current();
    // Builds the expected caption from the current language table, name first and value second.
    // snprintf cuts the result to 159 bytes and a terminator, so a longer translation would need a
    // bigger buffer here.
    const auto line = [&t](const char* name, const char* value) {
        char text[160];
        std::snprintf(text, sizeof text, t.settingFormat, name, value);
        return std::string(text);
    };
    // captions must hold exactly one entry more than saved: entry 0 is the caption before any tap,
    // and the loop reads captions[tap + 1].
    struct Case {
        int row;
        const char* key;
        std::vector<std::string> captions; // shown at first, then after each tap
        std::vector<int> saved;            // the key after each tap
    };
    // Text size has three steps, so its third tap wraps from 2 to 0 and brings back the first
    // caption. High contrast is tapped on and off again; the last two switches are tapped once and
    // stay on, which the checks after the loop rely on.
    const Case cases[] = {
        {AccessibilityLayer::TextSizeRow,
         Accessibility::TextSizeKey,
         {line(t.textSizeName, t.textSizeSteps[0]), line(t.textSizeName, t.textSizeSteps[1]),
          line(t.textSizeName, t.textSizeSteps[2]), line(t.textSizeName, t.textSizeSteps[0])},
         {1, 2, 0}},
        {AccessibilityLayer::HighContrastRow,
         Accessibility::HighContrastKey,
         {line(t.highContrastName, t.switchOff), line(t.highContrastName, t.switchOn),
          line(t.highContrastName, t.switchOff)},
         {1, 0}},
        {AccessibilityLayer::ReducedMotionRow,
         Accessibility::ReducedMotionKey,
         {line(t.reducedMotionName, t.switchOff), line(t.reducedMotionName, t.switchOn)},
         {1}},
        {AccessibilityLayer::SelfVoicingRow,
         Accessibility::SelfVoicingKey,
         {line(t.selfVoicingName, t.switchOff), line(t.selfVoicingName, t.switchOn)},
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(captionOf(page, AccessibilityLayer::RowCaptionTag + c.row), c.captions[0]);
        for (size_t tap = 0; tap < c.saved.size(); ++tap) {
            front::tapNode(h, rowButton(h, page, c.row));
            h.reopenStore(); // saved at once: what a restart reads
            // The text size is stored as an int and the switches are read as bools; turning a bool
            // into 1 or 0 lets one list of expected numbers serve both kinds.
            const int saved = c.row == AccessibilityLayer::TextSizeRow ? h.store().getInt(c.key)
                                                                       : (h.store().getBool(c.key) ? 1 : 0);
            EXPECT_EQ(saved, c.saved[tap]) << "tap " << tap + 1;
            EXPECT_EQ(captionOf(page, AccessibilityLayer::RowCaptionTag + c.row), c.captions[tap + 1]);
        }
    }
    // What the taps above leave behind: three on the text size and two on the contrast lead back
    // to the start, one on each of the others leaves it on.
    EXPECT_EQ(Accessibility::textSizeStep(), Accessibility::TextStandard);
    EXPECT_FALSE(Accessibility::highContrast());
    EXPECT_TRUE(Accessibility::reducedMotion());
    EXPECT_TRUE(Accessibility::selfVoicing());

    // The back key closes the page only: the options stay, and say the settings may have changed.
    NotificationCenter::instance().clearPostedNames();
    // The posted names were cleared just before, so the notification looked for below must have
    // been posted from this key press on.
    h.pressBack();
    h.stepFrames(60);
    EXPECT_EQ(AccessibilityLayer::openIn(h.scene()), nullptr);
    // The pointers are compared, not just the type: the options must be the same layer as before,
    // not a rebuilt one.
    EXPECT_EQ(front::layerOf<OptionScene>(h), options);
    const auto& posted = NotificationCenter::instance().postedNames();
    EXPECT_NE(std::find(posted.begin(), posted.end(), Notification::AccessibilityChanged), posted.end());
    // Back on the options, the back key leaves for the title again.
    h.pressBack();
    h.stepFrames(60);
    EXPECT_NE(front::layerOf<TitleScene>(h), nullptr);
}

// Both taps aim at buttons of the options while the page lies over them. The reset bar would
// betray itself by an alert in the log, the title-back button by a change of scene.
TEST(AccessibilityLayerTest, WhileOpenTheScreenBelowHearsNoTapAndNoKey) {
    harness::Harness h(front::shapeOptions({640, 1136}));
    OptionScene* options = runOptions(h);
    ASSERT_NE(options, nullptr);
    AccessibilityLayer* page = openFromOptions(h, options);
    ASSERT_NE(page, nullptr);
    // A tap where the data reset bar lies under the page, and one on the title-back button.
    const int before = static_cast<int>(h.logLines().size());
    front::tapNode(h, h.findFrom(options, {OptionScene::LongBarMenuTag, OptionScene::DataResetTag}));
    front::tapNode(h, h.findFrom(options, {OptionScene::TitleBackMenuTag, OptionScene::TitleBackButtonTag}));
    h.stepFrames(60);
    // Only lines logged since the taps are searched, so an alert from the set-up could not fail
    // the test.
    for (size_t i = static_cast<size_t>(before); i < h.logLines().size(); ++i) {
        EXPECT_EQ(h.logLines()[i].find("host: showAlert"), std::string::npos) << h.logLines()[i];
    }
    EXPECT_EQ(front::layerOf<OptionScene>(h), options);
    // The taps must not have closed the page either; it is still needed for the close button
    // below.
    EXPECT_EQ(AccessibilityLayer::openIn(h.scene()), page);
    // The close button.
    front::tapNode(h, h.findFrom(page, {AccessibilityLayer::MenuTag, AccessibilityLayer::CloseButtonTag}));
    h.stepFrames(1);
    EXPECT_EQ(AccessibilityLayer::openIn(h.scene()), nullptr);
    // Closing has to leave the options running, or they would stay on screen without reacting.
    EXPECT_FALSE(options->isPaused());
}

TEST(AccessibilityLayerTest, DamagedSavedValuesAreReportedAndReadAsTheDefaults) {
    harness::Harness h(front::shapeOptions({640, 1136}));
    DataManager::sharedDataManager()->firstPlayProcess();
    // The writer is a plain function pointer, which lambdas without captures convert to. Each case
    // picks its own setter because the stored type is part of the damage.
    struct Case {
        const char* key;
        void (*write)(Store&, const char*);
    };
    // A switch is not read as "anything but zero is on": 7 and -2 must read as off, and so must a
    // float 1.0, whose number would fit but whose type does not.
    const Case cases[] = {
        {Accessibility::TextSizeKey, [](Store& s, const char* k) { s.setInt(k, 3); }},
        {Accessibility::TextSizeKey, [](Store& s, const char* k) { s.setInt(k, -1); }},
        {Accessibility::TextSizeKey, [](Store& s, const char* k) { s.setFloat(k, 1.5f); }},
        {Accessibility::HighContrastKey, [](Store& s, const char* k) { s.setInt(k, 7); }},
        {Accessibility::ReducedMotionKey, [](Store& s, const char* k) { s.setFloat(k, 1.0f); }},
        {Accessibility::SelfVoicingKey, [](Store& s, const char* k) { s.setInt(k, -2); }},
    };
    for (const Case& c : cases) {
        c.write(h.store(), c.key);
    }
    EXPECT_EQ(Accessibility::textSizeStep(), Accessibility::TextStandard);
    EXPECT_FLOAT_EQ(Accessibility::textScale(), 1.0f);
    EXPECT_FALSE(Accessibility::highContrast());
    EXPECT_FALSE(Accessibility::reducedMotion());
    EXPECT_FALSE(Accessibility::selfVoicing());
    // Read wherever they act, again and again: each damaged value is told once.
    for (int again = 0; again < 3; ++again) {
        Accessibility::textSizeStep();
        Accessibility::reducedMotion();
    }
    // A count of exactly 1 checks two things: 0 would mean the damage went unreported, 2 or more
    // that repeated reads repeat the report.
    for (const char* key : {Accessibility::TextSizeKey, Accessibility::HighContrastKey,
                            Accessibility::ReducedMotionKey, Accessibility::SelfVoicingKey}) {
        // The quotes around the key keep a longer key that merely contains it from being counted.
        const std::string told = std::string("saved \"") + key + "\"";
        EXPECT_EQ(
            std::count_if(h.logLines().begin(), h.logLines().end(),
                          [&told](const std::string& line) { return line.find(told) != std::string::npos; }),
            1)
            << key;
    }
    // An int 1 is a switch a hand-edited save may hold; it reads as on.
    h.store().setInt(Accessibility::HighContrastKey, 1);
    EXPECT_TRUE(Accessibility::highContrast());
    // The page shows the defaults, and its rows step on from them.
    front::applyCorrections({640, 1136});
    Director::instance().runWithScene(OptionScene::createScene());
    h.stepFrames(1);
    // Opened directly over the scene, since the way through the options bar is covered by the
    // other tests.
    AccessibilityLayer* page = AccessibilityLayer::openOver(h.scene());
    ASSERT_NE(page, nullptr);
    front::tapNode(h, rowButton(h, page, AccessibilityLayer::TextSizeRow));
    // One tap from the default step gives the next one up, so the row counts from the value it
    // shows and replaces the damaged one with a valid one.
    EXPECT_EQ(h.store().getInt(Accessibility::TextSizeKey), Accessibility::TextLarge);
}

TEST(AccessibilityLayerTest, LayoutFitsTheVisibleAreaOnEveryShape) {
    for (const Size frame : kShapes) {
        const std::string shot = "accessibility_" + front::shapeName(frame) + ".png";
        SCOPED_TRACE(shot);
        harness::Harness h(front::shapeOptions(frame, true));
        OptionScene* options = runOptions(h, frame);
        ASSERT_NE(options, nullptr);
        // The options' own bar, between the grid and the data reset bar.
        const Rect bar = front::worldRect(
            h.findFrom(options, {OptionScene::AccessibilityMenuTag, OptionScene::AccessibilityTag}));
        EXPECT_TRUE(front::insideVisibleArea(bar));
        EXPECT_FALSE(front::overlap(bar, front::worldRect(h.findFrom(options, {OptionScene::LongBarMenuTag,
                                                                               OptionScene::DataResetTag}))));
        for (int n = 0; n < OptionScene::EntryCount; ++n) {
            EXPECT_FALSE(
                front::overlap(bar, front::worldRect(options->getChildByTag(OptionScene::NameTag + n))))
                << "name " << n;
        }
        // The caption is a child of the options, not of the bar, so nothing but the layout numbers
        // keeps it inside.
        EXPECT_TRUE(layout::inside(
            front::worldRect(options->getChildByTag(OptionScene::AccessibilityCaptionTag)), bar));
        EXPECT_TRUE(
            h.saveFrame(front::kept("options_with_accessibility_" + front::shapeName(frame) + ".png")));

        AccessibilityLayer* page = openFromOptions(h, options);
        ASSERT_NE(page, nullptr);
        // Every row at its longest value.
        h.store().setInt(Accessibility::TextSizeKey, Accessibility::TextLargest);
        // The key was written straight to the store, not by a tap, so the captions are set again
        // from rowText before they are measured. A missing caption is passed over here and caught
        // by the assertion in the next loop.
        for (int row = 0; row < AccessibilityLayer::RowCount; ++row) {
            if (auto* caption =
                    dynamic_cast<Label*>(page->getChildByTag(AccessibilityLayer::RowCaptionTag + row))) {
                caption->setString(AccessibilityLayer::rowText(row));
            }
        }
        // Box 0 is the title, box r + 1 the button of row r and the last one the close button;
        // failure messages below name these indexes.
        std::vector<Rect> boxes{front::worldRect(page->getChildByTag(AccessibilityLayer::TitleTag))};
        // Runs one turn past the last row: with row equal to RowCount it takes the close button
        // and its caption, which have tags of their own.
        for (int row = 0; row <= AccessibilityLayer::RowCount; ++row) {
            const bool close = row == AccessibilityLayer::RowCount;
            const Node* button = h.findFrom(
                page, {AccessibilityLayer::MenuTag,
                       close ? AccessibilityLayer::CloseButtonTag : AccessibilityLayer::RowButtonTag + row});
            const Node* caption = page->getChildByTag(close ? AccessibilityLayer::CloseCaptionTag
                                                            : AccessibilityLayer::RowCaptionTag + row);
            ASSERT_NE(button, nullptr);
            ASSERT_NE(caption, nullptr);
            EXPECT_TRUE(layout::inside(front::worldRect(caption), front::worldRect(button))) << "row " << row;
            boxes.push_back(front::worldRect(button));
        }
        for (size_t a = 0; a < boxes.size(); ++a) {
            EXPECT_TRUE(front::insideVisibleArea(boxes[a])) << a;
            // Starting at a + 1 compares each pair once and never a box with itself, which would
            // count as an overlap.
            for (size_t b = a + 1; b < boxes.size(); ++b) {
                EXPECT_FALSE(front::overlap(boxes[a], boxes[b])) << a << " and " << b;
            }
        }
        EXPECT_TRUE(h.saveFrame(front::kept(shot)));
    }
}

} // namespace

#endif // SORAHAMI_ASSET_DIR
