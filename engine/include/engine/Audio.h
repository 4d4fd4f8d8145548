#pragma once

#include <memory>
#include <string>

namespace engine {

enum class Loop { Once, Forever };

// One music track and any number of short effects. Volumes are 0..1; values outside are clamped
// (and logged). Names are resolved through the file search paths. Main thread only.
class Audio {
public:
    virtual ~Audio() = default;

    // Replaces whatever track was playing; a track that cannot be loaded leaves no music playing.
    virtual void playMusic(const std::string& name, Loop loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    // True from playMusic until stopMusic or the end of a Loop::Once track. A paused track still
    // counts as playing, so "start the title music unless some music is on" keeps a paused track.
    virtual bool isMusicPlaying() const = 0;
    // Exactly the value last set (after clamping), never a quantised device level: fades read it
    // back as their start volume.
    virtual float musicVolume() const = 0;
    virtual void setMusicVolume(float volume) = 0;

    // pitch 1 is the recorded speed, pan -1 (left) .. 1 (right), gain 0..1 scales the effects
    // volume for this sound. Returns a sound id, or 0 when the sound could not play. An id stays
    // tied to its own sound: stopping it after the sound ended never stops a later one.
    virtual int playEffect(const std::string& name, Loop loop = Loop::Once, float pitch = 1.0f,
                           float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void stopEffect(int soundId) = 0;
    virtual void stopAllEffects() = 0;
    virtual float effectsVolume() const = 0;
    // Applies to effects already playing too.
    virtual void setEffectsVolume(float volume) = 0;
    // Loads and keeps the effect so its first play does not read the file.
    virtual void preloadEffect(const std::string& name) = 0;

    // The installed backend; a recording one until a host installs another.
    static Audio& shared();
    // Passing null reinstalls a fresh recording backend. A host installing the mixer backend
    // resets it before shutting SDL down.
    static void setShared(std::unique_ptr<Audio> audio);
};

// The SDL2_mixer backend. When the audio device cannot be opened (or a mixer backend already
// exists) it logs why and returns a silent backend that keeps the same state without sound.
std::unique_ptr<Audio> createMixerAudio();

// Clamps to 0..1 (NaN gives 0) and logs a warning naming `what` when the value was out of range.
float clampVolume(float volume, const char* what);

} // namespace engine
