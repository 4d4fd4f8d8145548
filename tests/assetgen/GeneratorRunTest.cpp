// Runs the generator on a small content fixture: numbered families follow the content,
// story files are copied, art overrides win, broken input is reported, and output repeats
// byte for byte.
#include "TreeFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace assetgen_test;

namespace {

// Each ctest case is its own process, so the runs are grouped to keep the generator runs few.
class GeneratorRun : public ::testing::Test {
protected:
    void SetUp() override {
        m_Root = fs::temp_directory_path() / ("assetgen_run_" + std::to_string(::getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root);
    }
    void TearDown() override { fs::remove_all(m_Root); }

    fs::path m_Root;
};

void expectFamiliesFollowTheContent(const fs::path& large, const fs::path& xlarge) {
    // bg 21 and 22, chara 4 face 2 and chara 9 face 1 from the script, chara 3 from the dialogue,
    // a choice in chapter 3 (script) and chapter 7 (texts); 0, 7 and Mara's 5 always.
    for (const char* name :
         {"bg_0.jpg", "bg_7.jpg", "bg_21.jpg", "bg_22.jpg", "character_24.png", "character_24_rough.png",
          "character_19.png", "character_19_rough.png", "character_3.png", "character_3_rough.png",
          "character_5.png", "character_5_mask.png", "select_message_3.png", "select_message_7.png",
          "chapter_title_0.png", "chapter_title_11.png", "staff_roll_7.png"}) {
        EXPECT_TRUE(fs::exists(large / name)) << name;
        EXPECT_TRUE(fs::exists(xlarge / name)) << name;
    }
    for (const char* name : {"bg_1.jpg", "character_4.png", "select_message_1.png", "chapter_title_12.png"}) {
        EXPECT_FALSE(fs::exists(large / name)) << name << " is not asked for by the fixture";
    }
}

void expectCopiesAndOverrides(const fs::path& large, const fs::path& xlarge) {
    fs::path fixture(ASSETGEN_FIXTURE);
    for (const char* name : {"chapter/script_3.plist", "chapter/meiso_3.plist", "chapter/script_4.plist"}) {
        EXPECT_EQ(readFile(large / name), readFile(fixture / name)) << name;
        EXPECT_EQ(readFile(xlarge / name), readFile(fixture / name)) << name;
    }
    Bytes art = readFile(fixture / "art/resources-large/title_bg.jpg");
    EXPECT_EQ(readFile(large / "title_bg.jpg"), art);
    // The other set has no override and keeps its generated picture.
    EXPECT_NE(readFile(xlarge / "title_bg.jpg"), art);
    EXPECT_GT(readFile(xlarge / "title_bg.jpg").size(), 1000u);
}

TEST_F(GeneratorRun, FixtureTreeFollowsTheContentAndRepeatsByteForByte) {
    ASSERT_EQ(runGenerator(ASSETGEN_FIXTURE, m_Root / "first", m_Root / "first.log"), 0);
    ASSERT_EQ(runGenerator(ASSETGEN_FIXTURE, m_Root / "second", m_Root / "second.log"), 0);
    auto first = readTree(m_Root / "first");
    auto second = readTree(m_Root / "second");
    ASSERT_GT(first.size(), 400u);
    EXPECT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) {
        auto it = second.find(name);
        ASSERT_NE(it, second.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name << " differs between runs";
    }
    expectFamiliesFollowTheContent(m_Root / "first/resources-large", m_Root / "first/resources-xlarge");
    expectCopiesAndOverrides(m_Root / "first/resources-large", m_Root / "first/resources-xlarge");

    // A broken story file is reported and skipped; a choice without texts is reported too.
    std::ifstream log(m_Root / "first.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("script_4.plist: unreadable"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("script_3.plist: chapter has a choice but no texts"), std::string::npos)
        << text.str();
}

TEST_F(GeneratorRun, RemovesFilesThatNoLongerBelong) {
    fs::path out = m_Root / "stale";
    fs::create_directories(out / "resources-large");
    std::ofstream(out / "resources-large" / "bg_99.jpg") << "old";
    ASSERT_EQ(runGenerator(ASSETGEN_FIXTURE, out, m_Root / "stale.log"), 0);
    EXPECT_FALSE(fs::exists(out / "resources-large" / "bg_99.jpg"));
    EXPECT_TRUE(fs::exists(out / "resources-large" / "bg_21.jpg"));
}

// Without its English texts the fixture's book families would be painted in Japanese in the English
// set: the generator refuses, naming the caption, instead of falling back in silence.
TEST_F(GeneratorRun, ACaptionWithoutEnglishFailsTheRun) {
    const fs::path resources = m_Root / "no_english";
    fs::copy(ASSETGEN_FIXTURE, resources, fs::copy_options::recursive);
    fs::remove_all(resources / "en");
    const fs::path log = m_Root / "no_english.log";
    EXPECT_NE(runGenerator(resources, m_Root / "out", log), 0);
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_NE(text.str().find("the caption \"身随念\" has no English"), std::string::npos) << text.str();
}

TEST(GeneratorArguments, MissingArgumentsFailWithUsage) {
    fs::path log = fs::temp_directory_path() / "assetgen_usage.log";
    std::string command =
        std::string("\"") + ASSETGEN_EXE + "\" --out /nonexistent 2> \"" + log.string() + "\"";
    EXPECT_NE(std::system(command.c_str()), 0);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("usage"), std::string::npos);
    fs::remove(log);
}

} // namespace
