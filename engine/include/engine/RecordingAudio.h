#pragma once

#include "engine/Audio.h"

#include <string>
#include <vector>

namespace engine {

// Plays nothing; keeps the state a real backend would have (current track, pause, volumes, live
// sound ids) and, for tests, every call in order. Any name "plays": tests see what was asked for.
class RecordingAudio : public Audio {
public:
    struct Call {
        std::string op;   // the member function's name, e.g. "playEffect"
        std::string name; // file name for play/preload calls
        float value = 0;  // the volume as passed for set*Volume
        Loop loop = Loop::Once;
        int soundId = 0; // returned by playEffect, passed to stopEffect
        float pitch = 1.0f;
        float pan = 0.0f;
        float gain = 1.0f;
    };

    // Calls::Dropped keeps only the state: the silent fallback of a real backend, which would
    // otherwise grow its call list for as long as the game runs.
    enum class Calls { Kept, Dropped };
    explicit RecordingAudio(Calls calls = Calls::Kept);

    void playMusic(const std::string& name, Loop loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    float musicVolume() const override;
    void setMusicVolume(float volume) override;
    int playEffect(const std::string& name, Loop loop = Loop::Once, float pitch = 1.0f, float pan = 0.0f,
                   float gain = 1.0f) override;
    void stopEffect(int soundId) override;
    void stopAllEffects() override;
    float effectsVolume() const override;
    void setEffectsVolume(float volume) override;
    void preloadEffect(const std::string& name) override;

    const std::vector<Call>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    // The track playing (paused or not), "" when none.
    const std::string& currentMusic() const;
    Loop musicLoop() const { return m_musicLoop; }
    bool isMusicPaused() const { return m_musicPlaying && m_musicPaused; }
    // Names passed to playEffect since the last clearCalls, in order.
    std::vector<std::string> playedEffects() const;
    // Ids that were played and not stopped since; effects never end by themselves here.
    const std::vector<int>& liveEffectIds() const { return m_liveEffectIds; }
    // How many recorded calls have this op.
    int countOf(const std::string& op) const;

private:
    void record(Call call);

    Calls m_keepCalls;
    std::vector<Call> m_calls;
    std::string m_music;
    Loop m_musicLoop = Loop::Once;
    bool m_musicPlaying = false;
    bool m_musicPaused = false;
    float m_musicVolume = 1.0f;
    float m_effectsVolume = 1.0f;
    int m_nextSoundId = 1;
    std::vector<int> m_liveEffectIds;
};

} // namespace engine
