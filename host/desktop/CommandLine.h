#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The options of the sorahami program.
struct CommandLine {
    std::string dataDirectory;  // "" = the XDG data directory
    std::string assetDirectory; // holds resources-large/ and resources-xlarge/
    int frameWidth = 0;         // 0 = a default that fits the screen
    int frameHeight = 0;
    std::string platform = "linux";
    bool headless = false;
    // Headless, frames are drawn only for screenshots unless this is set.
    bool drawEveryFrame = false;
    std::optional<uint32_t> seed;
    std::optional<int64_t> clockEpochSeconds;
    std::string scriptFile;
    bool dumpStore = false;
    // Writers: the content check of a resource directory ("" = the default one), no window.
    bool check = false;
    std::string checkDirectory;
    // Where F5 reloads story and dialogue files from ("" = the source tree when run from a build).
    std::string resourcesDirectory;
    // Start at a story page, or in a chapter's meditation, instead of the title.
    std::optional<int> chapter;
    std::optional<int> page;
    std::optional<int> meditation;
    bool help = false;
    bool version = false;
};

struct ParseResult {
    std::optional<CommandLine> options;
    std::string error; // set when options is empty
};

ParseResult parseCommandLine(const std::vector<std::string>& arguments);
std::string usageText();
