/*
 * Exercises the engine's assert reports and message boxes, whose state is shared by the whole
 * process: the report list and its count, the shared box and the log sink. Tests therefore clear
 * or replace what they use before relying on it. Log output is diverted into a list for as long as
 * a capture object lives, so a test can check that a report or box text also reached the log.
 */
#include "engine/Assert.h"

#include "engine/Log.h"
#include "engine/MessageBox.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The sink holds a pointer to this object, so it must stay where it was built. Its destructor
// installs an empty sink and not an earlier one, so captures cannot be nested.
struct LogCapture {
    std::vector<std::pair<engine::LogLevel, std::string>> lines;
    LogCapture() {
        engine::setLogSink(
            [this](engine::LogLevel level, const std::string& line) { lines.emplace_back(level, line); });
    }
    ~LogCapture() { engine::setLogSink({}); }
};

} // namespace

TEST(AssertReport, IsLoggedAsAnErrorWithSourceAndFunctionAndKeptInOrder) {
    engine::clearAssertReports();
    LogCapture log;
    engine::reportAssert("Classes/AdvScene", "void AdvScene::loadTextData()",
                         "line 3 of page 12 is 61 bytes");
    engine::reportAssert("Classes/TextLayer", "void TextLayer::loadMeisoData()", "page 4 has no speaker");

    ASSERT_EQ(engine::assertReports().size(), 2u);
    EXPECT_EQ(engine::assertCount(), 2u);
    const engine::AssertReport& first = engine::assertReports()[0];
    EXPECT_EQ(first.source, "Classes/AdvScene");
    EXPECT_EQ(first.function, "void AdvScene::loadTextData()");
    EXPECT_EQ(first.message, "line 3 of page 12 is 61 bytes");
    EXPECT_EQ(engine::assertReports()[1].source, "Classes/TextLayer");

    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].first, engine::LogLevel::Error);
    for (const char* part : {"Classes/AdvScene", "void AdvScene::loadTextData()", "61 bytes"}) {
        EXPECT_NE(log.lines[0].second.find(part), std::string::npos) << part;
    }

    engine::clearAssertReports();
    EXPECT_TRUE(engine::assertReports().empty());
    EXPECT_EQ(engine::assertCount(), 0u);
}

// The earliest reports are kept and later ones are only counted: the last one stored is number cap
// - 1, and the five after it raise the count alone. Logging to stderr is off during the loop to
// keep the flood out of the test output.
TEST(AssertReport, AFloodIsCountedInFullButKeptOnlyUpToTheCap) {
    engine::clearAssertReports();
    engine::setLogToStderr(false);
    for (size_t i = 0; i < engine::kMaxKeptAsserts + 5; ++i) {
        engine::reportAssert("Classes/SatiLayer", "update", "report " + std::to_string(i));
    }
    engine::setLogToStderr(true);
    EXPECT_EQ(engine::assertCount(), engine::kMaxKeptAsserts + 5);
    ASSERT_EQ(engine::assertReports().size(), engine::kMaxKeptAsserts);
    EXPECT_EQ(engine::assertReports().back().message,
              "report " + std::to_string(engine::kMaxKeptAsserts - 1));
    engine::clearAssertReports();
}

TEST(MessageBox, SharedRecordsEveryBoxUntilReplacedAndNullReinstallsARecorder) {
    engine::MessageBox::setShared(nullptr);
    auto* recorder = dynamic_cast<engine::RecordingMessageBox*>(&engine::MessageBox::shared());
    ASSERT_NE(recorder, nullptr);
    LogCapture log;
    engine::MessageBox::shared().show("動画広告の取得が完了していません", "");
    engine::MessageBox::shared().show("second\nline", "Title");
    using Shown = engine::RecordingMessageBox::Shown;
    // show() takes the text first and the title second, while a recorded entry lists the title
    // first.
    EXPECT_EQ(recorder->shown(),
              (std::vector<Shown>{{"", "動画広告の取得が完了していません"}, {"Title", "second\nline"}}));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].second.find("動画広告の取得が完了していません"), std::string::npos);

    // Installing a new recorder replaces the old one, so the earlier pointer must not be used
    // after this call.
    engine::MessageBox::setShared(nullptr);
    auto* fresh = dynamic_cast<engine::RecordingMessageBox*>(&engine::MessageBox::shared());
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->shown().empty());
}

// With no display to open, the dialog must not block or crash, and the text still reaches the log.
TEST(MessageBox, DialogWithoutADisplayLogsTheTextAndReturns) {
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // The value is copied because the pointer from getenv() may become invalid once the
        // variable is unset. An empty optional stands for a variable that was not set, which is
        // different from one set to an empty text.
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        unsetenv(name);
    }
    {
        LogCapture log;
        std::unique_ptr<engine::MessageBox> box = engine::createDialogMessageBox(nullptr);
        box->show("律LVは、シナリオ上で出家するまで選択できません", "");
        ASSERT_FALSE(log.lines.empty());
        EXPECT_NE(log.lines[0].second.find("律LVは、シナリオ上で出家するまで選択できません"),
                  std::string::npos);
        // SDL may report the failed dialog (a warning) or count a helper that could not open as
        // dismissed (no line); either way nothing else is said.
        EXPECT_LE(log.lines.size(), 2u);
    }
    for (const auto& [name, value] : saved) {
        // A variable that was not set before is left unset instead of being created empty.
        if (value) {
            setenv(name, value->c_str(), 1);
        }
    }
}
