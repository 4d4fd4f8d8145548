#pragma once

#include "app/SpeechService.h"

#include <string>
#include <sys/types.h>
#include <vector>

// Self-voicing on the desktop: each utterance is one run of the session's speech service client,
// `spd-say` (speech-dispatcher, with the eSpeak NG voices), started directly with its arguments and
// never through a shell, so that no text can change what runs. Utterances go at the "text" priority,
// at which a new one replaces the one being said. Where the program cannot be started, the first
// utterance logs why, once, and the game goes on silent.
class DesktopSpeech final : public SpeechService {
public:
    // `program`: a path, or a name looked up on the PATH.
    explicit DesktopSpeech(std::string program = "spd-say");
    ~DesktopSpeech() override;
    DesktopSpeech(const DesktopSpeech&) = delete;
    DesktopSpeech& operator=(const DesktopSpeech&) = delete;

    void speak(const std::string& text, const std::string& language) override;

    // The arguments one utterance runs the program with.
    static std::vector<std::string> arguments(const std::string& text, const std::string& language);
    // Waits (at most `timeoutMs`) for every run started so far to end, and reaps it.
    void finish(int timeoutMs);
    bool isAvailable() const { return m_available; }

private:
    // Reaps the runs that have ended, without waiting; logs a failed run once.
    void reap();

    std::string m_program;
    std::vector<pid_t> m_running;
    bool m_available = true;
    bool m_failureLogged = false;
};
