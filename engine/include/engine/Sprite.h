#pragma once

#include "engine/Node.h"
#include "engine/Renderer.h"

#include <string>
#include <vector>

namespace engine {

class Texture;

// A picture, or a rectangle cut from one. Anchor (0.5, 0.5); content size is the rectangle's size.
class Sprite : public Node {
public:
    friend struct Construct;

    // Null when the picture cannot be found or decoded.
    static Sprite* create(const std::string& filename);
    // rect in design units of the picture, origin at the picture's top left.
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, const Rect& rect);

    // The rectangle is clipped to the picture; the content size follows it.
    void setTextureRect(const Rect& rect);
    Rect textureRect() const { return m_rect; }
    Texture* texture() const { return m_texture.get(); }
    // Shows the whole of the new texture.
    void setTexture(Texture* texture);
    // Horizontal mirror about the content's centre.
    void setFlippedX(bool flipped) { m_flippedX = flipped; }
    bool isFlippedX() const { return m_flippedX; }
    void setFlippedY(bool flipped) { m_flippedY = flipped; }
    bool isFlippedY() const { return m_flippedY; }
    void setBlendMode(BlendMode blend) { m_blend = blend; }
    BlendMode blendMode() const { return m_blend; }

    void draw(Renderer& renderer, const DrawState& state) override;
    // Appends this sprite's quad (two triangles) in world coordinates; batches gather many in one call.
    void appendQuad(const DrawState& state, std::vector<Vertex>& vertices, std::vector<int>& indices) const;
    std::string typeName() const override { return "Sprite"; }

protected:
    Sprite(Texture* texture, const Rect& rect, bool wholeTexture);
    bool init() override;

private:
    RefPtr<Texture> m_texture;
    Rect m_rect;
    bool m_wholeTexture;
    bool m_flippedX = false;
    bool m_flippedY = false;
    BlendMode m_blend = BlendMode::Normal;
};

} // namespace engine
