/*
 * Answers audio calls while the real backend is still being made by a future. Each call that
 * changes something first polls through adoptIfReady(): with a backend it is forwarded, without
 * one the music, volume and preload requests are recorded in members. adopt() replays that record
 * once into the new backend. The const getters never adopt, so they read the record until a
 * changing call has taken the backend over.
 */
#include "engine/BackgroundAudio.h"

#include <chrono>

namespace engine {

BackgroundAudio::BackgroundAudio(std::function<std::unique_ptr<Audio>()> make)
#ifdef SORAHAMI_NO_THREADS
    // A build without threads (the web edition) makes the backend at once.
    : m_making(std::async(std::launch::deferred, std::move(make))) {
    // A deferred future reports deferred, not ready, until it is waited on, so without this wait
    // adoptIfReady() would never adopt.
    m_making.wait();
}
#else
    : m_making(std::async(std::launch::async, std::move(make))) {}
#endif

BackgroundAudio::BackgroundAudio() = default;

BackgroundAudio::~BackgroundAudio() {
    if (m_making.valid()) {
        m_making.wait();
    }
}

bool BackgroundAudio::adoptIfReady() {
    if (m_backend) {
        return true;
    }
    // The zero timeout polls without blocking the caller. valid() comes first because waiting on
    // an empty future is undefined.
    if (!m_making.valid() || m_making.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return false;
    }
    // get() empties the future, so this happens once: after a null backend, later calls keep
    // recording.
    return adopt(m_making.get());
}

bool BackgroundAudio::adopt(std::unique_ptr<Audio> backend) {
    if (!backend) {
        return false;
    }
    m_backend = std::move(backend);
    // Volumes go in before the music starts, so it begins at the recorded level.
    m_backend->setMusicVolume(m_musicVolume);
    m_backend->setEffectsVolume(m_effectsVolume);
    for (const std::string& name : m_preloads) {
        m_backend->preloadEffect(name);
    }
    m_preloads.clear();
    if (m_musicPlaying) {
        m_backend->playMusic(m_music, m_musicLoop);
        // Play then pause before adoption is replayed as both calls, leaving a track that
        // resumeMusic() can continue.
        if (m_musicPaused) {
            m_backend->pauseMusic();
        }
    }
    return true;
}

void BackgroundAudio::playMusic(const std::string& name, Loop loop) {
    if (adoptIfReady()) {
        m_backend->playMusic(name, loop);
        return;
    }
    m_music = name;
    m_musicLoop = loop;
    m_musicPlaying = true;
    m_musicPaused = false;
}

void BackgroundAudio::stopMusic() {
    if (adoptIfReady()) {
        m_backend->stopMusic();
        return;
    }
    m_musicPlaying = false;
    m_musicPaused = false;
}

void BackgroundAudio::pauseMusic() {
    if (adoptIfReady()) {
        m_backend->pauseMusic();
        return;
    }
    // Paused is recorded only over playing music; m_musicPlaying stays true meanwhile.
    m_musicPaused = m_musicPlaying;
}

void BackgroundAudio::resumeMusic() {
    if (adoptIfReady()) {
        m_backend->resumeMusic();
        return;
    }
    m_musicPaused = false;
}

bool BackgroundAudio::isMusicPlaying() const {
    return m_backend ? m_backend->isMusicPlaying() : m_musicPlaying;
}

float BackgroundAudio::musicVolume() const {
    return m_backend ? m_backend->musicVolume() : m_musicVolume;
}

void BackgroundAudio::setMusicVolume(float volume) {
    if (adoptIfReady()) {
        m_backend->setMusicVolume(volume);
        return;
    }
    m_musicVolume = clampVolume(volume, "music volume");
}

// Effects requested before adoption are dropped, not queued, and return 0.
int BackgroundAudio::playEffect(const std::string& name, Loop loop, float pitch, float pan, float gain) {
    return adoptIfReady() ? m_backend->playEffect(name, loop, pitch, pan, gain) : 0;
}

void BackgroundAudio::stopEffect(int soundId) {
    if (adoptIfReady()) {
        m_backend->stopEffect(soundId);
    }
}

void BackgroundAudio::stopAllEffects() {
    if (adoptIfReady()) {
        m_backend->stopAllEffects();
    }
}

float BackgroundAudio::effectsVolume() const {
    return m_backend ? m_backend->effectsVolume() : m_effectsVolume;
}

void BackgroundAudio::setEffectsVolume(float volume) {
    if (adoptIfReady()) {
        m_backend->setEffectsVolume(volume);
        return;
    }
    m_effectsVolume = clampVolume(volume, "effects volume");
}

void BackgroundAudio::preloadEffect(const std::string& name) {
    if (adoptIfReady()) {
        m_backend->preloadEffect(name);
        return;
    }
    m_preloads.push_back(name);
}

} // namespace engine
