// The dialogue layer's frame: creation, the dim veil, the window with its name plate and lines,
// characters, typing, taps and page turns.
#include "meditation/TextLayer.h"

#include "app/Accessibility.h"
#include "app/DataManager.h"
#include "app/Notifications.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Focus.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "story/TextReveal.h"

#include <algorithm>

using namespace engine;

namespace {

constexpr float kCharacterFadeSeconds = 0.2f;
constexpr int kFontSize = 26;
constexpr Color4B kNarrationColor{38, 178, 255, 255};
constexpr Color4B kPinkColor{255, 75, 150, 255};
constexpr Color4B kWhiteColor{255, 255, 255, 255};

// On the tallest shapes the visible area is narrower than the design width while the correction
// factors grow: a picture never takes more than this share of the visible width.
constexpr float kWindowWidthShare = 0.98f;
constexpr float kCharacterWidthShare = 1.0f;

} // namespace

// --- Creation -----------------------------------------------------------------------------------

TextLayer* TextLayer::create() {
    return createAndInit<TextLayer>();
}

TextLayer::TextLayer() = default;

// initVariable comes first because the veil is measured from the visible size it stores. A failed
// text load fails the whole creation. The window is not built here but by the first setPageNum.
bool TextLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    initVariable();
    if (!loadTextData()) {
        return false;
    }
    createBlackMask();
    setListener();
    return true;
}

void TextLayer::initVariable() {
    Director& director = Director::instance();
    m_VisibleSize = director.visibleSize();
    m_VisibleOrigin = director.visibleOrigin();
    m_PageEndFlag = m_SkipFlag = m_SwipeMode = m_SwipePhase = m_ReleaseFlag = false;
    m_TypingStarted = m_TouchInSwipePhase = false;
    m_LineLength = m_ShownBytes = m_LineNum = m_PageNum = 0;
    f_SwipeTimer = 100;
    m_MaraOpacity = 255;
    // The reader's speed is kept apart from f_TextSpeed, because a skip sets the latter to 0 and
    // the next page has to restore it.
    m_ReaderTextSeconds = DataManager::textSecondsPerCharacter(DataManager::textSpeedStep());
    f_TextSpeed = m_ReaderTextSeconds;
    m_AnimeToneFlag = Store::shared().getBool("AnimeToneFlag");
    m_Chapter = DataManager::sharedDataManager()->m_CurrentChapter;
}

void TextLayer::setListener() {
    TouchListener* touch = TouchListener::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](Touch& t) { return onTouchBegan(t); };
    touch->onTouchEnded = [this](Touch& t) { onTouchEnded(t); };
    Director::instance().eventDispatcher().addTouchListener(touch, this);
    // The talk takes every tap while shown: the keyboard's focus does not reach the buttons under it.
    FocusNavigator::instance().addScope(this);
}

// The fill is centred on the visible area, not on the design area. The caller has to add it to a
// parent and must expect null.
LayerColor* TextLayer::screenFill(Color4B color) const {
    LayerColor* fill = LayerColor::create(color, m_VisibleSize.width, m_VisibleSize.height);
    if (!fill) {
        return nullptr;
    }
    fill->setAnchorPoint({0.5f, 0.5f});
    fill->setPosition(m_VisibleOrigin.x + m_VisibleSize.width / 2,
                      m_VisibleOrigin.y + m_VisibleSize.height / 2);
    return fill;
}

void TextLayer::createBlackMask() {
    if (LayerColor* veil = screenFill({0, 0, 0, 80})) {
        addChild(veil, TagDimVeil, TagDimVeil);
    }
}

// Caps a scale by the visible width. With a scale of 1.5, a picture 640 wide, a share of 0.98 and
// a visible width of 720, the limit is 705.6 / 640 = 1.1025, which wins. A width of zero, as for a
// picture that failed to load, returns the scale unchanged and avoids the division.
float TextLayer::fittedScale(float scale, float unscaledWidth, float widthShare) const {
    if (unscaledWidth <= 0) {
        return scale;
    }
    return std::min(scale, widthShare * m_VisibleSize.width / unscaledWidth);
}

// Looked up by tag at each use rather than stored, so the answer is null before createWindow has
// run and no stale pointer can remain.
Node* TextLayer::windowLayer() const {
    return getChildByTag(TagWindowLayer);
}

// A picture counts as present until it is removed, even while it fades out. createCharacter relies
// on this to avoid adding a second one.
Node* TextLayer::character() const {
    return getChildByTag(TagCharacter);
}

// --- Window -------------------------------------------------------------------------------------

void TextLayer::createWindow() {
    // The scene calls setPageNum twice on one layer (opening and closing): one window serves both.
    if (windowLayer()) {
        return;
    }
    Layer* layer = Layer::create();
    if (!layer) {
        return;
    }
    layer->setPosition(0, 0);
    addChild(layer, TagWindowLayer, TagWindowLayer);

    const float centreX = m_VisibleOrigin.x + m_VisibleSize.width / 2;
    Size talkSize;
    Vec2 talkPosition{centreX, m_VisibleOrigin.y + 0.12f * m_VisibleSize.height};
    Sprite* talk = Sprite::create("talk_window.png");
    // The plate and the lines take the window's scale, so that they stay in it on every shape.
    const float scale = fittedScale(DataManager::sharedDataManager()->m_BgCorrection,
                                    talk ? talk->contentSize().width : 0, kWindowWidthShare);
    if (talk) {
        talkSize = talk->contentSize();
        // The foot is lifted by a tenth of the drawn height. Plate and lines are placed from
        // talkPosition, so they have to come after this.
        talkPosition.y += 0.1f * talkSize.height * scale;
        talk->setScale(scale);
        talk->setAnchorPoint({0.5f, 0});
        talk->setPosition(talkPosition);
        layer->addChild(talk, TagTalkWindow, TagTalkWindow);
        Accessibility::addOpaqueBacking(*layer, *talk, TagContrastWindow);
    }

    if (Sprite* plate = Sprite::create("speaker_window.png")) {
        plate->setScale(scale);
        plate->setAnchorPoint({0, 0});
        // The plate's left edge lies 2 % of the window's width inside the window's own, and its
        // foot 5 % of the window's height above the window's top. For a window 600 x 200 at scale
        // 1 that is 288 left of the centre and 210 above the foot.
        plate->setPosition(centreX - 0.48f * talkSize.width * scale,
                           talkPosition.y + 1.05f * talkSize.height * scale);
        layer->addChild(plate, TagSpeakerPlate, TagSpeakerPlate);
        // This sprite only serves to measure the sheet and is not added to the layer; the names
        // shown are cut from the sheet cell by cell below.
        if (Sprite* names = Sprite::create("speaker_name.png")) {
            const Size whole = names->contentSize();
            const float strip = whole.height / SpeakerNameCount;
            const Size plateSize = plate->contentSize();
            for (int j = 0; j < SpeakerNameCount; ++j) {
                Sprite* name = Sprite::create("speaker_name.png", Rect(0, strip * j, whole.width, strip));
                if (!name) {
                    continue;
                }
                name->setPosition(plateSize.width / 2, plateSize.height / 2);
                // All names start hidden on the same spot; showSpeaker makes at most one of them
                // visible.
                name->setVisible(false);
                // Cells 5 and 6 name the speakers drawn in pink.
                if (j >= 5) {
                    name->setColor({kPinkColor.r, kPinkColor.g, kPinkColor.b});
                }
                plate->addChild(name, TagSpeakerName + j, TagSpeakerName + j);
            }
        }
    }

    // An estimate for when no probe label can be made: 1.2 x 26 x 1.2 = 37.44 at scale 1.
    // Otherwise the measured height replaces it, so a probe 30 high gives a pitch of 36.
    m_LinePitch = 1.2f * scale * kFontSize * 1.2f;
    if (Label* probe = Label::createWithSystemFont("仮", "", kFontSize)) {
        m_LinePitch = 1.2f * scale * probe->contentSize().height;
    }
    for (int i = 0; i < MaxLines; ++i) {
        Label* label = Label::createWithSystemFont("", "", kFontSize);
        if (!label) {
            continue;
        }
        label->setScale(scale);
        // Anchored at the top left, so that text appearing letter by letter keeps its start in
        // place.
        label->setAnchorPoint({0, 1});
        label->setTextColor(kWhiteColor);
        // The three lines start 3.2, 2.2 and 1.2 pitches above the window's foot.
        label->setPosition(talkPosition.x - (0.5f * talkSize.width - 0.04f * m_VisibleSize.width) * scale,
                           talkPosition.y + m_LinePitch * (3.2f - static_cast<float>(i)));
        layer->addChild(label, TagTextLine + i, TagTextLine + i);
        // A label that could not be made leaves its entry empty, which is why the users of
        // m_TextLabel test each one.
        m_TextLabel[static_cast<size_t>(i)] = label;
    }
    // Only a text size other than the standard one wraps lines into rows. The standard size keeps
    // the positions set above and leaves m_RowPitch unset by this path.
    if (Accessibility::textSizeStep() != Accessibility::TextStandard && talk) {
        m_FontSize = kFontSize * Accessibility::textScale();
        // The same margin on both sides of the window.
        m_RowsWidth = talkSize.width - 2 * 0.04f * m_VisibleSize.width;
        for (auto& label : m_TextLabel) {
            if (label) {
                label->setSystemFontSize(m_FontSize);
            }
        }
        // The window is sized for the page with the most rows, so that it need not change its
        // height from page to page.
        int rows = 1;
        for (int page = 0; page <= m_LastPage && page < MaxPages; ++page) {
            int pageRows = 0;
            for (int line = 0; line < MaxLines; ++line) {
                pageRows += TextRows(message(page, line), m_FontSize, m_RowsWidth).count();
            }
            rows = std::max(rows, pageRows);
        }
        fitWindowToRows(rows);
    }
}

// Makes the window tall enough for the given number of rows and stores the pitch and top that
// layoutPageText uses. Without a window picture it leaves those values as they are.
void TextLayer::fitWindowToRows(int rows) {
    Node* layer = windowLayer();
    Node* talk = layer ? layer->getChildByTag(TagTalkWindow) : nullptr;
    if (!talk || talk->contentSize().height <= 0) {
        return;
    }
    // Read from the horizontal scale, because this method changes the vertical one; taking that
    // instead would make a second call build on the first one's stretch.
    const float scale = talk->scaleX();
    float lineHeight = m_FontSize * 1.2f;
    if (Label* probe = Label::createWithSystemFont("仮", "", m_FontSize)) {
        lineHeight = probe->contentSize().height;
    }
    lineHeight *= scale;
    // The rows take at most 80 % of the window's height; the window grows upwards from its foot, the
    // plate with it, and stays below the top of the screen.
    const float block = lineHeight * (1.2f * static_cast<float>(std::max(rows, 1) - 1) + 1);
    const float usual = talk->contentSize().height * scale;
    Node* plate = layer->getChildByTag(TagSpeakerPlate);
    const float plateHeight = plate ? plate->contentSize().height * plate->scaleY() : 0;
    const float highest =
        (m_VisibleOrigin.y + 0.98f * m_VisibleSize.height - plateHeight - talk->positionY()) / 1.05f;
    // Four rows of 30 make a block of 30 x 4.6 = 138, which asks for 172.5; a usual height of 150
    // then grows to that, unless the screen's limit is lower. The usual height is the floor in
    // both terms, so the window does not shrink below it even where the limit does.
    const float height = std::min(std::max(usual, block / 0.8f), std::max(usual, highest));
    talk->setScaleY(height / talk->contentSize().height);
    if (plate) {
        plate->setPosition(plate->positionX(), talk->positionY() + 1.05f * height);
    }
    // The old backing was made for the previous height, so it is replaced after the window has its
    // new scale.
    layer->removeChildByTag(TagContrastWindow);
    Accessibility::addOpaqueBacking(*layer, *talk, TagContrastWindow);
    m_WindowRows = std::max(rows, 1);
    m_RowPitch = 1.2f * lineHeight;
    // Centres the block in the window: with a height of 172.5 and a block of 138 the first row
    // starts 155.25 above the foot, leaving 17.25 free at either end.
    m_RowsTop = talk->positionY() + (height + block) / 2;
}

// Wraps the current page and moves its labels. It must run before showLine, which takes its text
// from m_TextRows once a row pitch is set.
void TextLayer::layoutPageText() {
    if (Accessibility::textSizeStep() == Accessibility::TextStandard || m_RowPitch <= 0) {
        return;
    }
    int rows = 0;
    for (int line = 0; line < MaxLines; ++line) {
        m_TextRows[static_cast<size_t>(line)] = TextRows(message(m_PageNum, line), m_FontSize, m_RowsWidth);
        rows += m_TextRows[static_cast<size_t>(line)].count();
    }
    // createWindow measured the pages known at that time; a reloaded dialogue can have a longer
    // one. The window grows for it here but is not made smaller for shorter pages.
    if (rows > m_WindowRows) {
        fitWindowToRows(rows);
    }
    // Counts the rows above each line. If the lines wrap into 2, 1 and 1 rows, they start at rows
    // 0, 2 and 3.
    int before = 0;
    for (int line = 0; line < MaxLines; ++line) {
        if (Label* label = m_TextLabel[static_cast<size_t>(line)].get()) {
            label->setPosition(label->positionX(), m_RowsTop - m_RowPitch * static_cast<float>(before));
        }
        before += m_TextRows[static_cast<size_t>(line)].count();
    }
}

// --- Pages --------------------------------------------------------------------------------------

void TextLayer::reloadDialogue() {
    loadTextData();
    // Starts the current page again from its first letter; the page number is clamped if the
    // reloaded dialogue is shorter.
    setPageNum(m_PageNum);
}

void TextLayer::setPageNum(int page) {
    // The inner max keeps the upper bound at 0 or more, since std::clamp is undefined when its
    // bounds are reversed.
    const int clamped = std::clamp(page, 0, std::max(m_LastPage, 0));
    if (clamped != page) {
        logWarning("TextLayer: page %d is outside pages 0 to %d; page %d is shown", page, m_LastPage,
                   clamped);
    }
    m_PageNum = clamped;
    // A typing step still waiting from the previous page would otherwise go on typing into the new
    // one.
    stopActionByTag(TypingActionTag);
    m_PageEndFlag = m_SkipFlag = m_TypingStarted = false;
    m_LineNum = m_ShownBytes = 0;
    f_TextSpeed = m_ReaderTextSeconds;
    createWindow();
    for (auto& label : m_TextLabel) {
        if (label) {
            label->setString("");
        }
    }
    scriptController();
}

// Starts the page m_PageNum points to. Typing is begun by createCharacter, at once or after a
// fade, and not by this method.
void TextLayer::scriptController() {
    createCharacter();
    showSpeaker();
}

void TextLayer::createCharacter() {
    const int number = chara(m_PageNum);
    // With somebody already standing there, or nobody to show, there is no fade to wait for and
    // typing begins at once. A changed character therefore has to be removed before this is
    // called.
    if (character() || number <= 0) {
        showText();
        return;
    }
    const std::string file = DataManager::characterPicture(number, m_AnimeToneFlag);
    Sprite* picture = Sprite::create(file);
    if (!picture) {
        showText();
        return;
    }
    const bool mara = number == MaraChara;
    picture->setScale(fittedScale(DataManager::sharedDataManager()->m_SizeCorrection,
                                  picture->contentSize().width, kCharacterWidthShare));
    picture->setAnchorPoint({0.5f, 0});
    picture->setPosition(m_VisibleOrigin.x + 0.5f * m_VisibleSize.width,
                         m_VisibleOrigin.y + (mara ? 0.41f * m_VisibleSize.height : 0.0f));
    picture->setOpacity(0);
    addChild(picture, TagCharacter, TagCharacter);
    // The teacher stands translucent in the last meditation.
    const int opacity = (m_Chapter == 10 && number == 1) ? 180 : 255;
    // Typing begins in the callback, once the picture is fully in. Until then m_TypingStarted
    // stays false, which pushNextButton takes into account.
    picture->runAction(Sequence::create(FadeTo::create(kCharacterFadeSeconds, opacity),
                                        CallFuncN::create([this, mara](Node* node) {
                                            showText();
                                            if (mara) {
                                                showMara(node);
                                            }
                                        })));
}

void TextLayer::showMara(Node* picture) {
    Sprite* mask = Sprite::create(m_AnimeToneFlag ? "character_5_mask.png" : "character_5_mask_rough.png");
    if (mask) {
        const Size size = picture->contentSize();
        // A child is placed in its parent's unscaled coordinates, so half the content size is the
        // picture's middle at any scale.
        mask->setPosition(size.width / 2, size.height / 2);
        mask->setVisible(false);
        picture->addChild(mask, TagStrikeMask, TagStrikeMask);
    }
    // Eight hundredths of the drawn height: a picture 600 high at scale 0.5 floats up by 24 and
    // back, in four seconds. Equal moves both ways keep it from drifting.
    const float rise = 0.08f * picture->contentSize().height * picture->scaleY();
    picture->runAction(
        RepeatForever::create(Sequence::create(EaseInOut::create(MoveBy::create(2.0f, {0, rise}), 2.0f),
                                               EaseInOut::create(MoveBy::create(2.0f, {0, -rise}), 2.0f))));
}

// The next page waits for the fade-out: scriptController runs from its callback, or directly if
// there is no picture.
void TextLayer::deleteCharacter() {
    Node* picture = character();
    if (!picture) {
        scriptController();
        return;
    }
    // Ends a fade-in or float still running. The callback of an unfinished fade-in would otherwise
    // start the typing while the picture leaves.
    picture->stopAllActions();
    picture->runAction(
        Sequence::create(FadeOut::create(kCharacterFadeSeconds), CallFuncN::create([this](Node* node) {
                             // Removed first, because createCharacter would still find the old
                             // picture and not bring in the new one.
                             node->removeFromParent();
                             scriptController();
                         })));
}

void TextLayer::showSpeaker() {
    Node* layer = windowLayer();
    if (!layer) {
        return;
    }
    // While a swipe is awaited the window stays hidden; the strike shows it.
    if (!m_SwipePhase) {
        layer->setVisible(true);
    }
    Node* plate = layer->getChildByTag(TagSpeakerPlate);
    if (!plate) {
        return;
    }
    const int who = speaker(m_PageNum);
    // Speakers 0 and 1 have no name plate. The names start at speaker 2, which is cell 0; speaker
    // 7 is cell 5, the first pink one, matching the pink text that showLine uses from 7 on.
    plate->setVisible(who >= 2);
    for (int j = 0; j < SpeakerNameCount; ++j) {
        if (Node* name = plate->getChildByTag(TagSpeakerName + j)) {
            name->setVisible(j == who - 2);
        }
    }
}

// Runs once per typing step and re-arms itself through a delayed action until the page ends.
// m_TypingStarted limits the layout and the reading aloud to the first run on a page.
void TextLayer::showText() {
    if (!m_TypingStarted) {
        layoutPageText();
        // Self-voicing reads the page as its typing begins.
        const std::string lines[MaxLines] = {message(m_PageNum, 0), message(m_PageNum, 1), message(m_PageNum, 2)};
        Accessibility::speakPage(speaker(m_PageNum), lines, MaxLines);
    }
    m_TypingStarted = true;
    // A skip calls this while a timed step is still waiting; without the stop two chains of steps
    // would type the same page.
    stopActionByTag(TypingActionTag);
    // Also sets m_LineLength, which advanceTyping needs to tell whether the line is complete.
    showLine();
    // A skipped page types out in one go; there is at most 3 x 60 bytes of it.
    if (f_TextSpeed <= 0) {
        // Ends because each step reveals more, goes to the next line or sets the flag. This relies
        // on nextRevealBytes returning more than it was given.
        while (!m_PageEndFlag) {
            advanceTyping();
        }
        return;
    }
    Action* step = Sequence::create(DelayTime::create(f_TextSpeed), CallFunc::create([this] {
                                        advanceTyping();
                                        if (!m_PageEndFlag) {
                                            showText();
                                        }
                                    }));
    step->setTag(TypingActionTag);
    runAction(step);
}

void TextLayer::showLine() {
    if (m_LineNum < 0 || m_LineNum >= MaxLines) {
        return;
    }
    const std::string& line = message(m_PageNum, m_LineNum);
    m_LineLength = static_cast<int>(line.size());
    // Keeps the count inside the line, so that the substr below cannot start from a count left
    // over from a longer text.
    m_ShownBytes = std::clamp(m_ShownBytes, 0, m_LineLength);
    if (Label* label = m_TextLabel[static_cast<size_t>(m_LineNum)].get()) {
        const int who = speaker(m_PageNum);
        label->setTextColor(
            Accessibility::textColor(who >= 7 ? kPinkColor : who == 0 ? kNarrationColor : kWhiteColor));
        // A row pitch above zero means that the page was wrapped by layoutPageText, so the shown
        // part has to come from the rows and not from the plain line.
        if (m_RowPitch > 0) {
            label->setString(m_TextRows[static_cast<size_t>(m_LineNum)].shown(m_ShownBytes));
        } else {
            label->setString(line.substr(0, static_cast<size_t>(m_ShownBytes)));
        }
    }
}

// One typing step. Finishing a line and entering the next are separate steps, so an empty line
// still costs one, and the page ends one step after its last letter appears.
void TextLayer::advanceTyping() {
    if (m_ShownBytes < m_LineLength) {
        m_ShownBytes = nextRevealBytes(message(m_PageNum, m_LineNum), m_ShownBytes);
    } else if (m_LineNum >= MaxLines - 1) {
        m_PageEndFlag = true;
        return;
    } else {
        ++m_LineNum;
        m_ShownBytes = 0;
    }
    showLine();
}

// --- Taps and page turns ------------------------------------------------------------------------

bool TextLayer::onTouchBegan(Touch& touch) {
    // A refused touch starts nothing: neither a page turn nor a swipe.
    if (m_ReleaseFlag) {
        return false;
    }
    // Remembers the phase in which the touch began, as the phase itself may have changed by the
    // time the touch ends.
    m_TouchInSwipePhase = m_SwipePhase;
    // While a swipe is awaited, a touch marks the start of the stroke and does not act as a tap on
    // the dialogue.
    if (m_SwipePhase) {
        m_TouchStart = touch.location;
        f_SwipeTimer = 0;
    } else {
        pushNextButton();
    }
    return true;
}

// A tap on a page still typing completes it; a tap on a complete page turns it, or announces the
// end of the text after the last one.
void TextLayer::pushNextButton() {
    if (m_PageEndFlag) {
        Audio::shared().playEffect("se_next_page.mp3");
        if (m_PageNum < m_LastPage) {
            goNextPage();
        } else {
            NotificationCenter::instance().postNotification(Notification::EndText);
        }
        return;
    }
    // The page is already being rushed, for example while its character fades in, so further taps
    // change nothing.
    if (m_SkipFlag) {
        return;
    }
    m_SkipFlag = true;
    // A speed of 0 sends showText into its loop instead of the timed step.
    f_TextSpeed = 0;
    // Before the page's typing has begun (a character still fading) the rest waits for it, and
    // then comes at once.
    if (m_TypingStarted) {
        showText();
    }
}

void TextLayer::goNextPage() {
    stopActionByTag(TypingActionTag);
    m_PageEndFlag = m_SkipFlag = m_TypingStarted = false;
    m_LineNum = m_ShownBytes = 0;
    f_TextSpeed = m_ReaderTextSeconds;
    for (auto& label : m_TextLabel) {
        if (label) {
            label->setString("");
        }
    }
    // Read before the page number moves on, to compare the two pages. From character 3 to 3 the
    // picture stays, from 3 to 0 or 4 it fades out first, and from 0 to 3 the new one comes in at
    // once.
    const int previous = chara(m_PageNum);
    ++m_PageNum;
    if (previous > 0 && previous != chara(m_PageNum)) {
        deleteCharacter();
    } else {
        scriptController();
    }
    // Comes after the page number has moved on, so the check is made with the new page as the
    // current one.
    if (m_SwipeMode) {
        checkSwipePhase();
    }
    // Last: the scene's handler may remove this layer.
    NotificationCenter::instance().postNotification(Notification::CheckScenario);
}
