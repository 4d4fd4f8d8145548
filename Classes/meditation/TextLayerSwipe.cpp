// The final battle's swipe mode (strikes on Mara's picture, her release) and the dialogue's staging
// effects (white flash, window shake).
#include "app/Accessibility.h"
#include "app/DataManager.h"
#include "app/Notifications.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/EventDispatcher.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "meditation/TextLayer.h"

#include <algorithm>
#include <vector>

using namespace engine;

namespace {

constexpr int kMaxSwipeTimer = 999;
constexpr float kStrikeFadeSeconds = 0.4f;
constexpr float kMaskFadeSeconds = 0.1f;
constexpr float kReleaseSeconds = 7.5f;
constexpr float kAfterReleaseSeconds = 1.5f;
constexpr Color3B kArrowColor{38, 178, 255};
constexpr float kHintWidthShare = 0.95f;

} // namespace

// --- Swipe mode ----------------------------------------------------------------------------------

void TextLayer::swipeMara() {
    m_SwipeMode = true;
    m_SwipePhase = true;
    scheduleUpdate();
    if (Node* layer = windowLayer()) {
        layer->setVisible(false);
    }
    const float size = DataManager::sharedDataManager()->m_SizeCorrection;
    const float centreX = m_VisibleOrigin.x + 0.5f * m_VisibleSize.width;
    if (!getChildByTag(TagSwipeArrow)) {
        if (Sprite* arrow = Sprite::create("meiso_help_arrow.png")) {
            arrow->setColor(kArrowColor);
            arrow->setScale(size * 1.9f);
            arrow->setPosition(centreX, m_VisibleOrigin.y + 0.3f * m_VisibleSize.height);
            addChild(arrow, TagSwipeArrow, TagSwipeArrow);
        }
    }
    if (!getChildByTag(TagSwipeHint)) {
        if (Sprite* hint = Sprite::create("meiso_help_swipe.png")) {
            hint->setScale(fittedScale(size * 0.9f, hint->contentSize().width, kHintWidthShare));
            hint->setPosition(centreX, m_VisibleOrigin.y + 0.1f * m_VisibleSize.height);
            addChild(hint, TagSwipeHint, TagSwipeHint);
        }
    }
    setSwipeSignsVisible(true, true);
}

void TextLayer::update(float) {
    if (f_SwipeTimer < kMaxSwipeTimer) {
        f_SwipeTimer += 1;
    }
}

void TextLayer::onTouchEnded(Touch& touch) {
    const bool fromSwipePhase = m_TouchInSwipePhase;
    m_TouchInSwipePhase = false;
    // A tap that turned the page into the swipe phase is no swipe, wherever it is lifted.
    if (!m_SwipePhase || !fromSwipePhase) {
        return;
    }
    const double dy = static_cast<double>(touch.location.y) - static_cast<double>(m_TouchStart.y);
    if (f_SwipeTimer < SwipeFrames && dy >= SwipeHeightShare * static_cast<double>(m_VisibleSize.height)) {
        logInfo("スワイプされた");
        checkSwipePhase();
    }
}

void TextLayer::setSwipeSignsVisible(bool arrow, bool hint) {
    if (Node* node = getChildByTag(TagSwipeArrow)) {
        node->setVisible(arrow);
    }
    if (Node* node = getChildByTag(TagSwipeHint)) {
        node->setVisible(hint);
    }
}

void TextLayer::checkSwipePhase() {
    Node* layer = windowLayer();
    if (!m_SwipePhase) {
        // A page turned in the battle: the next page waits for its strike.
        m_SwipePhase = true;
        if (layer) {
            layer->setVisible(false);
        }
        setSwipeSignsVisible(true, false);
        return;
    }
    m_SwipePhase = false;
    if (layer) {
        layer->setVisible(true);
    }
    setSwipeSignsVisible(false, false);
    // Past the sixth strike the picture stays transparent; it never wraps round to opaque.
    m_MaraOpacity = std::max(m_MaraOpacity - StrikeOpacityStep, 0);
    if (Node* picture = character()) {
        picture->runAction(FadeTo::create(kStrikeFadeSeconds, m_MaraOpacity));
        if (Node* mask = picture->getChildByTag(TagStrikeMask)) {
            mask->stopAllActions();
            mask->setVisible(true);
            mask->setOpacity(255);
            mask->runAction(FadeOut::create(kMaskFadeSeconds));
        }
    }
    Audio::shared().playEffect("se_damage_mara.mp3");
}

void TextLayer::releaseMara() {
    if (m_ReleaseFlag) {
        return;
    }
    m_ReleaseFlag = true;
    if (Node* layer = windowLayer()) {
        layer->setVisible(false);
    }
    setSwipeSignsVisible(false, false);
    Audio::shared().playEffect("jin_delete_mara.mp3");
    CallFunc* done = CallFunc::create([this] {
        m_ReleaseFlag = false;
        NotificationCenter::instance().postNotification(Notification::KilledMara);
    });
    Node* picture = character();
    if (!picture) {
        // Without a picture the battle must still end, after the same time.
        runAction(Sequence::create(DelayTime::create(kReleaseSeconds + kAfterReleaseSeconds), done));
        return;
    }
    picture->stopAllActions();
    // Three whole turns to 1080 degrees: a rotation "to" an angle takes the shorter way and would
    // not turn at all.
    const float turn = 1080.0f - picture->rotation();
    picture->runAction(Sequence::create(Spawn::create(ScaleTo::create(kReleaseSeconds, 0),
                                                      RotateBy::create(kReleaseSeconds, turn),
                                                      FadeTo::create(kReleaseSeconds, 50)),
                                        DelayTime::create(kAfterReleaseSeconds), done));
}

// --- Staging effects -----------------------------------------------------------------------------

void TextLayer::setProduction(int kind) {
    showProduction(kind);
}

void TextLayer::showProduction(int kind) {
    constexpr double flashSeconds = 0.1;
    constexpr double stepSeconds = 0.023;
    constexpr double amplitude = 0.01;
    switch (kind) {
    case 0:
        whiteFlash(static_cast<float>(flashSeconds * 1.5));
        break;
    case 1:
        shakeWindow(static_cast<float>(amplitude * 1.1), static_cast<float>(stepSeconds * 1.2));
        break;
    case 2:
        whiteFlash(static_cast<float>(flashSeconds));
        shakeWindow(static_cast<float>(amplitude), static_cast<float>(stepSeconds * 1.2));
        break;
    default:
        logWarning("TextLayer: no staging effect %d", kind);
        break;
    }
}

void TextLayer::whiteFlash(float seconds) {
    removeChildByTag(TagFlash);
    LayerColor* flash = screenFill({255, 255, 255, 255});
    if (!flash) {
        return;
    }
    addChild(flash, TagFlash, TagFlash);
    // Reduced motion: a faint veil that fades slowly instead of a burst of white.
    const Accessibility::Flash style = Accessibility::flash(seconds);
    flash->setOpacity(style.opacity);
    flash->runAction(Sequence::create(FadeOut::create(style.seconds), RemoveSelf::create()));
}

void TextLayer::shakeWindow(float amplitude, float stepSeconds) {
    Node* layer = windowLayer();
    if (!layer) {
        return;
    }
    // The window rests at the origin: a shake that interrupts another starts from there, so the
    // window never ends up shifted.
    layer->stopAllActions();
    const Vec2 rest{0, 0};
    layer->setPosition(rest);
    if (Accessibility::reducedMotion()) {
        return;
    }
    const float dx = amplitude * m_VisibleSize.width;
    const float dy = amplitude * m_VisibleSize.height;
    const Vec2 corners[] = {{-dx, dy}, {dx, -dy}, {dx, dy}, {-dx, -dy}};
    std::vector<FiniteTimeAction*> moves;
    for (int round = 0; round < 2; ++round) {
        for (const Vec2& corner : corners) {
            moves.push_back(MoveTo::create(stepSeconds, rest + corner));
        }
    }
    moves.push_back(MoveTo::create(stepSeconds, rest));
    layer->runAction(Sequence::create(moves));
}
