// The chapter title card that opens every chapter, and the verse shown at one page of chapter 9.
#include "app/DataManager.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "story/AdvScene.h"
#include "text/UiText.h"

#include <array>
#include <cstdio>

using namespace engine;

namespace {

// Stages two set pieces of a chapter: the title card and a verse of eight lines. The card fades
// in, plays its jingle and then shows a blinking hint; dismissing it stops these and, once it has
// faded out, opens the current page. The verse is driven by repeated calls of one method:
// m_BuddhaStep remembers between them whether the lines are appearing, being hurried or complete.
constexpr int kVerseActionTag = 7002;
constexpr int kVerseLines = 8;

// Scales the node down, keeping its shape, so that it is at most `width` wide in its parent.
void fitToWidth(Node& node, float width) {
    // The content size leaves out the node's own scale. A node 600 wide at scale 1 with a limit of
    // 450 has both scales multiplied by 0.75; one that already fits is not enlarged.
    const float shown = node.contentSize().width * node.scaleX();
    if (shown > width && shown > 0) {
        node.setScale(node.scaleX() * width / shown, node.scaleY() * width / shown);
    }
}

} // namespace

// --- Title card ------------------------------------------------------------------------------------

void AdvScene::showChapterTitle() {
    barLayer()->setVisible(false);
    showAd(false);
    const DataManager* data = DataManager::sharedDataManager();
    Sprite* card = makeSprite(
        "chapter_title_bg.jpg", {0.5f, 0.5f},
        {m_VisibleOrigin.x + m_VisibleSize.width / 2, m_VisibleOrigin.y + m_VisibleSize.height / 2},
        data->m_BgCorrection, data->m_BgCorrection);
    if (!card) {
        return; // the first tap still opens page 0
    }
    card->setOpacity(0);
    addChild(card, TagTitleCard, TagTitleCard);
    const Size cardSize = card->contentSize();
    const float adScale = data->m_AdHeightCorrection;
    // On a screen narrower than the card the title and the hint narrow to the visible width.
    const float fitWidth = 0.94f * m_VisibleSize.width / card->scale();
    // The jingle starts at 0.3 s and the hint appears at 3.3 s. The sizes are captured by value
    // because the callback runs after this method has returned.
    card->runAction(Sequence::create(
        FadeIn::create(0.3f),
        CallFunc::create([this] { m_TitleJingleId = Audio::shared().playEffect("jin_chapter_title.mp3"); }),
        DelayTime::create(3.0f), CallFuncN::create([cardSize, adScale, fitWidth](Node* node) {
            Sprite* hint =
                makeSprite("chapter_start_advise.png", {0.5f, 0.5f},
                           {0.5f * cardSize.width, 0.15f * cardSize.height}, adScale * 0.9f, adScale * 0.9f);
            if (!hint) {
                return;
            }
            fitToWidth(*hint, fitWidth);
            hint->setOpacity(0);
            node->addChild(hint, TagTitleHint, TagTitleHint);
            hint->runAction(
                RepeatForever::create(Sequence::create(FadeIn::create(0.3f), DelayTime::create(0.3f),
                                                       FadeOut::create(0.6f), DelayTime::create(0.3f))));
        })));

    char title[64];
    std::snprintf(title, sizeof title, "chapter_title_%d.png", m_SelectChapter);
    if (Sprite* text = makeSprite(title, {0.5f, 0.5f}, {0.5f * cardSize.width, 0.57f * cardSize.height},
                                  adScale, adScale)) {
        fitToWidth(*text, fitWidth);
        text->setOpacity(0);
        card->addChild(text, TagTitleText, TagTitleText);
        text->runAction(FadeIn::create(0.3f));
    }
}

void AdvScene::deleteChapterTitle() {
    m_TitleClosed = true;
    if (m_TitleJingleId != 0) {
        Audio::shared().stopEffect(m_TitleJingleId);
    }
    Audio::shared().playEffect("se_decision.mp3");
    // Runs at once when there is no card, otherwise at the end of the card's fade, so it captures
    // only `this` and none of this method's locals.
    const auto openPage = [this] {
        removeChildByTag(TagTitleCard);
        barLayer()->setVisible(true);
        if (Node* ad = getChildByTag(TagAdImage)) {
            ad->setVisible(true);
        }
        showAd(true);
        createBgImage();
        // The page number is copied so that the timer, 0.2 s later, still names the page it was
        // set for even if m_PageNum has moved on.
        const int page = m_PageNum;
        scheduleOnce([this, page](float) { soundControllerFor(page); },
                     "soundController" + std::to_string(page), 0.2f);
    };
    Node* card = getChildByTag(TagTitleCard);
    if (!card) {
        openPage();
        return;
    }
    // The card's own timeline (jingle, hint) must not go on once it is dismissed.
    card->stopAllActions();
    card->removeChildByTag(TagTitleHint);
    if (Node* text = card->getChildByTag(TagTitleText)) {
        // The title may still be fading in; stopping that first keeps two fades from setting its
        // opacity at once.
        text->stopAllActions();
        text->runAction(FadeOut::create(0.3f));
    }
    card->runAction(Sequence::create(FadeOut::create(0.3f), CallFunc::create(openPage)));
}

// --- Verse -------------------------------------------------------------------------------------------

void AdvScene::showBuddhaMessage() {
    logInfo("ブッダメッセージ表示:%d", m_PageNum);
    Node* pictures = pictureLayer();
    // Each call moves the verse on: at 0 it lays out the lines and goes to 1, at 1 it hurries
    // them, at 2 it removes them and returns to 0. Step 3 covers the short fade after a hurry;
    // calls made then reach the default and do nothing.
    switch (m_BuddhaStep) {
    case 0: {
        m_BuddhaStep = 1;
        setTextLayerVisible(false);
        if (Node* mask = pictures->getChildByTag(TagBlackMask)) {
            mask->setVisible(true);
        }
        // One scale for the eight lines: the widest must fit the visible width.
        float scale = DataManager::sharedDataManager()->m_SizeCorrection * 0.8f;
        std::array<Label*, kVerseLines> lines{};
        for (int i = 0; i < kVerseLines; ++i) {
            lines[i] = Label::createWithSystemFont(UiText::current().verse[i], "", 32);
            const float width = lines[i] ? lines[i]->contentSize().width : 0;
            if (width * scale > 0.94f * m_VisibleSize.width) {
                scale = 0.94f * m_VisibleSize.width / width;
            }
        }
        for (int i = 0; i < kVerseLines; ++i) {
            Label* line = lines[i];
            if (!line) {
                continue;
            }
            const float e = i < 4 ? 0.0f : 0.05f;
            line->setTextColor({255, 255, 255, 255});
            line->enableOutline({255, 191, 17, 255}, 1);
            line->setOpacity(0);
            line->setScale(scale);
            line->setPosition(m_VisibleOrigin.x + m_VisibleSize.width / 2,
                              m_VisibleOrigin.y +
                                  m_VisibleSize.height * (0.8f - 0.05f * static_cast<float>(i) - e));
            pictures->addChild(line, TagVerse + i, TagVerse + i);
            line->runAction(
                Sequence::create(DelayTime::create(1.5f * static_cast<float>(i)), FadeIn::create(1.0f)));
        }
        // The last line is complete 1.5 s × 7 + 1 s after the page starts.
        Action* done =
            Sequence::create(DelayTime::create(1.5f * (kVerseLines - 1) + 1.0f), CallFunc::create([this] {
                                 m_BuddhaStep = 2;
                                 showNextBtn(true);
                             }));
        // The tag lets a hurrying call cancel this action. Left running, it would set step 2
        // later, even after the verse had been closed and the step was back at 0.
        done->setTag(kVerseActionTag);
        runAction(done);
        break;
    }
    case 1:
        m_BuddhaStep = 3;
        stopActionByTag(kVerseActionTag);
        // The 0.3 s wait outlasts the 0.2 s fade below, so the next call can close the verse only
        // after that fade has had its time.
        runAction(Sequence::create(DelayTime::create(0.3f), CallFunc::create([this] { m_BuddhaStep = 2; })));
        for (int i = 0; i < kVerseLines; ++i) {
            if (Node* line = pictures->getChildByTag(TagVerse + i)) {
                line->stopAllActions();
                line->runAction(FadeIn::create(0.2f));
            }
        }
        break;
    case 2:
        m_BuddhaStep = 0;
        for (int i = 0; i < kVerseLines; ++i) {
            pictures->removeChildByTag(TagVerse + i);
        }
        setTextLayerVisible(true);
        break;
    default:
        break;
    }
}
