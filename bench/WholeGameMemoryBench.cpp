// Memory over the whole story, read as a player reads it: from the title through the prologue and
// every chapter (each picked up where the last one left off, as the chapter menu would) to the staff
// roll, headless, drawing every frame. Reports the peak resident set (VmHWM) of the whole run, and of
// each chapter on its own (the peak is reset as a chapter starts), so that growth from chapter to
// chapter shows; the story's pictures are the larger set at 1080 x 1920. Each chapter's line is followed
// by what the resident set held at the tap where it was highest: the cached pictures, the renderer's
// frame buffers (the frame and the kept backdrop), the other mapped pixel blocks (the pictures'
// smaller levels, render targets, decoding surfaces), what malloc has handed out (fonts and glyphs
// among it) and what it holds free.

#include "FrameSizes.h"
#include "GameRun.h"
#include "app/DataManager.h"
#include "engine/PixelMemory.h"
#include "engine/Scene.h"
#include "engine/Transition.h"
#include "story/AdvScene.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Kibibytes of a /proc/self/status line ("VmHWM", "VmRSS").
double statusMiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
        }
    }
    return 0;
}

constexpr double MiB = 1024.0 * 1024.0;

// What the resident set held at one moment, in MiB.
struct Breakdown {
    double resident = 0;
    double pictures = 0;
    double frameBuffers = 0;
    double otherPixelBlocks = 0;
    double mallocInUse = 0;
    double mallocFree = 0;

    static Breakdown now(double frameBufferMiB) {
        Breakdown b;
        b.resident = statusMiB("VmRSS");
        b.pictures = static_cast<double>(engine::TextureCache::instance().pixelBytes()) / MiB;
        b.frameBuffers = frameBufferMiB;
        // The pictures and the backdrop are mapped blocks; the frame is SDL's surface.
        b.otherPixelBlocks = std::max(0.0, static_cast<double>(engine::mappedPixelBytes()) / MiB -
                                               b.pictures - frameBufferMiB / 2);
#if defined(__GLIBC__)
        const struct mallinfo2 info = mallinfo2();
        b.mallocInUse = static_cast<double>(info.uordblks + info.hblkhd) / MiB;
        b.mallocFree = static_cast<double>(info.fordblks) / MiB;
#endif
        return b;
    }
    void print() const {
        std::fprintf(stderr,
                     "%-10s at %.1f MiB: pictures %.1f, frame + backdrop %.1f, other pixel blocks %.1f, "
                     "malloc in use %.1f (frame surface included), malloc free %.1f\n",
                     "", resident, pictures, frameBuffers, otherPixelBlocks, mallocInUse, mallocFree);
    }
};

bool storyOnScreen() {
    engine::Scene* scene = engine::Director::instance().currentContentScene();
    if (!scene) {
        return false;
    }
    for (engine::Node* child : scene->children()) {
        if (dynamic_cast<AdvScene*>(child)) {
            return true;
        }
    }
    return false;
}

void BM_WholeGamePeakMemory(benchmark::State& state, int frameWidth, int frameHeight) {
    for (auto _ : state) {
        // Each size is measured on its own: "5" resets the peak to what is resident now.
        auto resetPeak = [] { std::ofstream("/proc/self/clear_refs") << "5"; };
        resetPeak();
        const double atStart = statusMiB("VmHWM");
        double wholePeak = 0;
        GameRun game(frameWidth, frameHeight);
        engine::Store& store = engine::Store::shared();
        if (!game.app().applicationDidFinishLaunching()) {
            state.SkipWithError("the game did not launch");
            return;
        }
        engine::Director& director = engine::Director::instance();
        // The headless frame and the backdrop the renderer keeps, 4 bytes a pixel each.
        const double frameBufferMiB = 2.0 * frameWidth * frameHeight * 4 / MiB;
        Breakdown highest;
        game.seconds(1.0);
        game.tap(0.5f, 0.3f); // スタート
        game.seconds(1.5);
        std::fprintf(stderr, "%-10s %9s %9s %8s\n", "", "peak MiB", "RSS MiB", "pictures");
        std::fprintf(stderr, "%-10s %9.1f %9.1f %8zu\n", "title", statusMiB("VmHWM"), statusMiB("VmRSS"),
                     engine::TextureCache::instance().size());
        wholePeak = statusMiB("VmHWM");
        for (int chapter = 0; chapter <= 11; ++chapter) {
            resetPeak();
            if (chapter > 1) {
                // Picked up from the chapter menu: the next chapter from its first page.
                DataManager::sharedDataManager()->m_CurrentChapter = chapter;
                store.setInt("StoryChapter", chapter);
                store.setInt("StoryPage", 0);
                director.replaceScene(engine::TransitionScene::create(
                    engine::TransitionStyle::FadeThroughBlack, 0.5f, AdvScene::createScene()));
                game.seconds(1.0);
            }
            auto ended = [&] {
                if (chapter == 0) {
                    return store.getInt("StoryChapter") == 1;
                }
                return !director.isInTransition() && !storyOnScreen();
            };
            int taps = 0;
            highest = Breakdown::now(frameBufferMiB);
            for (; taps < 1000 && !ended(); ++taps) {
                game.tap(0.75f, 0.59f); // turns the page, and picks the right-hand answer
                game.seconds(0.4);
                if (const Breakdown b = Breakdown::now(frameBufferMiB); b.resident > highest.resident) {
                    highest = b;
                }
            }
            if (!ended()) {
                state.SkipWithError(("chapter " + std::to_string(chapter) + " did not end").c_str());
                return;
            }
            game.seconds(3.0);
            const double peak = statusMiB("VmHWM");
            wholePeak = std::max(wholePeak, peak);
            std::fprintf(stderr, "%-10s %9.1f %9.1f %8zu  (%d taps)\n",
                         ("chapter " + std::to_string(chapter)).c_str(), peak, statusMiB("VmRSS"),
                         engine::TextureCache::instance().size(), taps);
            highest.print();
            if (chapter == 2 || chapter == 11) {
                state.counters["peakMiBChapter" + std::to_string(chapter)] = peak;
            }
        }
        resetPeak();
        game.seconds(30.0); // the staff roll
        wholePeak = std::max(wholePeak, statusMiB("VmHWM"));
        state.counters["peakMiB"] = wholePeak;
        state.counters["peakMiBAtStart"] = atStart;
        state.counters["framesDrawn"] = static_cast<double>(game.renderer().stats().framesDrawn);
        state.counters["framesUnchanged"] = static_cast<double>(game.renderer().stats().framesUnchanged);
        std::fprintf(stderr, "%-10s %9.1f %9.1f %8zu\n", "staff roll", statusMiB("VmHWM"), statusMiB("VmRSS"),
                     engine::TextureCache::instance().size());
        std::fprintf(stderr, "%-10s %9.1f\n", "whole run", wholePeak);
    }
}

} // namespace

int main(int argc, char** argv) {
    registerAtSizes("BM_WholeGamePeakMemory", {{1080, 1920}, {640, 1136}}, "", benchmark::kSecond,
                    BM_WholeGamePeakMemory);
    return runRegisteredBenchmarks(argc, argv);
}
