#include "FuzzSupport.h"

#include "engine/Assert.h"
#include "engine/Log.h"

#include <fstream>
#include <sstream>

namespace fuzz {

harness::Harness& harnessFor(const harness::Harness::Options& options, int renewEvery) {
    // Never destroyed at exit: the engine's singletons may already be gone by then.
    static harness::Harness* running = nullptr;
    static int uses = 0;
    if (!running || ++uses >= renewEvery) {
        delete running;
        running = new harness::Harness(options);
        uses = 0;
        // Millions of inputs each log a few lines: nothing is kept, nothing is printed.
        engine::setLogSink([](engine::LogLevel, const std::string&) {});
        engine::setLogToStderr(false);
    }
    engine::clearAssertReports();
    return *running;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace fuzz
