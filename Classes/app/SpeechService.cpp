/*
 * Holds the process's one speech service and makes a logging one when it is asked for and none is
 * installed.
 */
#include "app/SpeechService.h"

#include "engine/Log.h"

namespace {

class LoggingSpeechService final : public SpeechService {
public:
    void speak(const std::string& text, const std::string& language) override {
        engine::logInfo("speech (%s): %s", language.c_str(), text.c_str());
    }
};

std::unique_ptr<SpeechService>& installed() {
    static std::unique_ptr<SpeechService> service;
    return service;
}

} // namespace

SpeechService& SpeechService::shared() {
    auto& service = installed();
    if (!service) {
        service = std::make_unique<LoggingSpeechService>();
    }
    return *service;
}

void SpeechService::setShared(std::unique_ptr<SpeechService> service) {
    // Destroys the service held before, so references from shared() end here. After a null,
    // shared() makes a logging one again.
    installed() = std::move(service);
}
