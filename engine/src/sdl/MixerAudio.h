#pragma once

#include "engine/Audio.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

// SDL2_mixer owns one global device, so at most one MixerAudio exists at a time.
class MixerAudio : public Audio {
public:
    static constexpr int kChannelCount = 32;

    // Null when the device cannot be opened or another MixerAudio is alive (both logged).
    static std::unique_ptr<MixerAudio> create();
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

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

private:
    MixerAudio() = default;

    Mix_Chunk* chunkFor(const std::string& name);
    // Full path of name, or "" when missing (FileUtils logs the name once).
    std::string resolve(const std::string& name);
    void reportFailureOnce(const std::string& name, const char* kind, const char* reason);
    int freeChannel() const;
    void applyChannelVolume(int channel);

    std::unordered_map<std::string, Mix_Chunk*> m_chunks;
    std::unordered_set<std::string> m_failedNames;
    Mix_Music* m_music = nullptr;
    float m_musicVolume = 1.0f;
    float m_effectsVolume = 1.0f;
    // A channel's sound id is the id of the last sound started on it: an id whose channel has since
    // started another sound no longer matches, so stale ids stop nothing.
    std::array<int, kChannelCount> m_channelSoundId{};
    std::array<float, kChannelCount> m_channelGain{};
    int m_nextSoundId = 1;
    bool m_pitchNoticeLogged = false;
    bool m_busyNoticeLogged = false;
};

} // namespace engine
