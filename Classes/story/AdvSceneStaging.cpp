// Staging a page: background and scene re-creation, characters, the text window and its reveal,
// the staging effects, music and sound cues.
#include "app/Accessibility.h"
#include "app/DataManager.h"
#include "app/MusicFade.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Transition.h"
#include "story/AdvScene.h"
#include "story/TextReveal.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace engine;

namespace {

// A character picture is leaving once its fade-out has started; it keeps its tag until removed.
constexpr const char* kLeavingName = "leaving";
constexpr int kCharacterTagEnd = AdvScene::TagBlackMask; // character tags are 120 + face, below the mask

bool isCharacterTag(int tag) {
    return tag >= AdvScene::TagCharacter && tag < kCharacterTagEnd;
}

// The tag of a face's picture; a face the loader did not let through maps to no tag at all.
int characterTag(int face) {
    // Face 0 gives TagCharacter itself, and face 3 gives a tag three higher. The -1 lies outside
    // the range isCharacterTag accepts, and createCharacter tests for it before it makes a
    // picture.
    return face >= 0 && face < kCharacterTagEnd - AdvScene::TagCharacter ? AdvScene::TagCharacter + face : -1;
}

// The format must hold exactly one conversion for a long long, such as %lld. A result longer than
// 63 characters is cut by snprintf rather than written past the buffer.
std::string numbered(const char* format, long long number) {
    char name[64];
    std::snprintf(name, sizeof name, format, number);
    return name;
}

} // namespace

// --- Black mask and background ---------------------------------------------------------------------

void AdvScene::createBlackMask() {
    Sprite* mask =
        makeSprite("bg_0.jpg", {0.5f, 0}, {m_VisibleOrigin.x + m_VisibleSize.width / 2, m_BgHeight}, 1, 1);
    if (!mask) {
        return;
    }
    // At opacity 80 of 255 the black covers about 31 %. The mask's order lies above all character
    // tags, so it darkens the background and the characters together. It is made once and then
    // switched by showBlackMask; stagePageAtOnce leaves it in place when it clears the pictures.
    mask->setColor(Color3B::black());
    mask->setOpacity(80);
    mask->setVisible(false);
    pictureLayer()->addChild(mask, TagBlackMask, TagBlackMask);
}

void AdvScene::showBlackMask() {
    if (Node* mask = pictureLayer()->getChildByTag(TagBlackMask)) {
        // Set in both directions, so a mask left on by the page before goes off when this page's
        // Production is not 1.
        mask->setVisible(pageValue(m_PageNum, Production) == 1);
    }
}

// Three ways lead to the characters. With an unchanged background createCharacter is called from
// here, after the mask is set. With a new one and no BgFade, showBgImage calls it once the picture
// has faded in. With a BgFade, refreshScene puts a new scene in place of this one. A scene that
// has no background yet takes the showBgImage way.
void AdvScene::createBgImage() {
    Node* pictures = pictureLayer();
    bool charactersAtOnce = false;
    if (Node* background = pictures->getChildByTag(TagBackground)) {
        if (pageValue(m_PageNum, Bg) == m_PrevBg) {
            charactersAtOnce = true;
        } else {
            setTextLayerVisible(false);
            if (pageValue(m_PageNum, BgFade) != 0) {
                refreshScene();
            } else {
                background->removeFromParent();
                showBgImage();
            }
        }
    } else {
        showBgImage();
    }
    showBlackMask();
    if (charactersAtOnce) {
        createCharacter();
    }
    // WaitTime counts fiftieths of a second, since createCharacter divides it by 50: 30 means 0.6
    // s. The window hidden here comes back when the delayed showSpeaker runs. It must be hidden
    // after createCharacter is called, not in place of it, as the staging goes on behind it.
    if (pageValue(m_PageNum, WaitTime) >= 1) {
        setTextLayerVisible(false);
    }
}

void AdvScene::showBgImage() {
    const float scale = DataManager::sharedDataManager()->m_BgCorrection;
    Sprite* background = makeSprite(DataManager::backgroundPicture(pageValue(m_PageNum, Bg)), {0.5f, 0},
                                    {m_VisibleOrigin.x + m_VisibleSize.width / 2, m_BgHeight}, scale, scale);
    if (!background) {
        // Without a picture there is no fade to end in createCharacter. Were it not called here,
        // the page would get neither character nor text, because showWindow is reached through
        // createCharacter.
        createCharacter();
        return;
    }
    background->setOpacity(0);
    pictureLayer()->addChild(background, TagBackground, TagBackground);
    background->runAction(
        Sequence::create(FadeIn::create(0.3f), CallFunc::create([this] { createCharacter(); })));
}

void AdvScene::refreshScene() {
    logInfo("シーン再生成");
    // The flag makes soundControllerFor fade the old track out and stop it, whatever the new page
    // asks for, so that the scene taking over can start its own. With the same track on both pages
    // the music runs on through the transition.
    if (pageValue(m_PageNum, Bgm) != pageValue(m_PageNum - 1, Bgm)) {
        m_MusicChange = true;
    }
    // The new scene resumes at this page: scriptController has saved it already.
    Scene* next = AdvScene::createScene();
    if (!next) {
        logError("AdvScene: the story scene could not be re-created");
        return;
    }
    // From here the new scene plays the page's cues; it knows the river loop already runs.
    m_SceneReplaced = true;
    // The story layer is a child of the scene that createScene returns, so it is looked for by
    // type. It takes over the skip and auto-advance states, so a skip still held goes on past the
    // change of background.
    for (Node* child : next->children()) {
        if (auto* story = dynamic_cast<AdvScene*>(child)) {
            story->m_RiverLoop = m_RiverLoop;
            carryReaderModes(*story);
        }
    }
    const bool android = Director::instance().targetPlatform() == Platform::Android;
    struct Fade {
        TransitionStyle style;
        float seconds;
        const char* sound;
    };
    const int bgfade = pageValue(m_PageNum, BgFade);
    // Zero seconds stands for no transition: a bgfade outside 1 to 7 keeps this value and the
    // scene is replaced directly at the end.
    Fade fade{TransitionStyle::FadeThroughBlack, 0, nullptr};
    switch (bgfade) {
    case 1:
        fade = {TransitionStyle::TilesFadeTopRight, 2.0f, nullptr};
        break;
    case 2:
        fade = {TransitionStyle::TilesTurnOffRandom, 0.6f, nullptr};
        break;
    case 3:
        fade = {TransitionStyle::TilesFadeUp, 0.6f, "jin_scene_change_1.mp3"};
        break;
    case 4:
        fade = {TransitionStyle::TilesFadeDown, 0.6f, "jin_scene_change_1.mp3"};
        break;
    case 5:
        fade = {TransitionStyle::ProgressInOut, 0.6f, nullptr};
        break;
    case 6:
        // Android gets the fade through black in place of the radial wipe; length and sound are
        // the same on both.
        fade = {android ? TransitionStyle::FadeThroughBlack : TransitionStyle::ProgressRadialCW, 0.9f,
                "jin_scene_change_2.mp3"};
        break;
    case 7:
        fade = {TransitionStyle::FadeThroughBlack, 0.9f, nullptr};
        break;
    default:
        break;
    }
    // Reduced motion: the tiles give way to a plain fade through black of the same length.
    if (Accessibility::reducedMotion() && fade.style != TransitionStyle::FadeThroughBlack &&
        fade.style != TransitionStyle::ProgressInOut && fade.style != TransitionStyle::ProgressRadialCW) {
        fade.style = TransitionStyle::FadeThroughBlack;
    }
    if (fade.sound) {
        Audio::shared().playEffect(fade.sound);
    }
    if (fade.seconds > 0) {
        Director::instance().replaceScene(TransitionScene::create(fade.style, fade.seconds, next));
    } else {
        Director::instance().replaceScene(next);
    }
}

// --- Characters ----------------------------------------------------------------------------------

Node* AdvScene::shownCharacter() const {
    // A leaving picture still has its face's tag, so the tag alone does not tell whether a
    // character is on screen; the name has to be checked as well. The result is null when no
    // character stands there.
    for (Node* child : pictureLayer()->children()) {
        if (isCharacterTag(child->tag()) && child->name() != kLeavingName) {
            return child;
        }
    }
    return nullptr;
}

// Takes the picture off at once, without a fade. The parent's list of children changes here, so a
// caller that walks this list must first copy the pictures it wants removed.
void AdvScene::removeCharacterAt(Node* picture) {
    picture->setName(kLeavingName);
    picture->removeFromParent();
}

float AdvScene::characterRise(int chara) const {
    // The rise is a share of the visible height: at a height of 600, chara 1 sinks by 66 and chara
    // 5 rises by 162, while others stand at m_BgHeight. stagePageAtOnce uses the same value, so a
    // page rolled back to shows its character at the same height.
    return chara == 1 ? -0.11f * m_VisibleSize.height : chara == 5 ? 0.27f * m_VisibleSize.height : 0.0f;
}

// Brings in the page's character and leads on to its text. showWindow is reached by one of two
// ways: at the end of the new picture's fade, or, when the old picture stays, the page has none or
// its file can't be loaded, by a plain delay on the scene. A change here must keep exactly one of
// them, or the text would start twice or not at all.
void AdvScene::createCharacter() {
    const int wait = pageValue(m_PageNum, WaitTime);
    const int face = pageValue(m_PageNum, Face);
    const int chara = pageValue(m_PageNum, Chara);
    const int production = pageValue(m_PageNum, Production);
    Node* pictures = pictureLayer();
    Node* previous = pictures->getChildByTag(characterTag(pageValue(m_PageNum - 1, Face)));
    // A picture already fading out counts as gone, so a page with the same face gets a new picture
    // instead of relying on one about to vanish.
    if (previous && previous->name() == kLeavingName) {
        previous = nullptr;
    }

    // Whole seconds only: the plate of a page with 0.6 s of wait appears at once.
    runAction(Sequence::create(DelayTime::create(static_cast<float>(wait / 50)),
                               CallFunc::create([this] { showSpeaker(); })));

    const bool keepPicture = previous && face == pageValue(m_PageNum - 1, Face);
    if (!keepPicture && chara >= 1 && characterTag(face) >= 0) {
        // The face counts in tens and chara is added: chara 5 with face 2 gives picture 25.
        // stagePageAtOnce builds the number the same way, and the two must stay alike.
        const long long number = chara + 10LL * face;
        const std::string file = DataManager::characterPicture(number, m_AnimeTone);
        const float offset = characterRise(chara);
        const float scale = DataManager::sharedDataManager()->m_BgCorrection;
        // A picture of another face left from pages not shown (after a branch skip) gives way at once.
        std::vector<Node*> stale;
        // The pictures are gathered first and removed afterwards, because removing one while
        // walking children() would change the list under the loop.
        for (Node* child : pictures->children()) {
            if (isCharacterTag(child->tag()) && child->name() != kLeavingName) {
                stale.push_back(child);
            }
        }
        for (Node* child : stale) {
            removeCharacterAt(child);
        }
        Sprite* picture =
            makeSprite(file, {0.5f, 0}, {m_VisibleOrigin.x + m_VisibleSize.width / 2, m_BgHeight + offset},
                       scale, scale);
        if (picture) {
            picture->setOpacity(0);
            pictures->addChild(picture, characterTag(face), characterTag(face));
            // With a wait of 30 and a face above 0 the picture starts to appear after 0.6 s and
            // the text comes at 0.96 s; face 0 fades in faster. The text hangs on this action: if
            // the picture's actions are stopped early, showWindow is not called, so whoever stops
            // them must show the page's text another way, as stagePageAtOnce does.
            picture->runAction(
                Sequence::create(DelayTime::create(wait / 50.0f),
                                 FadeTo::create(face > 0 ? 0.36f : 0.2f, production == 10 ? 180 : 255),
                                 CallFunc::create([this] { showWindow(); })));
            // Runs alongside the fade, which changes the opacity while this moves the position.
            // floatMara itself returns at once for a page that does not call for floating.
            floatMara(picture);
            return;
        }
    }
    runAction(Sequence::create(DelayTime::create(wait / 50.0f), CallFunc::create([this] { showWindow(); })));
}

// Takes away the character of the page before; m_PageNum already points at the new page. Mode 1
// removes it at once and goes on to scriptController. Mode 2 fades it while leaving the window
// alone, and does not call scriptController. Any other mode fades it and calls scriptController
// when the fade is over. Outside mode 2 every way must reach scriptController once, or the story
// would stand still with its window hidden.
void AdvScene::deleteCharacter(int mode) {
    const int charafade = pageValue(m_PageNum - 1, CharaFade);
    // While a character leaves the window is hidden, which also turns taps away: a tap in a fade of
    // charafade 0 would otherwise reveal the new page's text under the old speaker's plate.
    if (mode != 2) {
        setTextLayerVisible(false);
    }
    Node* picture = pictureLayer()->getChildByTag(characterTag(pageValue(m_PageNum - 1, Face)));
    if (picture && picture->name() == kLeavingName) {
        picture = nullptr;
    }
    if (!picture) {
        // After a branch skip the page before is one that was not shown, and its face may not be
        // the one on screen: whatever character is shown leaves at once and the page goes on.
        if (Node* shown = shownCharacter()) {
            removeCharacterAt(shown);
        }
        if (mode != 2) {
            scriptController();
        }
        return;
    }
    if (mode == 1) {
        removeCharacterAt(picture);
        scriptController();
        return;
    }
    // Marked before the fade starts, because the picture keeps its tag meanwhile: createCharacter
    // and shownCharacter then pass over it, and a new picture with the same face can be added
    // beside it.
    picture->setName(kLeavingName);
    if (mode == 2) {
        picture->runAction(Sequence::create(FadeOut::create(0.36f), RemoveSelf::create()));
        return;
    }
    // Ends a floating movement and also a fade-in not yet finished, whose last step would call
    // showWindow while the character is leaving.
    picture->stopAllActions();
    picture->runAction(
        Sequence::create(FadeOut::create(charafade / 50.0f + 0.2f), CallFuncN::create([this](Node* node) {
                             // Removing the node can destroy the running action and with it this
                             // lambda and its captured pointer. The copy on the stack stays valid
                             // for the call that follows.
                             AdvScene* scene = this;
                             node->removeFromParent();
                             scene->scriptController();
                         })));
}

// --- Text window and reveal -------------------------------------------------------------------

float AdvScene::talkWindowScale(float talkWidth) const {
    // The window keeps its size where it fits, and narrows to the visible width on tall screens.
    if (talkWidth <= 0) {
        return 1;
    }
    // On a visible width of 960 a window 1200 wide is scaled to 940.8 / 1200 = 0.784; one 900 wide
    // stays at 1. The check above keeps a picture without width from dividing by zero.
    return std::min(1.0f, m_VisibleSize.width * 0.98f / talkWidth);
}

// Builds the window, its backing and the speaker's plate in the text layer. It must run before
// createText, which reads the window's position, size and scale to place the lines. It adds
// without removing, so accessibilityChanged takes the old nodes out first.
void AdvScene::createWindow() {
    Node* layer = textLayer();
    const float centreX = m_VisibleOrigin.x + m_VisibleSize.width / 2;
    Sprite* talk = Sprite::create("talk_window.png");
    Size talkSize;
    float scale = 1;
    Vec2 talkPosition{centreX, m_BgHeight};
    if (talk) {
        scale = talkWindowScale(talk->contentSize().width);
        talkSize = {talk->contentSize().width * scale, talk->contentSize().height * scale};
        talkPosition.y = m_BgHeight + 0.04f * talkSize.height;
        talk->setAnchorPoint({0.5f, 0});
        talk->setPosition(talkPosition);
        talk->setScale(scale);
        layer->addChild(talk, TagTalkWindow, TagTalkWindow);
        Accessibility::addOpaqueBacking(*layer, *talk, TagContrastWindow);
    }
    // The plate rests on the window's top edge, at its left, and narrows with it.
    Sprite* plate = makeSprite("speaker_window.png", {0, 0},
                               {centreX - 0.48f * talkSize.width, talkPosition.y + 1.05f * talkSize.height},
                               scale, scale);
    if (plate) {
        layer->addChild(plate, TagSpeakerPlate, TagSpeakerPlate);
        // This sprite is loaded for its measurements and is not added to the layer: the picture
        // holds seven names of equal height, one below the other.
        if (Sprite* names = Sprite::create("speaker_name.png")) {
            const Size whole = names->contentSize();
            const float strip = whole.height / 7;
            const Size plateSize = plate->contentSize();
            // Strip i belongs to speaker i + 2. All strips lie hidden on the same spot in the
            // middle of the plate, and showSpeaker makes the right one visible.
            for (int i = 0; i < 7; ++i) {
                Sprite* name = Sprite::create("speaker_name.png", Rect(0, strip * i, whole.width, strip));
                if (!name) {
                    continue;
                }
                name->setPosition(plateSize.width / 2, plateSize.height / 2);
                name->setVisible(false);
                // Strip 5 is speaker 7, whose lines showText draws in the same pink.
                if (i == 5) {
                    name->setColor({255, 75, 150});
                }
                plate->addChild(name, TagSpeakerName + i, TagSpeakerName + i);
            }
        }
    }
    // The layer stays hidden until showSpeaker shows it, so an empty window does not appear while
    // the page is still being staged.
    layer->setVisible(false);
}

void AdvScene::createText() {
    Node* layer = textLayer();
    Node* talk = layer->getChildByTag(TagTalkWindow);
    const Vec2 talkPosition =
        talk ? talk->position() : Vec2{m_VisibleOrigin.x + m_VisibleSize.width / 2, m_BgHeight};
    const float talkWidth = talk ? talk->contentSize().width : 0;
    const float talkHeight = talk ? talk->contentSize().height : 0;
    const float talkScale = talk ? talk->scale() : 1;
    float lineHeight = 26;
    // The system font's real line height differs from its nominal size, so it is measured on a
    // sample; 26 stands in if no label can be made.
    if (Label* probe = Label::createWithSystemFont("仮", "", 26)) {
        lineHeight = probe->contentSize().height;
    }
    // Three lines at a pitch of 1.2 line heights, centred in the window; a font too tall for the
    // window is drawn smaller rather than spilling over the bar below.
    const float blockHeight = lineHeight * (1.2f * (MaxLines - 1) + 1);
    float textScale = talkScale;
    // Both heights are unscaled here. With a line height of 30 the three lines take 30 * 3.4 =
    // 102; in a window 110 high they may take 94.6, so the text is drawn at about 0.93 of the
    // window's scale.
    if (talk && blockHeight > 0.86f * talkHeight) {
        textScale *= 0.86f * talkHeight / blockHeight;
    }
    const float pitch = 1.2f * lineHeight * textScale;
    // The labels are anchored at their top left corner and y grows upwards. Half the sum of both
    // heights above the window's foot centres the block: a window 100 high with a block of 80 has
    // its first line at 90 and ends at 10.
    const float firstTop = talkPosition.y + (talkHeight * talkScale + blockHeight * textScale) / 2;
    const float left = talkPosition.x - (talkWidth * 0.5f - m_VisibleSize.width * 0.04f) * talkScale;
    // The same margin on the right: a line wider than that is narrowed to fit (see showText).
    m_TextWidth = std::max(0.0f, 2 * (talkPosition.x - left));
    for (int i = 0; i < MaxLines; ++i) {
        Label* label = Label::createWithSystemFont("", "", 26);
        if (!label) {
            continue;
        }
        label->setAnchorPoint({0, 1});
        label->setTextColor({255, 255, 255, 255});
        label->setScale(textScale);
        label->setPosition(left, firstTop - pitch * static_cast<float>(i));
        layer->addChild(label, TagTextLine + i, TagTextLine + i);
        // If a label can't be made its slot stays null, which is why the other methods test the
        // slot before they use it.
        m_TextLabel[i] = label;
    }
    m_TextScale = textScale;
    // At the standard size m_RowPitch stays 0, and this makes layoutPageText and showText keep one
    // row per line and narrow it to fit. For any other size fitWindowToRows sets the pitch, and
    // lines are broken into rows instead.
    if (Accessibility::textSizeStep() != Accessibility::TextStandard) {
        m_FontSize = 26 * Accessibility::textScale();
        for (auto& label : m_TextLabel) {
            if (label) {
                label->setSystemFontSize(m_FontSize);
            }
        }
        int rows = 1;
        // The window is made for the chapter's fullest page, so its height does not change from
        // page to page. m_TextWidth, m_TextScale and m_FontSize must be set before this loop, as
        // pageRows works with all three.
        for (int page = 0; page <= m_EndPageNum && page < MaxPages; ++page) {
            rows = std::max(rows, pageRows(page));
        }
        fitWindowToRows(rows);
    }
}

int AdvScene::pageRows(int page) const {
    int rows = 0;
    for (int line = 0; line < MaxLines; ++line) {
        // The label is drawn at m_TextScale, so the width is turned back into unscaled units
        // before the line is broken: 800 on screen at a scale of 0.8 gives room for 1000.
        rows += TextRows(text(page, line), m_FontSize, m_TextWidth / m_TextScale).count();
    }
    return rows;
}

// Stretches the window upwards for the given number of rows and sets m_WindowRows, m_RowPitch and
// m_RowsTop, from which layoutPageText places the lines. It can be called again for more rows.
void AdvScene::fitWindowToRows(int rows) {
    Node* layer = textLayer();
    Node* talk = layer ? layer->getChildByTag(TagTalkWindow) : nullptr;
    if (!talk || talk->contentSize().height <= 0) {
        return;
    }
    float lineHeight = m_FontSize * 1.2f;
    if (Label* probe = Label::createWithSystemFont("仮", "", m_FontSize)) {
        lineHeight = probe->contentSize().height;
    }
    lineHeight *= m_TextScale;
    // The rows take at most 86 % of the window's height, as the three standard lines do; the window
    // grows upwards from its foot, the plate with it, and stays below the top of the screen.
    const float block = lineHeight * (1.2f * static_cast<float>(std::max(rows, 1) - 1) + 1);
    // scaleX still holds the scale from createWindow, while scaleY may have been stretched by an
    // earlier call. Measuring with scaleX keeps the usual height the same however often this runs.
    const float usual = talk->contentSize().height * talk->scaleX();
    const Node* plate = layer->getChildByTag(TagSpeakerPlate);
    const float plateHeight = plate ? plate->contentSize().height * plate->scaleY() : 0;
    // The plate stands at 1.05 window heights above the foot, so this is the window height at
    // which the plate's top reaches 98 % of the visible height.
    const float highest = (m_VisibleOrigin.y + 0.98f * m_VisibleSize.height - plateHeight - talk->positionY()) / 1.05f;
    // The window grows as the rows need, up to the highest allowed, but does not fall below its
    // usual height. With a usual height of 200 and a limit of 280, a block of 258 asks for 300 and
    // gets 280.
    const float height = std::min(std::max(usual, block / 0.86f), std::max(usual, highest));
    talk->setScaleY(height / talk->contentSize().height);
    if (Node* movable = layer->getChildByTag(TagSpeakerPlate)) {
        movable->setPosition(movable->positionX(), talk->positionY() + 1.05f * height);
    }
    // The backing was made for the window's former height, so it is taken out and made anew once
    // the new scale is set.
    layer->removeChildByTag(TagContrastWindow);
    Accessibility::addOpaqueBacking(*layer, *talk, TagContrastWindow);
    m_WindowRows = std::max(rows, 1);
    m_RowPitch = 1.2f * lineHeight;
    // Half the sum of both heights above the foot centres the rows, as in createText.
    m_RowsTop = talk->positionY() + (height + block) / 2;
}

// Rebuilds the window and its lines for changed settings while the chapter goes on. The order
// matters: old nodes out, fields back to their standard values, then window before text. Before
// the frame is built, or after the scene has handed over, there is nothing to rebuild.
void AdvScene::accessibilityChanged() {
    Node* layer = textLayer();
    if (!m_FrameBuilt || m_SceneReplaced || !layer) {
        return;
    }
    // Kept because createWindow hides the layer and showSpeaker shows it; without it a window
    // hidden by the staging would appear too early.
    const bool visible = layer->isVisible();
    for (int tag : {TagTalkWindow, TagContrastWindow, TagSpeakerPlate}) {
        layer->removeChildByTag(tag);
    }
    for (int line = 0; line < MaxLines; ++line) {
        layer->removeChildByTag(TagTextLine + line);
        m_TextLabel[line] = nullptr;
        m_TextRows[line] = TextRows();
    }
    // createText changes these fields for a non-standard size alone, so they are reset here. A
    // pitch left above 0 would keep breaking lines into rows after a return to the standard size.
    m_FontSize = 26;
    m_WindowRows = MaxLines;
    m_RowPitch = 0;
    createWindow();
    createText();
    showSpeaker();
    layer->setVisible(visible);
    // A page on screen (revealing or complete) is shown whole in the new window; one still waiting
    // for its window lays itself out when it comes.
    if (isPageStill() && (m_NextReady || getActionByTag(RevealActionTag))) {
        layoutPageText();
        completeText();
    }
}

// Breaks the page's lines into rows and places the labels. It must run before the page's first
// showText, which takes its visible text from m_TextRows.
void AdvScene::layoutPageText() {
    // Only a window built for a text size above the standard one lays out rows.
    if (m_RowPitch <= 0) {
        return;
    }
    int rows = 0;
    for (int line = 0; line < MaxLines; ++line) {
        m_TextRows[line] = TextRows(text(m_PageNum, line), m_FontSize, m_TextWidth / m_TextScale);
        rows += m_TextRows[line].count();
    }
    // A page the chapter's window was not made for (content reloaded since): the window grows.
    if (rows > m_WindowRows) {
        fitWindowToRows(rows);
    }
    // Counts the rows above the current line: lines of 2, 1 and 1 rows start at rows 0, 2 and 3.
    // An empty label slot still counts, so the lines below keep their places.
    int before = 0;
    for (int line = 0; line < MaxLines; ++line) {
        if (Label* label = m_TextLabel[line].get()) {
            label->setPosition(label->positionX(), m_RowsTop - m_RowPitch * static_cast<float>(before));
        }
        before += m_TextRows[line].count();
    }
}

void AdvScene::showSpeaker() {
    // Also the step that brings the window back after the staging hid it, and it does so even if
    // the layer has no plate.
    setTextLayerVisible(true);
    Node* layer = textLayer();
    Node* plate = layer ? layer->getChildByTag(TagSpeakerPlate) : nullptr;
    if (!plate) {
        return;
    }
    const int speaker = pageValue(m_PageNum, Speaker);
    // Speakers 0 and 1 have no plate. From 2 on the name strip is the number less 2: speaker 2
    // shows strip 0 and speaker 8 strip 6.
    plate->setVisible(speaker >= 2);
    for (int i = 0; i < 7; ++i) {
        if (Node* name = plate->getChildByTag(TagSpeakerName + i)) {
            name->setVisible(i == speaker - 2);
        }
    }
}

void AdvScene::speakPage() const {
    // The list is written out for three lines. If MaxLines grows, the added entries stay empty and
    // those lines are not spoken until they are listed here too.
    const std::string lines[MaxLines] = {text(m_PageNum, 0), text(m_PageNum, 1), text(m_PageNum, 2)};
    Accessibility::speakPage(pageValue(m_PageNum, Speaker), lines, MaxLines);
}

// The last step of the staging, called once the character has come in. Rows are laid out before
// any text is shown, the whole page is spoken at once whatever the reveal's speed, and the effects
// start together with the first letters.
void AdvScene::showWindow() {
    layoutPageText();
    speakPage();
    if (m_TextSeconds <= 0) {
        completeText(); // the reader asked for whole pages at once
    } else {
        showText();
    }
    showProduction();
}

// Draws the current line up to m_ShownBytes and schedules one step that calls it again: first for
// more of the line, then for the next line, and after the last one to light the next button.
// completeText drives the same method with an interval of 0, setting m_LineIndex and m_ShownBytes
// itself before each call.
void AdvScene::showText() {
    if (m_LineIndex < 0 || m_LineIndex >= MaxLines) {
        return;
    }
    const std::string& line = text(m_PageNum, m_LineIndex);
    m_LineLength = static_cast<int>(line.size());
    // Keeps the count within the line, as the substr below must not start or run on a count from a
    // longer text.
    m_ShownBytes = std::clamp(m_ShownBytes, 0, m_LineLength);
    if (Label* label = m_TextLabel[m_LineIndex].get()) {
        const int speaker = pageValue(m_PageNum, Speaker);
        label->setTextColor(Accessibility::textColor(speaker == 0   ? Color4B{38, 178, 255, 255}
                                                     : speaker == 7 ? Color4B{255, 75, 150, 255}
                                                                    : Color4B{255, 255, 255, 255}));
        if (m_RowPitch > 0) {
            // Rows broken to the window's width at the page's start (layoutPageText).
            label->setString(m_TextRows[m_LineIndex].shown(m_ShownBytes));
        } else {
            // The width is fitted while nothing of the line is shown yet. This is why completeText
            // calls showText with 0 bytes for each line before it shows the line whole.
            if (m_ShownBytes == 0) {
                fitLineWidth(*label, line);
            }
            // The count is in bytes, so it must stand between two UTF-8 characters; a cut inside
            // one would hand the label a broken string.
            label->setString(line.substr(0, static_cast<size_t>(m_ShownBytes)));
        }
    }
    // One reveal step at most is pending, so repeated calls from completeText replace each other's
    // step. The tag also tells isPageAtRest, stepSkip and accessibilityChanged that the page is
    // being revealed.
    stopActionByTag(RevealActionTag);
    Action* step = Sequence::create(DelayTime::create(m_TextInterval), CallFunc::create([this] {
                                        if (m_ShownBytes < m_LineLength) {
                                            m_ShownBytes =
                                                nextRevealBytes(text(m_PageNum, m_LineIndex), m_ShownBytes);
                                            showText();
                                        } else if (m_LineIndex >= MaxLines - 1) {
                                            showNextBtn(true);
                                        } else {
                                            ++m_LineIndex;
                                            m_ShownBytes = 0;
                                            showText();
                                        }
                                    }));
    step->setTag(RevealActionTag);
    runAction(step);
}

void AdvScene::fitLineWidth(Label& label, const std::string& line) const {
    // Measured once per line, on the whole line, so the text does not shrink while it appears.
    label.setString(line);
    const float width = label.contentSize().width;
    // The scale is reset first, since the label may still be narrowed from the page before. The
    // measured width is unscaled: 1000 at a scale of 0.8 takes 800, and with 720 allowed the
    // horizontal scale becomes 0.72 while the height keeps 0.8.
    label.setScale(m_TextScale, m_TextScale);
    if (width * m_TextScale > m_TextWidth && width > 0) {
        label.setScale(m_TextWidth / width, m_TextScale);
    }
}

// --- Staging effects ---------------------------------------------------------------------------------

void AdvScene::whiteFlash(float seconds, bool triple) {
    Node* pictures = pictureLayer();
    // A flash still fading from before is taken out, so two do not add up.
    pictures->removeChildByTag(TagWhiteFlash);
    Sprite* flash = Sprite::create("white_chip.png");
    if (!flash) {
        return;
    }
    const Size size = flash->contentSize();
    if (size.width > 0 && size.height > 0) {
        flash->setScale(m_VisibleSize.width / size.width, m_VisibleSize.height / size.height);
    }
    flash->setPosition(m_VisibleOrigin.x + m_VisibleSize.width / 2,
                       m_VisibleOrigin.y + m_VisibleSize.height / 2);
    pictures->addChild(flash, TagWhiteFlash, TagWhiteFlash);
    // Reduced motion: one faint veil that fades slowly, never a burst of white.
    const Accessibility::Flash style = Accessibility::flash(seconds);
    flash->setOpacity(style.opacity);
    if (!triple || Accessibility::reducedMotion()) {
        flash->runAction(Sequence::create(FadeOut::create(style.seconds), RemoveSelf::create()));
        return;
    }
    // Makes a new action at each call, because the sequence below needs two separate ones.
    const auto opaque = [] { return CallFuncN::create([](Node* node) { node->setOpacity(255); }); };
    // With 0.1 s a flash, the three flashes and their pauses of 0.3 and 0.1 s last 0.7 s together.
    // The node then removes itself.
    flash->runAction(Sequence::create(FadeOut::create(seconds), DelayTime::create(0.3f), opaque(),
                                      FadeOut::create(seconds), DelayTime::create(0.1f), opaque(),
                                      FadeOut::create(seconds), RemoveSelf::create()));
}

// Moves the layer between the corners of a small box around its place of rest. The amplitude is a
// share of the visible size: 0.01 on 960 by 640 gives 9.6 sideways and 6.4 up and down. A null
// layer is passed over.
void AdvScene::shake(Node* layer, float amplitude, float stepSeconds, bool background, bool longForm) {
    if (!layer) {
        return;
    }
    // A layer at rest sits at the origin; a shake cut short by the next page must not shift it.
    layer->stopAllActions();
    layer->setPosition(0, 0);
    // Tested after the layer is back at the origin, so a shake under way ends cleanly when reduced
    // motion is on.
    if (Accessibility::reducedMotion()) {
        return;
    }
    const float x = 0, y = 0;
    const float dx = amplitude * m_VisibleSize.width, dy = amplitude * m_VisibleSize.height;
    const Vec2 a{x + dx, y + dy}, b{x + dx, y - dy}, c{x - dx, y + dy}, d{x - dx, y - dy};
    std::vector<Vec2> corners;
    if (background) {
        // Together with the return to the origin a short background shake has 5 moves and a long
        // one 15; the window has 9 and 21. At 0.046 s a move the long background shake lasts 0.69
        // s.
        const int rounds = longForm ? 3 : 1;
        for (int i = 0; i < rounds; ++i) {
            corners.insert(corners.end(), {a, d, c, b});
        }
        if (longForm) {
            corners.insert(corners.end(), {a, d});
        }
    } else {
        const int rounds = longForm ? 5 : 2;
        for (int i = 0; i < rounds; ++i) {
            corners.insert(corners.end(), {c, b, a, d});
        }
    }
    // Every shake must end at the origin, as the pictures and the text are placed for a layer at
    // rest there.
    corners.push_back({x, y});
    std::vector<FiniteTimeAction*> moves;
    for (const Vec2& corner : corners) {
        moves.push_back(MoveTo::create(stepSeconds, corner));
    }
    layer->runAction(Sequence::create(moves));
}

void AdvScene::showProduction() {
    constexpr float flashSeconds = 0.1f;
    constexpr float backgroundStep = 0.046f;
    // Half the background's step, so the window trembles about twice as fast as the pictures
    // behind it.
    constexpr float windowStep = 0.023f;
    constexpr float amplitude = 0.01f;
    Node* pictures = pictureLayer();
    Node* window = textLayer();
    switch (pageValue(m_PageNum, Production)) {
    case 2:
        whiteFlash(0.2f, false);
        break;
    case 3:
        shake(pictures, amplitude, backgroundStep * 0.8f, true, false);
        break;
    case 4:
        whiteFlash(flashSeconds, false);
        shake(pictures, amplitude, backgroundStep * 0.8f, true, false);
        break;
    case 5:
        shake(window, amplitude, windowStep * 1.2f, false, false);
        break;
    case 6:
        whiteFlash(flashSeconds, false);
        shake(window, amplitude, windowStep * 1.2f, false, false);
        break;
    case 7:
        shake(pictures, amplitude * 1.1f, backgroundStep, true, false);
        shake(window, amplitude * 1.1f, windowStep, false, false);
        break;
    case 8:
        whiteFlash(flashSeconds, false);
        shake(pictures, amplitude * 1.1f, backgroundStep, true, false);
        shake(window, amplitude * 1.1f, windowStep, false, false);
        break;
    case 9:
        whiteFlash(flashSeconds, true);
        shake(pictures, amplitude * 1.5f, backgroundStep, true, true);
        shake(window, amplitude * 1.5f, windowStep * 1.1f, false, true);
        break;
    default:
        break; // 1 is the black mask (createBgImage), 10 the dimmed character (createCharacter)
    }
}

// --- Music and sound cues ------------------------------------------------------------------------------

void AdvScene::soundController(float) {
    soundControllerFor(m_PageNum);
}

// Settles the music first and then the page's sound cue. The music goes on untouched if the page
// before had the same track and it is playing; otherwise it changes, or stops when the track
// number falls to 0.
void AdvScene::soundControllerFor(int page) {
    Audio& audio = Audio::shared();
    const int bgm = pageValue(page, Bgm);
    const int previousBgm = pageValue(page - 1, Bgm);
    const bool playing = audio.isMusicPlaying();
    enum class Music { None, Change, Stop };
    Music action = Music::None;
    if (bgm != 0) {
        action = (page > 0 && playing && bgm == previousBgm) ? Music::None : Music::Change;
    } else if (page > 0 && previousBgm != 0) {
        action = Music::Stop;
    }
    // Overrides the choice above: this scene is giving way to its re-creation, so its music is
    // faded out even if the page names a new track.
    if (m_MusicChange) {
        action = Music::Stop;
    }
    if (action != Music::None) {
        if (playing || m_MusicChange) {
            CallFunc* then = action == Music::Stop ? CallFunc::create([] { Audio::shared().stopMusic(); })
                                                   : CallFunc::create([this] { playBGM(); });
            runAction(Sequence::create(MusicFade::create(0.5f, 0.0f, false), then));
        } else {
            // A stop with no music playing also comes here. For the current page the track number
            // is then 0, and playBGM starts nothing for it.
            playBGM();
        }
    }

    // A scene that has handed over to its re-creation only fades its music out: the new scene plays
    // the page's cue, which would otherwise sound twice.
    if (m_SceneReplaced) {
        return;
    }
    static constexpr std::pair<int, const char*> cues[] = {
        {101, "jin_bus_start.mp3"},   {102, "jin_knock.mp3"},    {103, "jin_open_door.mp3"},
        {104, "jin_shock_heavy.mp3"}, {105, "jin_light_on.mp3"}, {108, "jin_shock_light.mp3"},
        {109, "jin_mara.mp3"},        {110, "jin_scream.mp3"},   {111, "jin_shock.mp3"}};
    const int se = pageValue(page, Se);
    if (se == 106) {
        // The loop runs on over the following pages until cue 107. The flag keeps a second loop
        // from starting on top of it when another page asks for 106.
        if (!m_RiverLoop) {
            audio.playEffect("jin_rivier.mp3", Loop::Forever, 1.0f, 0.0f, 1.0f);
            m_RiverLoop = true;
        }
        return;
    }
    if (se == 107) {
        // Cue 107 ends all effects that are sounding, not the river alone.
        audio.stopAllEffects();
        m_RiverLoop = false;
        return;
    }
    // A number that is not in the table plays nothing.
    for (const auto& [number, cue] : cues) {
        if (number == se) {
            audio.playEffect(cue, Loop::Once, 1.0f, 0.0f, 1.0f);
        }
    }
}

void AdvScene::playBGM() {
    const int bgm = pageValue(m_PageNum, Bgm);
    logInfo("BGM再生:%d", bgm);
    DataManager::sharedDataManager()->setVolume();
    // Track 7 plays bgm_7.mp3. A number outside 1 to 13 and other than 20, 0 included, starts
    // nothing and leaves what is playing as it is.
    if (bgm >= 1 && bgm <= 13) {
        Audio::shared().playMusic(numbered("bgm_%lld.mp3", bgm), Loop::Forever);
    } else if (bgm == 20) {
        Audio::shared().playMusic("bgm_meiso_mara.mp3", Loop::Forever);
    }
}
