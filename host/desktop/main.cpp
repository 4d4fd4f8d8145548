/*
 * Turns the command line into one outcome: an error with exit code 2, the help or version text, a
 * content check, or the running game. The asset directory is settled before the check and the
 * game, as both may use it: the option wins, then the environment, then the tree beside the
 * program, then the build's default. The exit code of a check or a game is whatever that call
 * returns.
 */
#include "CommandLine.h"
#include "ContentTools.h"
#include "DesktopApp.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef SORAHAMI_VERSION
#define SORAHAMI_VERSION "unknown"
#endif
#ifndef SORAHAMI_ASSETS_FROM_BIN
#define SORAHAMI_ASSETS_FROM_BIN "../share/sorahami/assets"
#endif
#ifndef SORAHAMI_DEFAULT_ASSETS
#define SORAHAMI_DEFAULT_ASSETS ""
#endif

namespace {

// The tree installed beside the program (share/sorahami/assets next to bin/); "" when there is none,
// as for the program in a build tree.
std::string installedAssets() {
    char* base = SDL_GetBasePath();
    if (!base) {
        return "";
    }
    std::error_code error;
    // Joining copies the base path, so SDL's string, which the caller owns, can be freed straight
    // after.
    const std::filesystem::path tree = std::filesystem::path(base) / SORAHAMI_ASSETS_FROM_BIN;
    SDL_free(base);
    // With an error_code a missing or unreadable path reads as false instead of throwing.
    if (!std::filesystem::is_directory(tree / "resources-large", error)) {
        return "";
    }
    // Resolves the ".." of the joined path, so the log shows a plain directory.
    return std::filesystem::weakly_canonical(tree, error).string();
}

} // namespace

int main(int argc, char** argv) {
    ParseResult parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "sorahami: %s\n", parsed.error.c_str());
        return 2;
    }
    CommandLine options = *parsed.options;
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("sorahami %s\n", SORAHAMI_VERSION);
        return 0;
    }
    if (options.assetDirectory.empty()) {
        const char* fromEnvironment = std::getenv("SORAHAMI_ASSETS");
        // A variable that is set but empty counts as unset and falls through to the installed
        // tree.
        options.assetDirectory = fromEnvironment && *fromEnvironment ? fromEnvironment : installedAssets();
    }
    if (options.assetDirectory.empty()) {
        options.assetDirectory = SORAHAMI_DEFAULT_ASSETS;
    }
    if (options.check) {
        // No window and no game: the files and the rules only.
        std::string directory = options.checkDirectory;
        // The first name that is not empty wins, and a directory given for the check itself beats
        // them all. The last fallback is never empty, so directory always ends up set.
        for (const std::string& fallback : {options.resourcesDirectory, contenttools::defaultResources(),
                                            options.assetDirectory + "/resources-large"}) {
            if (directory.empty()) {
                directory = fallback;
            }
        }
        return contenttools::check(directory, stdout);
    }
    // Printed before the next line moves options away.
    std::fprintf(stderr, "sorahami: assets from %s\n", options.assetDirectory.c_str());
    DesktopApp app(std::move(options));
    return app.run();
}
