/*
 * Moves the music volume in a straight line while the action runs: the start volume is sampled
 * when the action starts, and each update sets a mix of it and the target.
 */
#include "app/MusicFade.h"

#include "engine/Audio.h"

MusicFade* MusicFade::create(float durationSeconds, float targetVolume, bool stopAtEnd) {
    return engine::makeAutoreleased<MusicFade>(durationSeconds, targetVolume, stopAtEnd);
}

MusicFade::MusicFade(float durationSeconds, float targetVolume, bool stopAtEnd)
    : engine::ActionInterval(durationSeconds), m_TargetVolume(targetVolume), m_StopAtEnd(stopAtEnd) {}

void MusicFade::startWithTarget(engine::Node* target) {
    engine::ActionInterval::startWithTarget(target);
    // Read here, not in the constructor, so time between creation and start does not leave a stale
    // value.
    m_StartVolume = engine::Audio::shared().musicVolume();
}

void MusicFade::update(float t) {
    // From 0.8 to 0.2, t = 0.5 sets 0.5.
    engine::Audio::shared().setMusicVolume(m_StartVolume + (m_TargetVolume - m_StartVolume) * t);
}

void MusicFade::stop() {
    if (m_StopAtEnd) {
        engine::Audio::shared().stopMusic();
    }
    engine::ActionInterval::stop();
}

MusicFade* MusicFade::clone() const {
    return create(duration(), m_TargetVolume, m_StopAtEnd);
}

MusicFade* MusicFade::reverse() const {
    return create(duration(), m_TargetVolume, false);
}
