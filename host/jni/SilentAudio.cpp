/*
 * Each override passes its call on to RecordingAudio and adds one log line. Where the two steps
 * stand in relation to each other decides which state the line shows.
 */
#include "SilentAudio.h"

#include "engine/Log.h"

SilentAudio::SilentAudio() : RecordingAudio(Calls::Dropped) {}

void SilentAudio::playMusic(const std::string& name, engine::Loop loop) {
    RecordingAudio::playMusic(name, loop);
    engine::logInfo("audio: playMusic %s%s", name.c_str(), loop == engine::Loop::Forever ? " (loop)" : "");
}

void SilentAudio::stopMusic() {
    // Logged ahead of the base call, so the line names the track as it stood before the stop.
    engine::logInfo("audio: stopMusic %s", currentMusic().c_str());
    RecordingAudio::stopMusic();
}

void SilentAudio::pauseMusic() {
    RecordingAudio::pauseMusic();
    engine::logInfo("audio: pauseMusic %s", currentMusic().c_str());
}

void SilentAudio::resumeMusic() {
    RecordingAudio::resumeMusic();
    engine::logInfo("audio: resumeMusic %s", currentMusic().c_str());
}

int SilentAudio::playEffect(const std::string& name, engine::Loop loop, float pitch, float pan, float gain) {
    const int id = RecordingAudio::playEffect(name, loop, pitch, pan, gain);
    engine::logInfo("audio: playEffect %s (id %d)", name.c_str(), id);
    return id;
}
