#include "engine/SdlRenderer.h"

#include "BandPool.h"
#include "Damage.h"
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
#include <limits>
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

// One frame of the software path, recorded as it is visited and drawn at its end: compared draw by draw
// with the frame drawn before, only where they differ is drawn again (nothing for the same frame), and
// a recorded frame can be drawn in bands on several threads.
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
        // The frame pixels a draw may touch (all of its corners, a pixel more each way).
        PixelBox bounds;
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
    bool drawsIntoTargets() const {
        return std::any_of(commands.begin(), commands.end(),
                           [](const Command& c) { return c.kind != Kind::Draw; });
    }
    // Command i and command j of `other` are the same node's draw, as far as can be told: the same
    // kind, texture and blend.
    bool sameDraw(size_t i, const RecordedFrame& other, size_t j) const {
        const Command& a = commands[i];
        const Command& b = other.commands[j];
        return a.kind == b.kind && a.image == b.image && a.textureSerial == b.textureSerial &&
               a.blend == b.blend;
    }
    // Command i draws from what command j of `other` does, the same triangles of the same corners.
    bool sameSource(size_t i, const RecordedFrame& other, size_t j) const {
        const Command& a = commands[i];
        const Command& b = other.commands[j];
        if (!sameDraw(i, other, j) || a.textureVersion != b.textureVersion ||
            a.vertexCount != b.vertexCount || a.indexCount != b.indexCount) {
            return false;
        }
        const auto ia = indices.begin() + static_cast<std::ptrdiff_t>(a.firstIndex);
        const auto ib = other.indices.begin() + static_cast<std::ptrdiff_t>(b.firstIndex);
        return std::equal(ia, ia + static_cast<std::ptrdiff_t>(a.indexCount), ib);
    }
    // Command i asks for exactly what command j of `other` does (given the same source).
    bool sameCorners(size_t i, const RecordedFrame& other, size_t j) const {
        const Command& a = commands[i];
        const Command& b = other.commands[j];
        return a.vertexCount == 0 ||
               std::memcmp(vertices.data() + a.firstVertex, other.vertices.data() + b.firstVertex,
                           a.vertexCount * sizeof(RasterVertex)) == 0;
    }
};

// Rows per band at least: thinner bands cost more in per-triangle set-up than they win.
constexpr int MinBandRows = 32;
// Damaged pixels per piece drawn at least (see drawDamaged).
constexpr long long MinPixelsPerPiece = 64 * 1024;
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
    PixelWords softwareFrame;
    // The frame being recorded, and the last one drawn (what the frame buffer holds).
    RecordedFrame recording;
    RecordedFrame drawn;
    bool recordingPending = false;
    // False until the frame buffer holds a drawn frame of its present size.
    bool frameBufferValid = false;
    // The pixels drawn since the window (or the host, through takeDamage) was last shown the frame.
    DamageRegion unshown;
    bool reportedNoWindowSurface = false;
    // See updateBackdrop.
    PixelWords backdrop;
    size_t backdropCommands = 0;
    size_t lastUnchangedPrefix = 0;
    // Scratch for addChangedShapes: (first index, index count) of each shape.
    std::vector<std::pair<int, int>> shapesNow, shapesBefore;
    int pushedTargets = 0;
    std::unique_ptr<BandPool> ownPool; // set by setDrawThreads; else the shared pool

    BandPool& pool() { return ownPool ? *ownPool : BandPool::shared(); }

    ~Impl() {
        liveRenderers().erase(serial);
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
                                         PixelWords(pixelCount, 0));
        } else if (texture->hasPixels()) {
            made->m_image->setFromRgba(texture->pixelsWide(), texture->pixelsHigh(), texture->pixels().data(),
                                       &pool());
            // The premultiplied copy is the one drawn from: one copy of each picture is enough.
            texture->releasePixels();
            ++stats.textureUploads;
        } else {
            logError("SdlRenderer: the pixels of %s were released by another renderer; drawn clear",
                     texture->path().c_str());
            made->m_image->setFromBuffer(texture->pixelsWide(), texture->pixelsHigh(),
                                         PixelWords(pixelCount, 0));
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
        float minX = std::numeric_limits<float>::max(), minY = minX;
        float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
        bool finite = true;
        for (int i = 0; i < vertexCount; ++i) {
            const Vertex& v = vertices[i];
            const RasterVertex& out = recording.vertices.emplace_back(RasterVertex{
                v.position.x * m.scale + m.offsetX, m.frameHeight - (v.position.y * m.scale + m.offsetY),
                v.color, v.texCoord.x, v.texCoord.y});
            finite = finite && std::isfinite(out.x) && std::isfinite(out.y);
            minX = std::min(minX, out.x), maxX = std::max(maxX, out.x);
            minY = std::min(minY, out.y), maxY = std::max(maxY, out.y);
        }
        recording.indices.insert(recording.indices.end(), indices, indices + indexCount);
        command.vertexCount = static_cast<size_t>(vertexCount);
        command.indexCount = static_cast<size_t>(indexCount);
        command.bounds = pixelBounds(finite, minX, minY, maxX, maxY);
    }

    // The pixels a draw with corners in minX..maxX, minY..maxY may touch: those whose centres lie inside,
    // with a pixel to spare each way. The whole frame when a corner is not a number.
    PixelBox pixelBounds(bool finite, float minX, float minY, float maxX, float maxY) const {
        if (!finite) {
            return {0, 0, width, height};
        }
        auto column = [this](float x) { return std::clamp(x, -2.0f, static_cast<float>(width) + 2); };
        auto row = [this](float y) { return std::clamp(y, -2.0f, static_cast<float>(height) + 2); };
        return {static_cast<int>(std::floor(column(minX))) - 1, static_cast<int>(std::floor(row(minY))) - 1,
                static_cast<int>(std::ceil(column(maxX))) + 1, static_cast<int>(std::ceil(row(maxY))) + 1};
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
        size_t unchangedPrefix = 0;
        const DamageRegion damage = damageSinceDrawn(unchangedPrefix);
        if (damage.empty()) {
            ++stats.framesUnchanged;
            return;
        }
        stats.pixelsDrawn += static_cast<uint64_t>(damage.area());
        if (damage.whole()) {
            backdropCommands = 0;
            drawRecorded(recording);
        } else {
            updateBackdrop(recording, unchangedPrefix);
            drawDamaged(recording, damage);
            ++stats.framesDrawnInPart;
        }
        lastUnchangedPrefix = unchangedPrefix;
        if (unshown.frameWidth() != width || unshown.frameHeight() != height) {
            unshown.reset(width, height);
        }
        unshown.addRegion(damage);
        std::swap(recording, drawn);
        recording.clear();
        frameBufferValid = true;
        ++stats.framesDrawn;
    }

    // Where the recorded frame differs from the one the frame buffer holds: the old and the new bounds
    // of every draw that differs. Pixels outside them are drawn by the same draws, in the same order, on
    // the same black, in both frames, so they keep their values. Draws that came or went (an emitter
    // that started or ran dry) are found between the longest runs of matching draws at both ends, and
    // all of those between count as changed. The whole frame when the frames cannot be compared draw by
    // draw: nothing valid drawn yet, another size, or a render target (whose pixels a draw reads without
    // its commands saying so). unchangedPrefix: how many draws from the first on are the same in both.
    DamageRegion damageSinceDrawn(size_t& unchangedPrefix) {
        DamageRegion damage;
        damage.reset(width, height);
        unchangedPrefix = 0;
        const bool comparable = frameBufferValid && drawn.width == recording.width &&
                                drawn.height == recording.height && !drawn.drawsIntoTargets() &&
                                !recording.drawsIntoTargets();
        if (!comparable) {
            damage.addWholeFrame();
            return damage;
        }
        const size_t now = recording.commands.size();
        const size_t before = drawn.commands.size();
        // Pairs of draws compared one to one: the first `head` of both, and the last `tail` of both.
        size_t head = std::min(now, before), tail = 0;
        if (now != before) {
            head = 0;
            while (head < std::min(now, before) && recording.sameDraw(head, drawn, head)) {
                ++head;
            }
            while (tail < std::min(now, before) - head &&
                   recording.sameDraw(now - 1 - tail, drawn, before - 1 - tail)) {
                ++tail;
            }
            for (size_t i = head; i < now - tail; ++i) {
                damage.add(recording.commands[i].bounds);
            }
            for (size_t i = head; i < before - tail; ++i) {
                damage.add(drawn.commands[i].bounds);
            }
        }
        unchangedPrefix = now != before ? head : now;
        auto compare = [&](size_t i, size_t j) {
            const RecordedFrame::Command& a = recording.commands[i];
            const RecordedFrame::Command& b = drawn.commands[j];
            if (!recording.sameDraw(i, drawn, j) || a.textureVersion != b.textureVersion) {
                // Another picture (or new pixels of it): all of both.
                damage.add(b.bounds);
                damage.add(a.bounds);
            } else if (!recording.sameSource(i, drawn, j) || !recording.sameCorners(i, drawn, j)) {
                addChangedShapes(i, j, damage);
            } else {
                return;
            }
            unchangedPrefix = std::min(unchangedPrefix, i);
        };
        for (size_t i = 0; i < head && !damage.whole(); ++i) {
            compare(i, i);
        }
        for (size_t k = 0; k < tail && !damage.whole(); ++k) {
            compare(now - tail + k, before - tail + k);
        }
        return damage;
    }

    // The backdrop: the whole frame as its first backdropCommands draws leave it, kept while those draws
    // stay the same (a still background under moving things), so that a damaged rectangle starts from
    // a copy of it instead of drawing them again. Made once the same first draws have stayed unchanged
    // for two frames running; dropped when one of them changes or the frame is drawn in full.
    void updateBackdrop(const RecordedFrame& frame, size_t unchangedPrefix) {
        if (backdropCommands > unchangedPrefix) {
            backdropCommands = 0;
        }
        const size_t stable = std::min(unchangedPrefix, lastUnchangedPrefix);
        if (backdropCommands != 0 || stable == 0) {
            return;
        }
        const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
        backdrop.resize(pixelCount);
        drawPass(frame,
                 Pass{PixelBuffer{backdrop.data(), width, height, width}, 0xFF000000u, true, 0, stable});
        backdropCommands = stable;
        ++stats.backdropsMade;
    }

    // A shape of a draw as the rasteriser takes it: a quad it joins from two triangles, or a lone
    // triangle (see SoftwareRasterizer::drawTriangles). False when an index is out of range, which
    // shifts the rasteriser's pairing.
    static bool shapesOf(const RecordedFrame& frame, const RecordedFrame::Command& c,
                         std::vector<std::pair<int, int>>& shapes) {
        shapes.clear();
        const int* index = frame.indices.data() + c.firstIndex;
        const int count = static_cast<int>(c.indexCount);
        const int vertexCount = static_cast<int>(c.vertexCount);
        const int end = count - count % 3;
        if (std::any_of(index, index + end, [vertexCount](int v) { return v < 0 || v >= vertexCount; })) {
            return false;
        }
        for (int k = 0; k < end;) {
            const int length = SoftwareRasterizer::startsQuad(index, k, end) ? 6 : 3;
            shapes.emplace_back(k, length);
            k += length;
        }
        return true;
    }

    PixelBox shapeBounds(const RecordedFrame& frame, const RecordedFrame::Command& c,
                         std::pair<int, int> shape) const {
        const int* index = frame.indices.data() + c.firstIndex;
        const RasterVertex* corners = frame.vertices.data() + c.firstVertex;
        float minX = std::numeric_limits<float>::max(), minY = minX;
        float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
        bool finite = true;
        for (int k = shape.first; k < shape.first + shape.second; ++k) {
            const RasterVertex& v = corners[index[k]];
            finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        }
        return pixelBounds(finite, minX, minY, maxX, maxY);
    }

    // A draw of the same picture (a batch of sprites, an emitter's particles) of which some shapes moved,
    // came or went: only those shapes, old and new. Each shape is drawn on its own, so one whose indices
    // and corners are the same draws the same pixels.
    void addChangedShapes(size_t i, size_t j, DamageRegion& damage) {
        const RecordedFrame::Command& now = recording.commands[i];
        const RecordedFrame::Command& before = drawn.commands[j];
        if (!shapesOf(recording, now, shapesNow) || !shapesOf(drawn, before, shapesBefore)) {
            damage.add(before.bounds);
            damage.add(now.bounds);
            return;
        }
        const int* indexNow = recording.indices.data() + now.firstIndex;
        const int* indexBefore = drawn.indices.data() + before.firstIndex;
        const RasterVertex* cornersNow = recording.vertices.data() + now.firstVertex;
        const RasterVertex* cornersBefore = drawn.vertices.data() + before.firstVertex;
        const size_t common = std::min(shapesNow.size(), shapesBefore.size());
        for (size_t k = 0; k < common && !damage.whole(); ++k) {
            const auto [first, length] = shapesNow[k];
            bool same = shapesBefore[k] == shapesNow[k];
            for (int n = first; n < first + length && same; ++n) {
                same = indexNow[n] == indexBefore[n] &&
                       std::memcmp(&cornersNow[indexNow[n]], &cornersBefore[indexBefore[n]],
                                   sizeof(RasterVertex)) == 0;
            }
            if (!same) {
                damage.add(shapeBounds(recording, now, shapesNow[k]));
                damage.add(shapeBounds(drawn, before, shapesBefore[k]));
            }
        }
        for (size_t k = common; k < shapesNow.size() && !damage.whole(); ++k) {
            damage.add(shapeBounds(recording, now, shapesNow[k]));
        }
        for (size_t k = common; k < shapesBefore.size() && !damage.whole(); ++k) {
            damage.add(shapeBounds(drawn, before, shapesBefore[k]));
        }
    }

    // Draws only the damaged boxes of a frame of plain draws (no render targets): each box, cut into
    // bands that the pool shares out, is cleared and drawn by the draws that reach it.
    void drawDamaged(const RecordedFrame& frame, const DamageRegion& damage) {
        const std::vector<PixelBox> boxes = damage.boxes();
        BandPool& bands = pool();
        const long long total = std::max(1LL, damage.area());
        // A small damage is drawn on the calling thread: waking the pool would cost more than it saves.
        const long long wanted =
            std::min<long long>(bands.threads() * BandsPerThread, damage.area() / MinPixelsPerPiece);
        std::vector<PixelBox> pieces;
        for (const PixelBox& box : boxes) {
            const int rows = box.y1 - box.y0;
            const long long share = (wanted * box.area() + total - 1) / total;
            const int count = static_cast<int>(std::max(1LL, std::min<long long>(share, rows / MinBandRows)));
            const int rowsPerPiece = (rows + count - 1) / count;
            for (int y = box.y0; y < box.y1; y += rowsPerPiece) {
                pieces.push_back({box.x0, y, box.x1, std::min(box.y1, y + rowsPerPiece)});
            }
        }
        const PixelBuffer target = frameBuffer();
        auto drawPiece = [&](int index) {
            const PixelBox& piece = pieces[static_cast<size_t>(index)];
            SoftwareRasterizer raster;
            raster.setTarget(target);
            raster.setBand(piece.y0, piece.y1);
            raster.setColumns(piece.x0, piece.x1);
            if (backdropCommands == 0) {
                raster.clear(0xFF000000u);
            } else {
                for (int y = piece.y0; y < piece.y1; ++y) {
                    const uint32_t* from =
                        backdrop.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
                    std::copy(from + piece.x0, from + piece.x1,
                              target.pixels +
                                  static_cast<size_t>(y) * static_cast<size_t>(target.stridePixels) +
                                  piece.x0);
                }
            }
            for (size_t i = backdropCommands; i < frame.commands.size(); ++i) {
                const RecordedFrame::Command& c = frame.commands[i];
                if (c.bounds.overlaps(piece)) {
                    raster.drawTriangles(c.image.get(), frame.vertices.data() + c.firstVertex,
                                         static_cast<int>(c.vertexCount), frame.indices.data() + c.firstIndex,
                                         static_cast<int>(c.indexCount), c.blend);
                }
            }
        };
        if (pieces.size() == 1 || wanted <= 1) {
            for (size_t i = 0; i < pieces.size(); ++i) {
                drawPiece(static_cast<int>(i));
            }
        } else {
            bands.run(static_cast<int>(pieces.size()), drawPiece);
        }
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

    // Copies what the window has not been shown of the frame to the window's surface and has the
    // window update those rectangles. A window of another size than the frame (resized, fullscreen)
    // gets the whole frame scaled to fit, with black bars beside it. False when the window has no
    // surface (logged once).
    bool presentToWindowSurface() {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface) {
            if (!reportedNoWindowSurface) {
                reportedNoWindowSurface = true;
                logError("SdlRenderer::present: the window has no surface: %s", SDL_GetError());
            }
            return false;
        }
        const SDL_PixelFormat* format = surface->format;
        const bool sameLayout = format->BytesPerPixel == 4 && format->Rmask == 0x00FF0000u &&
                                format->Gmask == 0x0000FF00u && format->Bmask == 0x000000FFu;
        if (sameLayout && surface->w == width && surface->h == height) {
            // Rows copied as they are (the whole frame is one box): no conversion, no blitter.
            std::vector<SDL_Rect> rects;
            SDL_LockSurface(surface);
            for (const PixelBox& box : unshown.boxes()) {
                for (int y = box.y0; y < box.y1; ++y) {
                    const uint32_t* from = softwareFrame.data() + static_cast<size_t>(y) * width + box.x0;
                    auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                           static_cast<size_t>(y) * surface->pitch) +
                               box.x0;
                    std::copy(from, from + (box.x1 - box.x0), to);
                }
                rects.push_back({box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0});
            }
            SDL_UnlockSurface(surface);
            return SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size())) == 0;
        }
        // The frame in the surface's own layout when it has ours (the alpha byte aside), so that SDL can
        // copy or stretch it as it is; another layout is converted.
        SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
            softwareFrame.data(), width, height, 32, width * 4,
            sameLayout ? format->format : static_cast<uint32_t>(SDL_PIXELFORMAT_ARGB8888));
        if (!frame) {
            logError("SdlRenderer::present: %s", SDL_GetError());
            return false;
        }
        SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
        {
            const Rect fit = letterbox({static_cast<float>(width), static_cast<float>(height)},
                                       {static_cast<float>(surface->w), static_cast<float>(surface->h)});
            SDL_Rect area{static_cast<int>(std::lround(fit.origin.x)),
                          static_cast<int>(std::lround(fit.origin.y)),
                          static_cast<int>(std::lround(fit.size.width)),
                          static_cast<int>(std::lround(fit.size.height))};
            SDL_FillRect(surface, nullptr, SDL_MapRGB(format, 0, 0, 0));
            if (!sameLayout || SDL_SoftStretchLinear(frame, nullptr, surface, &area) != 0) {
                SDL_BlitScaled(frame, nullptr, surface, &area);
            }
        }
        SDL_FreeSurface(frame);
        return SDL_UpdateWindowSurface(window) == 0;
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
    const PixelBuffer& old = impl.external;
    if (old.pixels == pixels && old.width == width && old.height == height &&
        old.stridePixels == stridePixels) {
        // The buffer handed back: it still holds the frame drawn into it.
        return true;
    }
    impl.external = {pixels, width, height, stridePixels};
    impl.width = width;
    impl.height = height;
    // Whatever other memory holds, the next frame is drawn into it in full.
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
    if (choice && std::strcmp(choice, "accelerated") == 0) {
        impl->renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        SDL_RendererInfo info{};
        if (impl->renderer && SDL_GetRendererInfo(impl->renderer, &info) == 0 &&
            (info.flags & SDL_RENDERER_SOFTWARE) == 0) {
            logInfo("SdlRenderer: drawing through %s", info.name ? info.name : "an accelerated renderer");
            SDL_GetRendererOutputSize(impl->renderer, &impl->width, &impl->height);
        } else {
            logWarning("SdlRenderer: no accelerated renderer (%s); drawing in software", SDL_GetError());
            if (impl->renderer) {
                SDL_DestroyRenderer(impl->renderer);
                impl->renderer = nullptr;
            }
        }
    }
    if (!impl->renderer) {
        // Our rasteriser draws; its frames go to the window's own surface, only where they changed.
        impl->software = true;
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface) {
            logError("SdlRenderer::createForWindow: the window has no surface: %s", SDL_GetError());
            return nullptr;
        }
        impl->width = surface->w;
        impl->height = surface->h;
    }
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
    m_impl->unshown.addWholeFrame();
    m_impl->frameBufferValid = false;
}

std::vector<SdlRenderer::PixelRect> SdlRenderer::takeDamage() {
    Impl& impl = *m_impl;
    if (impl.software) {
        impl.finishFrame();
    }
    std::vector<PixelRect> rects;
    if (impl.unshown.frameWidth() != impl.width || impl.unshown.frameHeight() != impl.height) {
        impl.unshown.reset(impl.width, impl.height);
        impl.unshown.addWholeFrame();
    }
    if (!impl.software || impl.unshown.empty()) {
        if (!impl.software) {
            rects.push_back({0, 0, impl.width, impl.height});
        }
        impl.unshown.reset(impl.width, impl.height);
        return rects;
    }
    for (const PixelBox& box : impl.unshown.boxes()) {
        rects.push_back({box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0});
    }
    impl.unshown.reset(impl.width, impl.height);
    return rects;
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
        if (impl.softwareFrame.empty() || !impl.frameBufferValid || impl.unshown.empty()) {
            // Nothing new: the window still shows this very frame.
            return;
        }
        if (impl.presentToWindowSurface()) {
            ++impl.stats.framesPresented;
            impl.unshown.reset(impl.width, impl.height);
        }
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
