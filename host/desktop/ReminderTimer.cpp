/*
 * Turns each reminder into commands for systemd-run and systemctl, started as child processes.
 * open looks for a user bus and finds the tools once, so that later requests use the full paths
 * kept in the object. schedule first stops the timer of the same id, then has systemd-run make a
 * new one that carries notify-send's command line; cancel does the stopping alone. Both go through
 * run, which polls the child until it ends or the timeout passes. No list of pending reminders is
 * kept: the unit name, built from scope and id, is what ties a later cancel to its timer.
 */
#include "ReminderTimer.h"

#include "engine/Log.h"
#include "text/UiText.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The executable `name` in the first directory of `path` that has one; empty when none does.
std::string findProgram(const std::string& name, const std::string& path) {
    // For "/usr/bin:/bin" the passes cover 0 to 8 and 9 to 13. The last find gives npos, which min
    // cuts to the size 13; start then becomes 14 and the loop ends.
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find(':', start), path.size());
        const std::string directory = path.substr(start, end - start);
        if (!directory.empty()) {
            const std::string candidate = directory + "/" + name;
            struct stat info {};
            // Directories usually pass the X_OK test too, so S_ISREG is what keeps a directory of
            // that name from being taken for the tool.
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return {};
}

// An unset variable reads the same as an empty one; getenv's null must not reach the std::string
// constructor.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

// The child is not reaped here: once it has ended it stays a zombie until somebody waits for the
// returned pid, as run does.
pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments) {
    // argv only borrows the characters of the caller's strings, which outlive the spawn, and ends
    // with the null pointer that marks the end of the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error comes back as the result, not through errno, so strerror gets that value.
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        engine::logError("cannot start %s: %s", program.c_str(), std::strerror(error));
        return -1;
    }
    return pid;
}

ReminderTimer::Environment ReminderTimer::currentEnvironment(const std::string& unitScope) {
    return {environmentValue("PATH"), environmentValue("DBUS_SESSION_BUS_ADDRESS"),
            environmentValue("XDG_RUNTIME_DIR"), unitScope};
}

std::unique_ptr<ReminderTimer> ReminderTimer::open(const Environment& environment, std::string& whyNot) {
    struct stat info {};
    // Either sign of a bus is enough. With the socket alone the address stays empty, and schedule
    // then passes no --setenv.
    const bool busSocket = !environment.runtimeDir.empty() &&
                           stat((environment.runtimeDir + "/bus").c_str(), &info) == 0 &&
                           S_ISSOCK(info.st_mode);
    if (environment.busAddress.empty() && !busSocket) {
        whyNot = "the session has no user bus";
        return nullptr;
    }
    // The order of the names is the order of the constructor's first three arguments; change both
    // together.
    std::string programs[3];
    const char* names[3] = {"systemd-run", "systemctl", "notify-send"};
    for (int i = 0; i < 3; ++i) {
        programs[i] = findProgram(names[i], environment.path);
        if (programs[i].empty()) {
            whyNot = std::string(names[i]) + " is not on the PATH";
            return nullptr;
        }
    }
    return std::unique_ptr<ReminderTimer>(new ReminderTimer(programs[0], programs[1], programs[2],
                                                            environment.busAddress, environment.unitScope));
}

ReminderTimer::ReminderTimer(std::string systemdRun, std::string systemctl, std::string notifySend,
                             std::string busAddress, std::string unitScope)
    : m_systemdRun(std::move(systemdRun)), m_systemctl(std::move(systemctl)),
      m_notifySend(std::move(notifySend)), m_busAddress(std::move(busAddress)),
      m_unitScope(std::move(unitScope)) {}

// Scope "a" and id 7 give "sorahami-reminder-a-7"; an empty scope gives "sorahami-reminder-7".
// schedule and stop must build the same name, or a timer could not be found again.
std::string ReminderTimer::unitName(int id) const {
    return "sorahami-reminder-" + m_unitScope + (m_unitScope.empty() ? "" : "-") + std::to_string(id);
}

bool ReminderTimer::run(const std::string& program, const std::vector<std::string>& arguments,
                        bool failureIsExpected) {
    const pid_t pid = startProgram(program, arguments);
    if (pid < 0) {
        return false;
    }
    int status = 0;
    for (int waitedMs = 0;; ++waitedMs) {
        // WNOHANG makes waitpid answer 0 while the child still runs, so the loop can keep count of
        // the time. An interrupted call is simply tried again on the next pass.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            engine::logError("reminders: lost track of %s: %s", program.c_str(), std::strerror(errno));
            return false;
        }
        // waitedMs counts passes of about 1 ms, not clock time, so the real wait can be somewhat
        // longer than the limit. After SIGKILL the blocking waitpid collects the child, so no
        // zombie is left.
        if (waitedMs >= CommandTimeoutMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            engine::logError("reminders: %s did not answer within %d ms and was stopped", program.c_str(),
                             CommandTimeoutMs);
            return false;
        }
        usleep(1000);
    }
    // A child ended by a signal has no exit status; it counts as failed and is logged as -1.
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok && !failureIsExpected) {
        engine::logError("reminders: %s ended with status %d", program.c_str(),
                         WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return ok;
}

void ReminderTimer::stop(int id) {
    // Fails harmlessly when there is no such timer (never set, already fired, already stopped).
    run(m_systemctl, {"--user", "stop", unitName(id) + ".timer"}, true);
}

void ReminderTimer::schedule(const std::string& text, int delaySeconds, int id) {
    // A unit name can be loaded once: the earlier reminder of this id goes first.
    stop(id);
    // A delay of 0 or less becomes 1 s. AccuracySec replaces systemd's default slack of a minute.
    // --collect and RemainAfterElapse=no let the units be unloaded after they have run, even after
    // a failure, which frees the name for the next reminder of this id.
    std::vector<std::string> arguments = {
        "--user",
        "--quiet",
        "--collect",
        "--unit=" + unitName(id),
        "--on-active=" + std::to_string(std::max(delaySeconds, 1)) + "s",
        "--timer-property=AccuracySec=1s",
        "--timer-property=RemainAfterElapse=no",
    };
    // The service manager's own environment may lack the bus the player's desktop listens on.
    if (!m_busAddress.empty()) {
        arguments.push_back("--setenv=DBUS_SESSION_BUS_ADDRESS=" + m_busAddress);
    }
    // Everything after "--" is the notification tool's own command line; its "--" keeps a text
    // that starts with a dash from being read as an option.
    // The title is the game's name in the player's language; the game's text is the body.
    for (const char* argument :
         {"--", m_notifySend.c_str(), "--app-name=Sorahami", "--", UiText::current().appName}) {
        arguments.emplace_back(argument);
    }
    arguments.push_back(text);
    // The earlier timer was told to stop before this point, so a failure here does not bring the
    // old reminder back.
    if (!run(m_systemdRun, arguments, false)) {
        engine::logError("reminders: reminder %d is not set", id);
    }
}

void ReminderTimer::cancel(int id) {
    stop(id);
}
