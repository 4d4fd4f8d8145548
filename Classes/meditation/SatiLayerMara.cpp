// Mara: summon power, arrival and exit.
#include "app/Notifications.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "meditation/SatiLayer.h"

using namespace engine;

void SatiLayer::spawnControllMara() {
    if (!m_MaraBornFlag || m_MaraAppearFlag) {
        return;
    }
    // Tested before this event's gain is added, so power that passes 100 below brings her only at
    // the next spawn event; forecastMara replays the same order.
    if (f_TotalMaraPower >= 100) {
        appearMara();
        return;
    }
    int maraThoughts = 0;
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (isSlotOccupied(slot) && m_SatiType[slot] == MaraType) {
            ++maraThoughts;
        }
    }
    // At a rate of 0.5 with 3 Mara's thoughts and an interval of 8, one event adds 12.
    f_TotalMaraPower +=
        (f_MaraPowerRate * static_cast<float>(maraThoughts)) * static_cast<float>(m_SpawnInterval);
}

void SatiLayer::appearMara() {
    logInfo("執着出現");
    m_MaraAppearFlag = true;
    // Zero keeps the 0.5 s delay for her first thought; spawnSati goes back to 0.7 s once the
    // count has moved on.
    m_SpawnCount = 0;
    f_FadeDelay = 0.5f;
    m_MaraSatiDeleteNum = 0;
    f_SpawnFrame = 28;
    // Equal to the new limit, so the very next frame exceeds it and beats; later beats follow
    // every 29 frames.
    m_FrameCount = 28;
    for (int tag = RingTagFirst; tag <= RingTagLast; ++tag) {
        removeChildByTag(tag);
    }
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (Sprite* thought = thoughtAt(slot); thought && m_SatiType[slot] != MaraType) {
            // Kept in step with the removed nodes, because spawnSati refuses new thoughts once the
            // count passes 16.
            m_SatiNum -= 1;
            thought->removeFromParent();
        }
    }
    NotificationCenter::instance().postNotification(Notification::RedTintMara);
}

void SatiLayer::setSummonMara() {
    logInfo("執着召喚!!");
    m_MaraBornFlag = true;
    f_TotalMaraPower = 101;
    spawnControllMara();
}

void SatiLayer::exitMara() {
    logInfo("執着退場！");
    m_MaraAppearFlag = false;
    // She stays born, so her power gathers again from zero.
    f_TotalMaraPower = 0;
    m_MaraSatiDeleteNum = 0;
    loadIconLv();
    for (int slot = 0; slot < SlotCount; ++slot) {
        Sprite* thought = thoughtAt(slot);
        if (!thought || m_SatiType[slot] != MaraType) {
            continue;
        }
        m_SatiNum -= 1;
        // A thought fading in to 210 passes 63 after about 0.3 s; fainter ones go without effect
        // or sound.
        if (thought->opacity() > 63) {
            addVanishEffect(slot, "effect/sati_vanish_red.plist");
            Audio::shared().playEffect("se_delete_sati.mp3", Loop::Once, 1.0f, 0.0f, 1.0f);
        }
        thought->removeFromParent();
    }
    runAction(Sequence::create(DelayTime::create(0.7f), CallFunc::create([] {
                                   NotificationCenter::instance().postNotification(
                                       Notification::ResetTintMara);
                               })));
}
