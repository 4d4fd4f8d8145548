// The desktop program's keys and mouse, fed as SDL events into its own event handling while the
// real game runs headless.
#include "DesktopInput.h"

#include "Harness.h"
#include "app/DataManager.h"
#include "app/ReadPages.h"
#include "engine/Director.h"
#include "engine/Focus.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "front/OptionScene.h"
#include "front/TitleScene.h"
#include "meditation/GameScene.h"
#include "meditation/TextLayer.h"
#include "overlay/MenuLayer.h"
#include "overlay/AccessibilityLayer.h"
#include "story/AdvScene.h"
#include "text/UiText.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace {

#ifdef SORAHAMI_ASSET_DIR

harness::Harness::Options storyOptions() {
    harness::Harness::Options options;
    // The test story has to stay the first entry, because rollbackOptions replaces entry 0 with a
    // story of its own.
    options.searchPaths = {std::string(SORAHAMI_TEST_DATA) + "/story/story_flow",
                           std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
    return options;
}

// Looks through the running scene's direct children and gives the first story page, or null if
// there is no scene or no such child. Tests call it afresh instead of keeping a pointer, since
// several of them start a second scene.
AdvScene* story(const harness::Harness& h) {
    Scene* scene = h.scene();
    for (Node* child : scene ? scene->children() : std::vector<Node*>{}) {
        if (auto* page = dynamic_cast<AdvScene*>(child)) {
            return page;
        }
    }
    return nullptr;
}

// The chapter and page are set after firstPlayProcess, so they stand whatever that call writes,
// and before createScene, so the scene opens on them. The result is null if no story page came up,
// which callers check.
AdvScene* openStory(harness::Harness& h, int chapter, int page) {
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    data->m_CurrentChapter = chapter;
    data->m_ReplayMode = false;
    h.store().setInt("StoryPage", page);
    h.store().flush();
    Director::instance().runWithScene(AdvScene::createScene());
    h.stepFrames(1);
    return story(h);
}

// Counts 50 frames to the second, so the default is 500 frames. The page is checked before a frame
// is stepped: one that is already complete returns at once and no game time passes.
bool waitReady(harness::Harness& h, double seconds = 10) {
    for (int frame = 0; frame < seconds * 50; ++frame) {
        if (story(h) && story(h)->isNextReady()) {
            return true;
        }
        h.stepFrames(1);
    }
    return false;
}

SDL_Event key(Uint32 type, SDL_Keycode code, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = code;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat ? 1 : 0;
    // The state is derived from the type, so a release cannot be sent with a pressed state by
    // mistake.
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event button(Uint32 type, Uint8 which, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = which;
    // SDL's button coordinates are whole numbers, so the cast drops the fraction: 320.8 becomes
    // 320. A click can therefore land just under a pixel from the point computed.
    event.button.x = static_cast<Sint32>(x);
    event.button.y = static_cast<Sint32>(y);
    return event;
}

SDL_Event wheel(int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    // With the normal direction a positive y means the wheel was turned up, away from the user,
    // and a negative y down.
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return event;
}

SDL_Event resized(int width, int height) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    event.window.data1 = width;
    event.window.data2 = height;
    return event;
}

// One player action: the events of a key or a click, then a frame.
enum class Input { Space, Enter, KeypadEnter, RightArrow, LeftArrow, LetterB, ClickText, WheelDown, WheelUp };

// The window point over a design point when the window is the frame's size.
Vec2 windowPointOf(Vec2 design) {
    // Neither scale nor bars are counted in, so this fits only an input whose window has the
    // frame's size. The resize test does its own mapping.
    return Director::instance().openGLView()->designToFrame(design);
}

Vec2 textWindowCentre(const AdvScene* page) {
    const Node* talk = page->getChildByTag(AdvScene::TagTextLayer)->getChildByTag(AdvScene::TagTalkWindow);
    const Size size = talk->contentSize();
    // Half the content size is the centre in the window's own coordinates, for example {300, 100}
    // for a 600 by 200 node; the conversion then places it in the world.
    return talk->convertToWorldSpace({size.width / 2, size.height / 2});
}

// A key goes down and up with no frame between, then one frame is stepped so that the game acts on
// it. Requests returned by handle are dropped here, so tests of those call handle themselves.
// ClickText needs a running story page, because it asks that page where the text window is.
void send(harness::Harness& h, DesktopInput& input, Input what) {
    const auto press = [&](SDL_Keycode code) {
        input.handle(key(SDL_KEYDOWN, code));
        input.handle(key(SDL_KEYUP, code));
    };
    switch (what) {
    case Input::Space:
        press(SDLK_SPACE);
        break;
    case Input::Enter:
        press(SDLK_RETURN);
        break;
    case Input::KeypadEnter:
        press(SDLK_KP_ENTER);
        break;
    case Input::RightArrow:
        press(SDLK_RIGHT);
        break;
    case Input::LeftArrow:
        press(SDLK_LEFT);
        break;
    case Input::LetterB:
        press(SDLK_b);
        break;
    case Input::ClickText: {
        const Vec2 at = windowPointOf(textWindowCentre(story(h)));
        input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, at.x, at.y));
        // The frame between press and release lets the game see the touch begin before it ends, at
        // the same point, so that it counts as a tap.
        h.stepFrames(1);
        input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, at.x, at.y));
        break;
    }
    case Input::WheelDown:
        input.handle(wheel(-1));
        break;
    case Input::WheelUp:
        input.handle(wheel(1));
        break;
    }
    h.stepFrames(1);
}

const char* nameOf(Input what) {
    // The names are indexed by the enumerator's value, so both lists must keep the same order:
    // Input::LetterB is 5 and finds "B". A new input needs its name at the same place.
    constexpr const char* names[] = {"Space", "Enter",   "keypad Enter", "right arrow", "left arrow",
                                     "B",     "a click", "wheel down",   "wheel up"};
    return names[static_cast<int>(what)];
}

bool overlayOpen(const harness::Harness& h) {
    // The log and the menu both sit under this tag, so the answer does not tell which of them is
    // open.
    return story(h)->getChildByTag(AdvScene::TagOverlay) != nullptr;
}

std::string signText(const harness::Harness& h) {
    // Skipping and auto-advance share this one label. A hidden label reads as empty, the same as a
    // missing one.
    const auto* sign = dynamic_cast<const Label*>(story(h)->getChildByTag(AdvScene::TagReaderMode));
    return sign && sign->isVisible() ? sign->string() : "";
}

DesktopInput inputFor(const harness::Harness&) {
    const Size frame = Director::instance().openGLView()->frameSize();
    // Window and frame get the same size, so the scale is 1 and there are no bars, which is what
    // windowPointOf relies on.
    return DesktopInput(frame, frame);
}

TEST(DesktopInputTest, EveryReadingKeyAndButtonOnTheStoryPage) {
    harness::Harness h(storyOptions());
    ASSERT_NE(openStory(h, 9, 1), nullptr);
    DesktopInput input = inputFor(h);

    // Each of these turns a complete page, as a tap does.
    for (Input what : {Input::Space, Input::Enter, Input::KeypadEnter, Input::RightArrow, Input::ClickText,
                       Input::WheelDown}) {
        SCOPED_TRACE(nameOf(what));
        ASSERT_TRUE(waitReady(h));
        // The page is noted anew for each input, so a failure is pinned to the input that caused
        // it. Starting from page 1, the six inputs end on page 7.
        const int page = story(h)->pageNum();
        send(h, input, what);
        EXPECT_EQ(story(h)->pageNum(), page + 1);
    }

    // During the reveal a key only completes the text; the page stays.
    h.stepFrames(10);
    ASSERT_FALSE(story(h)->isNextReady());
    const int page = story(h)->pageNum();
    send(h, input, Input::Space);
    h.stepFrames(30);
    EXPECT_TRUE(story(h)->isNextReady()) << "the rest of the text came at once";
    EXPECT_EQ(story(h)->pageNum(), page);

    // Keys with no meaning here, a held key's repeats, and Alt+Enter and F11 (the window's) turn nothing.
    send(h, input, Input::LetterB);
    input.handle(key(SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE, true));
    // Only the modifier tells this from the plain Enter that turned a page above. The window's and
    // the program's own keys come back as a request to the caller and do not go to the game.
    EXPECT_EQ(input.handle(key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT)),
              DesktopInput::Request::ToggleFullscreen);
    EXPECT_EQ(input.handle(key(SDL_KEYDOWN, SDLK_F11)), DesktopInput::Request::ToggleFullscreen);
    // The program's own keys: a screenshot (S, Print) and a reload (F5), which turn no page either.
    EXPECT_EQ(input.handle(key(SDL_KEYDOWN, SDLK_s)), DesktopInput::Request::Screenshot);
    EXPECT_EQ(input.handle(key(SDL_KEYDOWN, SDLK_PRINTSCREEN)), DesktopInput::Request::Screenshot);
    EXPECT_EQ(input.handle(key(SDL_KEYDOWN, SDLK_F5)), DesktopInput::Request::Reload);
    EXPECT_EQ(input.handle(key(SDL_KEYDOWN, SDLK_s, KMOD_NONE, true)), DesktopInput::Request::None)
        << "a held key's repeats take no more shots";
    EXPECT_EQ(input.handle(key(SDL_KEYDOWN, SDLK_SPACE)), DesktopInput::Request::None);
    input.handle(key(SDL_KEYUP, SDLK_SPACE));
    // (the last Space is a real press: it turns the page once)
    h.stepFrames(1);
    // The page was complete all along, so a single turn since it was noted shows that B, the
    // repeat, Alt+Enter, F11, S, Print and F5 turned nothing.
    EXPECT_EQ(story(h)->pageNum(), page + 1);

    // The wheel up opens the log; Escape closes it; Escape opens the menu, the right button closes it.
    ASSERT_TRUE(waitReady(h));
    send(h, input, Input::WheelUp);
    ASSERT_TRUE(overlayOpen(h));
    EXPECT_EQ(h.audio().playedEffects().back(), "se_open_menu.mp3");
    send(h, input, Input::Space);
    EXPECT_TRUE(overlayOpen(h)) << "the log takes no page keys";
    EXPECT_EQ(story(h)->pageNum(), page + 1);
    input.handle(key(SDL_KEYDOWN, SDLK_ESCAPE));
    input.handle(key(SDL_KEYUP, SDLK_ESCAPE));
    h.stepFrames(1);
    EXPECT_FALSE(overlayOpen(h));
    // The same key as before, but now nothing is open: Escape closes an overlay if there is one
    // and opens the menu if there is not.
    input.handle(key(SDL_KEYDOWN, SDLK_ESCAPE));
    input.handle(key(SDL_KEYUP, SDLK_ESCAPE));
    h.stepFrames(1);
    EXPECT_TRUE(overlayOpen(h)) << "the back key opens the menu";
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10));
    input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 10, 10));
    h.stepFrames(1);
    EXPECT_FALSE(overlayOpen(h)) << "the right button is the back key";
    EXPECT_TRUE(h.asserts().empty());
}

// Holding Ctrl turns pages read before in this save, and stops where the player must act.
TEST(DesktopInputTest, SkipStopsAtAnUnreadPageAChoiceAndTheChaptersEnd) {
    struct Case {
        const char* what;
        int chapter;
        int startPage;
        int readUpTo; // pages 0..readUpTo were read before
        int stopPage;
        bool choiceShown;
    };
    // In the first row pages 0 to 5 are read, so the skip runs from page 1 and halts on 6, the
    // first unread one. In the second, page 1 holds it with its choice although the pages up to 7
    // are read. In the third, page 3 is read too, but leaving it would end the chapter.
    const Case cases[] = {
        {"an unread page", 9, 1, 5, 6, false},
        {"a choice", 1, 1, 7, 1, true},
        {"the chapter's end", 2, 1, 3, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Harness and input are built anew for each row, so a skip or a held key from one case is
        // not carried into the next.
        harness::Harness h(storyOptions());
        // The bound is inclusive: readUpTo 5 marks six pages, 0 to 5. The marks are made before
        // the story opens, so the skip finds them from its first page on.
        for (int page = 0; page <= c.readUpTo; ++page) {
            ReadPages::markRead(h.store(), c.chapter, page);
        }
        ASSERT_NE(openStory(h, c.chapter, c.startPage), nullptr);
        DesktopInput input = inputFor(h);
        input.handle(key(SDL_KEYDOWN, SDLK_LCTRL));
        h.stepFrames(1);
        EXPECT_TRUE(story(h)->isSkipping());
        // The expected sign comes from the current interface text, so the check does not depend on
        // the language in use.
        EXPECT_EQ(signText(h), UiText::current().skipSign) << "the sign shows that skipping is on";
        // Ctrl stays held; repeats of it change nothing.
        for (int frame = 0; frame < 50 * 20 && story(h)->isSkipping(); ++frame) {
            input.handle(key(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL, true));
            h.stepFrames(1);
        }
        // Ctrl has not been released yet, so the skip must have ended by itself. The loop's limit
        // of 1000 frames, 20 seconds, would leave it running and fail here.
        EXPECT_FALSE(story(h)->isSkipping());
        EXPECT_EQ(signText(h), "");
        EXPECT_EQ(story(h)->pageNum(), c.stopPage);
        // At the chapter's last page the skip only halts; the step that ends the chapter is left
        // to the player.
        EXPECT_FALSE(story(h)->isChapterEnding());
        EXPECT_EQ(story(h)->getChildByTag(AdvScene::TagTextLayer)->getChildByTag(AdvScene::TagChoice) !=
                      nullptr,
                  c.choiceShown);
        h.advanceSeconds(3);
        EXPECT_EQ(story(h)->pageNum(), c.stopPage) << "nothing moves on by itself";
        input.handle(key(SDL_KEYUP, SDLK_LCTRL));
        EXPECT_TRUE(h.asserts().empty());
    }
}

TEST(DesktopInputTest, ReadingRecordsPagesAndReleasingCtrlStopsTheSkip) {
    harness::Harness h(storyOptions());
    ASSERT_NE(openStory(h, 9, 1), nullptr);
    DesktopInput input = inputFor(h);
    for (int turn = 0; turn < 3; ++turn) {
        ASSERT_TRUE(waitReady(h));
        send(h, input, Input::Space);
    }
    // Three turns lead from page 1 to page 4. Pages 1 to 3 were completed and left, page 4 has
    // only just opened and page 5 was not shown, so only the first three count as read.
    for (int page = 1; page <= 5; ++page) {
        EXPECT_EQ(ReadPages::isRead(h.store(), 9, page), page <= 3) << page;
    }
    EXPECT_FALSE(ReadPages::isRead(h.store(), 2, 1)) << "chapters keep their own pages";

    // The same chapter again from page 1: Ctrl skips, and its release stops the skip at once.
    ASSERT_NE(openStory(h, 9, 1), nullptr);
    input.handle(key(SDL_KEYDOWN, SDLK_RCTRL));
    // The loop stops as soon as page 2 appears, so that Ctrl is released in the middle of a run
    // that could still go on.
    for (int frame = 0; frame < 500 && story(h)->pageNum() < 2; ++frame) {
        h.stepFrames(1);
    }
    EXPECT_EQ(story(h)->pageNum(), 2);
    input.handle(key(SDL_KEYUP, SDLK_RCTRL));
    h.advanceSeconds(3);
    EXPECT_FALSE(story(h)->isSkipping());
    // Pages 2 and 3 are both recorded as read, so a skip still running would have moved on within
    // these three seconds.
    EXPECT_EQ(story(h)->pageNum(), 2);

    // A data reset forgets what was read.
    DataManager::sharedDataManager()->resetAllData();
    // The store is opened again so that the check looks at the saved state after the reset.
    h.reopenStore();
    EXPECT_FALSE(ReadPages::isRead(h.store(), 9, 1));
}

TEST(DesktopInputTest, AutoAdvanceTurnsCompletePagesAfterAPauseThatGrowsWithTheText) {
    EXPECT_LT(AdvScene::autoAdvanceSeconds(5), AdvScene::autoAdvanceSeconds(40));
    harness::Harness h(storyOptions());
    ASSERT_NE(openStory(h, 9, 1), nullptr);
    DesktopInput input = inputFor(h);
    input.handle(key(SDL_KEYDOWN, SDLK_a));
    h.stepFrames(1);
    EXPECT_TRUE(story(h)->isAutoAdvancing());
    EXPECT_EQ(signText(h), UiText::current().autoSign);
    for (int page = 1; page <= 2; ++page) {
        ASSERT_TRUE(waitReady(h));
        ASSERT_EQ(story(h)->pageNum(), page);
        int characters = 0;
        for (int line = 0; line < AdvScene::MaxLines; ++line) {
            const std::string& text = story(h)->text(page, line);
            for (char byte : text) {
                // In UTF-8 the bytes after a character's first have the form 10xxxxxx, so counting
                // the other bytes counts characters: "あa" is E3 81 82 61 and gives 2.
                characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
            }
        }
        ASSERT_GT(characters, 0);
        const double pause = AdvScene::autoAdvanceSeconds(characters);
        // waitReady returns as the page completes, so the pause is timed from there with a tenth
        // of a second either side. Twenty characters at the normal setting give 2.6 seconds: the
        // page must stand at 2.5 and be gone at 2.7.
        h.advanceSeconds(pause - 0.1);
        EXPECT_EQ(story(h)->pageNum(), page) << "too early";
        h.advanceSeconds(0.2);
        EXPECT_EQ(story(h)->pageNum(), page + 1) << "after " << pause << " s";
    }
    // Any key stops it: Space turns the page once and auto-advance is off.
    ASSERT_TRUE(waitReady(h));
    send(h, input, Input::Space);
    EXPECT_FALSE(story(h)->isAutoAdvancing());
    EXPECT_EQ(signText(h), "");
    const int page = story(h)->pageNum();
    ASSERT_TRUE(waitReady(h));
    // This outlasts the pause for 60 characters, which at the normal setting is 5.8 seconds, by
    // one more second. Auto-advance left on by mistake would have time to turn the page.
    h.advanceSeconds(AdvScene::autoAdvanceSeconds(60) + 1);
    EXPECT_EQ(story(h)->pageNum(), page);

    // A tap stops it as well, and the key turns it off as it turned it on.
    input.handle(key(SDL_KEYDOWN, SDLK_a));
    EXPECT_TRUE(story(h)->isAutoAdvancing());
    input.handle(key(SDL_KEYDOWN, SDLK_a));
    EXPECT_FALSE(story(h)->isAutoAdvancing());
    input.handle(key(SDL_KEYDOWN, SDLK_a));
    // Auto-advance was switched on again just above, so here it is the tap that has to end it.
    h.tap(0.5f, 0.92f);
    EXPECT_FALSE(story(h)->isAutoAdvancing());
}

// The options' text speed and auto-advance wait, as the story page reads them when it opens.
TEST(DesktopInputTest, TextSpeedAndAutoWaitFollowTheReadersSettings) {
    // The start value lies above the 2000 frames the loop below can count, so the first step
    // passes whatever its speed.
    int previousFrames = 100000;
    for (int step = 0; step < DataManager::TextSpeedCount; ++step) {
        SCOPED_TRACE("text speed " + std::to_string(step));
        harness::Harness h(storyOptions());
        ASSERT_NE(openStory(h, 9, 1), nullptr);
        // The setting is written after openStory, so its first-play setup cannot overwrite it. The
        // page reads the speed when it opens, which is why a second scene is started.
        h.store().setInt("TextSpeed", step);
        h.store().flush();
        Director::instance().runWithScene(AdvScene::createScene());
        h.stepFrames(1);
        int frames = 0;
        // The same page is timed at every step, so a different frame count can only come from the
        // speed. The limit ends the count if the text does not complete.
        for (; frames < 2000 && !story(h)->isNextReady(); ++frames) {
            h.stepFrames(1);
        }
        ASSERT_TRUE(story(h)->isNextReady());
        EXPECT_LT(frames, previousFrames) << "each step is quicker than the one before";
        previousFrames = frames;
    }
    // A longer wait step waits longer for the same page.
    float previousSeconds = 0;
    for (int step = 0; step < DataManager::AutoWaitCount; ++step) {
        // No story is opened here: autoAdvanceSeconds is static and can be asked as soon as the
        // setting is in the store.
        harness::Harness h;
        h.store().setInt("AutoAdvanceWait", step);
        const float seconds = AdvScene::autoAdvanceSeconds(20);
        EXPECT_GT(seconds, previousSeconds) << "wait step " << step;
        previousSeconds = seconds;
        if (step == DataManager::AutoNormal) {
            // For 20 characters this is 1.0 + 1.6 = 2.6 seconds.
            EXPECT_FLOAT_EQ(seconds, 1.0f + 0.08f * 20) << "normal is the wait before the setting existed";
        }
    }
}

// Chapter 4 of tests/data/story/rollback_staging changes on its pages the character and its face, the
// black mask, the background with the music and a white flash, a dimmed character, the scene itself
// (bgfade 7) with the music stopped, then a new character and music.
harness::Harness::Options rollbackOptions() {
    harness::Harness::Options options = storyOptions();
    // Only the test story is swapped; the assets stay as the second entry of the list.
    options.searchPaths[0] = std::string(SORAHAMI_TEST_DATA) + "/story/rollback_staging";
    // Pictures are compared in the tests that use these options, so frames must really be drawn.
    options.render = true;
    return options;
}

// Tests run side by side: each process writes a file of its own.
Image frameOf(harness::Harness& h) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("sorahami-frame-" + std::to_string(::getpid()) + ".png"))
            .string();
    Image image;
    std::string error;
    // ASSERT works only in functions that return void, so EXPECT is used here and the image is
    // returned either way. One left empty by a failure counts as wholly different in
    // differingShare.
    EXPECT_TRUE(h.saveFrame(file));
    EXPECT_TRUE(loadImageFile(file, image, error)) << error;
    std::filesystem::remove(file);
    return image;
}

// The share of pixels that differ by more than a rounding step in some channel.
double differingShare(const Image& a, const Image& b) {
    // Pictures of different size, or empty ones, count as entirely different. This also keeps the
    // loop inside both buffers and the division below from being by zero.
    if (a.width != b.width || a.height != b.height || a.rgba.empty()) {
        return 1.0;
    }
    size_t differing = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            // The limit is exclusive: 100 against 108 is still equal, 100 against 109 is not.
            // Alpha is left out, and the break counts a pixel once even if several channels
            // differ.
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 8) {
                ++differing;
                break;
            }
        }
    }
    // Four bytes make a pixel. In a frame of 640 x 1136, the tests' limit of 0.002 allows about
    // 1454 of 727040 pixels to differ.
    return double(differing) / double(a.rgba.size() / 4);
}

std::string musicHeard(const harness::Harness& h) {
    // Stopped music gets a name of its own, so that a page without music can be compared like one
    // with a track.
    return h.audio().isMusicPlaying() ? h.audio().currentMusic() : "silence";
}

// Waits for the page to be complete and its staging (fades, a flash) over.
void settle(harness::Harness& h) {
    // If this fails, only the helper returns and the test goes on, so callers check the page
    // number themselves.
    ASSERT_TRUE(waitReady(h));
    h.advanceSeconds(1.0);
}

TEST(DesktopInputTest, RollbackShowsEachPageAsItWasFirstReadAndForwardReplaysThem) {
    harness::Harness h(rollbackOptions());
    ASSERT_NE(openStory(h, 4, 1), nullptr);
    DesktopInput input = inputFor(h);
    constexpr int kLast = 7;
    // The lists are indexed by page number. Entry 0 stays empty because reading starts on page 1.
    std::vector<Image> shots(kLast + 1);
    std::vector<std::string> music(kLast + 1);
    for (int page = 1; page <= kLast; ++page) {
        settle(h);
        ASSERT_EQ(story(h)->pageNum(), page);
        shots[page] = frameOf(h);
        music[page] = musicHeard(h);
        // The last page is not turned, so page 7 is the furthest the reader has been when the
        // rollback begins.
        if (page < kLast) {
            send(h, input, Input::Space);
        }
    }
    // These make sure that the story really changes its music on the way. With one track
    // throughout, the comparisons after a rollback would show nothing.
    ASSERT_EQ(music[3], "bgm_2.mp3");
    ASSERT_EQ(music[5], "silence");
    ASSERT_EQ(music[6], "bgm_3.mp3");

    // Back with each of the three inputs in turn, across every staging change.
    SDL_Keycode keys[] = {SDLK_PAGEUP, SDLK_LEFT, 0};
    for (int page = kLast - 1; page >= 1; --page) {
        SCOPED_TRACE("back to page " + std::to_string(page));
        const SDL_Keycode code = keys[page % 3];
        if (code == 0) {
            // SDL's wheel events carry no modifiers, so Shift is set in SDL's own keyboard state.
            // It has to be cleared afterwards, or later wheel events would count as shifted too.
            SDL_SetModState(KMOD_LSHIFT);
            input.handle(wheel(1));
            SDL_SetModState(KMOD_NONE);
        } else {
            input.handle(key(SDL_KEYDOWN, code));
            input.handle(key(SDL_KEYUP, code));
        }
        settle(h);
        EXPECT_EQ(story(h)->pageNum(), page);
        EXPECT_FALSE(overlayOpen(h)) << "Shift with the wheel up rolls back instead of opening the log";
        EXPECT_EQ(h.store().getInt("StoryPage"), page) << "the saved page follows the page shown";
        // The page's stored first line must equal the label on screen, so a line still being
        // revealed would fail.
        EXPECT_EQ(story(h)->text(page, 0),
                  dynamic_cast<Label*>(
                      story(h)->getChildByTag(AdvScene::TagTextLayer)->getChildByTag(AdvScene::TagTextLine))
                      ->string())
            << "the text complete";
        EXPECT_EQ(musicHeard(h), music[page]);
        // The comparison is with the picture taken on the first reading, so staging left over from
        // a later page, such as a mask, a background or a dimmed character, would show here.
        EXPECT_LT(differingShare(frameOf(h), shots[page]), 0.002);
    }
    // The chapter's first page (never read in this session) is the floor.
    input.handle(key(SDL_KEYDOWN, SDLK_PAGEUP));
    settle(h);
    EXPECT_EQ(story(h)->pageNum(), 0);
    input.handle(key(SDL_KEYDOWN, SDLK_PAGEUP));
    settle(h);
    EXPECT_EQ(story(h)->pageNum(), 0) << "not back to the title card";
    EXPECT_EQ(story(h)->getChildByTag(AdvScene::TagTitleCard), nullptr);

    // Forward again, the same pages as they were first read, up to the page reached.
    for (int page = 1; page <= kLast; ++page) {
        SCOPED_TRACE("forward to page " + std::to_string(page));
        // Odd pages use Page Down and even ones the right arrow. After a rollback the arrow goes
        // forward through pages already seen, where it otherwise reads on.
        const SDL_Keycode code = page % 2 ? SDLK_PAGEDOWN : SDLK_RIGHT;
        input.handle(key(SDL_KEYDOWN, code));
        input.handle(key(SDL_KEYUP, code));
        settle(h);
        EXPECT_EQ(story(h)->pageNum(), page);
        EXPECT_EQ(musicHeard(h), music[page]);
        EXPECT_LT(differingShare(frameOf(h), shots[page]), 0.002);
    }
    EXPECT_EQ(story(h)->rollbackFurthest(), -1) << "back where the reader was: the keys read on";
    EXPECT_TRUE(h.asserts().empty());
}

// The story_flow chapter 1 asks its question after page 1: once answered, the pages before it are behind.
TEST(DesktopInputTest, RollbackStopsAtAnAnsweredChoiceAndAfterAScreenChange) {
    harness::Harness h(storyOptions());
    ASSERT_NE(openStory(h, 1, 1), nullptr);
    DesktopInput input = inputFor(h);
    ASSERT_TRUE(waitReady(h));
    send(h, input, Input::Space);
    Node* choice = story(h)->getChildByTag(AdvScene::TagTextLayer)->getChildByTag(AdvScene::TagChoice);
    ASSERT_NE(choice, nullptr) << "the question";
    // While it is asked, PageUp takes the question down and goes back to the page before it; the way
    // forward asks it again.
    input.handle(key(SDL_KEYDOWN, SDLK_PAGEUP));
    h.stepFrames(2);
    EXPECT_EQ(story(h)->pageNum(), 0) << "back to the page before the question";
    EXPECT_FALSE(story(h)->isQuestionOpen());
    settle(h);
    input.handle(key(SDL_KEYDOWN, SDLK_PAGEDOWN));
    settle(h);
    EXPECT_EQ(story(h)->pageNum(), 1);
    send(h, input, Input::Space);
    choice = story(h)->getChildByTag(AdvScene::TagTextLayer)->getChildByTag(AdvScene::TagChoice);
    ASSERT_NE(choice, nullptr) << "the question again";
    ASSERT_TRUE(story(h)->isQuestionOpen());
    story(h)->callbackChoice(choice->getChildByTag(0) ? choice->getChildByTag(0) : choice);
    for (int frame = 0; frame < 500 && story(h)->pageNum() == 1; ++frame) {
        if (story(h)->isNextReady()) {
            send(h, input, Input::Space);
        }
        h.stepFrames(1);
    }
    const int answered = story(h)->pageNum();
    ASSERT_GT(answered, 1);
    settle(h);
    input.handle(key(SDL_KEYDOWN, SDLK_PAGEUP));
    settle(h);
    EXPECT_EQ(story(h)->pageNum(), answered) << "not back past the answer";
}

// With the log open, the wheel and the scrolling keys move its history; they neither roll back nor
// turn a page under it.
TEST(DesktopInputTest, WheelAndKeysScrollTheOpenHistoryInsteadOfThePage) {
    harness::Harness h(rollbackOptions());
    ASSERT_NE(openStory(h, 4, 1), nullptr);
    DesktopInput input = inputFor(h);
    for (int turn = 0; turn < 6; ++turn) {
        settle(h);
        send(h, input, Input::Space);
    }
    settle(h);
    const int page = story(h)->pageNum();
    input.handle(wheel(1)); // up: opens the log
    h.stepFrames(1);
    auto* log = dynamic_cast<MenuLayer*>(story(h)->getChildByTag(AdvScene::TagOverlay));
    ASSERT_NE(log, nullptr);
    const float end = log->historyOffset();
    ASSERT_GT(log->historyMaxOffset(), 0.0f) << "a history longer than the log shows";
    input.handle(wheel(1));
    EXPECT_FLOAT_EQ(log->historyOffset(), end - DesktopInput::WheelLines);
    input.handle(key(SDL_KEYDOWN, SDLK_HOME));
    EXPECT_FLOAT_EQ(log->historyOffset(), 0.0f);
    input.handle(key(SDL_KEYDOWN, SDLK_DOWN));
    input.handle(key(SDL_KEYDOWN, SDLK_DOWN, KMOD_NONE, true)); // held: repeats
    EXPECT_FLOAT_EQ(log->historyOffset(), 2.0f);
    input.handle(key(SDL_KEYDOWN, SDLK_PAGEUP));
    input.handle(wheel(-1));
    input.handle(key(SDL_KEYDOWN, SDLK_END));
    EXPECT_FLOAT_EQ(log->historyOffset(), end);
    h.stepFrames(5);
    EXPECT_EQ(story(h)->pageNum(), page);
    EXPECT_EQ(story(h)->rollbackFurthest(), -1);
}

// The keyboard everywhere: on the title the arrows and Tab move the focus and Enter presses it; on
// the story page Tab toggles the skip; a question is answered with the arrows and Enter, or 1 and 2.
TEST(DesktopInputTest, ArrowsTabAndEnterPressButtonsAndAnswerTheQuestion) {
    {
        harness::Harness h(storyOptions());
        DataManager::sharedDataManager()->firstPlayProcess();
        Director::instance().runWithScene(TitleScene::createScene());
        h.stepFrames(1);
        DesktopInput input = inputFor(h);
        FocusNavigator& focus = FocusNavigator::instance();
        input.handle(key(SDL_KEYDOWN, SDLK_DOWN));
        ASSERT_NE(focus.focused(), nullptr);
        EXPECT_EQ(focus.focused()->tag(), TitleScene::StartButtonTag);
        input.handle(key(SDL_KEYDOWN, SDLK_TAB));
        input.handle(key(SDL_KEYDOWN, SDLK_TAB));
        input.handle(key(SDL_KEYDOWN, SDLK_TAB, KMOD_LSHIFT));
        EXPECT_EQ(focus.focused()->tag(), TitleScene::StartButtonTag + 1);
        input.handle(key(SDL_KEYDOWN, SDLK_DOWN));
        EXPECT_EQ(focus.focused()->tag(), TitleScene::OptionButtonTag);
        // A click takes over from the keyboard: the ring goes until the next key.
        input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1));
        input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1));
        EXPECT_EQ(focus.focused(), nullptr);
        EXPECT_EQ(focus.ring(), nullptr);
        input.handle(key(SDL_KEYDOWN, SDLK_UP)); // from nothing: the last entry
        EXPECT_EQ(focus.focused()->tag(), TitleScene::OptionButtonTag);
        input.handle(key(SDL_KEYDOWN, SDLK_RETURN));
        h.advanceSeconds(1.5);
        EXPECT_NE(harness::layerOf<OptionScene>(h), nullptr) << "Enter pressed the options entry";
    }
    for (bool byNumber : {false, true}) {
        SCOPED_TRACE(byNumber ? "1 and 2" : "arrows and Enter");
        harness::Harness h(storyOptions());
        ASSERT_NE(openStory(h, 1, 1), nullptr);
        DesktopInput input = inputFor(h);
        ASSERT_TRUE(waitReady(h));
        input.handle(key(SDL_KEYDOWN, SDLK_TAB));
        EXPECT_TRUE(story(h)->isSkipping()) << "Tab starts the skip";
        input.handle(key(SDL_KEYDOWN, SDLK_TAB));
        EXPECT_FALSE(story(h)->isSkipping()) << "and stops it";
        send(h, input, Input::Space);
        ASSERT_TRUE(story(h)->isQuestionOpen());
        h.advanceSeconds(0.3);
        if (byNumber) {
            input.handle(key(SDL_KEYDOWN, SDLK_2));
        } else {
            // Up is the question's upper answer (yes), down its lower (no); Enter answers.
            const auto answer = [&](int which) {
                return story(h)
                    ->getChildByTag(AdvScene::TagTextLayer)
                    ->getChildByTag(AdvScene::TagChoice)
                    ->getChildByTag(which);
            };
            input.handle(key(SDL_KEYDOWN, SDLK_UP));
            EXPECT_EQ(FocusNavigator::instance().focused(), answer(0));
            input.handle(key(SDL_KEYDOWN, SDLK_DOWN));
            ASSERT_EQ(FocusNavigator::instance().focused(), answer(1));
            input.handle(key(SDL_KEYDOWN, SDLK_RETURN));
        }
        EXPECT_TRUE(h.store().getBool("ChoiceFlag"));
        EXPECT_TRUE(h.store().getBool("ChoiceResult1")) << "no";
        h.advanceSeconds(2.5);
        EXPECT_EQ(story(h)->pageNum(), 4);
    }
}

// A game controller for the tests: SDL's virtual joystick, typed a game controller, whose buttons and
// axes are those of SDL's game controller in their order. Plugged in when made, pulled out when gone.
struct VirtualPad {
    VirtualPad() {
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        id = SDL_JoystickInstanceID(joystick);
    }
    ~VirtualPad() {
        unplug();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    void unplug() {
        if (joystick) {
            SDL_JoystickClose(joystick);
            SDL_JoystickDetachVirtual(index);
            joystick = nullptr;
        }
    }
    // Hands the events SDL made of the pad's state to the program's input, as its loop does.
    static void pump(DesktopInput& input, harness::Harness& h) {
        SDL_JoystickUpdate();
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            input.handle(event);
        }
        h.stepFrames(1);
    }
    void press(DesktopInput& input, harness::Harness& h, SDL_GameControllerButton button) {
        SDL_JoystickSetVirtualButton(joystick, button, 1);
        pump(input, h);
        SDL_JoystickSetVirtualButton(joystick, button, 0);
        pump(input, h);
    }
    void axis(DesktopInput& input, harness::Harness& h, SDL_GameControllerAxis which, Sint16 value) {
        SDL_JoystickSetVirtualAxis(joystick, which, value);
        pump(input, h);
    }
    int index = -1;
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID id = -1;
};

TEST(DesktopInputTest, GamepadReachesAndPressesButtonsTakesAChoiceAndRollsBack) {
    {
        SCOPED_TRACE("the title");
        harness::Harness h(storyOptions());
        DataManager::sharedDataManager()->firstPlayProcess();
        Director::instance().runWithScene(TitleScene::createScene());
        h.stepFrames(1);
        DesktopInput input = inputFor(h);
        VirtualPad pad;
        VirtualPad::pump(input, h);
        ASSERT_EQ(input.controllerCount(), 1u) << "the pad plugged in is opened";
        FocusNavigator& focus = FocusNavigator::instance();
        pad.press(input, h, SDL_CONTROLLER_BUTTON_A); // nothing focused: the focus shows first
        ASSERT_NE(focus.focused(), nullptr);
        EXPECT_EQ(focus.focused()->tag(), TitleScene::StartButtonTag);
        EXPECT_NE(focus.ring(), nullptr) << "the ring shows where the pad is";
        pad.press(input, h, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        EXPECT_EQ(focus.focused()->tag(), TitleScene::StartButtonTag + 1);
        // The stick moves the focus once each time it is pushed.
        pad.axis(input, h, SDL_CONTROLLER_AXIS_LEFTY, 30000);
        pad.axis(input, h, SDL_CONTROLLER_AXIS_LEFTY, 31000);
        EXPECT_EQ(focus.focused()->tag(), TitleScene::OptionButtonTag);
        pad.axis(input, h, SDL_CONTROLLER_AXIS_LEFTY, 0);
        pad.axis(input, h, SDL_CONTROLLER_AXIS_LEFTY, -30000);
        EXPECT_EQ(focus.focused()->tag(), TitleScene::StartButtonTag + 1);
        pad.axis(input, h, SDL_CONTROLLER_AXIS_LEFTY, 0);
        pad.press(input, h, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        pad.press(input, h, SDL_CONTROLLER_BUTTON_A);
        h.advanceSeconds(1.5);
        EXPECT_NE(harness::layerOf<OptionScene>(h), nullptr) << "south pressed the options entry";
        // Pulled out and plugged in again while the game runs.
        pad.unplug();
        VirtualPad::pump(input, h);
        EXPECT_EQ(input.controllerCount(), 0u);
        VirtualPad again;
        VirtualPad::pump(input, h);
        EXPECT_EQ(input.controllerCount(), 1u);
        // East is the back key: the options go back to the title.
        again.press(input, h, SDL_CONTROLLER_BUTTON_B);
        h.advanceSeconds(1.5);
        EXPECT_NE(harness::layerOf<TitleScene>(h), nullptr);
    }
    {
        SCOPED_TRACE("the story");
        harness::Harness h(storyOptions());
        ASSERT_NE(openStory(h, 1, 1), nullptr);
        DesktopInput input = inputFor(h);
        VirtualPad pad;
        VirtualPad::pump(input, h);
        ASSERT_TRUE(waitReady(h));
        pad.press(input, h, SDL_CONTROLLER_BUTTON_A); // reads on: the question
        ASSERT_TRUE(story(h)->isQuestionOpen());
        h.advanceSeconds(0.3);
        // The left shoulder rolls back before the open question; the right one comes forward again.
        pad.press(input, h, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
        EXPECT_EQ(story(h)->pageNum(), 0);
        settle(h);
        pad.press(input, h, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
        EXPECT_EQ(story(h)->pageNum(), 1);
        settle(h);
        pad.press(input, h, SDL_CONTROLLER_BUTTON_A);
        ASSERT_TRUE(story(h)->isQuestionOpen()) << "asked again";
        h.advanceSeconds(0.3);
        pad.press(input, h, SDL_CONTROLLER_BUTTON_DPAD_DOWN); // the lower answer: no
        pad.press(input, h, SDL_CONTROLLER_BUTTON_A);
        EXPECT_TRUE(h.store().getBool("ChoiceResult1"));
        h.advanceSeconds(2.5);
        ASSERT_EQ(story(h)->pageNum(), 4);
        settle(h);
        pad.press(input, h, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
        EXPECT_EQ(story(h)->pageNum(), 4) << "the answer stands";
        EXPECT_NE(story(h)->getChildByTag(AdvScene::TagRollbackSign), nullptr);
        // A trigger held skips (unread pages too, as the options allow here); let go, the skip ends.
        h.store().setBool("SkipUnread", true);
        pad.axis(input, h, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32000);
        EXPECT_TRUE(story(h)->isSkipping());
        // (a virtual trigger at rest is the axis's low end: SDL maps the whole axis onto the trigger)
        pad.axis(input, h, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        EXPECT_FALSE(story(h)->isSkipping());
        // Start opens the menu; east closes it.
        settle(h);
        pad.press(input, h, SDL_CONTROLLER_BUTTON_START);
        EXPECT_TRUE(overlayOpen(h));
        pad.press(input, h, SDL_CONTROLLER_BUTTON_B);
        EXPECT_FALSE(overlayOpen(h));
    }
}

TEST(DesktopInputTest, HidingTheWindowShowsThePictureUntilAnyInput) {
    harness::Harness h(rollbackOptions());
    ASSERT_NE(openStory(h, 4, 1), nullptr);
    DesktopInput input = inputFor(h);
    settle(h);
    const Image shown = frameOf(h);
    // Hidden means that the text layer and the bar are both out of sight and that the page itself
    // says so.
    const auto hidden = [&] {
        const AdvScene* page = story(h);
        return !page->getChildByTag(AdvScene::TagTextLayer)->isVisible() &&
               !page->getChildByTag(AdvScene::TagBarLayer)->isVisible() && page->isWindowHidden();
    };
    struct Case {
        const char* what;
        std::function<void()> hide, show;
    };
    const Vec2 middle = windowPointOf(h.screenPoint(0.5f, 0.6f));
    // The rows share one story page, so each must leave the window shown for the next. The second
    // half of a row is an input that would do something else on a visible page, B excepted: turn
    // the page, open the menu or hide the window.
    const Case cases[] = {
        {"H, then a key with no meaning", [&] { input.handle(key(SDL_KEYDOWN, SDLK_h)); },
         [&] { input.handle(key(SDL_KEYDOWN, SDLK_b)); }},
        {"the middle button, then a click on the text window",
         [&] { input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, middle.x, middle.y)); },
         [&] { send(h, input, Input::ClickText); }},
        {"H, then Space", [&] { input.handle(key(SDL_KEYDOWN, SDLK_h)); },
         [&] { input.handle(key(SDL_KEYDOWN, SDLK_SPACE)); }},
        {"H, then Escape", [&] { input.handle(key(SDL_KEYDOWN, SDLK_h)); },
         [&] {
             input.handle(key(SDL_KEYDOWN, SDLK_ESCAPE));
             input.handle(key(SDL_KEYUP, SDLK_ESCAPE));
         }},
        {"H twice", [&] { input.handle(key(SDL_KEYDOWN, SDLK_h)); },
         [&] { input.handle(key(SDL_KEYDOWN, SDLK_h)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.hide();
        h.stepFrames(2);
        ASSERT_TRUE(hidden());
        const Image picture = frameOf(h);
        // A flag alone would not prove the window gone, so over 5 percent of the picture has to
        // change.
        EXPECT_GT(differingShare(picture, shown), 0.05) << "the window is gone from the picture";
        std::string error;
        // The picture is kept in the working directory to be looked at. Each row writes over it,
        // so the last one remains, and the test does not depend on whether it could be saved.
        saveImageFile((std::filesystem::current_path() / "story_window_hidden.png").string(), picture, error);
        // The time passes with the window hidden, and the page number is checked further down:
        // waiting must not turn the page.
        h.advanceSeconds(AdvScene::autoAdvanceSeconds(60));
        c.show();
        h.stepFrames(2);
        EXPECT_FALSE(hidden());
        // The input that brings the window back is used up by doing so: Space and the click turn
        // no page, and Escape opens no menu.
        EXPECT_EQ(story(h)->pageNum(), 1) << "nothing else happens";
        EXPECT_FALSE(overlayOpen(h));
        EXPECT_LT(differingShare(frameOf(h), shown), 0.002);
    }
    // Auto-advance waits while the picture is looked at.
    input.handle(key(SDL_KEYDOWN, SDLK_a));
    input.handle(key(SDL_KEYDOWN, SDLK_h));
    EXPECT_FALSE(story(h)->isAutoAdvancing()) << "hiding stops it, as any key does";
    h.advanceSeconds(5);
    EXPECT_EQ(story(h)->pageNum(), 1);
}

// After a resize the frame keeps its shape with bars beside it, and a click lands where the player sees.
TEST(DesktopInputTest, ClicksMapThroughTheBarsAfterAResize) {
    harness::Harness h(storyOptions());
    ASSERT_NE(openStory(h, 9, 1), nullptr);
    const Size frame = Director::instance().openGLView()->frameSize(); // 640 x 1136
    struct Case {
        int width, height;
        float scale, left, top; // where the frame is shown
    };
    // The scale is the smaller of the two ratios, and the space left over is split between two
    // bars. For 320 x 1000 the ratios are 0.5 and 0.88, so the picture is 568 high and starts at
    // (1000 - 568) / 2 = 216. For 1920 x 1080 the scale is about 0.95 and the left bar about 656
    // wide.
    const Case cases[] = {
        {1280, 1136, 1.0f, 320, 0},                                         // wider: bars left and right
        {320, 1000, 0.5f, 0, 216},                                          // taller: bars above and below
        {1920, 1080, 1080.0f / 1136, (1920 - 640 * 1080.0f / 1136) / 2, 0}, // a full-screen monitor
    };
    DesktopInput input(frame, frame);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        input.handle(resized(c.width, c.height));
        const float left = c.left;
        const auto windowOf = [&](Vec2 design) {
            const Vec2 pixel = Director::instance().openGLView()->designToFrame(design);
            // The point is scaled first and then moved past the bar: in the 320 x 1000 window,
            // frame pixel (100, 200) is shown at (50, 316).
            return Vec2{left + pixel.x * c.scale, c.top + pixel.y * c.scale};
        };
        // The corners of the frame and a point on a bar.
        const std::optional<Vec2> topLeft = input.windowToDesign(left + 0.25f, c.top + 0.25f);
        ASSERT_TRUE(topLeft);
        const Vec2 expected = Director::instance().openGLView()->frameToDesign({0, 0});
        EXPECT_NEAR(topLeft->x, expected.x, 1.0f);
        EXPECT_NEAR(topLeft->y, expected.y, 1.0f);
        if (c.left > 0) {
            // Two pixels beyond either edge must give no point. In the 1280 window the frame spans
            // 320 to 960, so 318 and 962 are tested.
            EXPECT_FALSE(input.windowToDesign(c.left - 2, c.top + 10)) << "left of the frame is a bar";
            EXPECT_FALSE(input.windowToDesign(c.width - c.left + 2, c.top + 10)) << "and right of it";
        } else {
            // Here the frame spans 216 to 784 of the 1000 pixels, so 214 and 786 are tested. In
            // the full-screen case the bars are at the sides, and the branch above applies.
            EXPECT_FALSE(input.windowToDesign(10, c.top - 2)) << "above the frame is a bar";
            EXPECT_FALSE(input.windowToDesign(10, c.height - c.top + 2)) << "and below it";
        }

        // A click on the log button, where it is shown in this window, opens the log.
        ASSERT_TRUE(waitReady(h));
        const Node* logButton = story(h)
                                    ->getChildByTag(AdvScene::TagBarLayer)
                                    ->getChildByTag(AdvScene::TagBarMenu)
                                    ->getChildByTag(AdvScene::TagLogButton);
        const Size size = logButton->contentSize();
        const Vec2 at = windowOf(logButton->convertToWorldSpace({size.width / 2, size.height / 2}));
        input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, at.x, at.y));
        h.stepFrames(1);
        input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, at.x, at.y));
        h.stepFrames(1);
        EXPECT_TRUE(overlayOpen(h)) << "clicked at " << at.x << ", " << at.y;
        // The log is closed again so that the next window size starts from the bare page, where
        // the log button can be clicked.
        input.handle(key(SDL_KEYDOWN, SDLK_ESCAPE));
        input.handle(key(SDL_KEYUP, SDLK_ESCAPE));
        h.stepFrames(1);
        ASSERT_FALSE(overlayOpen(h));
    }

    // A press on a bar is no touch: the page does not turn.
    input.handle(resized(1280, 1136));
    ASSERT_TRUE(waitReady(h));
    const int page = story(h)->pageNum();
    // At this size the left bar is 320 pixels wide, so x = 100 lies on it. The later click at 640
    // is the middle of the frame and turns the page, which shows that the page was ready for a
    // press.
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 600));
    h.stepFrames(1);
    input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 600));
    h.stepFrames(1);
    EXPECT_EQ(story(h)->pageNum(), page);
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 640, 600));
    h.stepFrames(1);
    input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 640, 600));
    h.stepFrames(1);
    EXPECT_EQ(story(h)->pageNum(), page + 1);
}

// Escape and the right button on the title open and close the box that asks before the game ends;
// neither ends the program.
TEST(DesktopInputTest, EscapeAndTheRightButtonOnTheTitleOnlyAskBeforeTheGameEnds) {
    harness::Harness::Options options = storyOptions();
    options.platform = Platform::Linux;
    harness::Harness h(options);
    DataManager::sharedDataManager()->firstPlayProcess();
    Director::instance().runWithScene(TitleScene::createScene());
    h.stepFrames(1);
    // The box is searched anew from the scene's first child on each call. A null result means
    // either no box or no running scene, so the loop checks the scene separately.
    const auto box = [&h]() -> Node* {
        Scene* scene = Director::instance().runningScene();
        return scene ? h.findFrom(scene->children().front(), {TitleScene::QuitBoxTag}) : nullptr;
    };
    DesktopInput input = inputFor(h);
    const Vec2 at = windowPointOf(h.screenPoint(0.5f, 0.5f));
    // The second round shows that a closed box can be opened again.
    for (int round = 0; round < 2; ++round) {
        input.handle(key(SDL_KEYDOWN, SDLK_ESCAPE));
        input.handle(key(SDL_KEYUP, SDLK_ESCAPE));
        h.stepFrames(1);
        ASSERT_NE(Director::instance().runningScene(), nullptr);
        EXPECT_NE(box(), nullptr) << round;
        // The right button acts as the back key, so it closes here what Escape opened just before.
        input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, at.x, at.y));
        input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, at.x, at.y));
        h.stepFrames(1);
        ASSERT_NE(Director::instance().runningScene(), nullptr);
        EXPECT_EQ(box(), nullptr) << round;
    }
}

// The meditation scene takes taps but no reading keys: they never reach its dialogue, field or boxes.
TEST(DesktopInputTest, ShiftAOpensTheAccessibilityPageOverAnyScreenAndTheReadingKeysWaitForIt) {
    harness::Harness h(storyOptions());
    AdvScene* page = openStory(h, 9, 1);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitReady(h));
    const int shown = page->pageNum();
    DesktopInput input = inputFor(h);
    input.handle(key(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT));
    input.handle(key(SDL_KEYUP, SDLK_a, KMOD_LSHIFT));
    h.stepFrames(1);
    ASSERT_NE(AccessibilityLayer::openIn(h.scene()), nullptr);
    EXPECT_FALSE(page->isAutoAdvancing()) << "Shift+A is not A";
    for (Input what : {Input::Space, Input::Enter, Input::RightArrow, Input::WheelDown, Input::ClickText}) {
        send(h, input, what);
    }
    h.advanceSeconds(1);
    EXPECT_EQ(page->pageNum(), shown);
    EXPECT_FALSE(overlayOpen(h)) << "the wheel opened no log";
    // Escape closes the page only; the page below reads on.
    input.handle(key(SDL_KEYDOWN, SDLK_ESCAPE));
    input.handle(key(SDL_KEYUP, SDLK_ESCAPE));
    h.stepFrames(1);
    EXPECT_EQ(AccessibilityLayer::openIn(h.scene()), nullptr);
    EXPECT_FALSE(overlayOpen(h)) << "the back key opened no menu";
    send(h, input, Input::Space);
    h.stepFrames(1);
    EXPECT_NE(page->pageNum(), shown);

    // On the title too.
    Director::instance().replaceScene(TitleScene::createScene());
    h.stepFrames(2);
    input.handle(key(SDL_KEYDOWN, SDLK_a, KMOD_RSHIFT));
    h.stepFrames(1);
    EXPECT_NE(AccessibilityLayer::openIn(h.scene()), nullptr);
}

// The meditation scene takes taps but no reading keys: they never reach its dialogue, field or boxes.
TEST(DesktopInputTest, ReadingKeysDoNotReachTheMeditationScreen) {
    harness::Harness::Options options;
    options.searchPaths = {std::string(SORAHAMI_ASSET_DIR) + "/resources-large"};
    harness::Harness h(options);
    DataManager* data = DataManager::sharedDataManager();
    data->firstPlayProcess();
    h.store().setInt("SaveDay", data->getDay());
    h.store().flush();
    data->m_CurrentChapter = 1;
    Director::instance().runWithScene(GameScene::createScene());
    h.stepFrames(1);
    GameScene* meditation = nullptr;
    for (Node* child : h.scene()->children()) {
        // Once a meditation layer is found, later children no longer replace it.
        meditation = meditation ? meditation : dynamic_cast<GameScene*>(child);
    }
    ASSERT_NE(meditation, nullptr);
    const auto talk = [&] {
        return dynamic_cast<TextLayer*>(meditation->getChildByTag(GameScene::TagTextLayer));
    };
    for (int frame = 0; frame < 500 && !(talk() && talk()->isPageEnd()); ++frame) {
        h.stepFrames(1);
    }
    ASSERT_TRUE(talk() && talk()->isPageEnd()) << "the first meditation part opens with a talk";
    // The page is noted when the talk's text is complete, the state in which a tap would turn it.
    // A key that got through would therefore show as a different page number.
    const int page = talk()->getPageNum();

    DesktopInput input = inputFor(h);
    for (Input what : {Input::Space, Input::Enter, Input::RightArrow, Input::WheelDown, Input::WheelUp}) {
        send(h, input, what);
    }
    // Ctrl stays down until after the wait below, so a skip or an auto-advance that reached the
    // talk would have two seconds to turn its page.
    input.handle(key(SDL_KEYDOWN, SDLK_LCTRL));
    input.handle(key(SDL_KEYDOWN, SDLK_a));
    for (SDL_Keycode code : {SDLK_h, SDLK_PAGEUP, SDLK_LEFT, SDLK_PAGEDOWN}) {
        input.handle(key(SDL_KEYDOWN, code));
    }
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 10));
    EXPECT_EQ(input.handle(key(SDL_KEYDOWN, SDLK_s)), DesktopInput::Request::Screenshot) << "on every screen";
    h.advanceSeconds(2);
    input.handle(key(SDL_KEYUP, SDLK_LCTRL));
    ASSERT_NE(talk(), nullptr);
    EXPECT_EQ(talk()->getPageNum(), page);
    EXPECT_EQ(meditation->getChildByTag(GameScene::TagOverlay), nullptr) << "no box opened";

    // The mouse is still a finger there.
    const Vec2 at = windowPointOf(h.screenPoint(0.5f, 0.5f));
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, at.x, at.y));
    h.stepFrames(1);
    input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, at.x, at.y));
    h.stepFrames(5);
    // Either outcome proves that the click arrived: the talk moves to another page, or it is over
    // and its layer is gone.
    EXPECT_TRUE(!talk() || talk()->getPageNum() != page) << "a click turns the talk's page";
}

#endif

} // namespace
