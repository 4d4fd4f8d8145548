#pragma once

#include "app/SpeechService.h"

#include <memory>
#include <string>
#include <vector>

// Remembers every utterance with its language, in order.
class RecordingSpeechService final : public SpeechService {
public:
    struct Utterance {
        std::string text;
        std::string language;
        bool operator==(const Utterance&) const = default;
    };

    void speak(const std::string& text, const std::string& language) override {
        m_utterances.push_back({text, language});
    }
    const std::vector<Utterance>& utterances() const { return m_utterances; }
    std::string last() const { return m_utterances.empty() ? "" : m_utterances.back().text; }
    void clear() { m_utterances.clear(); }

    // Installs a fresh recorder as the shared speech service and returns it; uninstall() before the
    // harness ends.
    static RecordingSpeechService& install() {
        auto service = std::make_unique<RecordingSpeechService>();
        RecordingSpeechService& ref = *service;
        SpeechService::setShared(std::move(service));
        return ref;
    }
    static void uninstall() { SpeechService::setShared(nullptr); }

private:
    std::vector<Utterance> m_utterances;
};
