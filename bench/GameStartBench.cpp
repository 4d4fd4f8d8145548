// Cold start of the real game headless to its first drawn frame: the engine's services, the game's
// launch (resources, save, the title scene with its pictures decoded) and the first frame rasterised,
// at the frame sizes of a phone and of desktop windows. Nothing is shared between iterations but the
// process (SDL, fonts, the disk cache).

#include "FrameSizes.h"
#include "GameRun.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

void BM_ColdStartToFirstFrame(benchmark::State& state, int frameWidth, int frameHeight) {
    for (auto _ : state) {
        auto game = std::make_unique<GameRun>(frameWidth, frameHeight);
        if (!game->app().applicationDidFinishLaunching()) {
            state.SkipWithError("the game did not launch");
            break;
        }
        game->step();
        game->renderer().flush();
        state.PauseTiming(); // tearing down is not part of the start
        const bool drew = game->renderer().stats().framesDrawn == 1;
        game.reset();
        state.ResumeTiming();
        if (!drew) {
            state.SkipWithError("no frame was drawn");
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    registerAtSizes("BM_ColdStartToFirstFrame", {{640, 1136}, {1080, 1920}}, "", benchmark::kMillisecond,
                    BM_ColdStartToFirstFrame);
    return runRegisteredBenchmarks(argc, argv);
}
