#include "Damage.h"

#include <algorithm>
#include <limits>

namespace engine {
namespace {

// Damage over more than this share of the frame is drawn as the whole frame: the boxes would save
// little (even drawn over a kept backdrop), and each costs a pass over the frame's draws.
constexpr long long WholeFrameNumerator = 3;
constexpr long long WholeFrameDenominator = 4;

long long overlapArea(const PixelBox& p, const PixelBox& q) {
    const PixelBox both{std::max(p.x0, q.x0), std::max(p.y0, q.y0), std::min(p.x1, q.x1),
                        std::min(p.y1, q.y1)};
    return both.area();
}

// q without the part that p covers: up to four boxes (the rows above and below p, then the columns
// beside it).
void subtract(const PixelBox& q, const PixelBox& p, std::vector<PixelBox>& out) {
    if (q.y0 < p.y0) {
        out.push_back({q.x0, q.y0, q.x1, p.y0});
    }
    if (p.y1 < q.y1) {
        out.push_back({q.x0, p.y1, q.x1, q.y1});
    }
    const int top = std::max(q.y0, p.y0), bottom = std::min(q.y1, p.y1);
    if (q.x0 < p.x0) {
        out.push_back({q.x0, top, p.x0, bottom});
    }
    if (p.x1 < q.x1) {
        out.push_back({p.x1, top, q.x1, bottom});
    }
}

} // namespace

PixelBox PixelBox::joined(const PixelBox& other) const {
    if (empty()) {
        return other;
    }
    if (other.empty()) {
        return *this;
    }
    return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1), std::max(y1, other.y1)};
}

void DamageRegion::reset(int width, int height) {
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    m_whole = false;
    m_boxes.clear();
}

void DamageRegion::add(const PixelBox& box) {
    if (m_whole) {
        return;
    }
    const PixelBox clipped{std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, m_width),
                           std::min(box.y1, m_height)};
    if (clipped.empty()) {
        return;
    }
    m_boxes.push_back(clipped);
    settle();
}

void DamageRegion::addWholeFrame() {
    m_whole = true;
    m_boxes.clear();
}

void DamageRegion::addRegion(const DamageRegion& other) {
    if (other.m_whole || other.m_width != m_width || other.m_height != m_height) {
        addWholeFrame();
        return;
    }
    for (const PixelBox& box : other.m_boxes) {
        add(box);
    }
}

std::vector<PixelBox> DamageRegion::boxes() const {
    if (m_whole) {
        return {PixelBox{0, 0, m_width, m_height}};
    }
    return m_boxes;
}

long long DamageRegion::area() const {
    if (m_whole) {
        return static_cast<long long>(m_width) * m_height;
    }
    long long total = 0;
    for (const PixelBox& box : m_boxes) {
        total += box.area();
    }
    return total;
}

bool DamageRegion::joinCoversAnother(size_t a, size_t b) const {
    const PixelBox join = m_boxes[a].joined(m_boxes[b]);
    for (size_t k = 0; k < m_boxes.size(); ++k) {
        if (k != a && k != b && join.overlaps(m_boxes[k])) {
            return true;
        }
    }
    return false;
}

void DamageRegion::settle() {
    // Each round joins two boxes or cuts one; after enough rounds overlapping boxes are only joined,
    // which always ends.
    constexpr int CuttingRounds = 4 * MaxBoxes;
    for (int round = 0;; ++round) {
        // The pair whose join adds the least area, and the first pair that overlaps.
        size_t bestA = 0, bestB = 0, overlapA = 0, overlapB = 0, anyA = 0, anyB = 0;
        long long bestCost = std::numeric_limits<long long>::max(), anyCost = bestCost;
        bool overlapFound = false;
        for (size_t a = 0; a < m_boxes.size(); ++a) {
            for (size_t b = a + 1; b < m_boxes.size(); ++b) {
                const PixelBox& p = m_boxes[a];
                const PixelBox& q = m_boxes[b];
                const long long cost = p.joined(q).area() - p.area() - q.area();
                if (!overlapFound && p.overlaps(q)) {
                    overlapA = a, overlapB = b, overlapFound = true;
                }
                // A cheap join that would cover a third box is passed over while there is room: it
                // would undo the cut that kept them apart.
                if (cost < bestCost && (cost > JoinSlackPixels || !joinCoversAnother(a, b))) {
                    bestA = a, bestB = b, bestCost = cost;
                }
                if (cost < anyCost) {
                    anyA = a, anyB = b, anyCost = cost;
                }
            }
        }
        const bool tooMany = static_cast<int>(m_boxes.size()) > MaxBoxes;
        if (overlapFound && !tooMany && round < CuttingRounds) {
            const PixelBox p = m_boxes[overlapA];
            const PixelBox q = m_boxes[overlapB];
            const long long covered = p.area() + q.area() - overlapArea(p, q);
            if (p.joined(q).area() - covered <= JoinSlackPixels) {
                // Their join adds little: one box.
                m_boxes[overlapA] = p.joined(q);
                m_boxes.erase(m_boxes.begin() + static_cast<std::ptrdiff_t>(overlapB));
            } else {
                // A cross, an L: keep p, cut what it covers out of q.
                m_boxes.erase(m_boxes.begin() + static_cast<std::ptrdiff_t>(overlapB));
                subtract(q, p, m_boxes);
            }
            continue;
        }
        const bool join = overlapFound || tooMany || (m_boxes.size() > 1 && bestCost <= JoinSlackPixels);
        if (!join) {
            break;
        }
        if (tooMany) {
            bestA = anyA, bestB = anyB;
        } else if (overlapFound) {
            bestA = overlapA, bestB = overlapB;
        }
        m_boxes[bestA] = m_boxes[bestA].joined(m_boxes[bestB]);
        m_boxes.erase(m_boxes.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
    if (area() * WholeFrameDenominator > static_cast<long long>(m_width) * m_height * WholeFrameNumerator) {
        addWholeFrame();
    }
}

} // namespace engine
