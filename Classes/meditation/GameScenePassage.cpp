// The answers to DataManager's time-away notifications: the thought field saves itself, predicts
// when the gauge would be full and when Mara would come, and simulates the time spent away.
#include "app/DataManager.h"
#include "engine/Log.h"
#include "engine/Store.h"
#include "meditation/GameScene.h"
#include "meditation/SatiLayer.h"

using namespace engine;

void GameScene::saveSatiStatus() {
    if (SatiLayer* field = satiLayer()) {
        field->setSaveSatiStatus();
    }
}

void GameScene::calcuSamadhiMaxTime() {
    SatiLayer* field = satiLayer();
    if (!field) {
        return;
    }
    // Once the clear has begun no ring beats again: there is nothing to predict.
    const int seconds =
        m_ClearStarted ? DataManager::NoPrediction : field->getSamadhiMaxTime(false, m_Gauge, m_ClearGauge);
    store().setInt("SamadhiMaxTime", seconds);
    store().flush();
}

void GameScene::calcuMaraAppearTime() {
    SatiLayer* field = satiLayer();
    if (!field) {
        return;
    }
    const int seconds = m_ClearStarted ? DataManager::NoPrediction : field->getMaraAppearTime(false);
    store().setInt("MaraAppearTime", seconds);
    store().flush();
}

void GameScene::processPassageTime() {
    SatiLayer* field = satiLayer();
    if (!field) {
        return;
    }
    if (m_ClearStarted) {
        // The clear goes on to its end: the time away adds no thought, no gauge and no Mara to it.
        logInfo("GameScene: the clear has begun; the time away is not simulated");
        return;
    }
    field->setPassageTime();
    const int seconds = field->getSamadhiMaxTime(true, m_Gauge, m_ClearGauge);
    logInfo("時間経過後のサマーディ満タンまで:%d秒", seconds);
    // Time away alone never completes the gauge: whatever the simulation wrote, only a dissolved
    // thought may reach the clear amount.
    m_Gauge = savedGauge();
    if (m_Gauge >= m_ClearGauge) {
        logWarning("GameScene: the gauge after time away reached the clear amount; kept just below it");
        m_Gauge = m_ClearGauge * 0.999f;
    }
    updateGauge();
    DataManager::sharedDataManager()->updateSaveDay();
    Node* top = layer(TagTopLayer);
    Node* menu = top ? top->getChildByTag(TagTopMenu) : nullptr;
    if (!store().getBool("OpenLogin") && m_Chapter != 1 && menu && !menu->getChildByTag(TagLoginButton)) {
        createLoginButton();
    }
}
