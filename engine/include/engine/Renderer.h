#pragma once

#include "engine/Types.h"

#include <cstdint>

namespace engine {

class Texture;

enum class BlendMode { Normal, Additive };

// One corner of a triangle: a point in world (design) coordinates, its colour, and its texture coordinate (0..1).
struct Vertex {
    Vec2 position;
    Color4B color;
    Vec2 texCoord;
};

// What nodes draw through. The window and the headless target share one implementation.
class Renderer {
public:
    virtual ~Renderer() = default;
    // Textured (or, with a null texture, flat-coloured) triangles; indices count three per triangle.
    virtual void drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                               int indexCount, BlendMode blend) = 0;
};

} // namespace engine
