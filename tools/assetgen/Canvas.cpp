/*
 * Paints pictures from distance functions and turns them into RGBA bytes. A Shape gives the signed
 * distance at a point and a Paint the colour there; fill and glow sample at pixel centres through
 * forEachPixel, turn distance into coverage and pass it to blend. The two draw methods send
 * another canvas's pixels through the same blend. Coordinates are design units until multiplied by
 * m_Scale, and m_Pixels holds straight alpha, which blur and toBytes convert where they need to.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

Rgba rgb(int r, int g, int b, float a) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            a};
}

// t is not clamped here; linear and radial clamp it before calling. Channels are mixed without
// weighting by alpha, so a fade to transparent should end in withAlpha(c, 0) rather than Rgba{},
// which would darken the colour on the way.
Rgba mix(const Rgba& x, const Rgba& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Rgba withAlpha(const Rgba& c, float a) {
    return {c.r, c.g, c.b, a};
}

Canvas::Canvas(float designWidth, float designHeight, float scale)
    : m_DesignWidth(designWidth), m_DesignHeight(designHeight), m_Scale(scale),
      m_PixelWidth(std::max(1, static_cast<int>(std::lround(designWidth * scale)))),
      m_PixelHeight(std::max(1, static_cast<int>(std::lround(designHeight * scale)))),
      m_Pixels(static_cast<size_t>(m_PixelWidth) * m_PixelHeight) {}

// Source-over compositing in straight alpha: colours are weighted by alpha, added, then divided by
// the new alpha. Painting at 0.5 over a pixel of alpha 0.5 gives outA 0.75, with weights 0.5 for
// the new colour and 0.25 for the old. The position is not checked, so callers must clip to the
// canvas first.
void Canvas::blend(int px, int py, const Rgba& colour, float coverage) {
    float ca = std::clamp(colour.a * coverage, 0.0f, 1.0f);
    if (ca <= 0.0f) {
        return;
    }
    Rgba& dst = pixel(px, py);
    float outA = ca + dst.a * (1.0f - ca);
    if (outA <= 0.0f) {
        dst = {};
        return;
    }
    float keep = dst.a * (1.0f - ca);
    dst.r = (colour.r * ca + dst.r * keep) / outA;
    dst.g = (colour.g * ca + dst.g * keep) / outA;
    dst.b = (colour.b * ca + dst.b * keep) / outA;
    dst.a = outA;
}

void Canvas::fill(const Shape& shape, const Paint& paint, Box bounds, float softness) {
    // The edge ramp is at least one pixel wide, which antialiases the outline. It is centred on
    // the outline: coverage is 0.5 at d = 0, and at scale 2 (edge 0.5) it falls to 0 at d = 0.25.
    float edge = std::max(softness, 1.0f / m_Scale);
    forEachPixel(shape, bounds, edge, [&](int px, int py, float x, float y, float d) {
        float coverage = std::clamp(0.5f - d / edge, 0.0f, 1.0f);
        if (coverage > 0.0f) {
            blend(px, py, paint(x, y), coverage);
        }
    });
}

// Calls visit with the pixel, its centre in design units and the distance there. Pixels outside
// bounds are never visited, so a box that is too tight cuts the shape off; reach is how far
// outside the shape the caller still paints.
template <typename Visit>
void Canvas::forEachPixel(const Shape& shape, Box bounds, float reach, Visit visit) {
    int x0 = std::max(0, static_cast<int>(std::floor(bounds.x0 * m_Scale)));
    int y0 = std::max(0, static_cast<int>(std::floor(bounds.y0 * m_Scale)));
    int x1 = std::min(m_PixelWidth, static_cast<int>(std::ceil(bounds.x1 * m_Scale)));
    int y1 = std::min(m_PixelHeight, static_cast<int>(std::ceil(bounds.y1 * m_Scale)));
    // Tiles whose centre is far outside the shape are skipped whole. The margin is twice the
    // tile's half-diagonal, which also covers shapes whose distance is only approximate.
    const int tile = 16;
    float tileRadius = static_cast<float>(tile) * 0.7072f / m_Scale;
    for (int ty = y0; ty < y1; ty += tile) {
        for (int tx = x0; tx < x1; tx += tile) {
            int ex = std::min(tx + tile, x1), ey = std::min(ty + tile, y1);
            float cx = (static_cast<float>(tx + ex) / 2.0f) / m_Scale,
                  cy = (static_cast<float>(ty + ey) / 2.0f) / m_Scale;
            // At scale 1 a full tile has a radius of about 11.3, so it is skipped only when its
            // centre is more than 22.6 plus reach outside the shape.
            if (shape(cx, cy) > 2.0f * tileRadius + reach) {
                continue;
            }
            for (int py = ty; py < ey; ++py) {
                float y = (static_cast<float>(py) + 0.5f) / m_Scale;
                for (int px = tx; px < ex; ++px) {
                    float x = (static_cast<float>(px) + 0.5f) / m_Scale;
                    visit(px, py, x, y, shape(x, y));
                }
            }
        }
    }
}

void Canvas::fill(const Shape& shape, const Rgba& colour, Box bounds, float softness) {
    fill(shape, solid(colour), bounds, softness);
}

void Canvas::fillAll(const Paint& paint) {
    // A constant distance deep inside gives full coverage everywhere, so only the paint's own
    // alpha decides how much of the old picture remains.
    fill([](float, float) { return -1000.0f; }, paint, {0, 0, m_DesignWidth, m_DesignHeight});
}

void Canvas::glow(const Shape& shape, const Rgba& colour, float radius, Box bounds) {
    forEachPixel(shape, bounds, radius, [&](int px, int py, float, float, float d) {
        float t = d <= 0.0f ? 1.0f : std::max(0.0f, 1.0f - d / radius);
        // Smoothstep, squared again below, makes the light drop quickly near the shape and fade
        // out softly. Halfway out t is 0.5, the smoothstep 0.5 and the final coverage 0.25.
        float coverage = t * t * (3.0f - 2.0f * t);
        if (coverage > 0.0f) {
            blend(px, py, colour, coverage * coverage);
        }
    });
}

void Canvas::draw(const Canvas& source, float x, float y, float opacity) {
    // The offset is rounded to whole pixels and source pixels are copied one to one without
    // resampling, which is why both canvases need the same scale.
    int ox = static_cast<int>(std::lround(x * m_Scale));
    int oy = static_cast<int>(std::lround(y * m_Scale));
    for (int sy = 0; sy < source.m_PixelHeight; ++sy) {
        int py = oy + sy;
        if (py < 0 || py >= m_PixelHeight) {
            continue;
        }
        for (int sx = 0; sx < source.m_PixelWidth; ++sx) {
            int px = ox + sx;
            if (px < 0 || px >= m_PixelWidth) {
                continue;
            }
            blend(px, py, source.pixel(sx, sy), opacity);
        }
    }
}

void Canvas::drawTinted(const Canvas& source, float x, float y, const Rgba& colour) {
    int ox = static_cast<int>(std::lround(x * m_Scale));
    int oy = static_cast<int>(std::lround(y * m_Scale));
    for (int sy = 0; sy < source.m_PixelHeight; ++sy) {
        int py = oy + sy;
        if (py < 0 || py >= m_PixelHeight) {
            continue;
        }
        for (int sx = 0; sx < source.m_PixelWidth; ++sx) {
            int px = ox + sx;
            if (px < 0 || px >= m_PixelWidth) {
                continue;
            }
            blend(px, py, colour, source.pixel(sx, sy).a);
        }
    }
}

void Canvas::blur(float radius) {
    // Three box blurs in each direction come close to a Gaussian. Radius 4 at scale 1 gives r = 2,
    // a window of 5 pixels, and three passes spread a pixel by up to 6.
    int r = std::max(1, static_cast<int>(std::lround(radius * m_Scale / 2.0f)));
    // Premultiplied so that transparent pixels do not darken the edges.
    std::vector<Rgba> work(m_Pixels.size());
    for (size_t i = 0; i < m_Pixels.size(); ++i) {
        const Rgba& p = m_Pixels[i];
        work[i] = {p.r * p.a, p.g * p.a, p.b * p.a, p.a};
    }
    std::vector<Rgba> line;
    auto pass = [&](bool horizontal) {
        int length = horizontal ? m_PixelWidth : m_PixelHeight;
        int lines = horizontal ? m_PixelHeight : m_PixelWidth;
        line.resize(static_cast<size_t>(length));
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> Rgba& {
                int idx = horizontal ? l * m_PixelWidth + i : i * m_PixelWidth + l;
                return work[static_cast<size_t>(idx)];
            };
            // A running sum keeps the cost per pixel independent of r: each step adds the entering
            // pixel and removes the leaving one. Clamped indices repeat the border pixel beyond
            // the ends.
            Rgba sum{};
            int count = 2 * r + 1;
            for (int i = -r; i <= r; ++i) {
                const Rgba& p = at(std::clamp(i, 0, length - 1));
                sum.r += p.r, sum.g += p.g, sum.b += p.b, sum.a += p.a;
            }
            for (int i = 0; i < length; ++i) {
                // Results wait in line because the sum still has to subtract the unblurred values
                // behind i; writing them back at once would corrupt it.
                line[static_cast<size_t>(i)] = {sum.r / count, sum.g / count, sum.b / count, sum.a / count};
                const Rgba& out = at(std::clamp(i - r, 0, length - 1));
                const Rgba& in = at(std::clamp(i + r + 1, 0, length - 1));
                sum.r += in.r - out.r, sum.g += in.g - out.g, sum.b += in.b - out.b, sum.a += in.a - out.a;
            }
            for (int i = 0; i < length; ++i) {
                at(i) = line[static_cast<size_t>(i)];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
    for (size_t i = 0; i < m_Pixels.size(); ++i) {
        const Rgba& p = work[i];
        // Back to straight alpha. Nearly empty pixels are cleared instead of divided by a tiny
        // alpha, and the cap absorbs rounding drift from the running sums.
        m_Pixels[i] = p.a > 1e-6f ? Rgba{p.r / p.a, p.g / p.a, p.b / p.a, std::min(1.0f, p.a)} : Rgba{};
    }
}

void Canvas::clipTo(const Shape& shape) {
    float edge = 1.0f / m_Scale;
    for (int py = 0; py < m_PixelHeight; ++py) {
        float y = (static_cast<float>(py) + 0.5f) / m_Scale;
        for (int px = 0; px < m_PixelWidth; ++px) {
            float x = (static_cast<float>(px) + 0.5f) / m_Scale;
            pixel(px, py).a *= std::clamp(0.5f - shape(x, y) / edge, 0.0f, 1.0f);
        }
    }
}

std::vector<uint8_t> Canvas::toBytes(bool opaque) const {
    std::vector<uint8_t> bytes(m_Pixels.size() * 4);
    auto quantise = [](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (size_t i = 0; i < m_Pixels.size(); ++i) {
        Rgba p = m_Pixels[i];
        if (opaque) {
            // Multiplying by alpha and setting it to 1 is the same as compositing over black.
            p = {p.r * p.a, p.g * p.a, p.b * p.a, 1.0f};
        }
        // Pixels whose alpha would round to 0 get zero colour too, so no invisible colour reaches
        // the output.
        bool clear = p.a * 255.0f < 0.5f;
        bytes[i * 4 + 0] = clear ? 0 : quantise(p.r);
        bytes[i * 4 + 1] = clear ? 0 : quantise(p.g);
        bytes[i * 4 + 2] = clear ? 0 : quantise(p.b);
        bytes[i * 4 + 3] = quantise(p.a);
    }
    return bytes;
}

Shape circle(float cx, float cy, float radius) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

Shape ellipse(float cx, float cy, float rx, float ry) {
    // Scaled-circle approximation; exact enough for soft placeholder art.
    float m = std::min(rx, ry);
    return [=](float x, float y) {
        float dx = (x - cx) / rx, dy = (y - cy) / ry;
        // The distance is too short along the longer axis: with radii 20 and 10, a point 10 units
        // beyond the long end yields 5. The sign stays right, and too short a distance never makes
        // the tile test skip a tile wrongly.
        return (std::sqrt(dx * dx + dy * dy) - 1.0f) * m;
    };
}

Shape roundedRect(float x0, float y0, float x1, float y1, float radius) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // The inner box is shrunk by the radius, and the distance to it is then reduced by the radius,
    // which rounds the corners. The radius should not exceed half the shorter side, or hx or hy
    // turns negative.
    float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    return [=](float x, float y) {
        float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
        float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Shape segment(float ax, float ay, float bx, float by, float halfWidth) {
    return [=](float x, float y) {
        float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
        float len2 = dx * dx + dy * dy;
        // Clamping the projection to the ends gives round caps; when both ends coincide, t = 0
        // leaves a dot.
        float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
        return std::hypot(px - dx * t, py - dy * t) - halfWidth;
    };
}

Shape polygon(std::vector<std::pair<float, float>> points) {
    return [points](float x, float y) {
        float best = 1e30f;
        bool inside = false;
        size_t n = points.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            auto [xi, yi] = points[i];
            auto [xj, yj] = points[j];
            float ex = xj - xi, ey = yj - yi;
            float wx = x - xi, wy = y - yi;
            float len2 = ex * ex + ey * ey;
            float t = len2 > 0 ? std::clamp((wx * ex + wy * ey) / len2, 0.0f, 1.0f) : 0.0f;
            best = std::min(best, std::hypot(wx - ex * t, wy - ey * t));
            // Even-odd test: each edge crossed by a ray to the right flips inside. The first
            // condition also rules out horizontal edges, so yj - yi is never zero in the division.
            // With no points the loop is skipped and the large distance paints nothing.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
                inside = !inside;
            }
        }
        return inside ? -best : best;
    };
}

Shape ringShape(float cx, float cy, float radius, float halfWidth) {
    return [=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - radius) - halfWidth; };
}

Shape unite(Shape a, Shape b) {
    return [a, b](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Shape subtract(Shape a, Shape b) {
    // Negating b swaps its inside and outside, so max keeps only points inside a and outside b.
    return [a, b](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

Shape intersect(Shape a, Shape b) {
    return [a, b](float x, float y) { return std::max(a(x, y), b(x, y)); };
}

Paint solid(Rgba c) {
    return [c](float, float) { return c; };
}

Paint linear(float x0, float y0, Rgba c0, float x1, float y1, Rgba c1) {
    float dx = x1 - x0, dy = y1 - y0;
    // The floor avoids dividing by zero when both points coincide; t is then 0 and the paint is
    // plain c0.
    float len2 = std::max(1e-6f, dx * dx + dy * dy);
    return [=](float x, float y) {
        float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f);
        return mix(c0, c1, t);
    };
}

Paint radial(float cx, float cy, float radius, Rgba inner, Rgba outer) {
    return [=](float x, float y) {
        float t = std::clamp(std::hypot(x - cx, y - cy) / radius, 0.0f, 1.0f);
        return mix(inner, outer, t);
    };
}

// The margin leaves room for what is painted outside the outline. The default covers the
// antialiased edge at ordinary scales, but a glow needs about its whole radius.
Box boundsOf(float x0, float y0, float x1, float y1, float margin) {
    return {x0 - margin, y0 - margin, x1 + margin, y1 + margin};
}

} // namespace assetgen
