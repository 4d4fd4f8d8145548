// assetgen: writes the placeholder asset trees (pictures, fonts, particle files, sounds) that
// the game looks up by name, for both resource sets.
#include "EnglishPhrases.h"
#include "TreeBuilder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

void usage() {
    std::fprintf(
        stderr, "usage: assetgen --resources DIR --out DIR [--set large|xlarge|all] [--jobs N]\n"
                "  DIR given to --resources holds chapter/, picture_texts.plist and art/<set>/ overrides.\n");
}

} // namespace

int main(int argc, char** argv) {
    assetgen::BuildOptions options;
    std::string set = "all";
    // hardware_concurrency may return 0 when the count is unknown, hence the minimum of one job.
    options.jobs = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Captures i by reference and moves it on, so the loop does not read the value as an
        // option: for "--jobs 4" at i = 1 it returns argv[2] and the loop goes on at 3.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(1);
            }
            return argv[++i];
        };
        if (arg == "--resources") {
            options.resourcesDir = value();
        } else if (arg == "--out") {
            options.outputDir = value();
        } else if (arg == "--set") {
            set = value();
        } else if (arg == "--jobs") {
            // atoi gives 0 for text that is not a number. The minimum is applied before the cast,
            // because -3 would otherwise become a huge unsigned count.
            options.jobs = static_cast<unsigned>(std::max(1, std::atoi(value().c_str())));
        } else {
            usage();
            return 1;
        }
    }
    // Checked after the loop, so options may come in any order and the last of a repeated one
    // counts.
    if (options.resourcesDir.empty() || options.outputDir.empty() ||
        (set != "all" && set != "large" && set != "xlarge")) {
        usage();
        return 1;
    }
    if (set == "all" || set == "large") {
        options.sets.push_back({"resources-large", 1.0f});
    }
    if (set == "all" || set == "xlarge") {
        options.sets.push_back({"resources-xlarge", 2.0f});
    }
    // Must come before the build, which renders text with SDL_ttf.
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "assetgen: TTF_Init failed: %s\n", TTF_GetError());
        return 2;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    // The builder is a temporary and is gone before TTF_Quit runs.
    bool ok = assetgen::TreeBuilder(options).run();
    // A caption without English would show the Japanese in the English edition: never a silent fallback.
    for (const std::string& caption : assetgen::captionsWithoutEnglish()) {
        std::fprintf(stderr, "assetgen: the caption \"%s\" has no English (tools/assetgen/EnglishPhrases.cpp)\n",
                     caption.c_str());
        ok = false;
    }
    IMG_Quit();
    TTF_Quit();
    // Exit codes: 1 for bad arguments, 2 when SDL_ttf does not start, 3 for a failed write or a
    // caption without English.
    return ok ? 0 : 3;
}
