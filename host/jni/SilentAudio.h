#pragma once

#include "engine/RecordingAudio.h"

// The library's audio where no device backend is built: it plays nothing, keeps the state a real
// backend keeps (track, pause, volumes, sound ids) and writes what would play to the log, one line
// per music change and per effect ("audio: pauseMusic bgm_title.mp3"). It keeps no list, so it may
// run for as long as the game does.
class SilentAudio final : public engine::RecordingAudio {
public:
    SilentAudio();

    void playMusic(const std::string& name, engine::Loop loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    int playEffect(const std::string& name, engine::Loop loop = engine::Loop::Once, float pitch = 1.0f,
                   float pan = 0.0f, float gain = 1.0f) override;
};
