#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct ProgramRun {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// Runs a shell command made of fixed test strings and paths the test made.
inline ProgramRun runShell(const std::string& command) {
    ProgramRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return run;
    }
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) {
        run.output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
