/*
 * Ties a timed action to a GridNode: starting registers the action as the node's effect, stopping
 * takes it off again, and gridPoint gives the grid's corners in design coordinates. On any other
 * kind of node the action still runs its time, but shows nothing.
 */
#include "engine/GridAction.h"

#include "engine/GridNode.h"
#include "engine/Log.h"
#include "engine/RenderTarget.h"

#include <algorithm>

namespace engine {

// At least one column and one row, because gridPoint divides by both.
GridAction::GridAction(float durationSeconds, int columns, int rows)
    : ActionInterval(durationSeconds), m_columns(std::max(1, columns)), m_rows(std::max(1, rows)) {}

void GridAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_progress = 0;
    m_grid = dynamic_cast<GridNode*>(target);
    if (!m_grid) {
        logError("GridAction: a grid effect runs on %s tag %d, which is not a GridNode; nothing is shown",
                 target ? target->typeName().c_str() : "nothing", target ? target->tag() : -1);
        return;
    }
    m_grid->setEffect(this);
}

void GridAction::stop() {
    if (m_grid) {
        m_grid->clearEffect(this);
        // Cleared so that a second stop() does not reach for the grid again.
        m_grid = nullptr;
    }
    ActionInterval::stop();
}

Vec2 GridAction::gridPoint(const RenderTarget& target, int column, int row) const {
    const Rect& frame = target.designRect();
    const Texture* texture = target.texture();
    const int width = texture ? texture->pixelsWide() : 1;
    const int height = texture ? texture->pixelsHigh() : 1;
    const int px = column * width / m_columns;
    const int pyFromBottom = row * height / m_rows;
    return {frame.minX() + static_cast<float>(px) / static_cast<float>(width) * frame.size.width,
            frame.minY() + static_cast<float>(pyFromBottom) / static_cast<float>(height) * frame.size.height};
}

} // namespace engine
