// Showing a finished software frame in a window: the frame keeps its size and is scaled to fit the
// window with bars beside it. The cost of one present() of a 540 x 960 frame, in a window of its own
// size and in full-screen windows, on SDL's software renderer (the default), with the dummy video driver.

#include "engine/Director.h"
#include "engine/SdlRenderer.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

constexpr int FrameWidth = 540;
constexpr int FrameHeight = 960;

void presentToWindow(benchmark::State& state) {
    const int windowWidth = static_cast<int>(state.range(0));
    const int windowHeight = static_cast<int>(state.range(1));
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no video");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, FrameWidth, FrameHeight, SDL_WINDOW_RESIZABLE);
    auto renderer = engine::SdlRenderer::createForWindow(window);
    if (!window || !renderer) {
        state.SkipWithError("no window");
        return;
    }
    engine::GLView* view = engine::GLView::create("bench");
    view->setFrameSize({FrameWidth, FrameHeight});
    view->setDesignResolutionSize(577, 1024, engine::ResolutionPolicy::NoBorder);
    engine::Director::instance().setOpenGLView(view);
    engine::Director::instance().setRenderer(renderer.get());
    renderer->beginFrame();
    SDL_SetWindowSize(window, windowWidth, windowHeight);
    SDL_PumpEvents();
    for (auto _ : state) {
        renderer->present();
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    state.counters["window_w"] = w;
    state.counters["window_h"] = h;
    state.counters["frame_w"] = renderer->framePixels().width;
    engine::Director::instance().setRenderer(nullptr);
    renderer.reset();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(presentToWindow)
    ->Args({540, 960})
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
