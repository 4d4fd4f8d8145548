#include "engine/SdlRenderer.h"

#include "BandPool.h"
#include "SoftwareRasterizer.h"
#include "engine/Capture.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Texture.h"
#include "sdl/TransitionPainter.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace engine {
namespace {

// Renderers alive now, by serial: a texture's SDL copy belongs to the renderer that made it and dies
// with it, so a handle may only free its SDL texture while that renderer lives.
std::unordered_set<uint64_t>& liveRenderers() {
    static auto* live = new std::unordered_set<uint64_t>;
    return *live;
}
uint64_t g_nextSerial = 1;

class SdlTextureHandle : public Texture::BackendHandle {
public:
    SdlTextureHandle(uint64_t serial, SDL_Texture* texture, uint32_t version)
        : m_serial(serial), m_texture(texture), m_version(version) {}
    ~SdlTextureHandle() override {
        if (m_texture && liveRenderers().count(m_serial)) {
            SDL_DestroyTexture(m_texture);
        }
    }
    uint64_t m_serial;
    SDL_Texture* m_texture;
    uint32_t m_version;
};

// A texture's copy for the software path: premultiplied pixels the rasteriser samples, or, for a
// render target, the pixels drawn into. It needs nothing of the renderer that made it. Shared with the
// recorded frames that draw it, which may outlive the texture by a frame.
class RasterTextureHandle : public Texture::BackendHandle {
public:
    std::shared_ptr<RasterImage> m_image = std::make_shared<RasterImage>();
    uint32_t m_version = 0;
};

// One frame of the software path, recorded as it is visited and drawn at its end: a frame that asks
// for exactly what the one before drew is not drawn again, and a recorded frame can be drawn in bands
// on several threads.
struct RecordedFrame {
    enum class Kind { Draw, PushTarget, PopTarget };
    struct Command {
        Kind kind = Kind::Draw;
        // The picture drawn from, or the target pushed; null for flat colour.
        std::shared_ptr<RasterImage> image;
        uint64_t textureSerial = 0;
        uint32_t textureVersion = 0;
        BlendMode blend = BlendMode::Normal;
        size_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    };
    std::vector<Command> commands;
    std::vector<RasterVertex> vertices;
    std::vector<int> indices;
    int width = 0;
    int height = 0;

    void clear() {
        commands.clear();
        vertices.clear();
        indices.clear();
    }
    bool sameAs(const RecordedFrame& other) const {
        static_assert(sizeof(RasterVertex) == 20, "RasterVertex is compared as bytes: keep it unpadded");
        if (width != other.width || height != other.height || commands.size() != other.commands.size() ||
            vertices.size() != other.vertices.size() || indices.size() != other.indices.size()) {
            return false;
        }
        for (size_t i = 0; i < commands.size(); ++i) {
            const Command& a = commands[i];
            const Command& b = other.commands[i];
            if (a.kind != b.kind || a.image != b.image || a.textureSerial != b.textureSerial ||
                a.textureVersion != b.textureVersion || a.blend != b.blend ||
                a.vertexCount != b.vertexCount || a.indexCount != b.indexCount) {
                return false;
            }
        }
        return std::equal(indices.begin(), indices.end(), other.indices.begin()) &&
               (vertices.empty() || std::memcmp(vertices.data(), other.vertices.data(),
                                                vertices.size() * sizeof(RasterVertex)) == 0);
    }
};

// Rows per band at least: thinner bands cost more in per-triangle set-up than they win.
constexpr int MinBandRows = 32;
// Bands per thread: more bands than threads even out a frame whose detail sits in a few rows.
constexpr int BandsPerThread = 4;

bool ensureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logError("SdlRenderer: SDL video cannot start: %s", SDL_GetError());
        return false;
    }
    return true;
}

SDL_BlendMode sdlBlend(BlendMode blend) {
    return blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

} // namespace

struct SdlRenderer::Impl {
    uint64_t serial = g_nextSerial++;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr; // headless only
    PixelBuffer external;           // the caller's memory (createForBuffer)
    SDL_Renderer* renderer = nullptr;
    // With a window the frame is drawn into this texture and copied to the window on present(), so the
    // last frame stays readable after it is shown.
    SDL_Texture* frameTexture = nullptr;
    int width = 0;
    int height = 0;
    uint64_t directorFrame = ~0ull;
    std::vector<SDL_Texture*> targetStack;
    std::vector<SDL_Vertex> scratch;
    Stats stats;

    // The software path: our rasteriser draws into the surface (headless) or into softwareFrame, which
    // present() hands to the window's renderer. SDL_Renderer then only shows finished frames.
    bool software = false;
    std::vector<uint32_t> softwareFrame;
    SDL_Texture* windowStream = nullptr;
    // The frame being recorded, and the last one drawn (what the frame buffer holds).
    RecordedFrame recording;
    RecordedFrame drawn;
    bool recordingPending = false;
    // False until the frame buffer holds a drawn frame of its present size.
    bool frameBufferValid = false;
    // A frame was drawn (or the window lost its picture) since the last present.
    bool presentDue = false;
    int pushedTargets = 0;
    std::unique_ptr<BandPool> ownPool; // set by setDrawThreads; else the shared pool

    BandPool& pool() { return ownPool ? *ownPool : BandPool::shared(); }

    ~Impl() {
        liveRenderers().erase(serial);
        if (windowStream) {
            SDL_DestroyTexture(windowStream);
        }
        if (frameTexture) {
            SDL_DestroyTexture(frameTexture);
        }
        if (renderer) {
            SDL_DestroyRenderer(renderer);
        }
        if (surface) {
            SDL_FreeSurface(surface);
        }
    }

    SDL_Texture* baseTarget() const { return frameTexture; }
    SDL_Texture* currentTarget() const { return targetStack.empty() ? baseTarget() : targetStack.back(); }

    void startFrameIfDue() {
        if (Director::instance().totalFrames() != directorFrame) {
            beginFrame();
        }
    }

    PixelBuffer frameBuffer() {
        if (surface) {
            return {static_cast<uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch / 4};
        }
        if (external.pixels) {
            return external;
        }
        return {softwareFrame.data(), width, height, width};
    }

    void beginFrame() {
        if (software) {
            finishFrame();
        }
        directorFrame = Director::instance().totalFrames();
        ++stats.frames;
        if (!targetStack.empty() || pushedTargets != 0) {
            logError("SdlRenderer: %zu render targets were never popped",
                     targetStack.size() + static_cast<size_t>(pushedTargets));
            targetStack.clear();
        }
        // A window's frame keeps the size it was made with; present() fits it to the window.
        if (software) {
            pushedTargets = 0;
            if (window && softwareFrame.empty()) {
                width = std::max(1, width);
                height = std::max(1, height);
                softwareFrame.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
                frameBufferValid = false;
            }
            recording.clear();
            recording.width = width;
            recording.height = height;
            recordingPending = true;
            return;
        }
        if (window && !frameTexture) {
            frameTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                             width, height);
            if (!frameTexture) {
                logError("SdlRenderer: no frame texture of %d x %d: %s", width, height, SDL_GetError());
            } else {
                SDL_SetTextureScaleMode(frameTexture, SDL_ScaleModeLinear);
            }
        }
        SDL_SetRenderTarget(renderer, baseTarget());
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }

    // Design point to frame pixel, through the director's view scaled to this frame.
    struct Mapping {
        float scale = 1, offsetX = 0, offsetY = 0, frameHeight = 0;
    };
    Mapping mapping() const {
        Mapping m;
        m.frameHeight = static_cast<float>(height);
        const GLView* view = Director::instance().openGLView();
        if (!view) {
            return m;
        }
        const Size viewFrame = view->frameSize();
        const Size design = view->designResolutionSize();
        const float ratio = viewFrame.width > 0 ? static_cast<float>(width) / viewFrame.width : 1.0f;
        m.scale = view->scale() * ratio;
        m.offsetX = (static_cast<float>(width) - design.width * m.scale) / 2;
        m.offsetY = (static_cast<float>(height) - design.height * m.scale) / 2;
        return m;
    }

    const std::shared_ptr<RasterImage>& rasterImageFor(const Texture* texture) {
        auto* handle = dynamic_cast<RasterTextureHandle*>(texture->backendHandle());
        const bool target = texture->kind() == Texture::Kind::RenderTarget;
        const size_t pixelCount =
            static_cast<size_t>(texture->pixelsWide()) * static_cast<size_t>(texture->pixelsHigh());
        if (handle && (target ? handle->m_image->basePixels().size() == pixelCount
                              : handle->m_version == texture->version())) {
            return handle->m_image;
        }
        auto made = std::make_unique<RasterTextureHandle>();
        if (target) {
            made->m_image->setFromBuffer(texture->pixelsWide(), texture->pixelsHigh(),
                                         std::vector<uint32_t>(pixelCount, 0));
        } else if (texture->hasPixels()) {
            made->m_image->setFromRgba(texture->pixelsWide(), texture->pixelsHigh(),
                                       texture->pixels().data());
            // The premultiplied copy is the one drawn from: one copy of each picture is enough.
            texture->releasePixels();
            ++stats.textureUploads;
        } else {
            logError("SdlRenderer: the pixels of %s were released by another renderer; drawn clear",
                     texture->path().c_str());
            made->m_image->setFromBuffer(texture->pixelsWide(), texture->pixelsHigh(),
                                         std::vector<uint32_t>(pixelCount, 0));
        }
        made->m_version = texture->version();
        RasterTextureHandle& kept = *made;
        texture->setBackendHandle(std::move(made));
        return kept.m_image;
    }

    void record(RecordedFrame::Kind kind, const Texture* texture, std::shared_ptr<RasterImage> image,
                BlendMode blend = BlendMode::Normal) {
        RecordedFrame::Command command;
        command.kind = kind;
        command.image = std::move(image);
        if (texture) {
            command.textureSerial = texture->serial();
            command.textureVersion = texture->version();
        }
        command.blend = blend;
        command.firstVertex = recording.vertices.size();
        command.firstIndex = recording.indices.size();
        recording.commands.push_back(std::move(command));
    }

    void drawSoftware(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                      int indexCount, BlendMode blend) {
        record(RecordedFrame::Kind::Draw, texture, texture ? rasterImageFor(texture) : nullptr, blend);
        RecordedFrame::Command& command = recording.commands.back();
        const Mapping m = mapping();
        for (int i = 0; i < vertexCount; ++i) {
            const Vertex& v = vertices[i];
            recording.vertices.push_back({v.position.x * m.scale + m.offsetX,
                                          m.frameHeight - (v.position.y * m.scale + m.offsetY), v.color,
                                          v.texCoord.x, v.texCoord.y});
        }
        recording.indices.insert(recording.indices.end(), indices, indices + indexCount);
        command.vertexCount = static_cast<size_t>(vertexCount);
        command.indexCount = static_cast<size_t>(indexCount);
    }

    // Draws the recorded frame unless the frame buffer already holds the very same frame.
    void finishFrame() {
        if (!recordingPending) {
            return;
        }
        recordingPending = false;
        if (pushedTargets != 0) {
            // Drawn as recorded: what was drawn into them simply does not reach the frame.
            logError("SdlRenderer: %d render targets were never popped", pushedTargets);
            pushedTargets = 0;
        }
        if (frameBufferValid && recording.sameAs(drawn)) {
            ++stats.framesUnchanged;
            return;
        }
        drawRecorded(recording);
        std::swap(recording, drawn);
        recording.clear();
        frameBufferValid = true;
        presentDue = true;
        ++stats.framesDrawn;
    }

    // A run of commands that draws into one target; a pushed target starts cleared to transparent.
    struct Pass {
        PixelBuffer target;
        uint32_t clearTo = 0;
        bool clears = false;
        size_t firstCommand = 0, endCommand = 0;
    };

    static PixelBuffer bufferOf(RasterImage& image) {
        return {image.basePixels().data(), image.width(), image.height(), image.width()};
    }

    void drawRecorded(const RecordedFrame& frame) {
        std::vector<Pass> passes;
        std::vector<PixelBuffer> targets{frameBuffer()};
        passes.push_back({targets.back(), 0xFF000000u, true, 0, 0});
        for (size_t i = 0; i < frame.commands.size(); ++i) {
            const RecordedFrame::Command& command = frame.commands[i];
            if (command.kind == RecordedFrame::Kind::Draw) {
                passes.back().endCommand = i + 1;
                continue;
            }
            if (command.kind == RecordedFrame::Kind::PushTarget) {
                targets.push_back(bufferOf(*command.image));
                passes.push_back({targets.back(), 0, true, i + 1, i + 1});
            } else {
                targets.pop_back();
                passes.push_back({targets.back(), 0, false, i + 1, i + 1});
            }
        }
        for (const Pass& pass : passes) {
            if (pass.clears || pass.endCommand > pass.firstCommand) {
                drawPass(frame, pass);
            }
        }
    }

    void drawPass(const RecordedFrame& frame, const Pass& pass) {
        auto drawBand = [&](int firstRow, int endRow) {
            SoftwareRasterizer raster;
            raster.setTarget(pass.target);
            raster.setBand(firstRow, endRow);
            if (pass.clears) {
                raster.clear(pass.clearTo);
            }
            for (size_t i = pass.firstCommand; i < pass.endCommand; ++i) {
                const RecordedFrame::Command& c = frame.commands[i];
                raster.drawTriangles(c.image.get(), frame.vertices.data() + c.firstVertex,
                                     static_cast<int>(c.vertexCount), frame.indices.data() + c.firstIndex,
                                     static_cast<int>(c.indexCount), c.blend);
            }
        };
        BandPool& bands = pool();
        const int rows = pass.target.height;
        const int count = std::min(bands.threads() * BandsPerThread, rows / MinBandRows);
        if (count <= 1) {
            drawBand(0, rows);
            return;
        }
        const int rowsPerBand = (rows + count - 1) / count;
        bands.run(count,
                  [&](int band) { drawBand(band * rowsPerBand, std::min(rows, (band + 1) * rowsPerBand)); });
    }

    SDL_Texture* textureFor(const Texture* texture) {
        auto* handle = dynamic_cast<SdlTextureHandle*>(texture->backendHandle());
        if (handle && handle->m_serial == serial && handle->m_texture) {
            if (texture->kind() == Texture::Kind::Pixels && handle->m_version != texture->version()) {
                if (SDL_UpdateTexture(handle->m_texture, nullptr, texture->pixels().data(),
                                      texture->pixelsWide() * 4) == 0) {
                    handle->m_version = texture->version();
                    ++stats.textureUploads;
                    return handle->m_texture;
                }
                // The size changed: make a new one below.
            } else {
                return handle->m_texture;
            }
        }
        const bool target = texture->kind() == Texture::Kind::RenderTarget;
        SDL_Texture* made =
            SDL_CreateTexture(renderer, target ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32,
                              target ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC,
                              texture->pixelsWide(), texture->pixelsHigh());
        if (!made) {
            logError("SdlRenderer: cannot make a %d x %d texture for %s: %s", texture->pixelsWide(),
                     texture->pixelsHigh(), texture->path().c_str(), SDL_GetError());
            texture->setBackendHandle(nullptr);
            return nullptr;
        }
        if (!target) {
            SDL_UpdateTexture(made, nullptr, texture->pixels().data(), texture->pixelsWide() * 4);
            ++stats.textureUploads;
        }
        SDL_SetTextureScaleMode(made, SDL_ScaleModeLinear);
        texture->setBackendHandle(std::make_unique<SdlTextureHandle>(serial, made, texture->version()));
        return made;
    }
};

std::unique_ptr<SdlRenderer> SdlRenderer::createHeadless(Size framePixels) {
    const int w = static_cast<int>(framePixels.width);
    const int h = static_cast<int>(framePixels.height);
    if (w <= 0 || h <= 0) {
        logError("SdlRenderer::createHeadless: frame of %d x %d pixels", w, h);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!impl->surface) {
        logError("SdlRenderer::createHeadless: no surface: %s", SDL_GetError());
        return nullptr;
    }
    impl->software = true;
    impl->width = w;
    impl->height = h;
    liveRenderers().insert(impl->serial);
    installTransitionPainter();
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

std::unique_ptr<SdlRenderer> SdlRenderer::createForBuffer(uint32_t* pixels, int width, int height,
                                                          int stridePixels) {
    auto impl = std::make_unique<Impl>();
    impl->software = true;
    std::unique_ptr<SdlRenderer> renderer(new SdlRenderer(std::move(impl)));
    if (!renderer->setFrameBuffer(pixels, width, height, stridePixels)) {
        return nullptr;
    }
    liveRenderers().insert(renderer->m_impl->serial);
    installTransitionPainter();
    return renderer;
}

bool SdlRenderer::setFrameBuffer(uint32_t* pixels, int width, int height, int stridePixels) {
    Impl& impl = *m_impl;
    if (impl.surface || impl.window) {
        logError("SdlRenderer::setFrameBuffer: this renderer draws into its own surface");
        return false;
    }
    if (!pixels || width <= 0 || height <= 0 || stridePixels < width) {
        logError("SdlRenderer::setFrameBuffer: no buffer, or a frame of %d x %d pixels with rows %d apart",
                 width, height, stridePixels);
        return false;
    }
    if (!impl.targetStack.empty() || impl.pushedTargets != 0) {
        logError("SdlRenderer::setFrameBuffer: called while drawing into a render target");
        return false;
    }
    // A frame recorded for the old memory is drawn there first.
    impl.finishFrame();
    impl.external = {pixels, width, height, stridePixels};
    impl.width = width;
    impl.height = height;
    // Whatever the memory holds now (even at the same address: a host may swap buffers), the next
    // frame is drawn into it in full.
    impl.frameBufferValid = false;
    return true;
}

std::unique_ptr<SdlRenderer> SdlRenderer::createForWindow(SDL_Window* window) {
    if (!window || !ensureVideo()) {
        logError("SdlRenderer::createForWindow: no window");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->window = window;
    const char* choice = std::getenv("SORAHAMI_RENDERER");
    const bool accelerated = choice && std::strcmp(choice, "accelerated") == 0;
    impl->renderer = SDL_CreateRenderer(window, -1,
                                        (accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE) |
                                            SDL_RENDERER_TARGETTEXTURE);
    if (!impl->renderer && accelerated) {
        logWarning("SdlRenderer: no accelerated renderer (%s); drawing in software", SDL_GetError());
        impl->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!impl->renderer) {
        logError("SdlRenderer::createForWindow: no renderer: %s", SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(impl->renderer, &info);
    impl->software = !accelerated || (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (!impl->software) {
        logInfo("SdlRenderer: drawing through %s", info.name ? info.name : "an accelerated renderer");
    }
    SDL_GetRendererOutputSize(impl->renderer, &impl->width, &impl->height);
    liveRenderers().insert(impl->serial);
    installTransitionPainter();
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

SdlRenderer::SdlRenderer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
SdlRenderer::~SdlRenderer() = default;

bool SdlRenderer::isHeadless() const {
    return m_impl->window == nullptr;
}
const SdlRenderer::Stats& SdlRenderer::stats() const {
    return m_impl->stats;
}
void SdlRenderer::resetStats() {
    m_impl->stats = {};
}

void SdlRenderer::beginFrame() {
    m_impl->beginFrame();
}

void SdlRenderer::endFrame() {
    if (m_impl->software) {
        m_impl->finishFrame();
    }
}

namespace {

// An untextured axis-aligned rectangle whose colour changes only from top to bottom (colour and
// gradient layers) is filled row by row: SDL's software triangle filler interpolates and blends every
// pixel, ten times slower than filling rows.
bool fillVerticalGradient(SDL_Renderer* renderer, const std::vector<SDL_Vertex>& v, const int* indices,
                          int indexCount, BlendMode blend) {
    if (v.size() != 4 || indexCount != 6) {
        return false;
    }
    static constexpr int Quad[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        if (indices[i] != Quad[i]) {
            return false;
        }
    }
    auto same = [](SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    // 0 and 1 share one edge, 2 and 3 the opposite one, which must be horizontal.
    if (v[0].position.y != v[1].position.y || v[2].position.y != v[3].position.y ||
        v[0].position.x != v[3].position.x || v[1].position.x != v[2].position.x ||
        !same(v[0].color, v[1].color) || !same(v[2].color, v[3].color)) {
        return false;
    }
    const float x0 = std::min(v[0].position.x, v[1].position.x);
    const float x1 = std::max(v[0].position.x, v[1].position.x);
    const float yA = v[0].position.y;
    const float yB = v[2].position.y;
    const SDL_Color cA = v[0].color;
    const SDL_Color cB = v[2].color;
    const int left = static_cast<int>(std::lround(x0));
    const int right = static_cast<int>(std::lround(x1));
    const int top = static_cast<int>(std::lround(std::min(yA, yB)));
    const int bottom = static_cast<int>(std::lround(std::max(yA, yB)));
    if (right <= left || bottom <= top) {
        return true;
    }
    const bool opaque = cA.a == 255 && cB.a == 255 && blend == BlendMode::Normal;
    SDL_SetRenderDrawBlendMode(renderer, opaque ? SDL_BLENDMODE_NONE : sdlBlend(blend));
    auto colourAt = [&](int row) {
        const float t =
            yB == yA ? 0.0f : std::clamp((static_cast<float>(row) + 0.5f - yA) / (yB - yA), 0.0f, 1.0f);
        auto mix = [t](uint8_t a, uint8_t b) {
            return static_cast<uint8_t>(
                std::lround(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t));
        };
        return SDL_Color{mix(cA.r, cB.r), mix(cA.g, cB.g), mix(cA.b, cB.b), mix(cA.a, cB.a)};
    };
    // Rows of one colour go out as one rectangle.
    int runStart = top;
    SDL_Color runColour = colourAt(top);
    for (int row = top + 1; row <= bottom; ++row) {
        const SDL_Color c = row < bottom ? colourAt(row) : SDL_Color{};
        if (row == bottom || !same(c, runColour)) {
            SDL_SetRenderDrawColor(renderer, runColour.r, runColour.g, runColour.b, runColour.a);
            const SDL_Rect rect{left, runStart, right - left, row - runStart};
            SDL_RenderFillRect(renderer, &rect);
            runStart = row;
            runColour = c;
        }
    }
    return true;
}

} // namespace

void SdlRenderer::drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount,
                                const int* indices, int indexCount, BlendMode blend) {
    Impl& impl = *m_impl;
    if (!vertices || vertexCount <= 0 || !indices || indexCount < 3) {
        return;
    }
    impl.startFrameIfDue();
    if (impl.software) {
        impl.drawSoftware(texture, vertices, vertexCount, indices, indexCount, blend);
        ++impl.stats.drawCalls;
        impl.stats.triangles += static_cast<uint64_t>(indexCount / 3);
        return;
    }
    SDL_Texture* sdlTexture = nullptr;
    if (texture) {
        sdlTexture = impl.textureFor(texture);
        if (!sdlTexture) {
            return;
        }
        SDL_SetTextureBlendMode(sdlTexture, sdlBlend(blend));
    } else {
        SDL_SetRenderDrawBlendMode(impl.renderer, sdlBlend(blend));
    }
    const Impl::Mapping m = impl.mapping();
    impl.scratch.resize(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        SDL_Vertex& out = impl.scratch[static_cast<size_t>(i)];
        out.position.x = v.position.x * m.scale + m.offsetX;
        out.position.y = m.frameHeight - (v.position.y * m.scale + m.offsetY);
        out.color = {v.color.r, v.color.g, v.color.b, v.color.a};
        out.tex_coord = {v.texCoord.x, v.texCoord.y};
    }
    const int triangles = indexCount / 3;
    if (!sdlTexture && fillVerticalGradient(impl.renderer, impl.scratch, indices, indexCount, blend)) {
        ++impl.stats.drawCalls;
        impl.stats.triangles += static_cast<uint64_t>(triangles);
        return;
    }
    if (SDL_RenderGeometry(impl.renderer, sdlTexture, impl.scratch.data(), vertexCount, indices,
                           triangles * 3) != 0) {
        logError("SdlRenderer: geometry refused: %s", SDL_GetError());
        return;
    }
    ++impl.stats.drawCalls;
    impl.stats.triangles += static_cast<uint64_t>(triangles);
}

bool SdlRenderer::pushRenderTarget(Texture* target) {
    Impl& impl = *m_impl;
    if (!target || target->kind() != Texture::Kind::RenderTarget) {
        logError("SdlRenderer::pushRenderTarget: not a render-target texture");
        return false;
    }
    impl.startFrameIfDue();
    if (impl.software) {
        impl.record(RecordedFrame::Kind::PushTarget, target, impl.rasterImageFor(target));
        ++impl.pushedTargets;
        return true;
    }
    SDL_Texture* sdlTexture = impl.textureFor(target);
    if (!sdlTexture || SDL_SetRenderTarget(impl.renderer, sdlTexture) != 0) {
        logError("SdlRenderer::pushRenderTarget: %s", SDL_GetError());
        SDL_SetRenderTarget(impl.renderer, impl.currentTarget());
        return false;
    }
    impl.targetStack.push_back(sdlTexture);
    SDL_SetRenderDrawBlendMode(impl.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(impl.renderer, 0, 0, 0, 0);
    SDL_RenderClear(impl.renderer);
    return true;
}

void SdlRenderer::popRenderTarget() {
    Impl& impl = *m_impl;
    if (impl.software) {
        if (impl.pushedTargets == 0) {
            logError("SdlRenderer::popRenderTarget: no render target pushed");
            return;
        }
        --impl.pushedTargets;
        impl.record(RecordedFrame::Kind::PopTarget, nullptr, nullptr);
        return;
    }
    if (impl.targetStack.empty()) {
        logError("SdlRenderer::popRenderTarget: no render target pushed");
        return;
    }
    impl.targetStack.pop_back();
    SDL_SetRenderTarget(impl.renderer, impl.currentTarget());
}

Size SdlRenderer::framePixels() const {
    return {static_cast<float>(m_impl->width), static_cast<float>(m_impl->height)};
}

Rect SdlRenderer::frameRectInDesign() const {
    const Impl::Mapping m = m_impl->mapping();
    const float x0 = (0 - m.offsetX) / m.scale;
    const float y0 = (0 - m.offsetY) / m.scale;
    return {x0, y0, static_cast<float>(m_impl->width) / m.scale,
            static_cast<float>(m_impl->height) / m.scale};
}

bool SdlRenderer::readPixels(std::vector<uint8_t>& rgba, int& widthPixels, int& heightPixels) {
    Impl& impl = *m_impl;
    if (!impl.targetStack.empty() || impl.pushedTargets != 0) {
        logError("SdlRenderer::readPixels: called while drawing into a render target");
        return false;
    }
    // A director frame that drew nothing is a black frame, not the one before it.
    impl.startFrameIfDue();
    if (impl.software) {
        impl.finishFrame();
        const PixelBuffer frame = impl.frameBuffer();
        rgba.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4);
        uint8_t* out = rgba.data();
        for (int y = 0; y < frame.height; ++y) {
            const uint32_t* row =
                frame.pixels + static_cast<size_t>(y) * static_cast<size_t>(frame.stridePixels);
            for (int x = 0; x < frame.width; ++x, out += 4) {
                const uint32_t p = row[x];
                out[0] = static_cast<uint8_t>(p >> 16), out[1] = static_cast<uint8_t>(p >> 8);
                out[2] = static_cast<uint8_t>(p), out[3] = static_cast<uint8_t>(p >> 24);
            }
        }
        widthPixels = frame.width;
        heightPixels = frame.height;
        return true;
    }
    if (impl.window && !impl.frameTexture) {
        logError("SdlRenderer::readPixels: no frame drawn yet");
        return false;
    }
    SDL_SetRenderTarget(impl.renderer, impl.baseTarget());
    rgba.resize(static_cast<size_t>(impl.width) * static_cast<size_t>(impl.height) * 4);
    if (SDL_RenderReadPixels(impl.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), impl.width * 4) !=
        0) {
        logError("SdlRenderer::readPixels: %s", SDL_GetError());
        return false;
    }
    widthPixels = impl.width;
    heightPixels = impl.height;
    return true;
}

void SdlRenderer::saveLastFrame(const std::string& filename,
                                std::function<void(bool, const std::string&)> callback) {
    saveFrame(*this, filename, std::move(callback));
}

void SdlRenderer::flush() {
    if (m_impl->software) {
        m_impl->finishFrame();
    }
    if (m_impl->renderer) {
        SDL_RenderFlush(m_impl->renderer);
    }
}

void SdlRenderer::presentAgain() {
    m_impl->presentDue = true;
    m_impl->frameBufferValid = false;
}

void SdlRenderer::setDrawThreads(int threads) {
    m_impl->ownPool = std::make_unique<BandPool>(threads);
    // The next frame is drawn in full by the new pool, even if it is the frame already shown.
    m_impl->frameBufferValid = false;
}

int SdlRenderer::drawThreads() const {
    return m_impl->ownPool ? m_impl->ownPool->threads() : BandPool::shared().threads();
}

Rect SdlRenderer::letterbox(Size frame, Size area) {
    if (frame.width <= 0 || frame.height <= 0 || area.width <= 0 || area.height <= 0) {
        return {0, 0, 0, 0};
    }
    const float scale = std::min(area.width / frame.width, area.height / frame.height);
    const float width = frame.width * scale;
    const float height = frame.height * scale;
    return {(area.width - width) / 2, (area.height - height) / 2, width, height};
}

namespace {

// The window's output minus the bars, in output pixels, after clearing the bars to black.
SDL_Rect presentArea(SDL_Renderer* renderer, int frameWidth, int frameHeight) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    const Rect fit = SdlRenderer::letterbox({static_cast<float>(frameWidth), static_cast<float>(frameHeight)},
                                            {static_cast<float>(w), static_cast<float>(h)});
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    return {static_cast<int>(std::lround(fit.origin.x)), static_cast<int>(std::lround(fit.origin.y)),
            static_cast<int>(std::lround(fit.size.width)), static_cast<int>(std::lround(fit.size.height))};
}

} // namespace

void SdlRenderer::present() {
    Impl& impl = *m_impl;
    if (impl.software) {
        impl.finishFrame();
    }
    if (impl.window && impl.software) {
        if (impl.softwareFrame.empty() || !impl.frameBufferValid || !impl.presentDue) {
            // Nothing new: the window still shows this very frame.
            return;
        }
        impl.presentDue = false;
        ++impl.stats.framesPresented;
        if (!impl.windowStream) {
            impl.windowStream = SDL_CreateTexture(impl.renderer, SDL_PIXELFORMAT_ARGB8888,
                                                  SDL_TEXTUREACCESS_STREAMING, impl.width, impl.height);
            if (!impl.windowStream) {
                logError("SdlRenderer::present: no window texture: %s", SDL_GetError());
                return;
            }
            SDL_SetTextureBlendMode(impl.windowStream, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(impl.windowStream, SDL_ScaleModeLinear);
        }
        SDL_UpdateTexture(impl.windowStream, nullptr, impl.softwareFrame.data(), impl.width * 4);
        const SDL_Rect area = presentArea(impl.renderer, impl.width, impl.height);
        SDL_RenderCopy(impl.renderer, impl.windowStream, nullptr, &area);
        SDL_RenderPresent(impl.renderer);
        return;
    }
    if (!impl.window || !impl.frameTexture) {
        return;
    }
    SDL_SetRenderTarget(impl.renderer, nullptr);
    SDL_SetTextureBlendMode(impl.frameTexture, SDL_BLENDMODE_NONE);
    const SDL_Rect area = presentArea(impl.renderer, impl.width, impl.height);
    SDL_RenderCopy(impl.renderer, impl.frameTexture, nullptr, &area);
    SDL_RenderPresent(impl.renderer);
    SDL_SetRenderTarget(impl.renderer, impl.frameTexture);
}

} // namespace engine
