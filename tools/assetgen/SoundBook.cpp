/*
 * Synthesises the sound effects and background music from notes, glides, noise and thumps, with no
 * recorded samples. synthCue maps a file stem to a short recipe, while synthMusic turns a mood and
 * a variation number into a loop of chords, melody and optional drone or pulse. Both create a
 * Sound of a fixed length in seconds, layer parts into it, apply effects and set the level last.
 * One-shot cues end in finish(), but loops skip its edge softening so that the seam stays
 * continuous. Random choices start from fixed numbers, so a given name or mood is rendered the
 * same way again.
 */
#include "SoundBook.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace assetgen {

namespace {

// Equal temperament with note 69 at 440 Hz: 81 gives 880 and 57 gives 220. The note is a float
// because some cues ask for pitches between two keys.
float midi(float note) {
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

// Takes the sound by value, so the caller's copy is untouched. The peak lets quiet interface
// clicks sit below the louder story cues.
Sound finish(Sound s, float peak = 0.8f) {
    s.normalise(peak);
    s.softenEdges(0.004f);
    return s;
}

} // namespace

// The stems are compared exactly and the first match returns. A misspelled name therefore raises
// no error but ends in the tick at the bottom. Each recipe must keep its starts and holds inside
// the length given to Sound, with room left for the tails.
Sound synthCue(const std::string& stem) {
    // Decision-type cues rise, cancel-type cues fall, refusals buzz, paper sounds are noise.
    if (stem == "se_next_page") {
        Sound s(0.18f, false);
        s.noise(0, 0.12f, 0.5f, 3500, 1, 0.01f, 0.08f);
        s.note(0, 0.02f, 1320, 0.25f, Wave::Sine, 0.002f, 0.04f);
        return finish(s, 0.6f);
    }
    if (stem == "se_decision") {
        Sound s(0.45f, false);
        // Two bells a fourth apart, about 784 Hz and then 1047 Hz. The second starts at 0.08,
        // after the first one's hold of 0.05.
        s.note(0, 0.05f, midi(79), 0.5f, Wave::Bell, 0.003f, 0.12f);
        s.note(0.08f, 0.08f, midi(84), 0.5f, Wave::Bell, 0.003f, 0.15f);
        s.reverb(0.25f);
        return finish(s);
    }
    if (stem == "se_cancel") {
        Sound s(0.35f, false);
        // Falls a fifth, from about 659 Hz to 440 Hz, as the counterpart of the rising decision
        // cue.
        s.note(0, 0.04f, midi(76), 0.5f, Wave::Soft, 0.003f, 0.07f);
        s.note(0.07f, 0.05f, midi(69), 0.5f, Wave::Soft, 0.003f, 0.1f);
        return finish(s, 0.7f);
    }
    if (stem == "se_buzzer") {
        Sound s(0.42f, false);
        s.note(0, 0.12f, 140, 0.5f, Wave::Square, 0.003f, 0.03f);
        // The first buzz is held until 0.12 and this one runs from 0.18 to 0.34, so the short gap
        // makes it a double buzz.
        s.note(0.18f, 0.16f, 140, 0.5f, Wave::Square, 0.003f, 0.04f);
        return finish(s, 0.6f);
    }
    if (stem == "se_select") {
        Sound s(0.16f, false);
        s.note(0, 0.03f, midi(88), 0.5f, Wave::Pluck, 0.002f, 0.05f);
        return finish(s, 0.6f);
    }
    if (stem == "se_title_select") {
        Sound s(0.9f, false);
        for (int i = 0; i < 3; ++i) {
            // Gives notes 76, 80 and 84 at 0, 0.06 and 0.12. Each is held for 0.1, so neighbours
            // overlap.
            s.note(0.06f * static_cast<float>(i), 0.1f, midi(76.0f + 4.0f * static_cast<float>(i)), 0.4f,
                   Wave::Bell, 0.003f, 0.3f);
        }
        s.reverb(0.35f);
        return finish(s);
    }
    if (stem == "se_open_choice") {
        Sound s(0.6f, false);
        // A G major chord, rolled upwards at steps of 0.05 instead of struck at once.
        const float notes[] = {67, 71, 74, 79};
        for (int i = 0; i < 4; ++i) {
            s.note(0.05f * static_cast<float>(i), 0.05f, midi(notes[i]), 0.35f, Wave::Pluck, 0.002f, 0.15f);
        }
        s.reverb(0.3f);
        return finish(s);
    }
    if (stem == "se_select_choice") {
        Sound s(0.8f, false);
        s.note(0, 0.2f, midi(84), 0.4f, Wave::Bell, 0.002f, 0.25f);
        s.note(0, 0.2f, midi(91), 0.25f, Wave::Bell, 0.002f, 0.25f);
        s.reverb(0.3f);
        return finish(s);
    }
    if (stem == "se_open_menu") {
        Sound s(0.3f, false);
        s.noise(0, 0.22f, 0.4f, 1800, 2, 0.08f, 0.1f);
        s.glide(0, 0.2f, 500, 900, 0.2f, Wave::Sine, 0.02f, 0.1f);
        return finish(s, 0.6f);
    }
    if (stem == "se_open_book" || stem == "se_page_book") {
        bool open = stem == "se_open_book";
        Sound s(open ? 0.5f : 0.32f, false);
        // Opening plays three rustles at 0, 0.09 and 0.18, the last ending at 0.32 within the 0.5
        // s sound. Turning a page plays one, which ends at 0.14.
        int flips = open ? 3 : 1;
        for (int i = 0; i < flips; ++i) {
            s.noise(0.09f * static_cast<float>(i), 0.14f, 0.5f, 5000, 3u + static_cast<uint32_t>(i), 0.03f,
                    0.08f);
        }
        return finish(s, 0.6f);
    }
    if (stem == "se_close_book") {
        Sound s(0.35f, false);
        s.noise(0, 0.06f, 0.5f, 2500, 5, 0.005f, 0.04f);
        s.thump(0.02f, 110, 0.8f, 0.05f);
        return finish(s, 0.7f);
    }
    if (stem == "se_delete_sati") {
        Sound s(0.7f, false);
        s.glide(0, 0.5f, 900, 2400, 0.3f, Wave::Sine, 0.01f, 0.3f);
        s.noise(0, 0.4f, 0.2f, 7000, 6, 0.01f, 0.3f);
        s.note(0.02f, 0.05f, midi(96), 0.2f, Wave::Bell, 0.002f, 0.2f);
        s.reverb(0.3f);
        return finish(s, 0.6f);
    }
    if (stem == "se_lvup") {
        Sound s(1.1f, false);
        // A C major arpeggio over more than an octave; the fifth note starts at 0.28, which leaves
        // most of the 1.1 s for the ringing tail.
        const float notes[] = {72, 76, 79, 84, 88};
        for (int i = 0; i < 5; ++i) {
            s.note(0.07f * static_cast<float>(i), 0.06f, midi(notes[i]), 0.4f, Wave::Bell, 0.002f, 0.25f);
        }
        s.reverb(0.3f);
        return finish(s);
    }
    if (stem == "se_heart") {
        Sound s(0.9f, false);
        s.thump(0, 60, 1.0f, 0.06f);
        // The second beat is lower and weaker than the first, which gives the uneven pair of a
        // heartbeat.
        s.thump(0.22f, 55, 0.8f, 0.07f);
        return finish(s);
    }
    if (stem == "se_earthquake") {
        Sound s(2.2f, false);
        s.noise(0, 2.2f, 0.9f, 120, 7, 0.3f, 0.6f);
        s.tremolo(7, 0.5f);
        return finish(s, 0.85f);
    }
    if (stem == "se_explosion") {
        Sound s(1.8f, false);
        s.noise(0, 1.8f, 1.0f, 600, 8, 0.003f, 1.2f);
        s.thump(0, 50, 1.0f, 0.25f);
        s.reverb(0.4f, 0.08f, 0.75f);
        return finish(s, 0.9f);
    }
    if (stem == "se_damage_mara") {
        Sound s(0.6f, false);
        s.noise(0, 0.15f, 0.8f, 2500, 9, 0.002f, 0.1f);
        s.glide(0, 0.4f, 300, 90, 0.6f, Wave::Saw, 0.002f, 0.2f);
        return finish(s, 0.8f);
    }
    if (stem == "jin_chapter_title") {
        Sound s(3.0f, false);
        const float notes[] = {69, 72, 76, 81};
        for (int i = 0; i < 4; ++i) {
            s.note(0.25f * static_cast<float>(i), 0.4f, midi(notes[i]), 0.35f, Wave::Bell, 0.004f, 0.6f);
        }
        // The low A enters at 1.0, after the last bell has started at 0.75, and is held until 2.4
        // beneath the ringing arpeggio.
        s.note(1.0f, 1.4f, midi(57), 0.25f, Wave::Soft, 0.3f, 0.5f);
        s.reverb(0.45f);
        return finish(s);
    }
    if (stem == "jin_scene_change_1") {
        Sound s(1.0f, false);
        s.noise(0, 0.9f, 0.6f, 1500, 10, 0.4f, 0.4f);
        return finish(s, 0.6f);
    }
    if (stem == "jin_scene_change_2") {
        Sound s(1.3f, false);
        s.glide(0, 1.1f, 400, 1600, 0.3f, Wave::Sine, 0.2f, 0.4f);
        // Both ends are 1.5 times those of the glide above, 600 against 400 and 2400 against 1600,
        // so the two stay a fifth apart on the way up.
        s.glide(0, 1.1f, 600, 2400, 0.2f, Wave::Sine, 0.2f, 0.4f);
        s.reverb(0.4f);
        return finish(s, 0.6f);
    }
    if (stem == "jin_bus_start") {
        Sound s(2.2f, false);
        s.glide(0, 2.0f, 45, 90, 0.6f, Wave::Saw, 0.2f, 0.4f);
        s.noise(0, 2.0f, 0.4f, 300, 11, 0.2f, 0.4f);
        s.tremolo(18, 0.3f);
        return finish(s, 0.7f);
    }
    if (stem == "jin_knock") {
        Sound s(1.0f, false);
        for (int i = 0; i < 3; ++i) {
            // Each knock is a low thump with a brief noise click at the same start time. Change
            // both offsets together or the click separates from its body.
            s.thump(0.22f * static_cast<float>(i), 180, 0.9f, 0.025f);
            s.noise(0.22f * static_cast<float>(i), 0.03f, 0.4f, 2000, 12u + static_cast<uint32_t>(i), 0.001f,
                    0.02f);
        }
        return finish(s, 0.8f);
    }
    if (stem == "jin_open_door") {
        Sound s(1.3f, false);
        s.glide(0, 0.9f, 300, 520, 0.3f, Wave::Saw, 0.05f, 0.2f);
        s.tremolo(30, 0.6f);
        // Lands at 1.0, after the creaking glide's hold of 0.9 has ended, as the door coming to
        // rest.
        s.thump(1.0f, 90, 0.7f, 0.06f);
        return finish(s, 0.7f);
    }
    if (stem == "jin_shock_heavy" || stem == "jin_shock" || stem == "jin_shock_light") {
        // One weight scales length, pitch and decay together. Heavy (1.0) lasts 1.5 s with a thump
        // at 60 and notes 60 and 61; light (0.3) lasts 0.8 s with a thump at 116 and notes 76.8
        // and 77.8. The notes are a semitone apart at any weight, which makes the clash.
        float weight = stem == "jin_shock_heavy" ? 1.0f : stem == "jin_shock" ? 0.6f : 0.3f;
        Sound s(0.5f + weight, false);
        s.thump(0, 60 + 80 * (1 - weight), 1.0f, 0.08f + 0.15f * weight);
        s.note(0, 0.1f, midi(60 + 24 * (1 - weight)), 0.4f, Wave::Saw, 0.002f, 0.2f + 0.3f * weight);
        s.note(0, 0.1f, midi(61 + 24 * (1 - weight)), 0.3f, Wave::Saw, 0.002f, 0.2f + 0.3f * weight);
        s.reverb(0.4f);
        return finish(s, 0.8f);
    }
    if (stem == "jin_light_on") {
        Sound s(0.7f, false);
        s.noise(0, 0.02f, 0.6f, 6000, 13, 0.001f, 0.01f);
        s.note(0.02f, 0.5f, 120, 0.15f, Wave::Square, 0.05f, 0.1f);
        return finish(s, 0.6f);
    }
    if (stem == "jin_rivier") {
        // Played looping: a periodic murmur of water.
        Sound s(6.0f, true);
        s.noise(0, 6.0f, 0.6f, 900, 14, 0.001f, 0.001f);
        // A fixed starting number keeps the forty drops in the same places from run to run.
        Random r(15);
        for (int i = 0; i < 40; ++i) {
            s.glide(r.range(0, 6), 0.08f, r.range(600, 900), r.range(1000, 1600), 0.08f, Wave::Sine, 0.01f,
                    0.04f);
        }
        s.tremolo(0.5f, 0.3f);
        // Sets the level without finish(), because softened edges would be heard as a dip at each
        // repeat.
        s.normalise(0.6f);
        return s;
    }
    if (stem == "jin_mara" || stem == "jin_appear_mara") {
        bool appear = stem == "jin_appear_mara";
        Sound s(appear ? 2.6f : 2.0f, false);
        // Notes 38 and 39 are a semitone apart and beat against each other. The appearing version
        // holds them for 1.6 instead of 1.2, and its sound is longer by a little more to fit.
        s.note(0, appear ? 1.6f : 1.2f, midi(38), 0.5f, Wave::Saw, 0.4f, 0.5f);
        s.note(0, appear ? 1.6f : 1.2f, midi(39), 0.4f, Wave::Saw, 0.4f, 0.5f);
        s.note(0.3f, 0.9f, midi(62), 0.2f, Wave::Bowl, 0.01f, 0.6f);
        s.tremolo(6, 0.4f);
        s.reverb(0.45f, 0.07f, 0.75f);
        return finish(s, 0.8f);
    }
    if (stem == "jin_scream") {
        Sound s(1.2f, false);
        s.glide(0, 1.1f, 900, 500, 0.5f, Wave::Saw, 0.05f, 0.4f);
        // Starts at 1.5 times the frequency of the first glide and ends close to that ratio, so
        // the pair falls roughly in parallel.
        s.glide(0, 1.1f, 1350, 760, 0.25f, Wave::Saw, 0.05f, 0.4f);
        s.tremolo(7, 0.35f);
        s.reverb(0.3f);
        return finish(s, 0.7f);
    }
    if (stem == "jin_clear_meiso") {
        Sound s(3.2f, false);
        const float chord[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; ++i) {
            s.note(0.12f * static_cast<float>(i), 0.6f, midi(chord[i]), 0.3f, Wave::Bell, 0.003f, 0.7f);
        }
        // The bowl sounds the chord's root an octave below its first bell, and enters after the
        // last bell has started at 0.36.
        s.note(0.6f, 1.2f, midi(60), 0.3f, Wave::Bowl, 0.01f, 0.8f);
        s.reverb(0.5f);
        return finish(s);
    }
    if (stem == "jin_delete_mara") {
        Sound s(7.5f, false);
        // Climbs three octaves over 7 s, with the next glide a fifth above it throughout.
        s.glide(0, 7.0f, 110, 880, 0.35f, Wave::Soft, 1.0f, 2.0f);
        s.glide(0, 7.0f, 165, 1320, 0.2f, Wave::Soft, 1.0f, 2.0f);
        s.note(5.0f, 1.0f, midi(84), 0.3f, Wave::Bell, 0.01f, 0.8f);
        s.reverb(0.5f);
        return finish(s, 0.75f);
    }
    // Unknown stem: a neutral tick so the name still plays something.
    Sound s(0.1f, false);
    s.note(0, 0.02f, 1000, 0.4f, Wave::Sine);
    return finish(s, 0.5f);
}

// Choosing a Plan is separate from rendering it: the switch sets only the plan, and the code after
// it treats moods alike except for the tremolo of Mara. Outside Story, variation changes the chord
// order and the random choices but not tempo, key or scale.
Sound synthMusic(Mood mood, int variation) {
    // The cases fill this by position, so a new field must be added to each of them in the same
    // place.
    struct Plan {
        float bpm;
        float root; // MIDI note of the key
        std::vector<int> scale;
        Wave lead;
        float density; // chance of a melody note per beat
        bool pulse;    // a soft drum pulse (battle)
        bool drone;    // a held root and fifth (meditation, Mara)
    };
    // Semitone offsets from the root within one octave, in rising order. The chord and melody code
    // works in scale steps, so swapping the scale changes the colour without touching either.
    const std::vector<int> majorPenta{0, 2, 4, 7, 9}, minorPenta{0, 3, 5, 7, 10}, inScale{0, 1, 5, 7, 8};
    // These values stay in force for a mood that has no case below.
    Plan plan{72, 60, majorPenta, Wave::Bell, 0.5f, false, false};
    switch (mood) {
    case Mood::Title:
        plan = {72, 62, majorPenta, Wave::Bell, 0.6f, false, false};
        break;
    case Mood::Meditation:
        plan = {56, 57, majorPenta, Wave::Bowl, 0.25f, false, true};
        break;
    case Mood::Mara:
        plan = {60, 45, inScale, Wave::Bowl, 0.3f, false, true};
        break;
    case Mood::Battle:
        plan = {112, 50, minorPenta, Wave::Pluck, 0.7f, true, false};
        break;
    case Mood::Ending:
        plan = {66, 60, majorPenta, Wave::Bell, 0.55f, false, false};
        break;
    case Mood::Story: {
        // Thirteen moods: brighter for odd numbers, more pensive for even ones.
        bool bright = variation % 2 == 1;
        // Different multipliers and remainders keep neighbouring variations from sounding alike.
        // Variation 8 gives 60 + 26 = 86 bpm, root 55 + 4 = 59, inScale because 8 divides by 4,
        // Bell, a density of 0.5 and a drone because 8 % 6 is 2.
        plan = {60.0f + static_cast<float>((variation * 7) % 30),
                55.0f + static_cast<float>((variation * 5) % 12),
                bright ? majorPenta : (variation % 4 == 0 ? inScale : minorPenta),
                variation % 3 == 0 ? Wave::Pluck : Wave::Bell,
                0.35f + 0.05f * static_cast<float>(variation % 5),
                false,
                variation % 6 == 2};
        break;
    }
    }
    // A whole number of bars close to 14 s, so the loop lands on a bar line.
    float beat = 60.0f / plan.bpm;
    // Rounds in bars of four beats. At 72 bpm a beat is 0.833 s and 4.2 bars round to 4, so 16
    // beats or 13.3 s; at 112 bpm 6.5 bars round to 7, so 28 beats or 15 s.
    int beats = static_cast<int>(std::round(14.0f / beat / 4.0f)) * 4;
    Sound s(beat * static_cast<float>(beats), true);
    // The step of 97 between moods keeps their starting numbers apart as long as variation stays
    // below 97.
    Random r(1000u + static_cast<uint32_t>(mood) * 97u + static_cast<uint32_t>(variation));
    // Turns a scale step into a MIDI note, with octaves carried in both directions. In a five-note
    // scale step 7 is index 2 one octave up. Step -1 must be index 4 one octave down, which plain
    // division and remainder would get wrong because they truncate towards zero.
    auto degree = [&](int d) {
        int n = static_cast<int>(plan.scale.size());
        int octave = d >= 0 ? d / n : -((-d + n - 1) / n);
        return plan.root + 12.0f * static_cast<float>(octave) +
               static_cast<float>(plan.scale[static_cast<size_t>(((d % n) + n) % n)]);
    };
    // Four chords per loop; their tails wrap into the start.
    int chordBeats = beats / 4;
    const int progression[4] = {0, 3, 1, 4};
    for (int c = 0; c < 4; ++c) {
        float start = beat * static_cast<float>(c * chordBeats);
        float hold = beat * static_cast<float>(chordBeats) * 0.9f;
        // Rotates the order of the chords, so variation 1 starts on step 3 instead of 0. The
        // result is an array index, so variation must not be negative.
        int d = progression[(c + variation) % 4];
        for (int k = 0; k < 3; ++k) {
            // Stacks every other scale step, an octave below the plan's root. With the major scale
            // and d = 0 the offsets are 0, 4 and 9.
            s.note(start, hold, midi(degree(d + 2 * k) - 12), 0.12f, Wave::Soft, 0.8f, 1.2f);
        }
        s.note(start, hold, midi(degree(d) - 24), 0.16f, Wave::Sine, 0.3f, 0.8f);
    }
    if (plan.drone) {
        s.loopTone(midi(plan.root - 24), 0.12f, Wave::Soft);
        // The root two octaves down plus 7 semitones, which is the fifth above the first tone.
        s.loopTone(midi(plan.root - 17), 0.08f, Wave::Soft);
    }
    // The melody starts two octaves above the root and is clamped between one and three octaves
    // above it, so it stays clear of the chords' low notes. It carries over from beat to beat, so
    // each note moves from the previous one instead of jumping freely.
    int last = 2 * static_cast<int>(plan.scale.size());
    for (int b = 0; b < beats; ++b) {
        // The draws come from one sequence. Adding, removing or reordering a draw changes the rest
        // of the melody for each mood and variation.
        if (r.uniform() < plan.density) {
            last = std::clamp(last + r.pick(5) - 2, static_cast<int>(plan.scale.size()),
                              3 * static_cast<int>(plan.scale.size()));
            // About three notes in ten are pushed half a beat late for a looser rhythm.
            float t = beat * static_cast<float>(b) + (r.uniform() < 0.3f ? beat * 0.5f : 0.0f);
            s.note(t, beat * 0.3f, midi(degree(last)), 0.22f, plan.lead, 0.005f,
                   plan.lead == Wave::Bowl ? 1.5f : 0.5f);
        }
        if (plan.pulse) {
            // Even beats are struck harder than odd ones, and the noise tick falls halfway between
            // beats.
            s.thump(beat * static_cast<float>(b), 55, b % 2 == 0 ? 0.5f : 0.3f, 0.08f);
            s.noise(beat * (static_cast<float>(b) + 0.5f), 0.05f, 0.12f, 5000, 20u + static_cast<uint32_t>(b),
                    0.001f, 0.03f);
        }
    }
    if (mood == Mood::Mara) {
        s.tremolo(0.5f, 0.35f);
    }
    s.reverb(0.45f, 0.06f, 0.72f);
    // Comes after the reverb so that the level accounts for the added tail. As with the river
    // loop, the edges are left alone.
    s.normalise(0.7f);
    return s;
}

} // namespace assetgen
