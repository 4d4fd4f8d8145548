// Staging a page at once, as it stands once its fades are over: rolling back to the pages read
// before and forward again, reloading the chapter's files, and hiding the window to look at the picture.
#include "app/DataManager.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "story/AdvScene.h"
#include "text/UiText.h"

#include <algorithm>
#include <vector>

using namespace engine;

namespace {

constexpr int kVerseChapter = 9;
constexpr int kVersePage = 11;

} // namespace

int AdvScene::nextShownPage(int page) const {
    int next = page + 1;
    // The branch that was not chosen is passed over, as the page turn does.
    if (m_ChoiceResult && pageValue(next, Flow) == FlowYes) {
        while (next < m_EndPageNum && pageValue(next, Flow) != FlowNo) {
            ++next;
        }
    } else if (!m_ChoiceResult && pageValue(next, Flow) == FlowNo) {
        while (next < m_EndPageNum && pageValue(next, Flow) != FlowJoin) {
            ++next;
        }
    }
    return next;
}

int AdvScene::rollbackFloor() const {
    // Never back past the chapter's question once it lies behind (its answer stands), nor onto the
    // verse of chapter 9, which is a production of its own rather than a page.
    int floor = 0;
    for (int page = 0; page < m_PageNum; ++page) {
        if (pageValue(page, Flow) == FlowOrdinary && pageValue(page + 1, Flow) == FlowYes) {
            floor = page + 1;
        }
    }
    if (m_SelectChapter == kVerseChapter && m_PageNum > kVersePage) {
        floor = std::max(floor, kVersePage + 1);
    }
    return floor;
}

int AdvScene::previousShownPage() const {
    // Walking back, the pages of the branch not taken are passed over, as the log does.
    const int skipped = m_ChoiceResult ? FlowYes : FlowNo;
    const int floor = rollbackFloor();
    for (int page = m_PageNum - 1; page >= floor; --page) {
        if (pageValue(page, Flow) != skipped) {
            return page;
        }
    }
    return -1;
}

bool AdvScene::isPageStill() const {
    const Node* layer = textLayer();
    return m_FrameBuilt && !m_SceneReplaced && !m_ChapterEnding && m_BuddhaStep == 0 &&
           !(m_PageNum == 0 && !m_TitleClosed) && !getChildByTag(TagOverlay) &&
           !(layer && layer->getChildByTag(TagChoice));
}

bool AdvScene::isReading() const {
    return m_FrameBuilt && !getChildByTag(TagOverlay) && !isQuestionOpen() &&
           !(m_PageNum == 0 && !m_TitleClosed);
}

bool AdvScene::isPageAtRest() const {
    return isPageStill() && isTextLayerVisible() && (m_NextReady || getActionByTag(RevealActionTag)) &&
           !Director::instance().isInTransition();
}

bool AdvScene::rollBack() {
    if (isQuestionOpen()) {
        return rollBackFromQuestion();
    }
    if (!isPageAtRest()) {
        return false;
    }
    const int previous = previousShownPage();
    if (previous < 0) {
        showRollbackRefused();
        return false;
    }
    if (m_RollbackFurthest < 0) {
        m_RollbackFurthest = m_PageNum;
    }
    stagePageAtOnce(previous);
    return true;
}

bool AdvScene::rollBackFromQuestion() {
    // An unanswered question holds nothing saved yet: it is taken down with its first-choice hint,
    // and asked again when the reader comes back to its page and taps on.
    if (!m_FrameBuilt || m_SceneReplaced || getChildByTag(TagOverlay) || !isTextLayerVisible() ||
        Director::instance().isInTransition()) {
        return false;
    }
    const int previous = previousShownPage();
    if (previous < 0) {
        showRollbackRefused();
        return false;
    }
    if (Node* layer = textLayer()) {
        for (int tag : {TagChoice, TagTutorialInfo, TagTutorialButton}) {
            layer->removeChildByTag(tag);
        }
    }
    if (m_RollbackFurthest < 0) {
        m_RollbackFurthest = m_PageNum;
    }
    stagePageAtOnce(previous);
    return true;
}

void AdvScene::showRollbackRefused() {
    removeChildByTag(TagRollbackSign);
    Label* sign = Label::createWithSystemFont(UiText::current().rollbackFloor, "", 22);
    if (!sign) {
        return;
    }
    sign->setAnchorPoint({0.5f, 1});
    sign->setTextColor({255, 255, 255, 255});
    sign->enableOutline({0, 0, 0, 255}, 2);
    const float margin = 0.02f * m_VisibleSize.width;
    sign->setPosition(m_VisibleOrigin.x + m_VisibleSize.width / 2,
                      m_VisibleOrigin.y + m_VisibleSize.height - margin);
    addChild(sign, TagRollbackSign, TagRollbackSign);
    sign->runAction(Sequence::create(DelayTime::create(1.2f), FadeOut::create(0.4f), RemoveSelf::create()));
}

bool AdvScene::rollForward() {
    if (m_RollbackFurthest < 0 || !isPageAtRest()) {
        return false;
    }
    const int next = nextShownPage(m_PageNum);
    stagePageAtOnce(next);
    if (m_PageNum >= m_RollbackFurthest) {
        m_RollbackFurthest = -1;
    }
    return true;
}

void AdvScene::stagePageAtOnce(int page) {
    // What the page being left still has under way: its reveal, delays and music fades on the scene,
    // its fades and shakes on the layers, its pending sound cue.
    stopAllActions();
    unschedule("soundController" + std::to_string(m_PageNum));
    const int leavingBgm = pageValue(m_PageNum, Bgm);
    const bool musicPlaying = Audio::shared().isMusicPlaying();
    m_PageNum = std::clamp(page, 0, m_EndPageNum);
    m_TitleClosed = true;
    m_MusicChange = false;
    m_NextReady = m_TextSkip = false;
    m_LineIndex = m_ShownBytes = 0;
    for (auto& label : m_TextLabel) {
        if (label) {
            label->setString("");
        }
    }

    Node* pictures = pictureLayer();
    pictures->stopAllActions();
    pictures->setPosition(0, 0);
    std::vector<Node*> staged;
    for (Node* child : pictures->children()) {
        if (child->tag() != TagBlackMask) {
            staged.push_back(child);
        }
    }
    for (Node* child : staged) {
        child->stopAllActions();
        child->removeFromParent();
    }
    const float scale = DataManager::sharedDataManager()->m_BgCorrection;
    const float centreX = m_VisibleOrigin.x + m_VisibleSize.width / 2;
    if (Sprite* background = makeSprite(DataManager::backgroundPicture(pageValue(m_PageNum, Bg)), {0.5f, 0},
                                        {centreX, m_BgHeight}, scale, scale)) {
        pictures->addChild(background, TagBackground, TagBackground);
    }
    showBlackMask();
    const int chara = pageValue(m_PageNum, Chara);
    const int face = pageValue(m_PageNum, Face);
    const int production = pageValue(m_PageNum, Production);
    if (chara >= 1 && face >= 0 && face < TagBlackMask - TagCharacter) {
        const int number = chara + 10 * face;
        const std::string file = DataManager::characterPicture(number, m_AnimeTone);
        if (Sprite* picture =
                makeSprite(file, {0.5f, 0}, {centreX, m_BgHeight + characterRise(chara)}, scale, scale)) {
            picture->setOpacity(production == 10 ? 180 : 255);
            pictures->addChild(picture, TagCharacter + face, TagCharacter + face);
            floatMara(picture);
        }
    }

    if (Node* layer = textLayer()) {
        layer->stopAllActions();
        layer->setPosition(0, 0);
    }
    showSpeaker();
    showNextBtn(false);
    layoutPageText();
    speakPage();
    completeText();

    // The page's music: kept when it is the one playing, else changed at once.
    const int bgm = pageValue(m_PageNum, Bgm);
    DataManager::sharedDataManager()->setVolume();
    if (bgm == 0) {
        if (musicPlaying) {
            Audio::shared().stopMusic();
        }
    } else if (bgm != leavingBgm || !musicPlaying) {
        playBGM();
    }

    savePageShown();
    logInfo("ページを直接表示:%d", m_PageNum);
}

void AdvScene::floatMara(Node* picture) {
    if (pageValue(m_PageNum, Chara) != 5 || pageValue(m_PageNum, Production) == 10) {
        return;
    }
    const float rise = 0.04f * picture->contentSize().height * picture->scaleY();
    picture->runAction(
        RepeatForever::create(Sequence::create(EaseInOut::create(MoveBy::create(2.0f, {0, rise}), 2.0f),
                                               EaseInOut::create(MoveBy::create(2.0f, {0, -rise}), 2.0f))));
}

bool AdvScene::reloadChapter() {
    showHiddenWindow();
    const int page = m_PageNum;
    m_ReloadingChapter = true;
    loadTextData();
    m_ReloadingChapter = false;
    m_RollbackFurthest = -1;
    // The page is staged again from the new files where it stands still; a page in the middle of
    // its staging, a question or the menu picks the new content up from the next page on.
    const bool still = isPageStill();
    if (still) {
        stagePageAtOnce(std::min(page, m_EndPageNum));
    }
    return still;
}

// --- Hiding the window ------------------------------------------------------------------------------

void AdvScene::hideWindow() {
    if (m_WindowHidden || !isPageAtRest()) {
        return;
    }
    m_WindowHidden = true;
    for (int tag : {TagTextLayer, TagBarLayer, TagReaderMode}) {
        if (Node* node = getChildByTag(tag); node && node->isVisible()) {
            node->setVisible(false);
            m_HiddenNodes.push_back(tag);
        }
    }
}

bool AdvScene::showHiddenWindow() {
    if (!m_WindowHidden) {
        return false;
    }
    m_WindowHidden = false;
    for (int tag : m_HiddenNodes) {
        if (Node* node = getChildByTag(tag)) {
            node->setVisible(true);
        }
    }
    m_HiddenNodes.clear();
    return true;
}
