#pragma once

#include "engine/Action.h"
#include "engine/Renderer.h"

#include <vector>

namespace engine {

class GridNode;
class RenderTarget;

// A full-screen grid effect of a GridNode, run as an action on that node: columns x rows cells over the
// frame. Run on any other node it does nothing but take its time (and says so in the log).
class GridAction : public ActionInterval {
public:
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override { m_progress = t; }
    float progress() const { return m_progress; }

    // The grid as drawn now: triangles in design coordinates, texture coordinates into the target that
    // holds the node's children.
    virtual void buildGeometry(const RenderTarget& target, std::vector<Vertex>& vertices,
                               std::vector<int>& indices) const = 0;

protected:
    GridAction(float durationSeconds, int columns, int rows);
    // The design point of grid corner (column, row), row 0 at the bottom, on whole frame pixels so that
    // neighbouring cells meet without a seam.
    Vec2 gridPoint(const RenderTarget& target, int column, int row) const;
    float m_progress = 0;

private:
    int m_columns;
    int m_rows;
    GridNode* m_grid = nullptr;
};

} // namespace engine
