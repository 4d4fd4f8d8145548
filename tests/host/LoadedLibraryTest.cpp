// libsorahami.so in a JVM of its own, as an Android host has it: the JVM loads the library, runs its
// JNI_OnLoad and finds every native the host calls by its exported name. Nothing is bound by hand.

#include "engine/Store.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct JavaRun {
    int exitCode = -1;  // -1: did not start, did not exit, or killed by a signal
    std::string output; // stdout and stderr together
};

// The environment of this process with some variables replaced (or removed, for an empty value).
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        bool replaced = false;
        for (const auto& [name, value] : changes) {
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

// Runs java with the arguments, without a shell, its output into outputPath. A JVM that hangs is
// killed, so that the test fails instead of waiting for ever.
JavaRun runJava(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                const std::filesystem::path& outputPath) {
    JavaRun run;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(SORAHAMI_JAVA_EXECUTABLE));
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
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.output = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return run;
    }

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    pid_t waited = 0;
    while ((waited = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (waited == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    std::ifstream output(outputPath, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>());
    if (waited == 0) {
        run.output += "\n(java did not exit and was killed)";
    } else if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    return run;
}

class LoadedLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/sorahami-loaded-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_directory); }

    std::filesystem::path m_directory;
};

TEST_F(LoadedLibraryTest, AJvmLoadsTheLibraryAndTheHostsCallsReachIt) {
    std::vector<std::pair<std::string, std::string>> changes = {
        {"LD_PRELOAD", ""}, {"JAVA_TOOL_OPTIONS", ""}, {"_JAVA_OPTIONS", ""}};
#if defined(SORAHAMI_ASAN_RUNTIME)
    // java does not link the ASan runtime, which must come first. The JVM takes SIGSEGV for its own
    // ends, and keeps what it allocates until the process ends.
    changes = {{"LD_PRELOAD", SORAHAMI_ASAN_RUNTIME},
               {"ASAN_OPTIONS", "detect_leaks=0:handle_segv=0"},
               {"JAVA_TOOL_OPTIONS", ""},
               {"_JAVA_OPTIONS", ""}};
#endif
    const std::filesystem::path writable = m_directory / "files";
    const JavaRun run =
        runJava({"-Xcheck:jni", "-cp", std::filesystem::path(SORAHAMI_HOST_STANDIN_JAR).string(),
                 SORAHAMI_LIBRARY_HOST_MAIN, SORAHAMI_NATIVE_LIBRARY, writable.string()},
                environmentWith(changes), m_directory / "java-output.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // -Xcheck:jni reports misuse on the JVM's output ("WARNING in native method: ...") and lets the
    // call go on, so a clean exit alone proves nothing.
    EXPECT_EQ(run.output.find("in native method"), std::string::npos) << run.output;
    // The JVM ran the library's JNI_OnLoad itself, and each native ran the library's code.
    for (const char* line :
         {"JNI: library loaded; host class", "JNI: nativeInit(", "JNI: networkResult(false)",
          "JNI: callbackMovieFailed", "host call: showMessageBox|動画広告の取得が完了していません|",
          "JNI: callbackMovieResult", "JNI: callbackAlertResult", "JNI: callbackPostedSocial"}) {
        EXPECT_NE(run.output.find(line), std::string::npos) << line << " missing from:\n" << run.output;
    }
    EXPECT_EQ(run.output.find("before the host installed a store"), std::string::npos) << run.output;

    // nativeInit put the saved state where the host said, and networkResult wrote it there.
    ASSERT_TRUE(std::filesystem::exists(writable / "save.sqlite3")) << run.output;
    const std::unique_ptr<engine::Store> store = engine::Store::open(writable.string());
    ASSERT_TRUE(store->isPersistent());
    EXPECT_TRUE(store->contains("NetWorkError"));
    EXPECT_TRUE(store->getBool("NetWorkError"));
}

} // namespace
