/*
 * Builds sounds by adding tones, sweeps, noise and thumps into one float buffer of fixed length,
 * and then reshapes that buffer as a whole. note, glide, noise and thump write through add(),
 * which wraps positions in a looping sound and drops those outside any other; loopTone fills the
 * buffer directly. reverb, tremolo, normalise and softenEdges change whatever the buffer holds
 * when they are called, so they belong after the sounds they should affect, and normalise after
 * the steps that alter the level. Randomness comes from a seeded generator, so equal seeds give
 * equal noise.
 */
#include "Audio.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {
// One full turn in radians; phases in this code are counted in cycles and multiplied by this for
// sin and cos.
constexpr double kTau = 6.283185307179586;
}

uint32_t Random::next() {
    // xorshift32
    uint32_t x = m_State;
    // The order and the shift widths fix the sequence: a state of 1 becomes 8193, stays so, then
    // becomes 270369. A state of zero would stay zero.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_State = x;
    return x;
}

float Random::uniform() {
    // Keeps the top 24 bits, which a float holds exactly, and divides by 2^24. The largest result
    // is therefore just below 1, where dividing all 32 bits could round up to 1.
    return static_cast<float>(next() >> 8) / 16777216.0f;
}

float Random::range(float lo, float hi) {
    return lo + (hi - lo) * uniform();
}

int Random::pick(int count) {
    // count must be above zero. With 5, a uniform value of 0.75 gives 3.75 and so 3.
    return static_cast<int>(uniform() * static_cast<float>(count)) % count;
}

Sound::Sound(float seconds, bool looping)
    : m_Looping(looping), m_Samples(static_cast<size_t>(std::lround(seconds * kSampleRate)), 0.0f) {}

// Derived from the rounded sample count and not from the requested length; loopTone and tremolo
// need this exact value to fit whole cycles.
float Sound::seconds() const {
    return static_cast<float>(m_Samples.size()) / kSampleRate;
}

void Sound::add(long long index, float value) {
    auto n = static_cast<long long>(m_Samples.size());
    if (m_Looping) {
        // The remainder of a negative number is negative in C++, hence the second step: with n =
        // 100, -3 becomes 97 and 105 becomes 5. This carries a note's tail past the end over to
        // the start.
        index = ((index % n) + n) % n;
    } else if (index < 0 || index >= n) {
        return;
    }
    m_Samples[static_cast<size_t>(index)] += value;
}

// phase counts cycles and sets the pitch; t is the time in seconds since the start and only fades
// the upper partials of some waves.
float Sound::sampleAt(double phase, Wave wave, double t) const {
    double s = std::sin(kTau * phase);
    switch (wave) {
    case Wave::Sine:
        return static_cast<float>(s);
    case Wave::Soft:
        return static_cast<float>(0.8 * s + 0.15 * std::sin(kTau * 2 * phase) +
                                  0.05 * std::sin(kTau * 3 * phase));
    case Wave::Bell:
        // Upper partials die away faster than the fundamental.
        return static_cast<float>(0.7 * s + 0.25 * std::exp(-t * 6) * std::sin(kTau * 2.0 * phase) +
                                  0.18 * std::exp(-t * 9) * std::sin(kTau * 3.01 * phase) +
                                  0.08 * std::exp(-t * 14) * std::sin(kTau * 4.2 * phase));
    case Wave::Bowl:
        // The partials sit at 2.76 and 5.4 times the fundamental, not at whole multiples, and fade
        // more slowly than those of Bell.
        return static_cast<float>(0.6 * s + 0.3 * std::exp(-t * 0.8) * std::sin(kTau * 2.76 * phase) +
                                  0.15 * std::exp(-t * 1.5) * std::sin(kTau * 5.4 * phase));
    case Wave::Square:
        // tanh flattens the sine's peaks into a square with rounded edges, at a level just under
        // 0.6.
        return static_cast<float>(std::tanh(4.0 * s) * 0.6);
    case Wave::Saw: {
        // The fractional part makes a ramp from -0.5 up to 0.5 in each cycle: phase 2.25 gives
        // 0.25 and so -0.25.
        double f = phase - std::floor(phase);
        return static_cast<float>((2.0 * f - 1.0) * 0.5);
    }
    case Wave::Pluck:
        return static_cast<float>(0.6 * s + 0.3 * std::exp(-t * 10) * std::sin(kTau * 2 * phase) +
                                  0.2 * std::exp(-t * 18) * std::sin(kTau * 3 * phase));
    }
    return 0.0f;
}

void Sound::note(float start, float hold, float frequency, float amplitude, Wave wave, float attack,
                 float release) {
    long long first = std::llround(start * kSampleRate);
    // The release is a time constant added after hold, so the note lasts longer than hold; after
    // five of them the level is down to about 0.7 percent.
    long long count = std::llround((hold + release * 5.0f) * kSampleRate);
    for (long long i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // An attack of zero never reaches the division and starts at full level.
        double env = t < attack ? t / attack : 1.0;
        if (t > hold) {
            env *= std::exp(-(t - hold) / release);
        }
        // The test on hold is needed because the first sample of an attack also has level zero and
        // would end the note at once.
        if (env < 1e-4 && t > hold) {
            break;
        }
        add(first + i, static_cast<float>(amplitude * env) * sampleAt(frequency * t, wave, t));
    }
}

void Sound::loopTone(float frequency, float amplitude, Wave wave) {
    // Rounds to whole cycles, at least one, so the end meets the start without a jump: 100.3 Hz
    // over 2 s is 200.6 cycles, becomes 201 and sounds at 100.5 Hz.
    double cycles = std::max(1.0, std::round(static_cast<double>(frequency) * seconds()));
    double f = cycles / seconds();
    for (size_t i = 0; i < m_Samples.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // Bell-like partials decay with t; a held tone keeps them at their start level.
        m_Samples[i] +=
            amplitude * sampleAt(f * t, wave == Wave::Bell || wave == Wave::Bowl ? Wave::Soft : wave, 0.0);
    }
}

void Sound::glide(float start, float duration, float f0, float f1, float amplitude, Wave wave, float attack,
                  float release) {
    long long first = std::llround(start * kSampleRate);
    long long count = std::llround(duration * kSampleRate);
    double phase = 0;
    for (long long i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        double u = t / duration;
        // Moves by equal ratios in equal times, so 220 to 880 passes 440 halfway. Both frequencies
        // have to be above zero.
        double f = f0 * std::pow(static_cast<double>(f1) / f0, u);
        // The phase is summed step by step because the frequency changes; frequency times t would
        // give the wrong pitch.
        phase += f / kSampleRate;
        // Unlike in note(), the release lies inside the duration and is a straight ramp down to
        // zero.
        double env = std::min(1.0, t / attack) * std::min(1.0, (duration - t) / release);
        add(first + i, static_cast<float>(amplitude * env) * sampleAt(phase, wave, t));
    }
}

void Sound::noise(float start, float duration, float amplitude, float cutoff, uint32_t seed, float attack,
                  float release) {
    Random rnd(seed);
    long long first = std::llround(start * kSampleRate);
    long long count = std::llround(duration * kSampleRate);
    // Coefficient of a one-pole low-pass: near 0 for a low cutoff, nearer 1 for a high one.
    double k = 1.0 - std::exp(-kTau * cutoff / kSampleRate);
    double low = 0, low2 = 0;
    for (long long i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        double white = rnd.range(-1.0f, 1.0f);
        low += (white - low) * k;
        // A second identical filter in series makes the fall above the cutoff steeper.
        low2 += (low - low2) * k;
        double env = std::min(1.0, t / attack) * std::min(1.0, (duration - t) / release);
        // The last factor makes up for the level lost to a low cutoff: 5 at 500, 2 at 2000.
        add(first + i, static_cast<float>(amplitude * env * low2 * (1.0 + 2000.0 / cutoff)));
    }
}

void Sound::thump(float start, float frequency, float amplitude, float decay) {
    long long first = std::llround(start * kSampleRate);
    long long count = std::llround(decay * 6 * kSampleRate);
    double phase = 0;
    for (long long i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // The pitch starts at 2.5 times the frequency and drops quickly: 60 Hz begins at 150 and
        // is near 64.5 after 0.1 s.
        double f = frequency * (1.0 + 1.5 * std::exp(-t * 30));
        phase += f / kSampleRate;
        // The rise over 2 ms avoids a click at the start.
        double env = std::min(1.0, t / 0.002) * std::exp(-t / decay);
        add(first + i, static_cast<float>(amplitude * env * std::sin(kTau * phase)));
    }
}

void Sound::reverb(float wet, float roomSeconds, float feedback) {
    // Four combs and two all-passes. A looping sound is run twice through them and the
    // second pass is kept, so the tail of the end lands on the start.
    const double combTimes[4] = {1.0, 1.17, 1.31, 1.46};
    size_t n = m_Samples.size();
    size_t passes = m_Looping ? 2 : 1;
    std::vector<float> out(n, 0.0f);
    std::vector<std::vector<float>> combs;
    for (double c : combTimes) {
        // At least one sample, because the position is taken modulo the length.
        combs.emplace_back(std::max<size_t>(1, static_cast<size_t>(roomSeconds * c * kSampleRate)), 0.0f);
    }
    std::vector<size_t> combPos(4, 0);
    std::vector<float> ap1(static_cast<size_t>(0.005 * kSampleRate), 0.0f),
        ap2(static_cast<size_t>(0.0017 * kSampleRate), 0.0f);
    size_t p1 = 0, p2 = 0;
    for (size_t pass = 0; pass < passes; ++pass) {
        for (size_t i = 0; i < n; ++i) {
            float in = m_Samples[i];
            float sum = 0;
            for (size_t c = 0; c < 4; ++c) {
                // The slot still holds what was written one lap ago; it has to be read before it
                // is overwritten. The echoes die away only while feedback stays below 1 in size.
                float& slot = combs[c][combPos[c]];
                float y = slot;
                slot = in + y * feedback;
                combPos[c] = (combPos[c] + 1) % combs[c].size();
                sum += y;
            }
            sum *= 0.25f;
            float b1 = ap1[p1];
            float y1 = -sum + b1;
            ap1[p1] = sum + b1 * 0.5f;
            p1 = (p1 + 1) % ap1.size();
            float b2 = ap2[p2];
            float y2 = -y1 + b2;
            ap2[p2] = y1 + b2 * 0.5f;
            p2 = (p2 + 1) % ap2.size();
            // An earlier pass only fills the delay lines, which are not cleared in between.
            if (pass + 1 == passes) {
                out[i] = y2;
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        // Mixed only now, since both passes have to read the dry samples. A wet of 0.4 gives 0.8
        // of the dry sound plus 0.4 of the reverb.
        m_Samples[i] = m_Samples[i] * (1.0f - wet * 0.5f) + out[i] * wet;
    }
}

void Sound::tremolo(float rateHz, float depth) {
    // Whole cycles per sound keep a loop periodic.
    double cycles = std::max(1.0, std::round(static_cast<double>(rateHz) * seconds()));
    for (size_t i = 0; i < m_Samples.size(); ++i) {
        double u = static_cast<double>(i) / static_cast<double>(m_Samples.size());
        // The gain starts at 1 and falls to 1 - depth in the middle of each cycle: a depth of 0.4
        // reaches 0.6.
        m_Samples[i] *= static_cast<float>(1.0 - depth * 0.5 * (1.0 - std::cos(kTau * cycles * u)));
    }
}

void Sound::normalise(float peak) {
    float top = 0;
    for (float s : m_Samples) {
        top = std::max(top, std::abs(s));
    }
    // A silent or empty sound is left alone, which avoids a division by zero.
    if (top > 0) {
        for (float& s : m_Samples) {
            s *= peak / top;
        }
    }
}

void Sound::softenEdges(float seconds) {
    auto n = static_cast<long long>(m_Samples.size());
    // At most half the sound, so the two ramps cannot overlap. With k = 0 the loop does not run
    // and nothing is divided by it.
    long long k = std::min<long long>(n / 2, std::llround(seconds * kSampleRate));
    for (long long i = 0; i < k; ++i) {
        float g = static_cast<float>(i) / static_cast<float>(k);
        m_Samples[static_cast<size_t>(i)] *= g;
        m_Samples[static_cast<size_t>(n - 1 - i)] *= g;
    }
}

} // namespace assetgen
