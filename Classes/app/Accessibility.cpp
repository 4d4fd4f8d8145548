/*
 * Turns the saved accessibility settings into values the scenes can use, and speaks text when
 * self-voicing is on. The settings are read from the store at each call and not cached, so a
 * change acts from the next read. The display helpers hand back the usual look, or no panel, while
 * their setting is off. Speech from pages and from focus changes meets in speak, which checks the
 * switch and picks the language. The state kept here is the focused caption and the list of
 * damaged values already logged.
 */
#include "app/Accessibility.h"

#include "app/Notifications.h"
#include "app/SpeechService.h"
#include "engine/Focus.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Store.h"
#include "text/Language.h"
#include "text/UiText.h"

#include <cstdint>
#include <map>

using engine::Store;

namespace {

// A damaged value is told once, not at every read: settings are read wherever they act.
bool firstSightOf(const char* key, const std::string& value) {
    // Maps a key to the damaged value last logged for it. A 7 read twice is told once; a 9 after
    // it is told again, and so is a later return to 7.
    static std::map<std::string, std::string> told;
    auto [it, inserted] = told.try_emplace(key, value);
    if (!inserted && it->second == value) {
        return false;
    }
    it->second = value;
    return true;
}

// A switch saved as a bool, or as the int 0 or 1 a hand-edited save may hold; anything else is damage
// and reads as off.
bool savedSwitch(const char* key) {
    // A key not saved yet takes the same path as a bool, so it gives no warning.
    const Store& store = Store::shared();
    const auto type = store.typeOf(key);
    if (!type || *type == Store::Entry::Type::Bool) {
        return store.getBool(key);
    }
    if (*type == Store::Entry::Type::Int) {
        const int value = store.getInt(key);
        // An int such as 2 falls through to the warning and reads as off.
        if (value == 0 || value == 1) {
            return value == 1;
        }
    }
    if (firstSightOf(key, store.describe(key))) {
        engine::logWarning("saved \"%s\" %s is not a switch; it is read as off", key,
                           store.describe(key).c_str());
    }
    return false;
}

// The one caption both the setter and the getter use; as a function's static it is built at first
// use.
std::string& focused() {
    static std::string caption;
    return caption;
}

} // namespace

// The result is always a valid step, 0 to TextSizeCount - 1. A missing key is the normal state
// before the defaults are written, so it gives the standard size without a warning.
int Accessibility::textSizeStep() {
    const Store& store = Store::shared();
    const auto type = store.typeOf(TextSizeKey);
    if (!type) {
        return TextStandard;
    }
    const int step = store.getInt(TextSizeKey);
    if (*type != Store::Entry::Type::Int || step < 0 || step >= TextSizeCount) {
        if (firstSightOf(TextSizeKey, store.describe(TextSizeKey))) {
            engine::logWarning("saved \"%s\" %s is outside 0 to %d; it is read as %d", TextSizeKey,
                               store.describe(TextSizeKey).c_str(), TextSizeCount - 1, int{TextStandard});
        }
        return TextStandard;
    }
    return step;
}

// Text authored at size 20 is drawn at 25 for TextLarge and 30 for TextLargest; any other step
// leaves it unchanged.
float Accessibility::textScale(int step) {
    switch (step) {
    case TextLarge:
        return 1.25f;
    case TextLargest:
        return 1.5f;
    default:
        return 1.0f;
    }
}

bool Accessibility::highContrast() {
    return savedSwitch(HighContrastKey);
}

bool Accessibility::reducedMotion() {
    return savedSwitch(ReducedMotionKey);
}

bool Accessibility::selfVoicing() {
    return savedSwitch(SelfVoicingKey);
}

// Fills in only keys with no value at all; a damaged value stays as it is. Nothing is flushed
// here: the caller does that when the result is true.
bool Accessibility::writeMissingDefaults() {
    Store& store = Store::shared();
    bool written = false;
    if (!store.typeOf(TextSizeKey)) {
        store.setInt(TextSizeKey, TextStandard);
        written = true;
    }
    for (const char* key : {HighContrastKey, ReducedMotionKey, SelfVoicingKey}) {
        if (!store.typeOf(key)) {
            store.setBool(key, false);
            written = true;
        }
    }
    return written;
}

// With reduced motion the requested time is ignored: a flash of 0.1 seconds becomes opacity 56
// fading over 0.6 seconds.
Accessibility::Flash Accessibility::flash(float seconds) {
    if (!reducedMotion()) {
        return {255, seconds};
    }
    return {ReducedFlashOpacity, ReducedFlashSeconds};
}

engine::Color4B Accessibility::textColor(engine::Color4B usual) {
    if (!highContrast()) {
        return usual;
    }
    // Adds half the distance to 255, rounded down: 0 becomes 127, 100 becomes 177 and 255 stays.
    // The sum never passes 255, so the cast loses nothing.
    const auto lighter = [](uint8_t channel) { return static_cast<uint8_t>(channel + (255 - channel) / 2); };
    return {lighter(usual.r), lighter(usual.g), lighter(usual.b), usual.a};
}

engine::Node* Accessibility::addOpaqueBacking(engine::Node& parent, const engine::Node& window, int tag) {
    if (!highContrast()) {
        return nullptr;
    }
    // The box is in the parent's coordinates, which is why the panel must be added to that same
    // parent. A window 400 wide at x 100 gets a panel 380 wide at x 110.
    const engine::Rect box = window.boundingBox();
    const float insetX = BackingInset * box.size.width;
    const float insetY = BackingInset * box.size.height;
    engine::LayerColor* panel =
        engine::LayerColor::create({0, 0, 0, 255}, box.size.width - 2 * insetX, box.size.height - 2 * insetY);
    if (!panel) {
        return nullptr;
    }
    panel->setPosition(box.origin.x + insetX, box.origin.y + insetY);
    parent.addChild(panel, tag, tag);
    return panel;
}

void Accessibility::setFocusedCaption(const std::string& caption) {
    focused() = caption;
}

// Refers to the live string, so its content changes with the next focus change; copy it to keep
// it.
const std::string& Accessibility::focusedCaption() {
    return focused();
}

void Accessibility::speak(const std::string& text) {
    if (text.empty() || !selfVoicing()) {
        return;
    }
    SpeechService::shared().speak(text, Language::current() == GameLanguage::English ? "en" : "ja");
}

// `lines` must point to at least lineCount strings. Empty ones are skipped, and a page with
// neither a named speaker nor text gives an empty utterance, which speak ignores.
void Accessibility::speakPage(int speaker, const std::string* lines, int lineCount) {
    if (!selfVoicing()) {
        return;
    }
    const bool english = Language::current() == GameLanguage::English;
    std::string utterance;
    // speakerName starts at speaker 2, so speakers 2 to 8 read places 0 to 6; the range check
    // keeps others from indexing outside it.
    if (speaker >= 2 && speaker <= 8) {
        // The English ending already has its space, so the loop adds no second one: lines "Wait"
        // and "here." become "Name. Wait here."
        utterance = std::string(UiText::current().speakerName[speaker - 2]) + (english ? ". " : "。");
    }
    for (int i = 0; i < lineCount; ++i) {
        if (lines[i].empty()) {
            continue;
        }
        // English lines of one sentence run on with a space; Japanese ones join as written.
        if (english && !utterance.empty() && utterance.back() != ' ') {
            utterance += ' ';
        }
        utterance += lines[i];
    }
    speak(utterance);
}

// Can be called while self-voicing is off: speak tests the switch at each change, so turning it on
// later needs no new registration.
void Accessibility::listenForFocus() {
    // A target of its own: no scene's removeAllObservers takes it away.
    static const char target = 0;
    // The navigator hands over the caption before it posts the change.
    engine::FocusNavigator::instance().setFocusChangedCallback(
        [](engine::Node*, const std::string& caption) { setFocusedCaption(caption); });
    engine::NotificationCenter::instance().addObserver(
        &target, [] { speak(focusedCaption()); }, Notification::FocusChanged);
}
