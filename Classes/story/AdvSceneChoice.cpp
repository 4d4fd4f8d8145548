// The chapter's yes/no question: its buttons, the first-choice tutorial hint, the answer's
// production and its feather reward.
#include "app/DataManager.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "overlay/MenuLayer.h"
#include "story/AdvScene.h"
#include "text/UiText.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

using namespace engine;

namespace {

// Asks the chapter's yes/no question and carries the answer through. The buttons are placed above
// the text window, higher still when the first-choice hint is shown. A press saves the answer,
// swaps the menu for a blinking copy of the chosen button, pays the feathers and, after the blink,
// goes to the next page. The menu and that copy use the same tag, so a check for an open question
// has to look at the node's type as well. Saved flags decide whether a press still counts and
// whether the hint appears.
std::string questionFile(int chapter) {
    char name[64];
    std::snprintf(name, sizeof name, "select_message_%d.png", chapter);
    return name;
}

// The upper (yes) or lower (no) half of the chapter's question picture; null when it is missing.
Sprite* questionHalf(int chapter, bool lower) {
    const std::string file = questionFile(chapter);
    Sprite* whole = Sprite::create(file);
    if (!whole) {
        return nullptr;
    }
    const Size size = whole->contentSize();
    // The rectangle is measured from the picture's top, so the lower half starts at half the
    // height: a 400 x 200 picture gives (0, 100, 400, 100) for no.
    return Sprite::create(file, Rect(0, lower ? size.height / 2 : 0, size.width, size.height / 2));
}

void centreIn(Node* child, Node* parent) {
    const Size size = parent->contentSize();
    child->setPosition(size.width / 2, size.height / 2);
}

} // namespace

float AdvScene::textWindowTop() const {
    Node* layer = textLayer();
    float top = m_BgHeight;
    for (int tag : {TagTalkWindow, TagSpeakerPlate}) {
        if (Node* node = layer ? layer->getChildByTag(tag) : nullptr) {
            // Adds the part of the node above its anchor to its position: at y 200, 100 high,
            // scale 1 and anchor 0.5, the top is 250. With neither node present the result stays
            // m_BgHeight.
            top = std::max(top, node->positionY() + node->contentSize().height * node->scaleY() *
                                                        (1 - node->anchorPoint().y));
        }
    }
    return top;
}

void AdvScene::showChoice() {
    Node* layer = textLayer();
    // The blinking answer holds this tag too, so a repeated call builds no second question over
    // the menu or over the answer.
    if (!layer || layer->getChildByTag(TagChoice)) {
        return;
    }
    const DataManager* data = DataManager::sharedDataManager();
    MenuItemSprite* yes = MenuItemSprite::createWithImage("select_button_yes.png",
                                                          [this](Node* sender) { callbackChoice(sender); });
    MenuItemSprite* no = MenuItemSprite::createWithImage("select_button_no.png",
                                                         [this](Node* sender) { callbackChoice(sender); });
    Menu* menu = Menu::create();
    if (!yes || !no || !menu) {
        // Without its buttons the question cannot be answered: the saved answer decides the branch.
        logError("AdvScene: the choice buttons of chapter %d cannot be built; the saved answer is read",
                 m_SelectChapter);
        Audio::shared().playEffect("se_next_page.mp3");
        goNextPage();
        return;
    }
    Audio::shared().playEffect("se_open_choice.mp3");
    const float W = m_VisibleSize.width;
    const float gap = 0.01f * m_VisibleSize.height;
    // Each button takes at most its half of the width, less a margin: on tall screens the background
    // scale would make them overlap and run off both edges.
    const float widest = std::max(yes->contentSize().width, no->contentSize().width);
    // Centred at 0.25 and 0.75 of the width, buttons 0.46 wide span 0.02 to 0.48 and 0.52 to 0.98.
    // With W 720 and a button 400 wide, the scale is at most 0.828.
    const float scale =
        widest > 0 ? std::min(data->m_BgCorrection, 0.46f * W / widest) : data->m_BgCorrection;
    const float buttonHeight = std::max(yes->contentSize().height, no->contentSize().height) * scale;

    // Halfway up the picture area, divided by the background scale; but above the text window (and
    // the first-choice hint) and below the top edge.
    float floor = textWindowTop() + gap;
    if (m_SelectChapter == 1 && !store().getBool("FirstChoice")) {
        floor = showChoiceHint(floor, gap);
    }
    // With m_BgHeight 300, a visible top of 1300 and a correction of 1.25 this gives 300 + 1000 x
    // 0.5 / 1.25 = 700.
    float y =
        m_BgHeight + (m_VisibleOrigin.y + m_VisibleSize.height - m_BgHeight) * 0.5f / data->m_BgCorrection;
    y = std::max(y, floor + buttonHeight / 2);
    // Applied last, so when room is short the top edge wins over the floor.
    y = std::min(y, m_VisibleOrigin.y + m_VisibleSize.height - gap - buttonHeight / 2);

    // The answers as the question's picture shows them.
    const UiTextTable& texts = UiText::current();
    const int answers =
        m_SelectChapter >= 0 && m_SelectChapter < static_cast<int>(std::size(texts.choiceAnswer))
            ? m_SelectChapter
            : 0;
    yes->setName(texts.choiceAnswer[answers][0]);
    no->setName(texts.choiceAnswer[answers][1]);
    // The tags carry the answer: callbackChoice reads 0 as yes and anything else as no, and
    // answerButton finds the buttons by the same numbers.
    yes->setTag(0);
    yes->setPosition(m_VisibleOrigin.x + 0.75f * W, y);
    yes->setScale(scale);
    no->setTag(1);
    no->setPosition(m_VisibleOrigin.x + 0.25f * W, y);
    no->setScale(scale);
    if (Sprite* upper = questionHalf(m_SelectChapter, false)) {
        centreIn(upper, yes);
        yes->addChild(upper);
    }
    if (Sprite* lower = questionHalf(m_SelectChapter, true)) {
        centreIn(lower, no);
        no->addChild(lower);
    }
    menu->addChild(yes, 0, 0);
    menu->addChild(no, 0, 1);
    menu->setPosition(0, 0);
    menu->setOpacity(0);
    layer->addChild(menu, TagChoice, TagChoice);
    menu->runAction(FadeIn::create(0.2f));
}

// Returns the height the answer buttons must stay above. A missing picture counts as zero height,
// so the layout still works out without it.
float AdvScene::showChoiceHint(float floor, float gap) {
    Node* layer = textLayer();
    const DataManager* data = DataManager::sharedDataManager();
    const float centreX = m_VisibleOrigin.x + m_VisibleSize.width / 2;
    float infoY = m_VisibleOrigin.y + m_VisibleSize.height * 0.47f * ((1 - data->m_SizeCorrection) / 2 + 1);
    Sprite* info = makeSprite("tutorial_info.png", {0.5f, 0.5f}, {centreX, infoY}, 1, 1);
    const float infoHeight = info ? info->contentSize().height : 0;
    MenuItemSprite* tap =
        MenuItemSprite::createWithImage("tutorial_tap.png", [this](Node* sender) { showTutorial(sender); });
    if (tap) {
        tap->setName(UiText::current().howToPlay);
    }
    Menu* tutorial = tap ? Menu::create() : nullptr;
    float tapScale = data->m_BgCorrection;
    float tapHeight = 0;
    if (tutorial) {
        if (tap->contentSize().width > 0) {
            tapScale = std::min(tapScale, 0.9f * m_VisibleSize.width / tap->contentSize().width);
        }
        tapHeight = tap->contentSize().height * tapScale;
    }
    // The button hangs just under the hint's picture; the pair is lifted off the text window.
    const float below = infoHeight / 2 + gap / 2 + tapHeight / 2;
    // `below` is the distance between the two centres. With a hint 200 high, a button 80 high and
    // a gap of 10 it is 145; a floor of 300 then needs infoY 485, which puts the button's centre
    // at 340 and its lower edge at 300.
    infoY = std::max(infoY, floor + below + tapHeight / 2);
    if (info) {
        info->setPosition(centreX, infoY);
        layer->addChild(info, TagTutorialInfo, TagTutorialInfo);
    }
    if (tutorial) {
        tap->setScale(tapScale);
        tap->setPosition(centreX, infoY - below);
        tutorial->addChild(tap);
        tutorial->setPosition(0, 0);
        tutorial->setOpacity(0);
        layer->addChild(tutorial, TagTutorialButton, TagTutorialButton);
        tutorial->runAction(
            RepeatForever::create(Sequence::create(FadeIn::create(0.6f), FadeOut::create(0.3f))));
    }
    return infoY + infoHeight / 2 + gap;
}

void AdvScene::callbackChoice(Node* sender) {
    m_NextReady = false;
    Store& saved = store();
    // Once ChoiceFlag is saved further presses are ignored, so a second press while the menu fades
    // neither changes the answer nor pays again.
    if (saved.getBool("ChoiceFlag") || !sender) {
        return;
    }
    saved.setBool("ChoiceFlag", true);
    Audio::shared().playEffect("se_select_choice.mp3");
    // True stands for no, here and in the value saved for the chapter.
    m_ChoiceResult = sender->tag() != 0;
    logInfo("選択肢を選択:%d", m_ChoiceResult ? 1 : 0);
    saved.setBool(DataManager::numberedKey("ChoiceResult", m_SelectChapter), m_ChoiceResult);
    Node* layer = textLayer();
    // Answering without opening the tutorial settles the hint as well: it is removed now and
    // showChoice will not build it while the flag stays set.
    if (!saved.getBool("FirstChoice")) {
        saved.setBool("FirstChoice", true);
        saved.flush();
        layer->removeChildByTag(TagTutorialInfo);
        layer->removeChildByTag(TagTutorialButton);
    }
    // The answer shows where its button was, at the button's scale.
    const Vec2 at = sender->position();
    const float scale = sender->scale();
    if (Node* menu = layer->getChildByTag(TagChoice)) {
        // The chosen answer takes the tag while the question fades away.
        menu->setTag(Node::InvalidTag);
        menu->runAction(Sequence::create(FadeOut::create(0.2f), RemoveSelf::create()));
    }
    showChosenAnswer(m_ChoiceResult, at, scale);
}

void AdvScene::showChosenAnswer(bool no, Vec2 at, float scale) {
    Node* layer = textLayer();
    Node* answer = Sprite::create(no ? "select_button_no.png" : "select_button_yes.png");
    if (!answer) {
        answer = Node::create(); // keeps the timeline of the answer without its picture
    }
    answer->setPosition(at);
    answer->setScale(scale);
    layer->addChild(answer, TagChoice, TagChoice);
    if (Sprite* half = questionHalf(m_SelectChapter, no)) {
        centreIn(half, answer);
        answer->addChild(half);
        // 1.66 s is the button's 0.26 s wait plus its 1.4 s blink, so both start their fade
        // together.
        half->runAction(Sequence::create(DelayTime::create(1.66f), FadeOut::create(0.6f)));
    }
    answer->runAction(Sequence::create(DelayTime::create(0.26f), Blink::create(1.4f, 3),
                                       FadeOut::create(0.6f), DelayTime::create(0.1f),
                                       CallFuncN::create([this](Node* node) {
                                           // Removing the node can destroy the action and, with
                                           // it, this lambda and its captures; the local copy
                                           // keeps the scene's pointer for the last call.
                                           AdvScene* scene = this;
                                           node->removeFromParent();
                                           scene->goNextPage();
                                       })));
    payChoiceReward(answer, m_ChoiceFeather[no ? 1 : 0]);
}

void AdvScene::payChoiceReward(Node* answer, int feathers) {
    const DataManager* data = DataManager::sharedDataManager();
    const float s = data->m_SizeCorrection;
    const Size answerSize{answer->contentSize().width * answer->scaleX(),
                          answer->contentSize().height * answer->scaleY()};
    if (Sprite* icon = makeSprite(
            "meiso_feather.png", {0.5f, 0.5f},
            {answer->positionX() - 0.1f * answerSize.width, answer->positionY() + 0.5f * answerSize.height},
            s * 0.45f, s * 0.45f)) {
        // Added to the text layer and not to the answer, which is removed after 2.36 s, while the
        // icon needs 2.6 s to rise and fade.
        textLayer()->addChild(icon);
        const Size iconSize = icon->contentSize();
        if (Label* count = Label::createWithBMFont("number_text.fnt", "×" + std::to_string(feathers))) {
            // A bitmap font's glyphs are in design units on either resource set already.
            count->setScale(s);
            count->setAnchorPoint({0, 0.5f});
            count->setPosition(1.8f * iconSize.width * icon->scale(), iconSize.height * icon->scale());
            icon->addChild(count);
            count->runAction(Sequence::create(DelayTime::create(2.0f), FadeOut::create(0.6f)));
        }
        icon->runAction(Sequence::create(
            EaseExponentialOut::create(MoveBy::create(2.0f, {0, 0.3f * answerSize.height * s})),
            FadeOut::create(0.6f), RemoveSelf::create()));
    }
    // Stands outside the picture's branch, so the feathers are credited even when the icon cannot
    // be made.
    DataManager::addToCount("FeatherNum", feathers);
}

bool AdvScene::isQuestionOpen() const {
    // The chosen answer takes the same tag while it blinks: only the question's menu counts.
    const Node* layer = textLayer();
    // dynamic_cast gives null for a null pointer too, so having no child under the tag also means
    // that no question is open.
    return layer && dynamic_cast<const Menu*>(layer->getChildByTag(TagChoice));
}

Node* AdvScene::answerButton(int answer) const {
    const Node* menu = isQuestionOpen() ? textLayer()->getChildByTag(TagChoice) : nullptr;
    return menu ? menu->getChildByTag(answer) : nullptr;
}

// Answers from code as if the button had been pressed; refused while an overlay is on the scene.
// True means the press was passed on: callbackChoice still ignores it when ChoiceFlag is set.
bool AdvScene::answerQuestion(int answer) {
    Node* button = answerButton(answer);
    if (!button || getChildByTag(TagOverlay)) {
        return false;
    }
    // callbackChoice hands the button's menu to a fade that ends in its removal; this reference
    // keeps the button alive until the call has returned.
    RefPtr<Node> keep(button);
    callbackChoice(button);
    return true;
}

void AdvScene::showTutorial(Node*) {
    // Opening the tutorial settles the hint just as a first answer does. The flag is saved and the
    // hint removed before the overlay is asked for, so both hold even when none opens.
    store().setBool("FirstChoice", true);
    store().flush();
    Node* layer = textLayer();
    layer->removeChildByTag(TagTutorialInfo);
    layer->removeChildByTag(TagTutorialButton);
    if (MenuLayer* overlay = openOverlay()) {
        overlay->showTutorial(0);
    }
}
