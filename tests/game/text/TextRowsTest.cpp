// Rows of a line at a width: as labels break them, never wider than the width even where closing
// marks would hang, and shown in part without a word changing rows as it types.
#include "text/TextRows.h"

#include "Harness.h"
#include "engine/Label.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

using engine::Label;

namespace {

std::vector<std::string> rowsOf(const std::string& shown) {
    std::vector<std::string> rows;
    std::istringstream in(shown);
    for (std::string row; std::getline(in, row, '\n');) {
        rows.push_back(row);
    }
    return rows;
}

TEST(TextRowsTest, RowsFitTheWidthAndTypeOutWithoutAWordChangingRows) {
    harness::Harness h;
    struct Case {
        const char* name;
        std::string text;
        float width;
        int atLeastRows;
    };
    const Case cases[] = {
        {"japanese", "念に気づいたら、追いかけず、押しのけず、", 150, 3},
        // Two closing marks after a full row would hang past the width; the rows break earlier.
        {"hanging marks", "川辺で、寺に来いと言われて……", 200, 2},
        {"english", "When you notice a thought, do not chase it", 160, 2},
        {"fits", "短い", 400, 1},
    };
    constexpr float size = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextRows rows(c.text, size, c.width);
        EXPECT_GE(rows.count(), c.atLeastRows);
        const std::vector<std::string> final = rowsOf(rows.whole());
        ASSERT_EQ(static_cast<int>(final.size()), rows.count());
        std::string joined;
        for (const std::string& row : final) {
            EXPECT_LE(Label::systemFontTextWidth(row, size), c.width) << row;
            joined += (joined.empty() || c.text.find(' ') == std::string::npos ? "" : " ") + row;
        }
        EXPECT_EQ(joined, c.text);
        // Every prefix the reveal shows is the final rows cut short: nothing moves between rows.
        for (int bytes = 0; bytes <= static_cast<int>(c.text.size()); ++bytes) {
            const std::vector<std::string> partial = rowsOf(rows.shown(bytes));
            ASSERT_LE(partial.size(), final.size());
            for (size_t r = 0; r < partial.size(); ++r) {
                EXPECT_EQ(final[r].rfind(partial[r], 0), 0u) << "at " << bytes << " bytes, row " << r;
            }
        }
    }
    EXPECT_EQ(TextRows("", size, 100).count(), 0);
    EXPECT_EQ(TextRows("", size, 100).whole(), "");
}

} // namespace
