/*
 * Builds a child's environment, starts the child with posix_spawn, polls until it exits or its
 * time runs out, then reads back the file that took its output. The java functions only supply
 * variables and a launcher path to the general ones. A child sees just the environment its caller
 * passes, so changes made by environmentWith never touch this process. ScratchDirectory stands
 * apart and ties a temporary directory to a scope.
 */
#include "JavaProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        bool replaced = false;
        for (const auto& [name, value] : changes) {
            // The "=" makes the whole name match: a change to PATH drops "PATH=/bin" but keeps
            // "PATHS=x".
            replaced = replaced || variable.rfind(name + "=", 0) == 0;
        }
        if (!replaced) {
            variables.push_back(variable);
        }
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty()) {
            variables.push_back(name + "=" + value);
        }
    }
    return variables;
}

ProcessRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const std::filesystem::path& outputPath,
                      int limitSeconds) {
    ProcessRun run;
    std::vector<char*> argv;
    // argv and envp borrow the strings' own buffers, so those strings must stay unchanged until
    // the spawn returns.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added. Duplicating after the open sends stderr to the same
    // file at a shared offset; before it, stderr would follow the parent's stdout.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    // No PATH search happens here, so the program must be given as a path. The error number is
    // returned, not left in errno.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.output = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return run;
    }

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    pid_t waited = 0;
    // Zero means still running. The child is polled before the clock is read, so even a zero limit
    // polls once.
    while ((waited = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (waited == 0) {
        kill(child, SIGKILL);
        // Reaps the killed child, so no zombie remains and it has stopped writing before the file
        // is read. `waited` stays 0 to mark the timeout below.
        waitpid(child, &status, 0);
    }
    std::ifstream output(outputPath, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>());
    if (waited == 0) {
        run.output += "\n(" + program + " did not exit and was killed)";
    } else if (WIFEXITED(status)) {
        // Exit code 3 gives 3; death by a signal leaves -1.
        run.exitCode = WEXITSTATUS(status);
    }
    return run;
}

ProcessRun runJava(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::filesystem::path& outputPath, int limitSeconds) {
    return runProgram(SORAHAMI_JAVA_EXECUTABLE, arguments, environment, outputPath, limitSeconds);
}

std::vector<std::string> javaEnvironment() {
#if defined(SORAHAMI_ASAN_RUNTIME)
    // java does not link the ASan runtime, which must come first. The JVM takes SIGSEGV for its own
    // ends, and keeps what it allocates until the process ends.
    return environmentWith({{"LD_PRELOAD", SORAHAMI_ASAN_RUNTIME},
                            {"ASAN_OPTIONS", "detect_leaks=0:handle_segv=0"},
                            {"JAVA_TOOL_OPTIONS", ""},
                            {"_JAVA_OPTIONS", ""}});
#else
    return environmentWith({{"LD_PRELOAD", ""}, {"JAVA_TOOL_OPTIONS", ""}, {"_JAVA_OPTIONS", ""}});
#endif
}

ScratchDirectory::ScratchDirectory(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` then holds the real name. On failure m_path
    // stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data())) {
        m_path = pattern;
    }
}

ScratchDirectory::~ScratchDirectory() {
    if (!m_path.empty()) {
        // The error_code overload reports failures without throwing a filesystem error out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}
