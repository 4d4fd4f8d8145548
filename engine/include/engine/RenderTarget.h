#pragma once

#include "engine/Ref.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

namespace engine {

// A texture of the frame's size that nodes are drawn into and that is then drawn back over the frame
// (transitions, grid effects). It follows the frame's size; the texture is made again only when that changes.
class RenderTarget {
public:
    enum class Fill { Transparent, OpaqueBlack };

    // Later draws go into the texture until end(). False (and nothing begun) when the renderer cannot.
    bool begin(Renderer& renderer, Fill fill);
    void end();
    Texture* texture() const { return m_texture.get(); }
    // The design rectangle the texture covers (the whole frame), as of the last begin().
    const Rect& designRect() const { return m_designRect; }
    // The texture coordinate that shows the design point.
    Vec2 texCoordAt(Vec2 design) const {
        return {(design.x - m_designRect.minX()) / m_designRect.size.width,
                1.0f - (design.y - m_designRect.minY()) / m_designRect.size.height};
    }
    // A vertex at a design point showing the texture at another design point.
    Vertex vertex(Vec2 position, Vec2 source, Color4B color) const {
        return {position, color, texCoordAt(source)};
    }

private:
    RefPtr<Texture> m_texture;
    Renderer* m_renderer = nullptr;
    Rect m_designRect;
};

} // namespace engine
