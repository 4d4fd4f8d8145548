// The overlay's boxes as the meditation scene uses them to play and to leave: the leave-to-title
// box, closing any box, and the video reward.
#include "app/DataManager.h"
#include "app/NativeLauncher.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Store.h"
#include "engine/Transition.h"
#include "front/OptionScene.h"
#include "front/TitleScene.h"
#include "meditation/GameScene.h"
#include "meditation/SatiLayer.h"
#include "meditation/TextLayer.h"
#include "overlay/MenuLayer.h"

using namespace engine;

MenuLayer* GameScene::openOverlay() {
    if (getChildByTag(TagOverlay)) {
        return nullptr;
    }
    MenuLayer* overlay = MenuLayer::create();
    if (!overlay) {
        logError("GameScene: the overlay could not be built");
        return nullptr;
    }
    overlay->setPosition(0, 0);
    addChild(overlay, TagOverlay, TagOverlay);
    return overlay;
}

void GameScene::callBackMenu(Node*) {
    // Play goes on under the box; the overlay takes the touches.
    if (MenuLayer* overlay = openOverlay()) {
        overlay->showConfiBox(0);
    }
}

bool GameScene::leaveMeditation() {
    if (m_SceneChanging) {
        return false;
    }
    // Left as when the player leaves the game, so that coming back is as after any time away.
    m_SceneChanging = true;
    DataManager* data = DataManager::sharedDataManager();
    data->processBackground();
    store().setBool("GameFlag", false);
    store().flush();
    data->m_StopEffectsFlag = true;
    data->stopBGM();
    return true;
}

void GameScene::selectedMenu() {
    if (!leaveMeditation()) {
        return;
    }
    Scene* title = TitleScene::createScene();
    if (!title) {
        logError("GameScene: the title could not be opened");
        return;
    }
    Director::instance().replaceScene(
        TransitionScene::create(TransitionStyle::FadeThroughBlack, 2.0f, title));
}

void GameScene::selectedOptions() {
    if (!leaveMeditation()) {
        return;
    }
    Scene* options = OptionScene::createScene();
    if (!options) {
        logError("GameScene: the options could not be opened");
        m_SceneChanging = false;
        return;
    }
    OptionScene::openFrom(OptionScene::Caller::Meditation);
    Director::instance().replaceScene(
        TransitionScene::create(TransitionStyle::FadeThroughBlack, 0.8f, options));
}

void GameScene::closeBox() {
    // A box opened over the dialogue (the back key can open one) leaves the dialogue in charge; once
    // the clear has begun the controls and play stay away.
    if (!textLayer() && !m_ClearStarted) {
        setTalk(false);
        setLayerVisible(TagUnderLayer, true);
    }
    createFeather();
    Node* under = layer(TagUnderLayer);
    Node* menu = under ? under->getChildByTag(TagUnderMenu) : nullptr;
    Node* book = menu ? menu->getChildByTag(TagBookButton) : nullptr;
    if (Node* plate = book ? book->getChildByTag(TagBookPlate) : nullptr) {
        plate->setVisible(true);
    }
}

void GameScene::selectedMovie() {
    setTalk(true);
    DataManager::sharedDataManager()->pauseBGM();
    NativeLauncher::showMovieAd();
}

void GameScene::movieResult() {
    SatiLayer* field = satiLayer();
    if (!field) {
        return;
    }
    field->setTalkFlag(false);
    field->setMaxSpawnSati();
    DataManager::sharedDataManager()->resumeBGM();
}

void GameScene::movieCancel() {
    SatiLayer* field = satiLayer();
    if (!field) {
        return;
    }
    field->setTalkFlag(false);
    DataManager::sharedDataManager()->resumeBGM();
}
