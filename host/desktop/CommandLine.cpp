/*
 * Turns the program's arguments into a CommandLine or into one error message, without looking at
 * the disk. parseCommandLine() walks the words from left to right, lets an option take its value
 * from the word after it, and stops at the first fault. When an option with a value is repeated,
 * the last one counts. The words must come without the program's own name, which would be refused
 * as an unknown option.
 */
#include "CommandLine.h"

#include "engine/Director.h"

#include <charconv>

namespace {

// Accepts the text only when the number fills all of it: "12x" stops at the x, so ptr is not end,
// and the result is false although out already holds 12. std::from_chars skips no blanks, takes no
// leading plus sign, and reports a number too large for T through ec. A minus sign is accepted
// only when T is signed.
template <typename T> bool parseNumber(const std::string& text, T& out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Splits at the first x, so "640x1136" gives 640 and 1136, while "640x1136x2" fails because
// "1136x2" is no number. Each side must lie between 1 and 16384. A refused text may still have
// changed width; the caller then drops all its options.
bool parseFrameSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos) {
        return false;
    }
    return parseNumber(text.substr(0, x), width) && parseNumber(text.substr(x + 1), height) && width > 0 &&
           height > 0 && width <= 16384 && height <= 16384;
}

} // namespace

// The option names, ranges and defaults are written out by hand here, so a change to them in
// parseCommandLine() or CommandLine needs the same change in this text.
std::string usageText() {
    return "Usage: sorahami [options]\n"
           "\n"
           "Plays Sorahami in a window, or headless for tests and automation.\n"
           "\n"
           "Options:\n"
           "  --data-dir DIR     where the save file lives (default: $XDG_DATA_HOME/sorahami)\n"
           "  --assets DIR       the asset tree holding resources-large/ and resources-xlarge/\n"
           "  --frame-size WxH   frame size in pixels (default: 9:16 fitted to the screen)\n"
           "  --platform NAME    linux, android, ios-phone, ios-tablet, windows or mac (default: linux)\n"
           "  --headless         no window: frames run as fast as possible, host calls are logged\n"
           "  --draw-every-frame headless: draw every frame, not only those a screenshot needs\n"
           "  --seed N           fixed seed for every random choice\n"
           "  --clock EPOCH      start the game clock at EPOCH seconds since 1970\n"
           "  --script FILE      run the automation script FILE (see README)\n"
           "  --dump-store       print every saved key when the program ends\n"
           "\n"
           "For writers:\n"
           "  --check [DIR]      check every story and dialogue file under DIR (default: the\n"
           "                     --resources directory) and print each fault; exit 0 when clean\n"
           "  --resources DIR    where F5 reloads the running chapter or dialogue from (default:\n"
           "                     the source tree's Resources/ when run from a build)\n"
           "  --chapter N        start the story at chapter N (0 prologue to 11 epilogue) ...\n"
           "  --page P           ... at page P (default 0, the title card)\n"
           "  --meditation N     open the meditation part after chapter N (1 to 10)\n"
           "                     (both play on a scratch copy of the save: the progress stays as it was)\n"
           "  --help             show this text\n"
           "  --version          show the version\n";
}

ParseResult parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine options;
    // The result carries no options at all, so nothing parsed before the fault reaches the caller.
    auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Takes the next word whatever it looks like, even one that starts with "--", and moves i
        // past it so that the loop does not read it as an option. False when arg is the last word.
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                return false;
            }
            out = arguments[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            // Only a flag: parsing goes on, and a fault in a later word still fails the whole
            // line.
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--draw-every-frame") {
            options.drawEveryFrame = true;
        } else if (arg == "--dump-store") {
            options.dumpStore = true;
        } else if (arg == "--check") {
            options.check = true;
            // The directory is optional: a next word that is no option is it.
            if (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0) {
                options.checkDirectory = arguments[++i];
            }
        } else if (arg == "--chapter" || arg == "--page" || arg == "--meditation") {
            int number = 0;
            // A missing value and one that is no number get the same message.
            if (!value(text) || !parseNumber(text, number)) {
                return fail(arg + ": expected a whole number");
            }
            // Both ends belong to the range: --chapter 12 fails with "12 is outside 0 to 11", and
            // --meditation 0 fails because its range starts at 1.
            const auto [lowest, highest] = arg == "--chapter"      ? std::pair{0, 11}
                                           : arg == "--meditation" ? std::pair{1, 10}
                                                                   : std::pair{0, 149};
            if (number < lowest || number > highest) {
                return fail(arg + ": " + text + " is outside " + std::to_string(lowest) + " to " +
                            std::to_string(highest));
            }
            (arg == "--chapter" ? options.chapter
             : arg == "--page"  ? options.page
                                : options.meditation) = number;
        } else if (arg == "--resources") {
            if (!value(options.resourcesDirectory)) {
                return fail(arg + " needs a value");
            }
        } else if (arg == "--data-dir" || arg == "--assets" || arg == "--script" || arg == "--platform" ||
                   arg == "--frame-size" || arg == "--seed" || arg == "--clock") {
            if (!value(text)) {
                return fail(arg + " needs a value");
            }
            if (arg == "--data-dir") {
                options.dataDirectory = text;
            } else if (arg == "--assets") {
                options.assetDirectory = text;
            } else if (arg == "--script") {
                options.scriptFile = text;
            } else if (arg == "--platform") {
                // Parsed only to check the name; the text itself is stored, and
                // DesktopApp::setUp() parses it again.
                engine::Platform platform;
                if (!engine::parsePlatform(text, platform)) {
                    return fail("--platform: unknown platform \"" + text +
                                "\" (expected linux, android, ios-phone, ios-tablet, windows or mac)");
                }
                options.platform = text;
            } else if (arg == "--frame-size") {
                if (!parseFrameSize(text, options.frameWidth, options.frameHeight)) {
                    return fail("--frame-size: expected WIDTHxHEIGHT in pixels, like 640x1136, not \"" +
                                text + "\"");
                }
            } else if (arg == "--seed") {
                // The unsigned 32-bit type sets the range by itself: both "-1" and "4294967296"
                // fail in parseNumber().
                uint32_t seed;
                if (!parseNumber(text, seed)) {
                    return fail("--seed: expected a whole number from 0 to 4294967295, not \"" + text + "\"");
                }
                options.seed = seed;
            } else {
                int64_t epoch;
                // int64_t lets a minus sign through, so negative times need a check of their own.
                if (!parseNumber(text, epoch) || epoch < 0) {
                    return fail("--clock: expected seconds since 1970, not \"" + text + "\"");
                }
                options.clockEpochSeconds = epoch;
            }
        } else {
            return fail("unknown option \"" + arg + "\" (try --help)");
        }
    }
    // Checked after the loop so that the order of the words does not matter: "--page 3 --chapter
    // 2" is accepted.
    if (options.page && !options.chapter) {
        return fail("--page needs --chapter");
    }
    if (options.chapter && options.meditation) {
        return fail("--chapter and --meditation: choose one");
    }
    return {options, ""};
}
