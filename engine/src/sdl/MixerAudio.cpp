/*
 * Plays one piece of music and a fixed number of overlapping effects through SDL_mixer, with
 * RecordingAudio standing in when the mixer cannot be opened. Effects are loaded on first use and
 * kept until destruction, while music is loaded for each play and freed on stop. playEffect takes
 * an idle channel, sets its volume and panning, starts the chunk and returns an id for stopEffect.
 * Names that could not be found or loaded go into one set shared by music and effects, and are not
 * tried again. The mixer's state is global, so only one backend may be open at a time.
 */
#include "sdl/MixerAudio.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/RecordingAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <climits>
#include <cmath>

namespace engine {
namespace {

// Set once create has succeeded and cleared as the destructor's last step, so a new backend can
// open only after the old one has shut down.
bool g_mixerAlive = false;

int mixerLevel(float volume) {
    // MIX_MAX_VOLUME is 128, so a volume of 0.5 becomes level 64.
    return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
}

} // namespace

// Does not return null: whatever made MixerAudio::create fail, the caller still gets an Audio
// object to call.
std::unique_ptr<Audio> createMixerAudio() {
    if (std::unique_ptr<MixerAudio> mixer = MixerAudio::create()) {
        return mixer;
    }
    logWarning("audio: continuing without sound");
    return std::make_unique<RecordingAudio>(RecordingAudio::Calls::Dropped);
}

std::unique_ptr<MixerAudio> MixerAudio::create() {
    if (g_mixerAlive) {
        logError("audio: a mixer backend already owns the audio device");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logWarning("audio: cannot start SDL audio: %s", SDL_GetError());
        return nullptr;
    }
    int wanted = MIX_INIT_OGG | MIX_INIT_MP3;
    int decoders = Mix_Init(wanted);
    if ((decoders & wanted) != wanted) {
        logWarning("audio: some decoders are unavailable (%s); files of that kind will not play",
                   Mix_GetError());
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        logWarning("audio: cannot open the audio device: %s", Mix_GetError());
        // Undoes the earlier steps in reverse order, so a failed attempt leaves nothing started
        // and create can be called again.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannelCount);
    int frequency = 0;
    Uint16 format = 0;
    int outputChannels = 0;
    // The device may run with other values than those requested, so the log shows what was really
    // opened.
    Mix_QuerySpec(&frequency, &format, &outputChannels);
    logInfo("audio: mixer open on driver %s, %d Hz, %d output channels, %d effect channels",
            SDL_GetCurrentAudioDriver(), frequency, outputChannels, kChannelCount);

    std::unique_ptr<MixerAudio> mixer(new MixerAudio());
    g_mixerAlive = true;
    mixer->m_channelGain.fill(1.0f);
    Mix_VolumeMusic(mixerLevel(mixer->m_musicVolume));
    return mixer;
}

MixerAudio::~MixerAudio() {
    // Nothing may still be mixing a chunk or the music when it is freed.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (m_music) {
        Mix_FreeMusic(m_music);
    }
    for (auto& [name, chunk] : m_chunks) {
        Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_mixerAlive = false;
}

void MixerAudio::reportFailureOnce(const std::string& name, const char* kind, const char* reason) {
    // insert tells whether the name was new, so only its first failure is logged.
    if (m_failedNames.insert(name).second) {
        logError("audio: cannot play %s \"%s\": %s", kind, name.c_str(), reason);
    }
}

std::string MixerAudio::resolve(const std::string& name) {
    std::string path = FileUtils::instance().fullPathForFilename(name);
    if (path.empty()) {
        // FileUtils has logged the missing name; remembering it keeps later plays from asking again.
        m_failedNames.insert(name);
    }
    return path;
}

void MixerAudio::playMusic(const std::string& name, Loop loop) {
    // Stopping comes first: asking for a missing or broken file still ends the old music, and
    // asking for the current piece restarts it from the beginning.
    stopMusic();
    if (m_failedNames.count(name)) {
        return;
    }
    std::string path = resolve(name);
    if (path.empty()) {
        return;
    }
    m_music = Mix_LoadMUS(path.c_str());
    if (!m_music) {
        reportFailureOnce(name, "music", Mix_GetError());
        return;
    }
    Mix_VolumeMusic(mixerLevel(m_musicVolume));
    // For Mix_PlayMusic a loop count of 1 means a single pass, -1 forever.
    if (Mix_PlayMusic(m_music, loop == Loop::Forever ? -1 : 1) != 0) {
        logError("audio: cannot start music \"%s\": %s", name.c_str(), Mix_GetError());
        // A failed start is not added to m_failedNames, so a later call tries the file again. The
        // pointer must be cleared, because the other music methods take non-null to mean loaded.
        Mix_FreeMusic(m_music);
        m_music = nullptr;
    }
}

void MixerAudio::stopMusic() {
    if (m_music) {
        Mix_HaltMusic();
        Mix_FreeMusic(m_music);
        m_music = nullptr;
    }
}

void MixerAudio::pauseMusic() {
    if (m_music) {
        Mix_PauseMusic();
    }
}

void MixerAudio::resumeMusic() {
    if (m_music) {
        Mix_ResumeMusic();
    }
}

// Mix_PlayingMusic ignores pause, which is the meaning isMusicPlaying promises.
bool MixerAudio::isMusicPlaying() const {
    // m_music stays set after a single pass has ended, so the mixer has to be asked as well.
    return m_music && Mix_PlayingMusic();
}

float MixerAudio::musicVolume() const {
    return m_musicVolume;
}

void MixerAudio::setMusicVolume(float volume) {
    m_musicVolume = clampVolume(volume, "music volume");
    Mix_VolumeMusic(mixerLevel(m_musicVolume));
}

// The returned chunk stays owned by m_chunks and is freed in the destructor, so callers must not
// free it. Null means the name could not be resolved or loaded, now or earlier.
Mix_Chunk* MixerAudio::chunkFor(const std::string& name) {
    if (auto found = m_chunks.find(name); found != m_chunks.end()) {
        return found->second;
    }
    if (m_failedNames.count(name)) {
        return nullptr;
    }
    std::string path = resolve(name);
    if (path.empty()) {
        return nullptr;
    }
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        reportFailureOnce(name, "effect", Mix_GetError());
        return nullptr;
    }
    m_chunks.emplace(name, chunk);
    return chunk;
}

int MixerAudio::freeChannel() const {
    // Only this thread starts sounds, so a channel found idle here stays idle until we use it.
    for (int channel = 0; channel < kChannelCount; ++channel) {
        if (!Mix_Playing(channel)) {
            return channel;
        }
    }
    return -1;
}

void MixerAudio::applyChannelVolume(int channel) {
    // An effects volume of 0.5 and a gain of 0.5 multiply to 0.25, which is level 32. The gain is
    // kept per channel so that setEffectsVolume can work out the product again.
    Mix_Volume(channel, mixerLevel(m_effectsVolume * m_channelGain[static_cast<size_t>(channel)]));
}

int MixerAudio::playEffect(const std::string& name, Loop loop, float pitch, float pan, float gain) {
    if (pitch != 1.0f && !m_pitchNoticeLogged) {
        m_pitchNoticeLogged = true;
        logDebug("audio: SDL_mixer cannot change pitch; effects play at their recorded speed");
    }
    Mix_Chunk* chunk = chunkFor(name);
    if (!chunk) {
        return 0;
    }
    int channel = freeChannel();
    if (channel < 0) {
        if (!m_busyNoticeLogged) {
            m_busyNoticeLogged = true;
            logWarning(
                "audio: all %d effect channels are busy; \"%s\" and later effects are dropped until one "
                "ends",
                kChannelCount, name.c_str());
        }
        return 0;
    }
    // Finding a channel ends the busy spell, so the next spell logs its own warning.
    m_busyNoticeLogged = false;

    // Volume and panning go on before the sound starts, so its first samples are already right.
    m_channelGain[static_cast<size_t>(channel)] = clampVolume(gain, "effect gain");
    applyChannelVolume(channel);
    // Panning only lowers the far side: 0.5 gives left 128 and right 255, and -1 gives left 255
    // and right 0. NaN counts as centred.
    float clampedPan = std::isnan(pan) ? 0.0f : std::fmax(-1.0f, std::fmin(1.0f, pan));
    auto left = static_cast<Uint8>(std::lround(255.0f * (1.0f - std::fmax(clampedPan, 0.0f))));
    auto right = static_cast<Uint8>(std::lround(255.0f * (1.0f + std::fmin(clampedPan, 0.0f))));
    // SDL_mixer drops a channel's effects when its sound stops, so every sound sets its own
    // panning; 255/255 (centred) registers no effect at all.
    Mix_SetPanning(channel, left, right);

    // For channels the count means extra repeats, so 0 plays the effect once, unlike the count for
    // music.
    if (Mix_PlayChannel(channel, chunk, loop == Loop::Forever ? -1 : 0) < 0) {
        logError("audio: cannot start effect \"%s\": %s", name.c_str(), Mix_GetError());
        return 0;
    }
    int id = m_nextSoundId;
    // 0 is the answer for a sound that did not start, so ids go from INT_MAX back to 1. This also
    // avoids signed overflow.
    m_nextSoundId = m_nextSoundId == INT_MAX ? 1 : m_nextSoundId + 1;
    m_channelSoundId[static_cast<size_t>(channel)] = id;
    return id;
}

void MixerAudio::stopEffect(int soundId) {
    if (soundId == 0) {
        return;
    }
    for (int channel = 0; channel < kChannelCount; ++channel) {
        // A channel keeps its id after its sound ends, until the next sound there overwrites it. A
        // late stop therefore halts an idle channel or finds no match, and leaves the newer sound
        // playing.
        if (m_channelSoundId[static_cast<size_t>(channel)] == soundId) {
            Mix_HaltChannel(channel);
            m_channelSoundId[static_cast<size_t>(channel)] = 0;
            return;
        }
    }
}

void MixerAudio::stopAllEffects() {
    Mix_HaltChannel(-1);
    m_channelSoundId.fill(0);
}

float MixerAudio::effectsVolume() const {
    return m_effectsVolume;
}

void MixerAudio::setEffectsVolume(float volume) {
    m_effectsVolume = clampVolume(volume, "effects volume");
    // Effects already playing change at once, each keeping its own gain.
    for (int channel = 0; channel < kChannelCount; ++channel) {
        applyChannelVolume(channel);
    }
}

void MixerAudio::preloadEffect(const std::string& name) {
    // Only the side effect matters: the chunk lands in m_chunks, so the first playEffect need not
    // load the file.
    chunkFor(name);
}

} // namespace engine
