/*
 * Draws a tree of sprites that share one texture with a single renderer call. A visit empties the
 * vertex and index buffers, walks the visible descendants depth first while passing down the
 * combined draw state, and lets the sprites append their quads in drawing order. The batch's own
 * blend mode applies to the whole draw, since appendQuad carries none from the sprites.
 */
#include "engine/SpriteBatchNode.h"

#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/TextureCache.h"

#include <algorithm>

namespace engine {

SpriteBatchNode* SpriteBatchNode::create(const std::string& filename, size_t capacity) {
    Texture* texture = TextureCache::instance().addImage(filename);
    if (!texture) {
        logError("SpriteBatchNode::create: no picture %s", filename.c_str());
        return nullptr;
    }
    return createWithTexture(texture, capacity);
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture* texture, size_t capacity) {
    if (!texture) {
        logError("SpriteBatchNode::createWithTexture: null texture");
        return nullptr;
    }
    return createAndInit<SpriteBatchNode>(texture, capacity);
}

SpriteBatchNode::SpriteBatchNode(Texture* texture, size_t capacity) : m_texture(texture) {
    // A quad takes four vertices and six indices, so a capacity of 10 reserves 40 and 60. This is
    // no limit: the vectors grow past it.
    m_vertices.reserve(capacity * 4);
    m_indices.reserve(capacity * 6);
}

bool SpriteBatchNode::init() {
    return true;
}

void SpriteBatchNode::gatherChild(const Node& child, const DrawState& parentState) {
    if (!child.isVisible()) {
        return;
    }
    const auto* sprite = dynamic_cast<const Sprite*>(&child);
    // One call can bind only one texture, so a child with another one cannot join. Returning here
    // leaves out its descendants too, even those that would match.
    if (!sprite || sprite->texture() != m_texture.get()) {
        if (std::find(m_reported.begin(), m_reported.end(), &child) == m_reported.end()) {
            m_reported.push_back(&child);
            logError("SpriteBatchNode: child %s tag %d is not a sprite of %s; it is not drawn",
                     child.typeName().c_str(), child.tag(), m_texture->path().c_str());
        }
        return;
    }
    const DrawState state = child.drawStateFrom(parentState);
    // The same order as outside a batch: negative z under the sprite, the rest over it.
    const auto& children = child.children();
    size_t i = 0;
    // Relies on the children being sorted by z, as the loop stops at the first one that is not
    // negative and the second loop resumes there.
    for (; i < children.size() && children[i]->localZOrder() < 0; ++i) {
        gatherChild(*children[i], state);
    }
    // A fully transparent sprite adds no quad, but its children are still walked.
    if (state.opacity > 0) {
        sprite->appendQuad(state, m_vertices, m_indices);
    }
    for (; i < children.size(); ++i) {
        gatherChild(*children[i], state);
    }
}

void SpriteBatchNode::visit(Renderer& renderer, const DrawState& parent) {
    if (!isVisible()) {
        return;
    }
    const DrawState state = drawStateFrom(parent);
    m_vertices.clear();
    m_indices.clear();
    for (const Node* child : children()) {
        gatherChild(*child, state);
    }
    if (!m_indices.empty()) {
        renderer.drawTriangles(m_texture.get(), m_vertices.data(), static_cast<int>(m_vertices.size()),
                               m_indices.data(), static_cast<int>(m_indices.size()), m_blend);
    }
}

} // namespace engine
