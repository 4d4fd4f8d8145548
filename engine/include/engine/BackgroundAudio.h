#pragma once

#include "engine/Audio.h"

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// An audio backend made on a thread of its own, and a stand-in for it until it is there: opening a
// sound device can take a tenth of a second (a sound server that does not answer, drivers tried in
// turn), which a program should not wait for before its first picture. Meanwhile the music asked for,
// its pause and both volumes are kept, and handed to the backend when it is adopted, on the main
// thread, at the first call after it is ready or at adoptIfReady (a host calls it once a frame).
// Effects asked for before then are not played (the id is 0). Main thread only, as Audio is.
class BackgroundAudio : public Audio {
public:
    explicit BackgroundAudio(std::function<std::unique_ptr<Audio>()> make);
    // A stand-in until the host hands the backend over with adopt() (the web edition: a browser lets
    // sound start only after the first tap).
    BackgroundAudio();
    // Waits for the backend if it is still being made.
    ~BackgroundAudio() override;

    // True once the backend is in use (made now, or before).
    bool adoptIfReady();
    // Takes this backend now, with the music and volumes asked for meanwhile; false for null.
    bool adopt(std::unique_ptr<Audio> backend);

    void playMusic(const std::string& name, Loop loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    float musicVolume() const override;
    void setMusicVolume(float volume) override;
    int playEffect(const std::string& name, Loop loop, float pitch, float pan, float gain) override;
    void stopEffect(int soundId) override;
    void stopAllEffects() override;
    float effectsVolume() const override;
    void setEffectsVolume(float volume) override;
    void preloadEffect(const std::string& name) override;

private:
    std::future<std::unique_ptr<Audio>> m_making;
    std::unique_ptr<Audio> m_backend;
    // What was asked for before the backend came.
    std::string m_music;
    Loop m_musicLoop = Loop::Forever;
    bool m_musicPlaying = false;
    bool m_musicPaused = false;
    float m_musicVolume = 1.0f;
    float m_effectsVolume = 1.0f;
    std::vector<std::string> m_preloads;
};

} // namespace engine
