/*
 * Draws the children into an off-screen target and then paints that picture with the triangles
 * built by the current effect. With no effect, when hidden, or when the target cannot begin, it
 * goes through the ordinary Node::visit() instead.
 */
#include "engine/GridNode.h"

#include "engine/GridAction.h"

namespace engine {

GridNode* GridNode::create() {
    return createAndInit<GridNode>();
}

GridNode::GridNode() = default;

void GridNode::visit(Renderer& renderer, const DrawState& parent) {
    if (!m_effect || !isVisible()) {
        Node::visit(renderer, parent);
        return;
    }
    if (!m_target.begin(renderer, RenderTarget::Fill::Transparent)) {
        Node::visit(renderer, parent);
        return;
    }
    const DrawState state = drawStateFrom(parent);
    for (Node* child : children()) {
        child->visit(renderer, state);
    }
    m_target.end();
    m_vertices.clear();
    m_indices.clear();
    m_effect->buildGeometry(m_target, m_vertices, m_indices);
    // An effect that yields no indices leaves this node's subtree off the screen for the frame.
    if (!m_indices.empty()) {
        renderer.drawTriangles(m_target.texture(), m_vertices.data(), static_cast<int>(m_vertices.size()),
                               m_indices.data(), static_cast<int>(m_indices.size()), BlendMode::Normal);
    }
}

} // namespace engine
