#pragma once

#include "engine/Action.h"

// Fades the music volume from whatever the audio engine reports at the start to a target.
class MusicFade : public engine::ActionInterval {
public:
    // stopAtEnd: stop the music when the fade ends (or is stopped).
    static MusicFade* create(float durationSeconds, float targetVolume, bool stopAtEnd);

    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    void stop() override;
    MusicFade* clone() const override;
    // The same fade to the same target, without stopping the music.
    MusicFade* reverse() const override;

    float targetVolume() const { return m_TargetVolume; }
    bool stopsAtEnd() const { return m_StopAtEnd; }

private:
    MusicFade(float durationSeconds, float targetVolume, bool stopAtEnd);
    float m_TargetVolume;
    bool m_StopAtEnd;
    float m_StartVolume = 0;
    template <typename T, typename... Args> friend T* engine::makeAutoreleased(Args&&...);
};
