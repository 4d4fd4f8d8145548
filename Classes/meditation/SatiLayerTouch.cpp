// Touching: the listener, the hit test, dissolving a thought, the pause switch and the clear.
#include "app/DataManager.h"
#include "app/Notifications.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/NotificationCenter.h"
#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#include "engine/Texture.h"
#include "meditation/SatiLayer.h"

using namespace engine;

namespace {

// A thought fades in to 210: it can be touched from 0.9 s into its fade, and stops being touchable
// as soon as a fade-out takes it below this.
constexpr uint8_t TouchableOpacity = 189;
// Indexed by a thought's type. deleteSati first checks that the type lies from 0 up to MaraType,
// so each type below MaraType needs an entry here.
constexpr const char* GaugeNotifications[] = {Notification::AddGaugeSati0, Notification::AddGaugeSati1,
                                              Notification::AddGaugeSati2, Notification::AddGaugeSati3};

} // namespace

void SatiLayer::setListener() {
    TouchListener* listener = TouchListener::create();
    // Touches also go on to the listeners below, since this layer takes the whole screen's touches
    // without claiming them for itself.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](Touch& touch) {
        const int tag = checkTouchSprite(convertToNodeSpace(touch.location));
        if (tag != 0) {
            deleteSati(tag);
        }
        // Returning true even on a miss keeps the touch tracked, so a finger put down on empty
        // space can still dissolve the thoughts it slides over.
        return true;
    };
    listener->onTouchMoved = [this](Touch& touch) {
        if (m_TalkFlag) {
            return;
        }
        const int tag = checkTouchSprite(convertToNodeSpace(touch.location));
        if (tag != 0) {
            deleteSati(tag);
        }
    };
    Director::instance().eventDispatcher().addTouchListener(listener, this);
}

// Answers with the thought's tag, or 0 for a miss, so no slot may have 0 as its tag. Where
// thoughts overlap the lowest slot wins, and one call finds one thought at most. The point must be
// in this layer's coordinates, as the positions are.
int SatiLayer::checkTouchSprite(Vec2 point) const {
    for (int slot = 0; slot < SlotCount; ++slot) {
        const Sprite* thought = thoughtAt(slot);
        if (!thought || thought->opacity() < TouchableOpacity) {
            continue;
        }
        const Size size = thought->texture()->contentSize();
        const Vec2 centre = thought->position();
        // The position is the centre: a 100 x 80 texture at (200, 300) gives an area starting at
        // (150, 260).
        const Rect area(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
        if (area.contains(point)) {
            return SatiTag + slot;
        }
    }
    return 0;
}

void SatiLayer::addVanishEffect(int slot, const char* plist) {
    const Sprite* thought = thoughtAt(slot);
    ParticleSystem* effect = ParticleSystem::create(plist);
    if (!thought || !effect) {
        return;
    }
    effect->setAutoRemoveOnFinish(true);
    effect->setScale(m_ThoughtScale);
    const Vec2 at = thought->position();
    // A quarter of the drawn height below the centre: a thought 200 high at scale 0.5 puts the
    // effect 25 lower.
    effect->setPosition(at.x, at.y - 0.25f * thought->contentSize().height * thought->scale());
    addChild(effect, VanishTag + slot, VanishTag + slot);
}

// Both touches and setClear come through here. An empty slot returns before any count changes, so
// a tag that has already been dissolved is harmless.
void SatiLayer::deleteSati(int tag) {
    const int slot = tag - SatiTag;
    Sprite* thought = thoughtAt(slot);
    if (!thought) {
        return;
    }
    if (m_Chapter == 1 && !m_Tutorial1Flag) {
        // The count is raised further down, so 0 means that this is the first thought dissolved
        // and 1 the second.
        if (m_DeleteSatiNum == 0) {
            createTutorialIcon(0, false);
        } else if (m_DeleteSatiNum == 1) {
            createTutorialIcon(1, false);
        }
    }
    m_SatiNum -= 1;
    Audio::shared().playEffect("se_delete_sati.mp3", Loop::Once, 1.0f, 0.0f, 1.0f);
    const int type = m_SatiType[slot];
    // Must come before the removal: the effect takes its place from the thought still in the slot.
    addVanishEffect(slot, type == MaraType ? "effect/sati_vanish_red.plist" : "effect/sati_vanish.plist");
    thought->removeFromParent();
    m_DeleteSatiNum += 1;
    // Each dissolved thought leaves nine tenths of the power: 100 becomes 90, then 81.
    f_TotalMaraPower = static_cast<float>(static_cast<double>(f_TotalMaraPower) * 0.9);
    if (type >= 0 && type < MaraType) {
        NotificationCenter::instance().postNotification(GaugeNotifications[type]);
    } else {
        m_MaraSatiDeleteNum += 1;
        // The clear dissolves her thoughts too, but she does not leave over it: her exit would restart
        // the meditation music and offer an interstitial while the clear plays.
        if (m_MaraAppearFlag && m_MaraSatiDeleteNum > 15 && !m_Cleared) {
            exitMara();
        }
    }
    // The check runs as an action of this layer, so a stopAllActions within that second cancels
    // it.
    runAction(Sequence::create(DelayTime::create(1.0f), CallFunc::create([] {
                                   NotificationCenter::instance().postNotification(
                                       Notification::CheckScenario);
                               })));
}

void SatiLayer::setTalkFlag(bool flag) {
    m_TalkFlag = flag;
    Store& store = Store::shared();
    store.setBool("MeisoTalkFlag", flag);
    store.flush();
    if (flag) {
        // The count starts again with each talk, and with it the first and second thought that
        // deleteSati looks for.
        m_DeleteSatiNum = 0;
    }
}

void SatiLayer::setClear() {
    m_TalkFlag = true;
    m_Cleared = true;
    // Has to precede the loop: deleteSati starts delayed scenario checks on this layer, and
    // stopping the actions afterwards would cancel them.
    stopAllActions();
    for (int slot = 0; slot < SlotCount; ++slot) {
        Sprite* thought = thoughtAt(slot);
        if (!thought) {
            continue;
        }
        if (thought->opacity() > 21) {
            deleteSati(SatiTag + slot);
        } else {
            // A thought this faint goes without sound, effect or gauge change; only the number of
            // thoughts on screen is corrected.
            m_SatiNum -= 1;
            thought->removeFromParent();
        }
    }
    unscheduleUpdate();
}
