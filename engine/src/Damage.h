#pragma once

#include <cstddef>
#include <vector>

namespace engine {

// A rectangle of frame pixels: columns x0..x1-1 of rows y0..y1-1.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    bool overlaps(const PixelBox& other) const {
        return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
    }
    // The smallest box holding both.
    PixelBox joined(const PixelBox& other) const;
    bool operator==(const PixelBox&) const = default;
};

// Where a frame changed: a few boxes that never overlap (so that each may be drawn on a thread of its
// own), or the whole frame once drawing the boxes would cost about as much as drawing everything.
// Boxes are joined when that adds little area, and the closest pairs are joined until at most
// MaxBoxes are left.
class DamageRegion {
public:
    static constexpr int MaxBoxes = 24;
    // Boxes closer than this (the area a join adds) are drawn as one: each box costs a pass over the
    // frame's draws.
    static constexpr long long JoinSlackPixels = 48 * 48;

    // An empty region of a frame of this size.
    void reset(int width, int height);
    // Clipped to the frame; nothing for an empty box.
    void add(const PixelBox& box);
    void addWholeFrame();
    void addRegion(const DamageRegion& other);

    bool empty() const { return !m_whole && m_boxes.empty(); }
    bool whole() const { return m_whole; }
    // The boxes; the whole frame as one box when whole.
    std::vector<PixelBox> boxes() const;
    long long area() const;
    int frameWidth() const { return m_width; }
    int frameHeight() const { return m_height; }

private:
    void settle();
    bool joinCoversAnother(size_t a, size_t b) const;

    int m_width = 0;
    int m_height = 0;
    bool m_whole = false;
    std::vector<PixelBox> m_boxes;
};

} // namespace engine
