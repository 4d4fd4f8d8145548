#pragma once

#include "engine/PixelMemory.h"
#include "engine/Renderer.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace engine {

class BandPool;

// Pixels are 0xAARRGGBB words with premultiplied alpha, rows top to bottom. An opaque frame reads the
// same either way; a render target keeps what was drawn into it premultiplied, so drawing it back
// blends it once (not twice, as straight-alpha targets would).
struct PixelBuffer {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stridePixels = 0;
};

// A picture to sample from, with its half-size levels made on first need (so a picture drawn much
// smaller than it is does not alias). Several threads may sample one image at once (banded drawing):
// the smaller levels are made under a lock and never move once made; the picture itself (level 0) and
// its size, read without the lock, change only while no frame is drawn.
class RasterImage {
public:
    // From straight-alpha RGBA bytes (Texture's layout); with a pool, converted on its threads.
    void setFromRgba(int width, int height, const uint8_t* rgba, BandPool* pool = nullptr);
    // Adopts premultiplied pixels as they are (a render target): no levels, never called opaque.
    void setFromBuffer(int width, int height, PixelWords pixels);
    int width() const { return m_base.width; }
    int height() const { return m_base.height; }
    // Every pixel has alpha 255: normal blending of an untinted draw may then just copy.
    bool isOpaque() const { return m_opaque; }
    PixelWords& basePixels() { return m_base.pixels; }
    // Bytes held, levels included.
    size_t bytes() const;

    struct Level {
        int width = 0;
        int height = 0;
        PixelWords pixels;
    };
    // Level 0 is the picture; each further one halves it (never below one pixel). Clamped to the last.
    const Level& level(int index) const;
    // Pictures (atlases among them) keep samples inside the drawn cell; a render target, drawn as a
    // mesh of cells that must join smoothly, does not.
    bool clampsToDrawnCell() const { return m_levelsAllowed; }

private:
    Level m_base;
    // Levels 1 and down, made as bands ask for them.
    mutable std::deque<Level> m_smaller;
    bool m_opaque = false;
    bool m_levelsAllowed = true;
};

// One corner in frame pixels (y down), its straight-alpha colour and its texture coordinate (0..1).
struct RasterVertex {
    float x, y;
    Color4B color;
    float u, v;
};

// Draws textured, tinted, blended triangles into a pixel buffer. Pixel centres sit at +0.5; a pixel
// belongs to a triangle when its centre is inside, with ties going to the triangle on its right and
// below, so triangles sharing an edge cover each pixel exactly once (no seam, no double blend).
// Sampling is bilinear (clamped at the edges), exactly 1:1 draws copy texels, and pictures drawn at
// less than half their size sample a smaller level.
// With a band set, only the target's rows firstRow..endRow-1 are touched, and with columns set only its
// columns firstColumn..endColumn-1: pieces drawn apart, on any threads, give the very pixels one whole
// draw would (every row is computed on its own, and a span cut on the left starts where the whole span
// would have stepped to).
class SoftwareRasterizer {
public:
    void setTarget(const PixelBuffer& target) {
        m_target = target;
        m_bandFirst = 0;
        m_bandEnd = target.height;
        m_columnFirst = 0;
        m_columnEnd = target.width;
    }
    const PixelBuffer& target() const { return m_target; }
    // Clamped to the target; set after setTarget.
    void setBand(int firstRow, int endRow);
    // Clamped to the target; set after setTarget.
    void setColumns(int firstColumn, int endColumn);
    void clear(uint32_t argb);
    // A null image draws flat colour. Indices count three per triangle; out-of-range ones are skipped.
    void drawTriangles(const RasterImage* image, const RasterVertex* vertices, int vertexCount,
                       const int* indices, int indexCount, BlendMode blend);
    // Whether the triangles at index i, (p, q, r) and (p, r, s), are drawn together as one quad
    // (`end` is where whole triangles end). Damage tracking splits draws into the same shapes.
    static bool startsQuad(const int* indices, int i, int end) {
        return i + 5 < end && indices[i + 3] == indices[i] && indices[i + 4] == indices[i + 2];
    }

private:
    // uvBounds: u from, u to, v from, v to of the cell being drawn.
    void drawTriangle(const RasterImage* image, const RasterVertex& a, const RasterVertex& b,
                      const RasterVertex& c, BlendMode blend, const std::array<float, 4>& uvBounds);
    bool drawAxisAlignedQuad(const RasterImage* image, const RasterVertex* const quad[4], BlendMode blend,
                             const std::array<float, 4>& uvBounds);

    // The rows firstRow..endRow-1 of the band that a span from y0 to y1 (pixel edges) may touch.
    bool bandRows(float y0, float y1, int& firstRow, int& endRow) const;
    // Whether a span from x0 to x1 (pixel edges) may touch the columns.
    bool inColumns(float x0, float x1) const;

    PixelBuffer m_target;
    int m_bandFirst = 0;
    int m_bandEnd = 0;
    int m_columnFirst = 0;
    int m_columnEnd = 0;
};

} // namespace engine
