#pragma once

#include "engine/Node.h"
#include "engine/Renderer.h"

#include <string>
#include <vector>

namespace engine {

class Texture;

// Draws its sprite children (and theirs), all cut from its one texture, in one geometry call.
// Children that are not sprites of that texture are skipped with a log line, once each.
class SpriteBatchNode : public Node {
public:
    friend struct Construct;

    // capacity only reserves room; more children are fine. Null when the picture is missing.
    static SpriteBatchNode* create(const std::string& filename, size_t capacity = 29);
    static SpriteBatchNode* createWithTexture(Texture* texture, size_t capacity = 29);
    Texture* texture() const { return m_texture.get(); }
    void setBlendMode(BlendMode blend) { m_blend = blend; }

    void visit(Renderer& renderer, const DrawState& parent) override;
    std::string typeName() const override { return "SpriteBatchNode"; }

protected:
    SpriteBatchNode(Texture* texture, size_t capacity);
    bool init() override;

private:
    void gatherChild(const Node& child, const DrawState& parentState);

    RefPtr<Texture> m_texture;
    BlendMode m_blend = BlendMode::Normal;
    std::vector<Vertex> m_vertices;
    std::vector<int> m_indices;
    std::vector<const Node*> m_reported;
};

} // namespace engine
