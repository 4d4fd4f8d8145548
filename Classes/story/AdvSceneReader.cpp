// The story scene's reader modes: the record of read pages, skipping them while held, and
// turning complete pages by themselves (auto-advance).
#include "app/DataManager.h"
#include "app/ReadPages.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/Store.h"
#include "story/AdvScene.h"
#include "text/Language.h"
#include "text/UiText.h"

#include <algorithm>

using namespace engine;

float AdvScene::autoAdvanceSeconds(int characters) {
    return DataManager::autoAdvanceSeconds(DataManager::autoWaitStep(), characters);
}

int AdvScene::readingCharacters(const std::string& text, GameLanguage language) {
    int characters = 0;
    int latin = 0;
    for (const char byte : text) {
        // Continuation bytes of UTF-8 are 10xxxxxx; every other byte starts a character.
        characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        latin += static_cast<unsigned char>(byte) < 0x80;
    }
    // An English page holds about three letters for each Japanese character of its twin, and is read
    // about as fast: its letters count in threes, as the typing shows them.
    if (language == GameLanguage::English) {
        characters += (latin + 2) / 3 - latin;
    }
    return characters;
}

int AdvScene::pageCharacters() const {
    int characters = 0;
    for (int line = 0; line < MaxLines; ++line) {
        characters += readingCharacters(text(m_PageNum, line), Language::current());
    }
    return characters;
}

void AdvScene::markPageRead() {
    // A replay from the chapter select changes nothing saved; its pages were read to get there.
    if (!DataManager::sharedDataManager()->m_ReplayMode) {
        ReadPages::markRead(store(), m_SelectChapter, m_PageNum);
    }
}

void AdvScene::readerCommand(ReaderCommand command) {
    // With the window hidden any input only brings it back (and Ctrl's release still ends a skip).
    if (m_WindowHidden) {
        if (command == ReaderCommand::SkipStop) {
            stopSkip();
        }
        showHiddenWindow();
        return;
    }
    switch (command) {
    case ReaderCommand::Advance: {
        Touch none;
        onTouchBegan(none);
        break;
    }
    case ReaderCommand::OpenLog:
        stopAutoAdvance();
        callbackLog(nullptr);
        break;
    case ReaderCommand::SkipStart:
        stopAutoAdvance();
        m_Skipping = true;
        showReaderSign();
        break;
    case ReaderCommand::SkipStop:
        stopSkip();
        break;
    case ReaderCommand::HideWindow:
        stopAutoAdvance();
        hideWindow();
        break;
    case ReaderCommand::RollBack:
        stopAutoAdvance();
        rollBack();
        break;
    case ReaderCommand::RollForward:
        stopAutoAdvance();
        if (!rollForward()) {
            Touch none;
            onTouchBegan(none);
        }
        break;
    case ReaderCommand::ToggleAutoAdvance:
        if (m_AutoAdvance) {
            stopAutoAdvance();
        } else {
            stopSkip();
            m_AutoAdvance = true;
            m_AutoWaitedSeconds = 0;
            showReaderSign();
        }
        break;
    }
}

void AdvScene::carryReaderModes(AdvScene& next) const {
    next.m_Skipping = m_Skipping;
    next.m_AutoAdvance = m_AutoAdvance;
    next.showReaderSign();
}

void AdvScene::stopSkip() {
    if (m_Skipping) {
        m_Skipping = false;
        showReaderSign();
    }
}

void AdvScene::stopAutoAdvance() {
    if (m_AutoAdvance) {
        m_AutoAdvance = false;
        showReaderSign();
    }
}

void AdvScene::showReaderSign() {
    Node* sign = getChildByTag(TagReaderMode);
    if (!m_Skipping && !m_AutoAdvance) {
        if (sign) {
            sign->setVisible(false);
        }
        return;
    }
    auto* label = dynamic_cast<Label*>(sign);
    if (!label) {
        label = Label::createWithSystemFont("", "", 22);
        if (!label) {
            return;
        }
        label->setAnchorPoint({1, 1});
        label->setTextColor({255, 255, 255, 255});
        label->enableOutline({0, 0, 0, 255}, 2);
        const float margin = 0.02f * m_VisibleSize.width;
        label->setPosition(m_VisibleOrigin.x + m_VisibleSize.width - margin,
                           m_VisibleOrigin.y + m_VisibleSize.height - margin);
        addChild(label, TagReaderMode, TagReaderMode);
    }
    label->setString(m_Skipping ? UiText::current().skipSign : UiText::current().autoSign);
    label->setVisible(true);
}

void AdvScene::completeText() {
    m_TextSkip = true;
    m_TextInterval = 0;
    // Each line through showText, which colours it and narrows it to the window; the last call
    // schedules the step that lights the indicator.
    for (int line = 0; line < MaxLines; ++line) {
        m_LineIndex = line;
        m_ShownBytes = 0;
        showText();
        m_ShownBytes = static_cast<int>(text(m_PageNum, line).size());
        showText();
    }
}

void AdvScene::updateReader(float dt) {
    if (m_Skipping) {
        stepSkip();
        return;
    }
    if (!m_AutoAdvance) {
        return;
    }
    const Node* layer = textLayer();
    const bool waiting = m_NextReady && isTextLayerVisible() && !m_ChapterEnding &&
                         !getChildByTag(TagOverlay) && !(layer && layer->getChildByTag(TagChoice));
    // The chapter's last page waits for the player: the chapter does not end by itself.
    if (!waiting || m_PageNum >= m_EndPageNum) {
        m_AutoWaitedSeconds = 0;
        return;
    }
    if (m_AutoWaitedSeconds == 0) {
        m_AutoWaitSeconds = autoAdvanceSeconds(pageCharacters());
    }
    m_AutoWaitedSeconds += dt;
    if (m_AutoWaitedSeconds >= m_AutoWaitSeconds) {
        m_AutoWaitedSeconds = 0;
        pushNextButton();
    }
}

void AdvScene::stepSkip() {
    if (m_ChapterEnding) {
        stopSkip();
        return;
    }
    // The menu or log pauses skipping; the title card and staging are waited for.
    if (!m_FrameBuilt || getChildByTag(TagOverlay) || (m_PageNum == 0 && !m_TitleClosed)) {
        return;
    }
    const Node* layer = textLayer();
    const auto choiceShown = [layer] { return layer && layer->getChildByTag(TagChoice); };
    if (m_BuddhaStep != 0 || choiceShown()) {
        stopSkip();
        return;
    }
    if (!isTextLayerVisible()) {
        return;
    }
    // Unread pages stop the skip, unless the options let it run through them too.
    if (!ReadPages::isRead(store(), m_SelectChapter, m_PageNum) && !store().getBool("SkipUnread")) {
        stopSkip();
        return;
    }
    if (!m_NextReady) {
        if (getActionByTag(RevealActionTag)) {
            completeText();
        }
        return;
    }
    if (m_PageNum >= m_EndPageNum) {
        stopSkip();
        return;
    }
    pushNextButton();
    if (choiceShown()) {
        stopSkip();
    }
}
