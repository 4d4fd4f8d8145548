/*
 * Reads an automation script, one command per line, into a list of ScriptCommand values without
 * running them. loadScript fetches the file; parseScript cuts off comments, splits each line into
 * words and checks the arguments its verb needs with the small number parsers. The first bad line
 * ends the parse with an error and an empty list, so a caller gets the whole script or none of it.
 */
#include "Script.h"

#include <SDL.h>
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// Splits at runs of whitespace, so indentation, tabs and the carriage return of a Windows line
// ending vanish. No word is empty, which parseScript relies on when it looks at w[1][0].
std::vector<std::string> words(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> out;
    for (std::string word; stream >> word;) {
        out.push_back(word);
    }
    return out;
}

// A finite decimal, the whole text ("nan", "inf" and numbers beyond a double are refused).
bool number(const std::string& text, double& out) {
    // from_chars ignores the locale, so the decimal sign is a point everywhere. It stops at the
    // first character it cannot use; comparing ptr with the end refuses "1.5x".
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}

// Digits with an optional sign: the form of an int value.
bool looksWhole(const std::string& text) {
    // A sign alone fails, because something must follow it. "1.0" and "1e3" fail as well and are
    // left to the decimal parser.
    const size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    return text.size() > start && std::all_of(text.begin() + static_cast<long>(start), text.end(),
                                              [](char c) { return c >= '0' && c <= '9'; });
}

bool wholeNumber(const std::string& text, long long& out) {
    const char* begin = text.data();
    // from_chars takes a leading minus but no plus, so the plus is stepped over: "+3600" gives
    // 3600.
    if (!text.empty() && text[0] == '+') {
        ++begin;
    }
    auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && begin != text.data() + text.size();
}

// Both ends are allowed: 0 and 1 pass, 1.01 does not. out is untouched on failure.
bool fraction(const std::string& text, float& out) {
    double value;
    if (!number(text, value) || value < 0 || value > 1) {
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

} // namespace

// Blank and comment-only lines give no command but are counted, so the numbers in errors and in
// c.line match those in an editor. Empty text gives no commands and no error.
ScriptParse parseScript(const std::string& text, const std::string& fileName) {
    ScriptParse result;
    std::istringstream stream(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(stream, raw)) {
        ++lineNumber;
        // A # starts a comment wherever it stands, even inside a word, so a file name or value
        // cannot contain one. "tap 0.5 0.5 # centre" leaves three words.
        const size_t hash = raw.find('#');
        const std::vector<std::string> w = words(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (w.empty()) {
            continue;
        }
        // Drops the commands already read, so a script with a mistake near its end does not run
        // halfway.
        auto fail = [&](const std::string& expected) {
            result.commands.clear();
            result.error = fileName + ":" + std::to_string(lineNumber) + ": " + expected;
            return result;
        };
        ScriptCommand c{};
        c.line = lineNumber;
        const std::string& verb = w[0];
        const size_t args = w.size() - 1;
        long long whole = 0;
        if (verb == "frames") {
            // The range is checked on the long long, before the cast to int below could cut it.
            if (args != 1 || !wholeNumber(w[1], whole) || whole < 0 || whole > 10'000'000) {
                return fail("frames N: expected a frame count");
            }
            c.kind = ScriptCommand::Kind::Frames;
            c.frames = static_cast<int>(whole);
        } else if (verb == "wait") {
            // The seconds are written straight into c; on failure c is simply thrown away.
            if (args != 1 || !number(w[1], c.seconds) || c.seconds < 0 || c.seconds > 1e6) {
                return fail("wait SECONDS: expected a number of seconds");
            }
            c.kind = ScriptCommand::Kind::Wait;
        } else if (verb == "tap") {
            if (args != 2 || !fraction(w[1], c.points[0]) || !fraction(w[2], c.points[1])) {
                return fail("tap A B: expected two fractions of the visible area, from 0 to 1");
            }
            c.kind = ScriptCommand::Kind::Tap;
        } else if (verb == "drag") {
            // The points are stored as start pair, then end pair: "drag 0.5 0.8 0.5 0.2 0.3" goes
            // from (0.5, 0.8) to (0.5, 0.2) in 0.3 seconds. A duration of 0 is accepted.
            if (args != 5 || !fraction(w[1], c.points[0]) || !fraction(w[2], c.points[1]) ||
                !fraction(w[3], c.points[2]) || !fraction(w[4], c.points[3]) || !number(w[5], c.seconds) ||
                c.seconds < 0 || c.seconds > 1e6) {
                return fail("drag A1 B1 A2 B2 SECONDS: expected four fractions from 0 to 1 and a duration");
            }
            c.kind = ScriptCommand::Kind::Drag;
        } else if (verb == "key") {
            // The name must be a single word, so SDL key names with a space, such as "Left Ctrl",
            // are refused here.
            if (args != 1) {
                return fail(
                    "key NAME: expected one key (back, or a key name such as S, F5, H, PageUp, Left)");
            }
            // Tested before SDL's names, since it becomes a kind of its own and carries no key
            // name.
            if (w[1] == "back") {
                c.kind = ScriptCommand::Kind::KeyBack;
            } else if (SDL_GetKeyFromName(w[1].c_str()) != SDLK_UNKNOWN) {
                // Pressed and released through the program's own keyboard handling, as a player's key.
                c.kind = ScriptCommand::Kind::KeyPress;
                c.key = w[1];
            } else {
                return fail("key NAME: \"" + w[1] +
                            "\" is not a key name (back, S, F5, H, PageUp, Left, ...)");
            }
        } else if (verb == "background" || verb == "foreground" || verb == "tree" || verb == "quit") {
            if (args != 0) {
                return fail(verb + ": expected no arguments");
            }
            c.kind = verb == "background"   ? ScriptCommand::Kind::Background
                     : verb == "foreground" ? ScriptCommand::Kind::Foreground
                     : verb == "tree"       ? ScriptCommand::Kind::Tree
                                            : ScriptCommand::Kind::Quit;
        } else if (verb == "clock") {
            // The sign is required, which marks the value as a shift: "clock 3600" is refused,
            // "clock -60" is taken. The count is tested first, so w[1] exists when its first
            // character is read.
            if (args != 1 || (w[1][0] != '+' && w[1][0] != '-') || !wholeNumber(w[1], whole)) {
                return fail("clock +SECONDS: expected a signed whole number of seconds, like +3600");
            }
            c.kind = ScriptCommand::Kind::Clock;
            c.clockSeconds = whole;
        } else if (verb == "set") {
            if (args != 2) {
                return fail(
                    "set KEY VALUE: expected a key and a value (true, false, an integer or a decimal)");
            }
            const std::string& value = w[2];
            // The form of the text decides the type: "true" is a Bool, "5" an Int, "5.0" a
            // Decimal. Whole numbers must be tried before decimals, because number would accept
            // "5" too.
            if (value == "true" || value == "false") {
                c.valueType = ScriptCommand::ValueType::Bool;
                c.number = value == "true" ? 1 : 0;
            } else if (looksWhole(value)) {
                // Digits beyond long long fail to parse: they are out of range as well.
                long long integer = 0;
                if (!wholeNumber(value, integer)) {
                    integer = value[0] == '-' ? LLONG_MIN : LLONG_MAX;
                }
                // "2147483648" is one too many and is refused; it does not fall back to a decimal.
                if (integer < INT_MIN || integer > INT_MAX) {
                    return fail("set KEY VALUE: the integer " + value + " does not fit in an int (" +
                                std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) + ")");
                }
                c.valueType = ScriptCommand::ValueType::Int;
                // A double holds any 32-bit int exactly, so nothing is lost.
                c.number = static_cast<double>(integer);
            } else if (number(value, c.number)) {
                // "1e39" fits a double but not a float and stops here. "1e400" is already refused
                // by number and gets the general message below.
                if (std::fabs(c.number) > FLT_MAX) {
                    return fail("set KEY VALUE: the decimal " + value + " is beyond the range of a float");
                }
                c.valueType = ScriptCommand::ValueType::Decimal;
            } else {
                return fail(
                    "set KEY VALUE: the value must be true, false, an integer or a finite decimal, not \"" +
                    value + "\"");
            }
            c.kind = ScriptCommand::Kind::Set;
            c.key = w[1];
            // The text is kept as written beside the parsed number.
            c.value = w[2];
        } else if (verb == "get") {
            if (args != 1) {
                return fail("get KEY: expected one key");
            }
            c.kind = ScriptCommand::Kind::Get;
            c.key = w[1];
        } else if (verb == "screenshot") {
            if (args != 1) {
                return fail("screenshot FILE: expected one file name (.png or .jpg)");
            }
            c.kind = ScriptCommand::Kind::Screenshot;
            c.file = w[1];
        } else {
            return fail("unknown command \"" + verb +
                        "\" (expected frames, wait, tap, drag, key, background, foreground, clock, set, get, "
                        "screenshot, tree or quit)");
        }
        // Reached only by lines that passed their checks, since fail returns from the branches
        // above.
        result.commands.push_back(std::move(c));
    }
    return result;
}

// The path also serves as the file name in error messages. An unreadable file gives an error and
// no commands, in the same form as a bad line.
ScriptParse loadScript(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {{}, path + ": cannot read the script file"};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parseScript(text.str(), path);
}
