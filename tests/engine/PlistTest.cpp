/*
 * Reads property lists from fixture files and from strings in memory, and checks both outcomes of
 * a load. A good load tests as true and holds a tree, whose values are reached with find() and
 * at() and read through typed accessors. A failed load tests as false, holds no tree and carries
 * an error text, which is also logged once. Tests that expect failure keep a QuietLog alive around
 * the load to collect those log lines.
 */
#include "engine/Plist.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"

#include <gtest/gtest.h>
#include <string>

using engine::PlistValue;

namespace {

// The data folder is a string literal set by the build. The error tests compare messages with this
// same path, so it has to be passed to the loader unchanged.
std::string fixture(const std::string& name) {
    return std::string(SORAHAMI_TEST_DATA) + "/" + name;
}

// Collects error lines while it lives and keeps the log off stderr. Use one at a time: the
// destructor clears the sink and turns stderr on, it does not bring back what was set before.
struct QuietLog {
    QuietLog() {
        // The sink holds a pointer to this object, so the object must stay where it was built and
        // must not be copied.
        engine::setLogSink([this](engine::LogLevel level, const std::string& line) {
            // Lines of other levels are dropped, so the tests can count errors exactly.
            if (level == engine::LogLevel::Error) {
                errors.push_back(line);
            }
        });
        engine::setLogToStderr(false);
    }
    // The body runs before the members are destroyed, so the sink is gone before the vector it
    // writes to.
    ~QuietLog() {
        engine::setLogSink({});
        engine::setLogToStderr(true);
    }
    std::vector<std::string> errors;
};

} // namespace

TEST(Plist, ReadsEveryValueTypeInFileOrder) {
    engine::PlistLoad load = engine::loadPlistFile(fixture("plist_all_value_types.plist"));
    // ASSERT ends the test here on a failed load; the next line dereferences the root, which a
    // failed load does not have.
    ASSERT_TRUE(load) << load.error;
    const PlistValue& root = *load.root;
    ASSERT_TRUE(root.isDict());

    // Walking the dictionary gives the keys in the order of the file, not sorted, and the
    // comparison depends on that.
    std::vector<std::string> keys;
    for (const auto& [key, value] : root.dict()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "spaces", "empty", "selfClosing", "markup", "count",
                                              "big", "ratio", "exponent", "on", "off", "when", "blob",
                                              "textNumber", "pages", "nothing"}));

    EXPECT_EQ(root.find("name")->string(), "念の本");
    // Text made only of spaces is kept, not trimmed to nothing.
    EXPECT_EQ(root.find("spaces")->string(), "  ");
    EXPECT_TRUE(root.find("empty")->isString());
    EXPECT_EQ(root.find("empty")->string(), "");
    EXPECT_EQ(root.find("selfClosing")->string(), "");
    EXPECT_EQ(root.find("markup")->string(), "a <b> & <raw>c");
    EXPECT_EQ(root.find("count")->integer(), -42);
    // This is 2^53 + 1, the first positive whole number a double cannot hold; read through one it
    // would end in 992.
    EXPECT_EQ(root.find("big")->integer(), 9007199254740993LL); // not through a double
    // 0.125 and -1500 are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(root.find("ratio")->real(), 0.125);
    EXPECT_EQ(root.find("exponent")->real(), -1500.0);
    EXPECT_TRUE(root.find("on")->isBool());
    EXPECT_TRUE(root.find("on")->boolean());
    EXPECT_TRUE(root.find("off")->isBool());
    EXPECT_FALSE(root.find("off")->boolean());
    // Dates and data are both read with string(): the date is not parsed and the base64 text is
    // not decoded.
    EXPECT_EQ(root.find("when")->string(), "2013-09-01T12:00:00Z");
    EXPECT_EQ(root.find("blob")->string(), "SGVsbG8=");

    const PlistValue* pages = root.find("pages");
    ASSERT_TRUE(pages && pages->isArray());
    ASSERT_EQ(pages->size(), 3u);
    EXPECT_EQ(pages->at(0)->find("line")->string(), "一行目");
    EXPECT_TRUE(pages->at(1)->isArray());
    EXPECT_EQ(pages->at(1)->size(), 0u);
    EXPECT_EQ(pages->at(2)->integer(), 7);
    // The array has 3 elements, so index 3 is just past its end and gives null. A key that is
    // absent gives null in the same way.
    EXPECT_EQ(pages->at(3), nullptr);
    EXPECT_TRUE(root.find("nothing")->isDict());
    EXPECT_EQ(root.find("nothing")->size(), 0u);
    EXPECT_EQ(root.find("absent"), nullptr);
}

TEST(Plist, NumberAcceptsIntegersRealsAndNumericStrings) {
    engine::PlistLoad load = engine::loadPlistFile(fixture("plist_all_value_types.plist"));
    ASSERT_TRUE(load) << load.error;
    const PlistValue& root = *load.root;
    EXPECT_EQ(root.find("count")->number(), -42.0);
    EXPECT_EQ(root.find("ratio")->number(), 0.125);
    // Unlike the typed accessors, number() also reads a string, if its text is a number.
    EXPECT_EQ(root.find("textNumber")->number(), 0.75);
    EXPECT_EQ(root.find("name")->number(), std::nullopt);
    // No value, not zero: a caller can tell an empty string from a real 0. Booleans and arrays
    // have no number either.
    EXPECT_EQ(root.find("empty")->number(), std::nullopt);
    EXPECT_EQ(root.find("on")->number(), std::nullopt);
    EXPECT_EQ(root.find("pages")->number(), std::nullopt);
}

TEST(Plist, AccessorsOfTheWrongTypeAreEmpty) {
    // The text looks like a number, but integer() and real() do not convert it; they give zero for
    // a value of another type. Lookups give null and containers come back empty, so a caller can
    // ask without checking the type first.
    PlistValue text = PlistValue::makeString("3");
    EXPECT_EQ(text.integer(), 0);
    EXPECT_EQ(text.real(), 0.0);
    EXPECT_FALSE(text.boolean());
    EXPECT_EQ(text.find("x"), nullptr);
    EXPECT_EQ(text.at(0), nullptr);
    EXPECT_TRUE(text.dict().empty());
    EXPECT_TRUE(PlistValue::makeInteger(3).string().empty());
}

// Each fixture shows one fault; the error names the file, the line and the problem, and gives no tree.
TEST(Plist, BrokenFilesGiveAnErrorNamingFileLineAndProblem) {
    // The line is counted from 1, and the problem is a piece of the message, not all of it.
    struct Case {
        const char* fixture;
        int line;
        const char* problem;
    };
    const Case cases[] = {
        // An element without its end tag is named where it begins, not where the parser stopped.
        {"plist_unclosed_dict.plist", 3,
         "malformed XML: Start-end tags mismatch: <dict> has no matching end tag "
         "(the parser stopped at line 6)"},
        {"plist_dict_unclosed_mid_array.plist", 8,
         "<dict> has no matching end tag (the parser stopped at line 19)"},
        {"plist_mismatched_close_tag.plist", 5,
         "malformed XML: Start-end tags mismatch: <string> has no matching"},
        {"plist_empty_file.plist", 1, "malformed XML: No document element found"},
        {"plist_key_without_value.plist", 6, "key \"face\" has no value"},
        {"plist_key_followed_by_key.plist", 4, "key \"face\" has no value"},
        {"plist_value_without_key.plist", 4, "<dict> expects a <key>, found <string>"},
        {"plist_duplicate_key.plist", 6, "duplicate key \"page\""},
        {"plist_integer_with_fraction.plist", 5, "<integer> holds \"1.5\", not an integer"},
        {"plist_integer_out_of_range.plist", 4, "out of the 64-bit range"},
        {"plist_real_not_a_number.plist", 4, "<real> holds \"fast\", not a number"},
        {"plist_unexpected_element.plist", 5, "unexpected element <float>"},
        {"plist_root_not_plist.plist", 2, "expected a <plist> root element, found <dict>"},
        {"plist_two_root_values.plist", 4, "more than one value"},
        {"plist_empty_plist.plist", 2, "empty <plist>"},
        {"plist_text_between_values.plist", 4, "text inside <array>"},
        {"plist_element_inside_string.plist", 4, "unexpected element <b> inside <string>"},
        {"plist_data_not_base64.plist", 4, "<data> holds '*', not base64"},
        {"plist_true_with_content.plist", 4, "<true/> must be empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Made anew for each case and before the load, so the count below covers this case alone.
        QuietLog log;
        std::string path = fixture(c.fixture);
        engine::PlistLoad load = engine::loadPlistFile(path);
        EXPECT_FALSE(load);
        EXPECT_FALSE(load.root.has_value());
        // The error has to start with "path:line: ", for example "<path>:6: " for the duplicate
        // key.
        std::string prefix = path + ":" + std::to_string(c.line) + ": ";
        EXPECT_EQ(load.error.rfind(prefix, 0), 0u) << load.error;
        EXPECT_NE(load.error.find(c.problem), std::string::npos) << load.error;
        // One fault gives one logged line. ASSERT also protects the access to errors[0] that
        // follows.
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(load.error), std::string::npos);
    }
}

TEST(Plist, MissingFileIsAnErrorNamingIt) {
    QuietLog log;
    engine::PlistLoad load = engine::loadPlistFile(fixture("no_such_file.plist"));
    EXPECT_FALSE(load);
    // With no file there is no line to name, so the message goes straight from the path to the
    // problem.
    EXPECT_EQ(load.error, fixture("no_such_file.plist") + ": file not found");
    EXPECT_EQ(log.errors.size(), 1u);
    // The FileUtils instance is shared by the whole program, so the missing names are cleared
    // before other tests run.
    engine::FileUtils::instance().clearMissingNames();
}

TEST(Plist, ParsesFromMemoryUnderTheGivenName) {
    // A leading plus sign is accepted in an integer, and a real may be written without a decimal
    // point.
    engine::PlistLoad good =
        engine::parsePlist("<plist><array><integer>+5</integer><real>3</real></array></plist>", "inline");
    ASSERT_TRUE(good) << good.error;
    EXPECT_EQ(good.root->at(0)->integer(), 5);
    EXPECT_EQ(good.root->at(1)->real(), 3.0);

    QuietLog log;
    // The integer is empty and two elements are left open. Whichever is reported, the message must
    // begin with the name passed in, since there is no path.
    engine::PlistLoad bad =
        engine::parsePlist("<plist>\n<array>\n<integer></integer>", "chapter/message_1.plist");
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.error.rfind("chapter/message_1.plist:", 0), 0u) << bad.error;
}

TEST(Plist, DeepNestingIsRefusedNotRecursedInto) {
    // The tags are balanced, so the depth is the only fault. A reader that called itself for each
    // level without a limit could run out of stack on such input.
    std::string xml = "<plist>";
    for (int i = 0; i < 5000; ++i) {
        xml += "<array>";
    }
    for (int i = 0; i < 5000; ++i) {
        xml += "</array>";
    }
    xml += "</plist>";
    QuietLog log;
    engine::PlistLoad load = engine::parsePlist(xml, "deep");
    EXPECT_FALSE(load);
    EXPECT_NE(load.error.find("nested deeper than"), std::string::npos) << load.error;

    // 100 levels must still load, so the limit lies somewhere from 100 up to below 5000.
    std::string shallow = "<plist>";
    for (int i = 0; i < 100; ++i) {
        shallow += "<array>";
    }
    for (int i = 0; i < 100; ++i) {
        shallow += "</array>";
    }
    shallow += "</plist>";
    EXPECT_TRUE(engine::parsePlist(shallow, "shallow"));
}
