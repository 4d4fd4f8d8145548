#pragma once

// The game's services for a benchmark, as the headless program has them: a fresh writable directory
// with its store, the recording audio and message box, a fixed clock, the director at the frame size
// on the software renderer, the large set of generated pictures and the frame's correction factors.
// Logging is silenced. Destroying it ends the scene and lets go of everything.

#include "app/DataManager.h"
#include "app/GameApplication.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "engine/RecordingAudio.h"
#include "engine/Scene.h"
#include "engine/SdlRenderer.h"
#include "engine/Store.h"
#include "engine/TextureCache.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class HeadlessGame {
public:
    HeadlessGame(const std::string& assetDirectory, engine::Size frame) {
        using namespace engine;
        char pattern[] = "/tmp/sorahami-bench-XXXXXX";
        m_directory = mkdtemp(pattern);
        setLogSink([](LogLevel, const std::string&) {});
        Clock::setFixed(1767225600);
        FileUtils& files = FileUtils::instance();
        files.setWritablePath(m_directory.string());
        files.setSearchPaths({assetDirectory + "/resources-large"});
        Store::setShared(Store::open(m_directory.string()));
        Audio::setShared(std::make_unique<RecordingAudio>(RecordingAudio::Calls::Dropped));
        MessageBox::setShared(std::make_unique<RecordingMessageBox>());

        Director& director = Director::instance();
        GLView* view = GLView::create("bench");
        view->setFrameSize(frame);
        view->setDesignResolutionSize(577, 1024, ResolutionPolicy::NoBorder);
        director.setOpenGLView(view);
        director.setTargetPlatform(Platform::Android);
        director.setAnimationInterval(0.02f);
        m_renderer = SdlRenderer::createHeadless(frame);
        director.setRenderer(m_renderer.get());

        DataManager* data = DataManager::sharedDataManager();
        data->firstPlayProcess();
        data->m_SizeCorrection = GameApplication::sizeCorrection(frame.width, frame.height);
        data->m_BgCorrection = GameApplication::bgCorrection(data->m_SizeCorrection);
        data->m_AdHeightCorrection =
            GameApplication::adHeightCorrection(data->m_SizeCorrection, frame.height);
    }

    ~HeadlessGame() {
        using namespace engine;
        Director& director = Director::instance();
        director.end();
        ReleasePool::drain();
        director.setDrawing(Director::Drawing::EveryFrame);
        director.setRenderer(nullptr);
        director.setOpenGLView(nullptr);
        TextureCache::instance().removeAll();
        m_renderer.reset();
        Store::setShared(nullptr);
        std::filesystem::remove_all(m_directory);
    }

    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

private:
    std::filesystem::path m_directory;
    std::unique_ptr<engine::SdlRenderer> m_renderer;
};
