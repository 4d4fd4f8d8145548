// The draw cost of the meditation screen at its fullest, on the software renderer, at three frame sizes
// (a phone, 1080 x 1920, 1440 x 2560; the size is in each benchmark's name): a full-screen 768 x 1024
// background picture, 17 batched thought sprites, 17 word sprites, 20 running particle effects of about
// 30 particles, a gradient layer and a dozen labels, in 577 x 1024 design units. Each size runs on the
// renderer's pool (banded drawing, sized to the machine) and on one thread. Beside it the floor at
// 577 x 1024: the same triangles, already converted and uploaded, sent by a bare SDL_RenderGeometry loop.
// And BM_DamagedFrame: the same screen where one thought bobs, drawn only where it changed.

#include "FrameSizes.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Scene.h"
#include "engine/SdlRenderer.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatchNode.h"
#include "engine/Texture.h"
#include "engine/TextureCache.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The design area; frames of any size show it whole in height.
constexpr int DesignWidth = 577;
// A frame of 1080 x 1920 shows 1024 units of height at 1.875 pixels each, which leaves room for
// 1080 / 1.875 = 576 units of width. The 577 here is just enough to fill it, with about half a
// unit cut off at each side.
constexpr int DesignHeight = 1024;

// A picture of the large set's background size with some detail, so sampling costs what a real one does.
void writeBackground(const std::string& path, int w, int h) {
    engine::Image image{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4))};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.pixel(x, y);
            // Integer ramps that stay inside a byte: at 768 wide red runs from 40 to 40 + 767 *
            // 150 / 768 = 189, and at 1024 high green runs from 60 to 179.
            p[0] = static_cast<uint8_t>(40 + x * 150 / w), p[1] = static_cast<uint8_t>(60 + y * 120 / h);
            // Blue makes a checkerboard of 32-pixel squares, 120 at (0, 0) and 160 at (32, 0).
            // Alpha is full, so the picture hides what is drawn under it.
            p[2] = static_cast<uint8_t>(((x / 32 + y / 32) % 2) ? 160 : 120), p[3] = 255;
        }
    }
    std::string error;
    engine::saveImageFile(path, image, error);
}

// With disc set, alpha falls evenly from the middle to nothing at the rim; without it the whole
// rectangle is opaque.
void writePicture(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b, bool disc) {
    engine::Image image{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4))};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Half a pixel is added to measure from pixel centres, which keeps the disc symmetric:
            // at 96 wide, column 0 gives -0.99 and column 95 gives +0.99.
            const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(w) * 2 - 1;
            const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(h) * 2 - 1;
            // Corners lie further than 1 from the middle: pixel (0, 0) of a 96 x 96 disc is at
            // 1.40, so 1 - 1.40 = -0.40 is clamped to 0. A negative value must not reach the cast
            // to uint8_t below, whose result would be undefined.
            const float alpha = disc ? std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f) : 1.0f;
            uint8_t* p = image.pixel(x, y);
            // The colour keeps its full strength where alpha is 0: the pixels are straight RGBA,
            // not multiplied by alpha.
            p[0] = r, p[1] = g, p[2] = b, p[3] = static_cast<uint8_t>(255 * alpha);
        }
    }
    std::string error;
    engine::saveImageFile(path, image, error);
}

// Thirty particles a second, each living exactly one second, settle at 30 alive, which is also
// maxParticles. The text starts right after the opening bracket because an XML declaration has to
// be the first thing in its file.
const char* const EmitterPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><real>30</real><key>duration</key><real>-1</real>
<key>particleLifespan</key><real>1.0</real><key>particleLifespanVariance</key><real>0</real>
<key>emissionRate</key><real>30</real><key>angle</key><real>90</real><key>angleVariance</key><real>180</real>
<key>speed</key><real>60</real><key>speedVariance</key><real>20</real>
<key>startParticleSize</key><real>24</real><key>finishParticleSize</key><real>8</real>
<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0.8</real><key>startColorBlue</key><real>0.4</real>
<key>startColorAlpha</key><real>1</real><key>finishColorAlpha</key><real>0</real>
<key>blendFuncSource</key><integer>770</integer><key>blendFuncDestination</key><integer>1</integer>
<key>textureFileName</key><string>spark.png</string>
</dict></plist>
)";

// Forwards to the real renderer and keeps every call of one frame, for the floor, and each picture's
// RGBA bytes as first drawn (the software renderer lets go of them once it has its own copy).
class RecordingRenderer : public engine::Renderer {
public:
    // Vertices and indices are copied, so a call can be read after the arrays it was drawn from
    // are gone. The texture is a bare pointer and has to outlive the record.
    struct Call {
        const engine::Texture* texture;
        std::vector<engine::Vertex> vertices;
        std::vector<int> indices;
        engine::BlendMode blend;
    };
    explicit RecordingRenderer(engine::Renderer& real) : m_real(real) {}
    // Saves the call first and forwards it last, so what reaches the real renderer is the same as
    // without the recorder.
    void drawTriangles(const engine::Texture* texture, const engine::Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount, engine::BlendMode blend) override {
        calls.push_back(
            {texture, {vertices, vertices + vertexCount}, {indices, indices + indexCount}, blend});
        // This has to come before the forwarding below, which may let the bytes go. A texture met
        // again keeps its first entry, and a null texture, for plain coloured triangles, has none.
        if (texture && texture->hasPixels() && !pixels.count(texture)) {
            pixels.emplace(texture, texture->pixels());
        }
        m_real.drawTriangles(texture, vertices, vertexCount, indices, indexCount, blend);
    }
    // The list of calls is not emptied here, so it grows over all the frames drawn through one
    // recorder. To get a single frame, use a new recorder for it.
    void beginFrame() override { m_real.beginFrame(); }
    void endFrame() override { m_real.endFrame(); }
    bool pushRenderTarget(engine::Texture* t) override { return m_real.pushRenderTarget(t); }
    void popRenderTarget() override { m_real.popRenderTarget(); }
    engine::Size framePixels() const override { return m_real.framePixels(); }
    engine::Rect frameRectInDesign() const override { return m_real.frameRectInDesign(); }
    bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h) override {
        return m_real.readPixels(rgba, w, h);
    }
    std::vector<Call> calls;
    std::map<const engine::Texture*, engine::PixelBytes> pixels;

private:
    engine::Renderer& m_real;
};

// Builds the whole screen on the engine's shared director, file utilities and texture cache, and
// clears up after itself. Since those are shared, only one screen may exist at a time; each
// benchmark keeps its own as a local.
struct MeditationScreen {
    std::string dir;
    std::unique_ptr<engine::SdlRenderer> renderer;
    // Null unless the screen is built with Record::Yes.
    std::unique_ptr<RecordingRenderer> recorder;
    engine::RefPtr<engine::Scene> scene;

    enum class Record { No, Yes };
    MeditationScreen(int frameWidth, int frameHeight, Record record = Record::No) {
        engine::setLogLevel(engine::LogLevel::Warning);
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal. The name is new on each run, so runs side by side do not share
        // files.
        char pattern[] = "/tmp/sorahami-drawbench-XXXXXX";
        dir = mkdtemp(pattern);
        writeBackground(dir + "/meiso_bg.jpg", 768, 1024);
        writePicture(dir + "/meiso_nen.png", 96, 96, 200, 120, 220, true);
        writePicture(dir + "/meiso_nen_word.png", 256, 384, 250, 250, 240, false);
        writePicture(dir + "/spark.png", 32, 32, 255, 255, 255, true);
        std::filesystem::create_directories(dir + "/effect");
        // The unnamed stream closes at the end of the statement, so the file is complete before an
        // emitter reads it.
        std::ofstream(dir + "/effect/sati.plist") << EmitterPlist;
        std::filesystem::copy_file(dir + "/spark.png", dir + "/effect/spark.png");
        // From here on pictures are created by bare file name, so the search path has to be set
        // before the first sprite.
        engine::FileUtils::instance().setSearchPaths({dir});
        engine::FileUtils::instance().setWritablePath(dir);

        engine::Director& director = engine::Director::instance();
        engine::GLView* view = engine::GLView::create("bench");
        view->setFrameSize({static_cast<float>(frameWidth), static_cast<float>(frameHeight)});
        view->setDesignResolutionSize(DesignWidth, DesignHeight, engine::ResolutionPolicy::NoBorder);
        director.setOpenGLView(view);
        renderer = engine::SdlRenderer::createHeadless(
            {static_cast<float>(frameWidth), static_cast<float>(frameHeight)});
        // The recorder has to be in place before the first frame is drawn, the only time when each
        // picture's bytes are sure to be there to copy.
        if (record == Record::Yes) {
            recorder = std::make_unique<RecordingRenderer>(*renderer);
            director.setRenderer(recorder.get());
        } else {
            director.setRenderer(renderer.get());
        }

        scene = engine::Scene::create();
        // It lies under the opaque background, which is wider than the design area, so it adds its
        // drawing cost without being seen.
        scene->addChild(engine::LayerGradient::create({20, 30, 70, 255}, {120, 80, 140, 255}));
        // The background covers the frame's height, as the game's does (768 x 1024 drawn 1024 high).
        engine::Sprite* background = engine::Sprite::create("meiso_bg.jpg");
        background->setPosition(DesignWidth / 2.0f, DesignHeight / 2.0f);
        background->setScale(static_cast<float>(DesignHeight) / background->contentSize().height);
        scene->addChild(background);
        auto* batch = engine::SpriteBatchNode::create("meiso_nen.png", 17);
        scene->addChild(batch, 1);
        engine::Texture* words = engine::TextureCache::instance().addImage("meiso_nen_word.png");
        // Rows of five from the bottom up: thought 16 is at x = 60 + 1 * 115 = 175, y = 200 + 3 *
        // 180 = 740. Opacity goes from 160 to 240, within a byte.
        for (int i = 0; i < 17; ++i) {
            const float x = 60 + static_cast<float>(i % 5) * 115;
            const float y = 200 + static_cast<float>(i / 5) * 180;
            engine::Sprite* thought = engine::Sprite::createWithTexture(batch->texture());
            thought->setPosition(x, y);
            thought->setScale(1.1f);
            thought->setOpacity(static_cast<uint8_t>(160 + i * 5));
            batch->addChild(thought);
            // The 256 x 384 sheet holds 4 x 8 cells of 64 x 48. Word 5 takes column 1, row 5, at
            // (64, 240). All words share this one texture.
            engine::Sprite* word = engine::Sprite::createWithTexture(
                words, {static_cast<float>(i % 4) * 64, static_cast<float>(i % 8) * 48, 64, 48});
            word->setPosition(x, y);
            scene->addChild(word, 2);
        }
        for (int i = 0; i < 20; ++i) {
            engine::ParticleSystem* effect = engine::ParticleSystem::create("effect/sati.plist");
            effect->setPosition(40 + static_cast<float>(i % 5) * 120, 150 + static_cast<float>(i / 5) * 200);
            scene->addChild(effect, 3);
        }
        // Labels 0, 3, 6 and 9 get the long text and the other eight the single character.
        for (int i = 0; i < 12; ++i) {
            engine::Label* label =
                engine::Label::createWithSystemFont(i % 3 ? "念" : "サマーディ 42%", "any", 26);
            label->setPosition(80 + static_cast<float>(i % 4) * 140, 900 - static_cast<float>(i / 4) * 40);
            scene->addChild(label, 4);
        }
        director.runWithScene(scene.get());
        // Let the emitters fill up and the labels rasterise.
        for (int i = 0; i < 100; ++i) {
            // With a recorder set, these steps also fill its map of picture bytes, which the floor
            // benchmark reads later.
            director.step();
        }
        // Drawing goes straight to the real renderer again; the recorder stays alive for the bytes
        // it has gathered.
        director.setRenderer(renderer.get());
    }
    // The director lets go of the scene and the renderer first, then the scene and the cached
    // textures are released while the renderer still exists. The folder goes last.
    ~MeditationScreen() {
        engine::Director& director = engine::Director::instance();
        director.end();
        director.setRenderer(nullptr);
        scene.reset();
        engine::TextureCache::instance().removeAll();
        renderer.reset();
        std::filesystem::remove_all(dir);
    }
    // Draws the scene as it stands, without stepping the director, so the particles do not move
    // between frames. It does not call endFrame: a caller that times the drawing has to flush the
    // renderer itself.
    void drawFrame(engine::Renderer& through) {
        through.beginFrame();
        scene->visit(through, engine::DrawState{});
    }
};

enum class Threads { Pool, One };

void BM_MeditationFrameDraw(benchmark::State& state, int frameWidth, int frameHeight, Threads threads) {
    MeditationScreen screen(frameWidth, frameHeight);
    if (threads == Threads::One) {
        screen.renderer->setDrawThreads(1);
    }
    // Only direct children are looked at, which is enough as the emitters are added to the scene
    // itself.
    size_t particles = 0;
    for (engine::Node* child : screen.scene->children()) {
        if (auto* p = dynamic_cast<engine::ParticleSystem*>(child)) {
            particles += p->particleCount();
        }
    }
    // The warm-up frames are already in this count, so it is subtracted below. The difference
    // should match the iterations; a smaller one would mean that some frames were not drawn.
    const uint64_t drawnBefore = screen.renderer->stats().framesDrawn;
    for (auto _ : state) {
        // The same frame each time: ask for it to be drawn in full, as a frame that moved would be.
        screen.renderer->presentAgain();
        screen.drawFrame(*screen.renderer);
        screen.renderer->flush();
        benchmark::ClobberMemory();
    }
    state.counters["framesDrawn"] = static_cast<double>(screen.renderer->stats().framesDrawn - drawnBefore);
    // One frame on emptied statistics gives draw calls and triangles per frame, however many
    // iterations ran. framesDrawn has to be read before this.
    screen.renderer->resetStats();
    screen.drawFrame(*screen.renderer);
    state.counters["drawCalls"] = static_cast<double>(screen.renderer->stats().drawCalls);
    state.counters["triangles"] = static_cast<double>(screen.renderer->stats().triangles);
    state.counters["particles"] = static_cast<double>(particles);
    state.counters["threads"] = static_cast<double>(screen.renderer->drawThreads());
}

// The same screen where one thought bobs: it moves by a fraction of a pixel each frame, as the game's
// idle motion does, and only around it is drawn again. Compare with BM_MeditationFrameDraw at the same
// size; pixelShare is the part of the frame drawn.
void BM_DamagedFrame(benchmark::State& state, int frameWidth, int frameHeight, Threads threads) {
    MeditationScreen screen(frameWidth, frameHeight);
    if (threads == Threads::One) {
        screen.renderer->setDrawThreads(1);
    }
    engine::Node* thought = nullptr;
    for (engine::Node* child : screen.scene->children()) {
        if (auto* batch = dynamic_cast<engine::SpriteBatchNode*>(child);
            batch && batch->children().size() > 8) {
            // Index 8 is the fourth thought of the second row, at (405, 380), well inside the
            // frame. Its word does not move with it.
            thought = batch->children()[8];
        }
    }
    if (!thought) {
        state.SkipWithError("no thought to move");
        return;
    }
    // A copy of the starting place: each offset is added to it and not to the last position, so
    // rounding errors cannot build up.
    const engine::Vec2 rest = thought->position();
    // One full frame gives the renderer a picture to compare the next one with. The statistics are
    // emptied after it, so it does not count in pixelShare.
    screen.drawFrame(*screen.renderer);
    screen.renderer->flush();
    screen.renderer->resetStats();
    int step = 0;
    for (auto _ : state) {
        // Up and down over 30 frames, 0.3 design units a frame.
        const int phase = step++ % 30;
        // The offset climbs from 0 to 4.5 at phase 15 and is back at 0.3 at phase 29, so no two
        // frames in a row are alike. At 1440 x 2560 a step is 0.3 * 2.5 = 0.75 of a pixel.
        const float offset = 0.3f * static_cast<float>(phase < 15 ? phase : 30 - phase);
        thought->setPosition(rest.x, rest.y + offset);
        screen.drawFrame(*screen.renderer);
        screen.renderer->flush();
        benchmark::ClobberMemory();
    }
    const engine::SdlRenderer::Stats& stats = screen.renderer->stats();
    state.counters["framesDrawnInPart"] = static_cast<double>(stats.framesDrawnInPart);
    // The average over the drawn frames: 20,736 pixels a frame at 1080 x 1920 would give 0.01. The
    // product is worked out in double, so it cannot overflow an int, and the lower bound of 1
    // avoids dividing by zero when no frame was drawn.
    state.counters["pixelShare"] =
        static_cast<double>(stats.pixelsDrawn) /
        std::max(1.0, static_cast<double>(stats.framesDrawn) * frameWidth * frameHeight);
    state.counters["threads"] = static_cast<double>(screen.renderer->drawThreads());
}

void BM_BareRenderGeometryFloor(benchmark::State& state) {
    constexpr int FrameWidth = DesignWidth;
    constexpr int FrameHeight = DesignHeight;
    MeditationScreen screen(FrameWidth, FrameHeight, MeditationScreen::Record::Yes);
    // A second recorder, since the screen's own holds the calls of all the warm-up frames. This
    // one sees a single frame.
    RecordingRenderer recorder(*screen.renderer);
    screen.drawFrame(recorder);

    // The same frame with nothing of ours in the loop: a surface, a software renderer, textures
    // uploaded once, vertices already in pixels.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, FrameWidth, FrameHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    std::map<const engine::Texture*, SDL_Texture*> textures;
    struct Call {
        SDL_Texture* texture;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
        SDL_BlendMode blend;
    };
    std::vector<Call> calls;
    for (const RecordingRenderer::Call& c : recorder.calls) {
        SDL_Texture* texture = nullptr;
        if (c.texture) {
            auto it = textures.find(c.texture);
            if (it == textures.end()) {
                // The surface's own format: SDL's software blitters are fastest without a conversion.
                texture = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                            c.texture->pixelsWide(), c.texture->pixelsHigh());
                // The bytes come from the screen's first recorder: by now the renderer may have
                // dropped them, and the new recorder would have found none. This relies on each
                // texture of the frame having been drawn in the warm-up.
                const engine::PixelBytes& rgba = screen.recorder->pixels[c.texture];
                std::vector<uint8_t> bgra(rgba.begin(), rgba.end());
                for (size_t i = 0; i < bgra.size(); i += 4) {
                    // On a little-endian machine ARGB8888 lies in memory as B, G, R, A, so red and
                    // blue change places: 200, 120, 220 becomes 220, 120, 200.
                    std::swap(bgra[i], bgra[i + 2]);
                }
                SDL_UpdateTexture(texture, nullptr, bgra.data(), c.texture->pixelsWide() * 4);
                textures.emplace(c.texture, texture);
            } else {
                texture = it->second;
            }
        }
        Call call{texture,
                  {},
                  c.indices,
                  c.blend == engine::BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND};
        for (const engine::Vertex& v : c.vertices) {
            // The engine's y runs upwards and SDL's downwards: 200 becomes 1024 - 200 = 824. No
            // scaling is needed because this frame has one pixel per design unit.
            call.vertices.push_back({{v.position.x, static_cast<float>(FrameHeight) - v.position.y},
                                     {v.color.r, v.color.g, v.color.b, v.color.a},
                                     {v.texCoord.x, v.texCoord.y}});
        }
        calls.push_back(std::move(call));
    }
    // DRAWBENCH_PROFILE=1 prints what each call of the frame costs SDL alone.
    if (std::getenv("DRAWBENCH_PROFILE")) {
        for (const Call& c : calls) {
            const uint64_t t0 = SDL_GetPerformanceCounter();
            for (int k = 0; k < 20; ++k) {
                if (c.texture)
                    SDL_SetTextureBlendMode(c.texture, c.blend);
                else
                    SDL_SetRenderDrawBlendMode(sdl, c.blend);
                SDL_RenderGeometry(sdl, c.texture, c.vertices.data(), static_cast<int>(c.vertices.size()),
                                   c.indices.data(), static_cast<int>(c.indices.size()));
                // SDL queues its draw commands, so without the flush the clock would measure the
                // queueing and not the drawing.
                SDL_RenderFlush(sdl);
            }
            const double us = static_cast<double>(SDL_GetPerformanceCounter() - t0) * 1e6 /
                              static_cast<double>(SDL_GetPerformanceFrequency()) / 20;
            std::printf("call tex=%p verts=%zu us=%.1f\n", static_cast<void*>(c.texture), c.vertices.size(),
                        us);
        }
    }
    for (auto _ : state) {
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        for (const Call& c : calls) {
            // SDL takes the blend mode from the texture when there is one and from the renderer
            // when there is none, so it is set in the matching place before each call.
            if (c.texture) {
                SDL_SetTextureBlendMode(c.texture, c.blend);
            } else {
                SDL_SetRenderDrawBlendMode(sdl, c.blend);
            }
            SDL_RenderGeometry(sdl, c.texture, c.vertices.data(), static_cast<int>(c.vertices.size()),
                               c.indices.data(), static_cast<int>(c.indices.size()));
        }
        SDL_RenderFlush(sdl);
        benchmark::ClobberMemory();
    }
    state.counters["drawCalls"] = static_cast<double>(calls.size());
    // Textures belong to the renderer, which would destroy them along with itself, so they go
    // first. The surface goes last because the renderer draws into it.
    for (auto& [key, texture] : textures) {
        SDL_DestroyTexture(texture);
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
// Registered by the macro at its one fixed size, while main registers the two that vary in size
// and threads. Five repetitions are run and only their summary figures are reported.
BENCHMARK(BM_BareRenderGeometryFloor)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // Each thread mode is registered at three sizes. The suffix keeps the single-threaded names
    // apart from those of the pool.
    for (const Threads threads : {Threads::Pool, Threads::One}) {
        registerAtSizes("BM_MeditationFrameDraw", {{577, 1024}, {1080, 1920}, {1440, 2560}},
                        threads == Threads::One ? "/oneThread" : "", benchmark::kMillisecond,
                        BM_MeditationFrameDraw, threads);
    }
    for (const Threads threads : {Threads::Pool, Threads::One}) {
        registerAtSizes("BM_DamagedFrame", {{577, 1024}, {1080, 1920}, {1440, 2560}},
                        threads == Threads::One ? "/oneThread" : "", benchmark::kMillisecond, BM_DamagedFrame,
                        threads);
    }
    // Runs what has been registered by now, so new registrations belong above this line.
    return runRegisteredBenchmarks(argc, argv);
}
