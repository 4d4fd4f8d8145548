#pragma once

// Programs in processes of their own: java loading the library the way a host activity does, and
// the desktop program.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct ProcessRun {
    int exitCode = -1;  // -1: did not start, did not exit, or killed by a signal
    std::string output; // stdout and stderr together
};

// The environment of this process with some variables replaced (or removed, for an empty value).
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& changes);

// This environment as java needs it to load the library: no options from outside, and in the
// sanitizer build the ASan runtime preloaded.
std::vector<std::string> javaEnvironment();

// Runs the program with the arguments, without a shell, its output (stdout and stderr) into
// outputPath. One that hangs is killed after `limitSeconds`, so that the test fails instead of
// waiting for ever.
ProcessRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const std::filesystem::path& outputPath,
                      int limitSeconds = 120);
// The same for the java launcher of the JDK the library was built against.
ProcessRun runJava(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::filesystem::path& outputPath, int limitSeconds = 120);

// A fresh directory under /tmp, removed with everything in it at the end of its scope.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const char* prefix);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
