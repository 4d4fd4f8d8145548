#include "app/GameApplication.h"

#include "app/Accessibility.h"
#include "app/DataManager.h"
#include "app/NativeLauncher.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Focus.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Store.h"
#include "front/TitleScene.h"
#include "meditation/GameScene.h"
#include "story/AdvScene.h"

#include <algorithm>

const Resource designResolutionSize = {577, 1024, ""};
const Resource largeResource = {768, 1024, "resources-large"};
const Resource xlargeResource = {1536, 2048, "resources-xlarge"};

GameApplication::GameApplication() : GameApplication(gameScenes()) {}

GameApplication::GameApplication(FirstScenes scenes) : m_Scenes(std::move(scenes)) {}

GameApplication::~GameApplication() {
    engine::logInfo("アプリ終了");
}

GLContextAttributes GameApplication::initGLContextAttrs() {
    return {8, 8, 8, 8, 24, 8};
}

float GameApplication::sizeCorrection(float frameWidth, float frameHeight) {
    // The aspect ratio is taken in single precision and divided in double, as the factors were
    // tuned that way; 40/71 is the shape of a 640 x 1136 screen.
    const float aspect = frameWidth / frameHeight;
    return static_cast<float>((40.0 / 71.0) / static_cast<double>(aspect));
}

float GameApplication::bgCorrection(float sizeCorrection) {
    return static_cast<double>(sizeCorrection) < 0.85 ? 0.85f : sizeCorrection;
}

float GameApplication::adHeightCorrection(float sizeCorrection, float frameHeight) {
    if (frameHeight < 1136) {
        return 1.0f;
    }
    // The banner keeps its height in the host's units while the design height stays 1024: on a 9:20
    // phone the size factor (1.25) would make the band a quarter taller than on 9:16, about twice the
    // banner it backs, and take that room from every scene. It stops growing at the 9:16 shape.
    static const float tallest = GameApplication::sizeCorrection(9.0f, 16.0f);
    return std::min(sizeCorrection, tallest);
}

bool GameApplication::meditationRunning() {
    if (!engine::Store::shared().getBool("GameFlag")) {
        return false;
    }
    // A run killed while meditating leaves "GameFlag" set: any other scene must not consume or
    // record time away for it.
    if (!GameScene::running()) {
        engine::logInfo("GameFlag は立っていますが瞑想シーンは動いていません: 経過時間は扱いません");
        return false;
    }
    return true;
}

bool GameApplication::applicationDidFinishLaunching() {
    engine::Director& director = engine::Director::instance();
    engine::GLView* view = director.openGLView();
    if (!view) {
        view = engine::GLView::create("My Game");
        director.setOpenGLView(view);
    }
    view->setDesignResolutionSize(designResolutionSize.width, designResolutionSize.height,
                                  engine::ResolutionPolicy::NoBorder);

    const engine::Size frame = view->frameSize();
    const engine::Platform platform = director.targetPlatform();
    const bool xlarge = frame.height > 1024 && platform != engine::Platform::Android;
    m_Resource = xlarge ? &xlargeResource : &largeResource;
    engine::FileUtils::instance().setSearchPaths({m_Resource->directory});

    const float setHeightRatio = m_Resource->height / designResolutionSize.height;
    director.setContentScaleFactor(std::min(setHeightRatio, m_Resource->width / designResolutionSize.width));
    engine::logInfo(xlarge ? "xlargeResource使用:%f" : "largeResource使用:%f", setHeightRatio);

    director.setDisplayStats(false);
    director.setAnimationInterval(0.02f);
    // The keyboard's focus ring in the gold of the game's pressed captions, edged in dark brown.
    engine::FocusNavigator::instance().setRingColors({255, 191, 17, 255}, {40, 24, 0, 200});

    DataManager* data = DataManager::sharedDataManager();
    data->m_SizeCorrection = sizeCorrection(frame.width, frame.height);
    data->m_BgCorrection = bgCorrection(data->m_SizeCorrection);
    data->m_AdHeightCorrection = adHeightCorrection(data->m_SizeCorrection, frame.height);
    engine::logInfo("サイズ補正値:%f", data->m_SizeCorrection);
    engine::logInfo("サイズ補正値（背景）:%f", data->m_BgCorrection);
    engine::logInfo("広告の高さ補正値:%f", data->m_AdHeightCorrection);

    data->firstPlayProcess();
    Accessibility::listenForFocus();
    NativeLauncher::responseOn();

    engine::Store& store = engine::Store::shared();
    std::function<engine::Scene*()>* maker = &m_Scenes.title;
    if (store.getBool("TitleSkipFlag")) {
        maker = store.getBool("MeisoStart") ? &m_Scenes.meditation : &m_Scenes.story;
    }
    engine::Scene* scene = *maker ? (*maker)() : nullptr;
    if (!scene) {
        engine::logError("GameApplication: the first scene could not be created; showing an empty scene");
        scene = engine::Scene::create();
    }
    director.runWithScene(scene);
    m_Launched = true;
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    engine::logInfo("バッググラウンドに移行");
    engine::Director& director = engine::Director::instance();
    director.stopAnimation();
    director.pause();
    NativeLauncher::responseOff();
    DataManager* data = DataManager::sharedDataManager();
    data->pauseBGM();
    if (meditationRunning()) {
        data->processBackground();
    }
    // The app may be killed while away: make what was flushed safe against a power cut too.
    engine::Store::shared().syncToDisk();
}

void GameApplication::applicationWillEnterForeground() {
    engine::logInfo("ゲーム再開");
    engine::Director& director = engine::Director::instance();
    director.resume();
    director.startAnimation();
    NativeLauncher::responseOn();
    DataManager* data = DataManager::sharedDataManager();
    data->resumeBGM();
    if (meditationRunning()) {
        data->passageTimeAdd();
    }
}

GameApplication::FirstScenes GameApplication::gameScenes() {
    return {
        TitleScene::createScene,
        GameScene::createScene,
        AdvScene::createScene,
    };
}
