#pragma once

#include "JniHostServices.h"
#include "app/SpeechService.h"

#include <memory>
#include <string>

// Self-voicing inside a JVM: each utterance calls the host class's static
// speak(String text, String language), which hands it to the platform's text-to-speech (on a device,
// android.speech.tts.TextToSpeech with QUEUE_FLUSH, so that a new page cuts the last one off) and
// returns at once. A host without the method is told to the log once, and the game goes on silent.
class JniSpeechService final : public SpeechService {
public:
    explicit JniSpeechService(std::shared_ptr<JniHostCalls> calls) : m_calls(std::move(calls)) {}
    void speak(const std::string& text, const std::string& language) override;

private:
    std::shared_ptr<JniHostCalls> m_calls;
    bool m_missingLogged = false;
};
