#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace assetgen {

// Straight-alpha colour, each channel 0..1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

Rgba rgb(int r, int g, int b, float a = 1.0f);
Rgba mix(const Rgba& x, const Rgba& y, float t);
Rgba withAlpha(const Rgba& c, float a);

// Signed distance (design units) from a point to a shape's edge; negative inside.
using Shape = std::function<float(float x, float y)>;
// Colour at a point in design units.
using Paint = std::function<Rgba(float x, float y)>;

struct Box {
    float x0, y0, x1, y1;
};

// A picture drawn in design units (y down) and stored at design size times the resource
// set's scale, so one painter serves both resource sets.
class Canvas {
public:
    Canvas(float designWidth, float designHeight, float scale);

    float width() const { return m_DesignWidth; }
    float height() const { return m_DesignHeight; }
    float scale() const { return m_Scale; }
    int pixelWidth() const { return m_PixelWidth; }
    int pixelHeight() const { return m_PixelHeight; }

    // Composites paint over the shape; softness widens the edge (design units) for glows.
    void fill(const Shape& shape, const Paint& paint, Box bounds, float softness = 0.0f);
    void fill(const Shape& shape, const Rgba& colour, Box bounds, float softness = 0.0f);
    void fillAll(const Paint& paint);
    // Light that fades with the distance outside the shape over `radius` design units.
    void glow(const Shape& shape, const Rgba& colour, float radius, Box bounds);
    // Places another canvas of the same scale with its top-left corner at (x, y).
    void draw(const Canvas& source, float x, float y, float opacity = 1.0f);
    // Same, but only the source's alpha is used, coloured with `colour`.
    void drawTinted(const Canvas& source, float x, float y, const Rgba& colour);
    void blur(float radius);
    // Keeps pixels inside the shape and removes the rest (for cutting a picture to a mask).
    void clipTo(const Shape& shape);

    const Rgba& pixel(int x, int y) const { return m_Pixels[static_cast<size_t>(y) * m_PixelWidth + x]; }
    Rgba& pixel(int x, int y) { return m_Pixels[static_cast<size_t>(y) * m_PixelWidth + x]; }
    // RGBA8888 bytes, straight alpha, row-major; optionally flattened on an opaque colour.
    std::vector<uint8_t> toBytes(bool opaque) const;

private:
    void blend(int px, int py, const Rgba& colour, float coverage);
    template <typename Visit> void forEachPixel(const Shape& shape, Box bounds, float reach, Visit visit);

    float m_DesignWidth;
    float m_DesignHeight;
    float m_Scale;
    int m_PixelWidth;
    int m_PixelHeight;
    std::vector<Rgba> m_Pixels;
};

// Shapes, in design units.
Shape circle(float cx, float cy, float radius);
Shape ellipse(float cx, float cy, float rx, float ry);
Shape roundedRect(float x0, float y0, float x1, float y1, float radius);
Shape segment(float ax, float ay, float bx, float by, float halfWidth);
Shape polygon(std::vector<std::pair<float, float>> points);
Shape ringShape(float cx, float cy, float radius, float halfWidth);
Shape unite(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
Shape intersect(Shape a, Shape b);

// Paints.
Paint solid(Rgba c);
Paint linear(float x0, float y0, Rgba c0, float x1, float y1, Rgba c1);
Paint radial(float cx, float cy, float radius, Rgba inner, Rgba outer);

Box boundsOf(float x0, float y0, float x1, float y1, float margin = 2.0f);

} // namespace assetgen
