#pragma once

#include <memory>
#include <string>

// The host's text-to-speech, which self-voicing speaks through (the desktop's speech service, the
// Java host's, a recording one in tests). One call is one utterance; a new one replaces what is still
// being said, so that the voice follows the player instead of queueing behind them.
class SpeechService {
public:
    virtual ~SpeechService() = default;

    // `language` is the game's language as a tag: "ja" or "en".
    virtual void speak(const std::string& text, const std::string& language) = 0;

    // The installed service; a logging one that only writes each utterance to the log when none was.
    static SpeechService& shared();
    static void setShared(std::unique_ptr<SpeechService> service);
};
