#pragma once

#include "engine/Node.h"
#include "engine/RenderTarget.h"

#include <vector>

namespace engine {

class GridAction;

// A container on which full-screen grid effects run (Liquid, ShuffleTiles). While one runs, its children
// are drawn into a frame-sized texture that is then drawn as the effect's deformed grid; with no effect it
// draws its children as a plain node would, at no extra cost. One effect at a time: the newest wins.
class GridNode : public Node {
public:
    friend struct Construct;
    static GridNode* create();

    GridAction* activeEffect() const { return m_effect; }
    void visit(Renderer& renderer, const DrawState& parent) override;
    std::string typeName() const override { return "GridNode"; }

protected:
    GridNode();

private:
    friend class GridAction;
    void setEffect(GridAction* effect) { m_effect = effect; }
    void clearEffect(const GridAction* effect) {
        if (m_effect == effect) {
            m_effect = nullptr;
        }
    }

    GridAction* m_effect = nullptr; // owned by the action manager while it runs
    RenderTarget m_target;
    std::vector<Vertex> m_vertices;
    std::vector<int> m_indices;
};

} // namespace engine
