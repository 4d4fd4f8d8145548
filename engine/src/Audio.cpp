/*
 * Owns the audio backend shared by the program, falling back to a RecordingAudio when none has
 * been set, and limits volumes to 0..1.
 */
#include "engine/Audio.h"

#include "engine/Log.h"
#include "engine/RecordingAudio.h"

#include <cmath>

namespace engine {
namespace {

std::unique_ptr<Audio>& sharedSlot() {
    static std::unique_ptr<Audio> audio;
    return audio;
}

} // namespace

Audio& Audio::shared() {
    std::unique_ptr<Audio>& slot = sharedSlot();
    if (!slot) {
        slot = std::make_unique<RecordingAudio>();
    }
    return *slot;
}

// Destroys the current backend, so references obtained earlier from shared() dangle. Passing null
// installs a RecordingAudio.
void Audio::setShared(std::unique_ptr<Audio> audio) {
    std::unique_ptr<Audio>& slot = sharedSlot();
    // The old backend goes first: two mixer backends cannot own the device at once.
    slot.reset();
    slot = audio ? std::move(audio) : std::make_unique<RecordingAudio>();
}

float clampVolume(float volume, const char* what) {
    // NaN fails both comparisons below and would be returned unchanged, so it is caught first.
    if (std::isnan(volume)) {
        logWarning("audio: %s is not a number; using 0", what);
        return 0.0f;
    }
    if (volume < 0.0f || volume > 1.0f) {
        float clamped = volume < 0.0f ? 0.0f : 1.0f;
        logWarning("audio: %s %g is outside 0..1; using %g", what, static_cast<double>(volume),
                   static_cast<double>(clamped));
        return clamped;
    }
    return volume;
}

} // namespace engine
