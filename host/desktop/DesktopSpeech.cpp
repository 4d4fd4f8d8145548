/*
 * Speaks each text by starting a separate process, without waiting for it in speak(). The process
 * ids collect in m_running; every speak() first clears out those that have ended, and the
 * destructor allows the rest about a second. A failed start turns later calls into no-ops, while a
 * run that starts and ends badly is only logged, once.
 */
#include "DesktopSpeech.h"

#include "engine/Log.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

DesktopSpeech::DesktopSpeech(std::string program) : m_program(std::move(program)) {}

DesktopSpeech::~DesktopSpeech() {
    // spd-say hands the text to the service and ends at once; what it was saying goes on without us.
    finish(1000);
}

std::vector<std::string> DesktopSpeech::arguments(const std::string& text, const std::string& language) {
    // "--" ends the options: a line that starts with a dash is still only text.
    return {"-P", "text", "-N", "sorahami", "-l", language, "--", text};
}

void DesktopSpeech::speak(const std::string& text, const std::string& language) {
    reap();
    if (!m_available || text.empty()) {
        return;
    }
    const std::vector<std::string> args = arguments(text, language);
    // These pointers lead into `args` and m_program, which must stay unchanged until the spawn
    // returns. The null entry ends the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(m_program.c_str()));
    for (const std::string& argument : args) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error comes back as the result, not through errno.
    const int error = posix_spawnp(&pid, m_program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        m_available = false;
        engine::logWarning(
            "speech: self-voicing is unavailable (cannot start %s: %s; install speech-dispatcher "
            "and espeak-ng); the game goes on without it",
            m_program.c_str(), std::strerror(error));
        return;
    }
    m_running.push_back(pid);
}

void DesktopSpeech::reap() {
    for (size_t i = 0; i < m_running.size();) {
        int status = 0;
        const pid_t done = waitpid(m_running[i], &status, WNOHANG);
        if (done == 0 || (done < 0 && errno == EINTR)) {
            ++i;
            continue;
        }
        if (done == m_running[i] && !(WIFEXITED(status) && WEXITSTATUS(status) == 0) && !m_failureLogged) {
            m_failureLogged = true;
            engine::logWarning("speech: %s ended with status %d; is the speech service running?",
                               m_program.c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
        // Erasing moves the next id to position i, so i stays put. An id that waitpid no longer
        // knows is dropped too, without a log line.
        m_running.erase(m_running.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void DesktopSpeech::finish(int timeoutMs) {
    for (int waitedMs = 0; !m_running.empty() && waitedMs < timeoutMs; ++waitedMs) {
        reap();
        if (!m_running.empty()) {
            usleep(1000);
        }
    }
    // Catches runs that ended during the last sleep.
    reap();
}
