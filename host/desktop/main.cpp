#include "CommandLine.h"
#include "DesktopApp.h"

#include <cstdio>

#ifndef SORAHAMI_VERSION
#define SORAHAMI_VERSION "unknown"
#endif
#ifndef SORAHAMI_DEFAULT_ASSETS
#define SORAHAMI_DEFAULT_ASSETS ""
#endif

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
        options.assetDirectory =
            fromEnvironment && *fromEnvironment ? fromEnvironment : SORAHAMI_DEFAULT_ASSETS;
    }
    DesktopApp app(std::move(options));
    return app.run();
}
