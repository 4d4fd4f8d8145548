/*
 * Plays the part of an audio player without producing sound: each request updates plain state such
 * as the current track, the volumes and the live effect ids. When calls are kept, the request is
 * also logged as a Call with its arguments. State changes in both modes, while playedEffects and
 * countOf read the log alone and find nothing when it is not kept.
 */
#include "engine/RecordingAudio.h"

#include <algorithm>
#include <climits>

namespace engine {
namespace {

RecordingAudio::Call callNamed(const char* op) {
    RecordingAudio::Call call;
    call.op = op;
    return call;
}

} // namespace

RecordingAudio::RecordingAudio(Calls calls) : m_keepCalls(calls) {}

void RecordingAudio::record(Call call) {
    if (m_keepCalls == Calls::Kept) {
        m_calls.push_back(std::move(call));
    }
}

void RecordingAudio::playMusic(const std::string& name, Loop loop) {
    Call call = callNamed("playMusic");
    call.name = name;
    call.loop = loop;
    record(std::move(call));
    m_music = name;
    m_musicLoop = loop;
    m_musicPlaying = true;
    m_musicPaused = false;
}

void RecordingAudio::stopMusic() {
    record(callNamed("stopMusic"));
    m_music.clear();
    m_musicPlaying = false;
    m_musicPaused = false;
}

void RecordingAudio::pauseMusic() {
    record(callNamed("pauseMusic"));
    // Pausing while nothing plays leaves the flag false. m_musicPlaying is untouched, so
    // isMusicPlaying stays true during a pause.
    m_musicPaused = m_musicPlaying;
}

void RecordingAudio::resumeMusic() {
    record(callNamed("resumeMusic"));
    m_musicPaused = false;
}

bool RecordingAudio::isMusicPlaying() const {
    return m_musicPlaying;
}

float RecordingAudio::musicVolume() const {
    return m_musicVolume;
}

void RecordingAudio::setMusicVolume(float volume) {
    Call call = callNamed("setMusicVolume");
    // The log gets the volume as requested, the field below gets clampVolume's result, so the two
    // may differ.
    call.value = volume;
    record(std::move(call));
    m_musicVolume = clampVolume(volume, "music volume");
}

int RecordingAudio::playEffect(const std::string& name, Loop loop, float pitch, float pan, float gain) {
    int id = m_nextSoundId;
    // Ids restart at 1 after INT_MAX, since adding one there would overflow a signed int.
    m_nextSoundId = m_nextSoundId == INT_MAX ? 1 : m_nextSoundId + 1;
    Call call = callNamed("playEffect");
    call.name = name;
    call.loop = loop;
    call.soundId = id;
    call.pitch = pitch;
    call.pan = pan;
    call.gain = gain;
    record(std::move(call));
    m_liveEffectIds.push_back(id);
    return id;
}

void RecordingAudio::stopEffect(int soundId) {
    Call call = callNamed("stopEffect");
    call.soundId = soundId;
    record(std::move(call));
    // An id that is not live removes nothing, though the call has been logged.
    std::erase(m_liveEffectIds, soundId);
}

void RecordingAudio::stopAllEffects() {
    record(callNamed("stopAllEffects"));
    m_liveEffectIds.clear();
}

float RecordingAudio::effectsVolume() const {
    return m_effectsVolume;
}

void RecordingAudio::setEffectsVolume(float volume) {
    Call call = callNamed("setEffectsVolume");
    call.value = volume;
    record(std::move(call));
    m_effectsVolume = clampVolume(volume, "effects volume");
}

void RecordingAudio::preloadEffect(const std::string& name) {
    Call call = callNamed("preloadEffect");
    call.name = name;
    record(std::move(call));
}

const std::string& RecordingAudio::currentMusic() const {
    return m_music;
}

// Names come in play order with repeats, and stay listed after an effect stops, because the log is
// read and not the live ids.
std::vector<std::string> RecordingAudio::playedEffects() const {
    std::vector<std::string> names;
    for (const Call& call : m_calls) {
        if (call.op == "playEffect") {
            names.push_back(call.name);
        }
    }
    return names;
}

int RecordingAudio::countOf(const std::string& op) const {
    return static_cast<int>(
        std::count_if(m_calls.begin(), m_calls.end(), [&](const Call& c) { return c.op == op; }));
}

} // namespace engine
