#pragma once

#include "engine/Types.h"

#include <cstdint>
#include <vector>

namespace engine {

class Texture;

enum class BlendMode { Normal, Additive };

// One corner of a triangle: a point in world (design) coordinates, its colour, and its texture coordinate
// (0..1).
struct Vertex {
    Vec2 position;
    Color4B color;
    Vec2 texCoord;
};

// What nodes draw through. The window and the headless target share one implementation.
// Colours are straight (not premultiplied) alpha; a vertex colour multiplies the texture's.
class Renderer {
public:
    virtual ~Renderer() = default;
    // Textured (or, with a null texture, flat-coloured) triangles; indices count three per triangle.
    virtual void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount,
                               const int* indices, int indexCount, BlendMode blend) = 0;

    // Clears the frame to black. A renderer also starts a frame by itself on the first draw after the
    // director's frame count has moved, so a host need not call it.
    virtual void beginFrame() = 0;
    // The director's frame has been visited: a renderer that records frames draws it now, so the frame is
    // in its buffer when the step returns.
    virtual void endFrame() {}
    // Later draws go into the target, a render-target texture of the frame's size that is cleared to
    // transparent here, until the matching pop. Nestable. False (and nothing pushed) when the target
    // cannot be drawn into.
    virtual bool pushRenderTarget(Texture* target) = 0;
    virtual void popRenderTarget() = 0;

    // The frame in pixels.
    virtual Size framePixels() const = 0;
    // The design rectangle the whole frame shows: a frame-sized target drawn over it covers the frame
    // exactly, pixel for pixel.
    virtual Rect frameRectInDesign() const = 0;
    // The last frame drawn, RGBA rows top to bottom. False when nothing can be read.
    virtual bool readPixels(std::vector<uint8_t>& rgba, int& widthPixels, int& heightPixels) = 0;
};

} // namespace engine
