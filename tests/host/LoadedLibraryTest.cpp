// libsorahami.so in a JVM of its own, as an Android host has it: the JVM loads the library, runs its
// JNI_OnLoad and finds every native the host calls by its exported name. Nothing is bound by hand.

#include "JavaProcess.h"
#include "engine/Store.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

class LoadedLibraryTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_scratch.path().empty()); }

    ScratchDirectory m_scratch{"sorahami-loaded"};
    const std::filesystem::path& m_directory = m_scratch.path();
};

TEST_F(LoadedLibraryTest, AJvmLoadsTheLibraryAndTheHostsCallsReachIt) {
    const std::filesystem::path writable = m_directory / "files";
    const ProcessRun run =
        runJava({"-Xcheck:jni", "-cp", std::filesystem::path(SORAHAMI_HOST_STANDIN_JAR).string(),
                 SORAHAMI_LIBRARY_HOST_MAIN, SORAHAMI_NATIVE_LIBRARY, writable.string()},
                javaEnvironment(), m_directory / "java-output.txt");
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
