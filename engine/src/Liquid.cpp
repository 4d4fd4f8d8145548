/*
 * Makes a picture ripple by moving the inner points of a grid along sine waves while their texture
 * positions stay where they were. create() checks the parameters, and buildGeometry() computes the
 * mesh from the current progress alone, keeping nothing between frames.
 */
#include "engine/Liquid.h"

#include "engine/Log.h"
#include "engine/RenderTarget.h"

#include <cmath>
#include <numbers>

namespace engine {

Liquid* Liquid::create(float durationSeconds, Size gridSize, unsigned waves, float amplitude) {
    // The negated comparisons also refuse NaN. A grid of at least 1 by 1 survives the truncation
    // to int below, where 4.7 columns become 4.
    if (!(gridSize.width >= 1 && gridSize.height >= 1) || !std::isfinite(amplitude) ||
        !(durationSeconds >= 0)) {
        logError("Liquid::create: grid %g x %g, amplitude %g, duration %g refused",
                 static_cast<double>(gridSize.width), static_cast<double>(gridSize.height),
                 static_cast<double>(amplitude), static_cast<double>(durationSeconds));
        return nullptr;
    }
    return makeAutoreleased<Liquid>(durationSeconds, static_cast<int>(gridSize.width),
                                    static_cast<int>(gridSize.height), waves, amplitude);
}

Liquid::Liquid(float durationSeconds, int columns, int rows, unsigned waves, float amplitude)
    : GridAction(durationSeconds, columns, rows), m_waves(waves), m_amplitude(amplitude) {}

// Copies the parameters only; the clone does not take over the current progress.
Liquid* Liquid::clone() const {
    return makeAutoreleased<Liquid>(duration(), columns(), rows(), m_waves, m_amplitude);
}

void Liquid::buildGeometry(const RenderTarget& target, std::vector<Vertex>& vertices,
                           std::vector<int>& indices) const {
    const int cols = columns();
    const int rowCount = rows();
    // Each wave is a full turn of 2 pi: progress 0.25 with 2 waves gives a phase of pi.
    const float phase = m_progress * std::numbers::pi_v<float> * static_cast<float>(m_waves) * 2;
    const Color4B white{255, 255, 255, 255};
    vertices.reserve(static_cast<size_t>((cols + 1) * (rowCount + 1)));
    for (int row = 0; row <= rowCount; ++row) {
        for (int column = 0; column <= cols; ++column) {
            const Vec2 source = gridPoint(target, column, row);
            Vec2 moved = source;
            // Border points stay fixed, so the picture keeps its outline. A grid with a single row
            // or column has no inner points and does not move.
            const bool inner = column > 0 && column < cols && row > 0 && row < rowCount;
            if (inner) {
                moved.x += std::sin(phase + source.x * 0.01f) * m_amplitude;
                moved.y += std::sin(phase + source.y * 0.01f) * m_amplitude;
            }
            vertices.push_back(target.vertex(moved, source, white));
        }
    }
    indices.reserve(static_cast<size_t>(cols * rowCount * 6));
    const int stride = cols + 1;
    for (int row = 0; row < rowCount; ++row) {
        for (int column = 0; column < cols; ++column) {
            // Points are stored row by row. With 2 columns the stride is 3, so the cell at row 1,
            // column 0 has corners 3, 4, 7 and 6.
            const int a = row * stride + column;
            const int b = a + 1;
            const int c = a + stride + 1;
            const int d = a + stride;
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
    }
}

} // namespace engine
