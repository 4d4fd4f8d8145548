/*
 * Checks how FileUtils turns names into paths, reads files, reports missing ones and picks its
 * writable directory. FileUtils is one shared instance, so the fixture builds a temporary tree,
 * points the search paths at it and undoes these settings after each test. Warnings are caught
 * through the log sink, which lets tests count how often a miss is reported. Tests that change the
 * working directory or the environment put them back themselves.
 */
#include "engine/FileUtils.h"

#include "engine/Log.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <stdlib.h>
#include <string>

namespace fs = std::filesystem;
using engine::FileUtils;

namespace {

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A tree of resources, and FileUtils restored to a blank state around each test.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place with a unique ending, so it needs a writable string,
        // not a literal.
        std::string pattern = (fs::temp_directory_path() / "files-test-XXXXXX").string();
        m_root = mkdtemp(pattern.data());
        // The same name exists under both roots with different content, so the bytes read tell
        // which root was used.
        writeFile(m_root / "large/bg/sky.png", "large sky");
        writeFile(m_root / "common/bg/sky.png", "common sky");
        // The length is given because the text holds a zero byte, at which a plain literal would
        // end after "ID3".
        writeFile(m_root / "common/se_buzzer.mp3", std::string("ID3\0\x01\x02", 6));
        fs::create_directories(m_root / "large/chapter");
        // One path comes without a trailing slash and one with it, to show that both forms work.
        files().setSearchPaths({(m_root / "large").string(), (m_root / "common").string() + "/"});
        files().clearMissingNames();
        engine::setLogSink([this](engine::LogLevel level, const std::string& line) {
            if (level == engine::LogLevel::Warning) {
                m_warnings.push_back(line);
            }
        });
    }
    void TearDown() override {
        // The sink captures this fixture, so it is taken out before the fixture is destroyed.
        engine::setLogSink({});
        files().setSearchPaths({});
        files().clearMissingNames();
        files().setWritablePath("");
        std::error_code ec;
        // With an error code remove_all does not throw, so a failed cleanup cannot break the test
        // run.
        fs::remove_all(m_root, ec);
    }
    static FileUtils& files() { return FileUtils::instance(); }

    fs::path m_root;
    std::vector<std::string> m_warnings;
};

} // namespace

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrderWithOrWithoutTrailingSlash) {
    EXPECT_EQ(files().searchPaths()[0], (m_root / "large").string() + "/");
    EXPECT_EQ(files().fullPathForFilename("bg/sky.png"), (m_root / "large/bg/sky.png").string());
    // The file exists only under the second root, so the search has to go on after a miss in the
    // first.
    EXPECT_EQ(files().fullPathForFilename("se_buzzer.mp3"), (m_root / "common/se_buzzer.mp3").string());
    // A directory of that name is not a file.
    EXPECT_EQ(files().fullPathForFilename("chapter"), "");
    EXPECT_TRUE(files().isFileExist("bg/sky.png"));
    EXPECT_FALSE(files().isFileExist("bg/night.png"));
}

TEST_F(FileUtilsTest, AbsoluteNameIsUsedAsIs) {
    std::string absolute = (m_root / "common/bg/sky.png").string();
    EXPECT_EQ(files().fullPathForFilename(absolute), absolute);
    EXPECT_EQ(files().readFile(absolute), std::optional<std::string>("common sky"));
    // An absolute name skips the search paths, but a file that is not there still gives an empty
    // path.
    EXPECT_EQ(files().fullPathForFilename((m_root / "nowhere.png").string()), "");
}

TEST_F(FileUtilsTest, MissingNameIsLoggedOnceAndListed) {
    EXPECT_EQ(files().fullPathForFilename("chara/face_9.png"), "");
    EXPECT_EQ(files().fullPathForFilename("chara/face_9.png"), "");
    EXPECT_EQ(files().readFile("chara/face_9.png"), std::nullopt);
    EXPECT_FALSE(files().readFile("se_missing.mp3").has_value());
    // Asking whether an optional file exists is not a missing asset.
    EXPECT_FALSE(files().isFileExist("optional.png"));

    // Four failed lookups of two names give two warnings: fullPathForFilename and readFile share
    // one record of missing names, and isFileExist adds nothing to it.
    ASSERT_EQ(m_warnings.size(), 2u);
    EXPECT_NE(m_warnings[0].find("\"chara/face_9.png\""), std::string::npos) << m_warnings[0];
    // The warning also names a directory that was searched, which helps to find a wrong search
    // path.
    EXPECT_NE(m_warnings[0].find((m_root / "large").string()), std::string::npos) << m_warnings[0];
    EXPECT_EQ(files().missingNames(), (std::vector<std::string>{"chara/face_9.png", "se_missing.mp3"}));

    files().clearMissingNames();
    EXPECT_TRUE(files().missingNames().empty());
    files().fullPathForFilename("chara/face_9.png");
    EXPECT_EQ(m_warnings.size(), 3u) << "after clearing, a miss is reported again";
}

TEST_F(FileUtilsTest, ReadFileReturnsTheExactBytes) {
    EXPECT_EQ(files().readFile("se_buzzer.mp3"), std::optional<std::string>(std::string("ID3\0\x01\x02", 6)));
    writeFile(m_root / "common/empty.plist", "");
    // An empty file yields an empty string, which differs from the nullopt of a missing one.
    EXPECT_EQ(files().readFile("empty.plist"), std::optional<std::string>(""));
}

TEST_F(FileUtilsTest, WithoutSearchPathsNamesAreRelativeToTheWorkingDirectory) {
    files().setSearchPaths({});
    fs::path previous = fs::current_path();
    // The working directory belongs to the whole process, so it is restored at the end. The path
    // found is itself relative and holds only while this directory is current.
    fs::current_path(m_root / "common");
    EXPECT_EQ(files().fullPathForFilename("bg/sky.png"), "bg/sky.png");
    EXPECT_EQ(files().readFile("bg/sky.png"), std::optional<std::string>("common sky"));
    fs::current_path(previous);
}

TEST_F(FileUtilsTest, WritableDirectoryIsCreatedOnFirstUse) {
    fs::path chosen = m_root / "data/dir";
    files().setWritablePath(chosen.string());
    // Setting the path creates nothing; the first call of writablePath() makes the directory,
    // parents included, and adds the slash.
    EXPECT_FALSE(fs::exists(chosen));
    EXPECT_EQ(files().writablePath(), chosen.string() + "/");
    EXPECT_TRUE(fs::is_directory(chosen));
}

TEST_F(FileUtilsTest, DefaultWritableDirectoryFollowsXdg) {
    const char* savedXdg = getenv("XDG_DATA_HOME");
    const char* savedHome = getenv("HOME");
    // The values are copied because setenv may invalidate the pointers from getenv. The optional
    // keeps an unset variable apart from an empty one.
    std::optional<std::string> xdg = savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;
    std::optional<std::string> home = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;

    setenv("XDG_DATA_HOME", (m_root / "xdg").c_str(), 1);
    files().setWritablePath("");
    EXPECT_EQ(files().writablePath(), (m_root / "xdg/sorahami/").string());
    EXPECT_TRUE(fs::is_directory(m_root / "xdg/sorahami"));

    // A relative XDG_DATA_HOME is invalid and falls back to ~/.local/share.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    setenv("HOME", (m_root / "home").c_str(), 1);
    files().setWritablePath("");
    EXPECT_EQ(files().writablePath(), (m_root / "home/.local/share/sorahami/").string());
    unsetenv("XDG_DATA_HOME");
    files().setWritablePath("");
    EXPECT_EQ(files().writablePath(), (m_root / "home/.local/share/sorahami/").string());
    EXPECT_TRUE(fs::is_directory(m_root / "home/.local/share/sorahami"));

    // A variable that was unset before is unset again, not left empty. The checks above are
    // EXPECT, so a failing one does not skip this.
    xdg ? setenv("XDG_DATA_HOME", xdg->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    home ? setenv("HOME", home->c_str(), 1) : unsetenv("HOME");
}
