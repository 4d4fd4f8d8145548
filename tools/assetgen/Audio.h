#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 44100;

// Deterministic noise and choices: the same seed gives the same sound on every run.
class Random {
public:
    explicit Random(uint32_t seed) : m_State(seed * 2654435761u + 1u) {}
    uint32_t next();
    float uniform();                 // [0, 1)
    float range(float lo, float hi); // [lo, hi)
    int pick(int count);             // 0 .. count - 1

private:
    uint32_t m_State;
};

enum class Wave { Sine, Soft, Bell, Bowl, Square, Saw, Pluck };

// A mono sound in samples at kSampleRate. Looping sounds wrap: whatever is written past the
// end comes back at the start, so the signal is periodic and the loop point is seamless.
class Sound {
public:
    Sound(float seconds, bool looping);

    float seconds() const;
    std::vector<float>& samples() { return m_Samples; }
    const std::vector<float>& samples() const { return m_Samples; }

    void add(long long index, float value);
    // A note with attack and exponential-ish release; `hold` is how long it sounds before release.
    void note(float start, float hold, float frequency, float amplitude, Wave wave, float attack = 0.01f,
              float release = 0.3f);
    // A tone over the whole sound, its frequency snapped to whole cycles so a loop joins cleanly.
    void loopTone(float frequency, float amplitude, Wave wave);
    // A tone whose frequency glides from f0 to f1.
    void glide(float start, float duration, float f0, float f1, float amplitude, Wave wave,
               float attack = 0.01f, float release = 0.1f);
    // Noise through a one-pole low pass (cutoff in Hz) with an envelope.
    void noise(float start, float duration, float amplitude, float cutoff, uint32_t seed,
               float attack = 0.005f, float release = 0.1f);
    // A thud: a sine whose pitch falls quickly.
    void thump(float start, float frequency, float amplitude, float decay);
    void reverb(float wet, float roomSeconds = 0.05f, float feedback = 0.7f);
    void tremolo(float rateHz, float depth);
    void normalise(float peak);
    // Short fades at both ends so one-shot cues start and stop without a click.
    void softenEdges(float seconds);

private:
    float sampleAt(double phase, Wave wave, double t) const;

    bool m_Looping;
    std::vector<float> m_Samples;
};

} // namespace assetgen
