#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// Starts `program` (a path, or a name looked up on the PATH) with the arguments, without a
// shell, and does not wait; -1 (logged) when it could not start.
pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments);

// Reminders that fire after the program has ended: each one is a transient timer of the
// session's service manager (systemd-run --user) that runs the desktop notification tool
// (notify-send) once. Programs are started directly with their arguments, never through a
// shell. Each request waits for its programs (a few milliseconds on a live bus), at most
// CommandTimeoutMs each: a hung bus costs one short stall, never the game.
class ReminderTimer {
public:
    struct Environment {
        std::string path;       // the PATH to look the tools up in
        std::string busAddress; // DBUS_SESSION_BUS_ADDRESS; may be empty
        std::string runtimeDir; // XDG_RUNTIME_DIR; its "bus" socket also counts as a user bus
        std::string unitScope;  // makes the unit names of one save differ from another's
    };

    // Null, with the reason in `whyNot`, when the session has no user bus or a tool is missing.
    static std::unique_ptr<ReminderTimer> open(const Environment& environment, std::string& whyNot);
    // The running process's PATH, bus address and runtime directory.
    static Environment currentEnvironment(const std::string& unitScope);

    // Replaces reminder `id` with one that shows `text` `delaySeconds` from now.
    void schedule(const std::string& text, int delaySeconds, int id);
    void cancel(int id);

    // The unit the reminder runs as (its timer is this name followed by ".timer").
    std::string unitName(int id) const;
    static constexpr int CommandTimeoutMs = 3000;

private:
    ReminderTimer(std::string systemdRun, std::string systemctl, std::string notifySend,
                  std::string busAddress, std::string unitScope);
    void stop(int id);
    // False when the program could not start, failed or was stopped after the timeout.
    static bool run(const std::string& program, const std::vector<std::string>& arguments,
                    bool failureIsExpected);

    std::string m_systemdRun;
    std::string m_systemctl;
    std::string m_notifySend;
    std::string m_busAddress;
    std::string m_unitScope;
};
