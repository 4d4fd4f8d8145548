/*
 * Slides the tiles of a grid from their own cells to shuffled ones. The constructor derives the
 * destinations from the seed, and buildGeometry emits one quad per tile, moved along its path by
 * the current progress. The same grid and seed give the same shuffle, which is how clone
 * reproduces it without copying the table.
 */
#include "engine/ShuffleTiles.h"

#include "engine/Log.h"
#include "engine/RenderTarget.h"

#include <cmath>
#include <random>

namespace engine {

ShuffleTiles* ShuffleTiles::create(float durationSeconds, Size gridSize, uint32_t seed) {
    // The conditions are negated so that NaN, which fails every comparison, is refused too.
    if (!(gridSize.width >= 1 && gridSize.height >= 1) || !(durationSeconds >= 0)) {
        logError("ShuffleTiles::create: grid %g x %g, duration %g refused",
                 static_cast<double>(gridSize.width), static_cast<double>(gridSize.height),
                 static_cast<double>(durationSeconds));
        return nullptr;
    }
    return makeAutoreleased<ShuffleTiles>(durationSeconds, static_cast<int>(gridSize.width),
                                          static_cast<int>(gridSize.height), seed);
}

ShuffleTiles::ShuffleTiles(float durationSeconds, int columns, int rows, uint32_t seed)
    : GridAction(durationSeconds, columns, rows), m_seed(seed) {
    // The parameters hide the accessors of the same name, hence this->.
    const int count = this->columns() * this->rows();
    m_destinations.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        m_destinations[static_cast<size_t>(i)] = i;
    }
    // Our own Fisher-Yates over mt19937: std::shuffle's order differs between standard libraries.
    std::mt19937 random(seed);
    // Slot i swaps with one of 0..i, itself included, so a tile may stay put. Swapping keeps each
    // index exactly once, so no two tiles share a destination.
    for (int i = count - 1; i > 0; --i) {
        const int j = static_cast<int>(random() % static_cast<uint32_t>(i + 1));
        std::swap(m_destinations[static_cast<size_t>(i)], m_destinations[static_cast<size_t>(j)]);
    }
}

ShuffleTiles* ShuffleTiles::clone() const {
    return makeAutoreleased<ShuffleTiles>(duration(), columns(), rows(), m_seed);
}

void ShuffleTiles::buildGeometry(const RenderTarget& target, std::vector<Vertex>& vertices,
                                 std::vector<int>& indices) const {
    const int cols = columns();
    const Color4B white{255, 255, 255, 255};
    const size_t count = m_destinations.size();
    vertices.reserve(count * 4);
    indices.reserve(count * 6);
    for (size_t i = 0; i < count; ++i) {
        const int column = static_cast<int>(i) % cols;
        const int row = static_cast<int>(i) / cols;
        // Cells are numbered row by row: with 4 columns, destination 6 is column 2, row 1.
        const int destination = m_destinations[i];
        const Vec2 from = gridPoint(target, column, row);
        const Vec2 to = gridPoint(target, destination % cols, destination / cols);
        const Vec2 shift = (to - from) * m_progress;
        const Vec2 s0 = from;
        const Vec2 s1 = gridPoint(target, column + 1, row + 1);
        // Read before the corners are added, so indices start at this tile's first vertex: 8 for
        // the third tile in an initially empty list.
        const int base = static_cast<int>(vertices.size());
        // Only the first point moves; the second stays on the tile's home cell, so the tile
        // carries its own piece of the picture along.
        vertices.push_back(target.vertex(s0 + shift, s0, white));
        vertices.push_back(target.vertex(Vec2{s1.x, s0.y} + shift, {s1.x, s0.y}, white));
        vertices.push_back(target.vertex(s1 + shift, s1, white));
        vertices.push_back(target.vertex(Vec2{s0.x, s1.y} + shift, {s0.x, s1.y}, white));
        for (int k : {0, 1, 2, 0, 2, 3}) {
            indices.push_back(base + k);
        }
    }
}

} // namespace engine
