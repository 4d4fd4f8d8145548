#pragma once

#include "engine/Types.h"

#include <string>

namespace engine {
class Node;
}

// The player's accessibility settings, kept in the store and read where they act: the size of the
// story, log and dialogue text, an opaque high-contrast text window, reduced motion (no shakes, no
// grid effects, flashes dimmed to a gentle fade) and self-voicing (pages, speakers and the focused
// button spoken by the host's speech service). A saved value outside its range is logged and read
// as the setting's default.
class Accessibility {
public:
    Accessibility() = delete;

    static constexpr const char* TextSizeKey = "TextSize";
    static constexpr const char* HighContrastKey = "HighContrast";
    static constexpr const char* ReducedMotionKey = "ReducedMotion";
    static constexpr const char* SelfVoicingKey = "SelfVoicing";

    enum TextSize : int { TextStandard, TextLarge, TextLargest, TextSizeCount };
    static int textSizeStep();
    // How much larger than the authored size text is drawn at a step (1 at the standard size).
    static float textScale(int step);
    static float textScale() { return textScale(textSizeStep()); }
    static bool highContrast();
    static bool reducedMotion();
    static bool selfVoicing();

    // Writes the first-run value (everything off, the standard size) of each setting not saved yet;
    // says whether it wrote any. A data reset keeps the settings: they are the player's, not the game's.
    static bool writeMissingDefaults();

    // Reduced motion: how bright a flash of `seconds` starts (0-255) and how long its fade lasts. At
    // rest a flash is fully white for its time; with reduced motion it is a faint veil fading slowly.
    struct Flash {
        int opacity;
        float seconds;
    };
    static Flash flash(float seconds);
    static constexpr int ReducedFlashOpacity = 56;
    static constexpr float ReducedFlashSeconds = 0.6f;

    // High contrast: a text colour lightened halfway to white (every colour of the story and the
    // dialogue then reads at better than 10:1 on black); the colour itself otherwise.
    static engine::Color4B textColor(engine::Color4B usual);
    // High contrast: an opaque black panel over `window` (a child of `parent`), inset so that the
    // window's frame still shows, added to `parent` with the tag as z-order; null otherwise.
    static engine::Node* addOpaqueBacking(engine::Node& parent, const engine::Node& window, int tag);
    // The share of the window's size each edge of the panel leaves free.
    static constexpr float BackingInset = 0.025f;

    // The focused button's caption: whoever moves the keyboard or gamepad focus writes it here, then
    // posts Notification::FocusChanged; self-voicing speaks it.
    static void setFocusedCaption(const std::string& caption);
    static const std::string& focusedCaption();

    // Self-voicing: says the text through the host's speech service in the game's language; nothing
    // when self-voicing is off or the text is empty.
    static void speak(const std::string& text);
    // A page as it is read: the name of its speaker (2 to 8 have a name plate; others are narration),
    // then its lines, as one utterance.
    static void speakPage(int speaker, const std::string* lines, int lineCount);
    // Self-voicing hears Notification::FocusChanged from here on (once; later calls change nothing).
    static void listenForFocus();
};
