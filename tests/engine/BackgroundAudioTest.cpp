// Audio whose backend is still being made: what the game asks meanwhile reaches the backend once
// it is there.
#include "engine/BackgroundAudio.h"

#include "engine/RecordingAudio.h"

#include <future>
#include <gtest/gtest.h>

namespace {

using engine::Loop;
using engine::RecordingAudio;

TEST(BackgroundAudio, TheMusicItsPauseAndTheVolumesAskedForMeanwhileReachTheBackend) {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    RecordingAudio* backend = nullptr;
    engine::BackgroundAudio audio([&]() -> std::unique_ptr<engine::Audio> {
        opened.wait(); // a slow sound device
        auto made = std::make_unique<RecordingAudio>();
        backend = made.get();
        return made;
    });
    audio.setMusicVolume(0.4f);
    audio.setEffectsVolume(2.0f); // clamped, as any backend does
    audio.preloadEffect("select.mp3");
    audio.playMusic("bgm_title.mp3", Loop::Forever);
    audio.pauseMusic();
    EXPECT_EQ(audio.playEffect("tap.mp3", Loop::Once, 1, 0, 1), 0) << "no sound before the device";
    EXPECT_TRUE(audio.isMusicPlaying());
    EXPECT_FLOAT_EQ(audio.musicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 1.0f);
    EXPECT_FALSE(audio.adoptIfReady());

    open.set_value();
    while (!audio.adoptIfReady()) {
        std::this_thread::yield();
    }
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->currentMusic(), "bgm_title.mp3");
    EXPECT_EQ(backend->musicLoop(), Loop::Forever);
    EXPECT_TRUE(backend->isMusicPaused());
    EXPECT_FLOAT_EQ(backend->musicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(backend->effectsVolume(), 1.0f);
    EXPECT_TRUE(backend->playedEffects().empty());
    // From now on everything goes straight through.
    audio.resumeMusic();
    EXPECT_FALSE(backend->isMusicPaused());
    EXPECT_NE(audio.playEffect("tap.mp3", Loop::Once, 1, 0, 1), 0);
    EXPECT_EQ(backend->playedEffects(), std::vector<std::string>{"tap.mp3"});
}

TEST(BackgroundAudio, MusicStoppedBeforeTheBackendCameIsNotStartedAndAnEndBeforeItWaits) {
    RecordingAudio* backend = nullptr;
    {
        engine::BackgroundAudio audio([&]() -> std::unique_ptr<engine::Audio> {
            auto made = std::make_unique<RecordingAudio>();
            backend = made.get();
            return made;
        });
        audio.playMusic("bgm_title.mp3", Loop::Once);
        audio.stopMusic();
        while (!audio.adoptIfReady()) {
            std::this_thread::yield();
        }
        EXPECT_FALSE(backend->isMusicPlaying());
        EXPECT_EQ(backend->currentMusic(), "");
    }
    // A backend still being made when the program ends is waited for, not leaked mid-construction.
    engine::BackgroundAudio slow([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return std::make_unique<RecordingAudio>();
    });
}

} // namespace
