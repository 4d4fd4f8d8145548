// The software rasteriser on its own, over plain pixel buffers.

#include "../../engine/src/SoftwareRasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using engine::BlendMode;
using engine::Color4B;
using engine::PixelBuffer;
using engine::RasterImage;
using engine::RasterVertex;
using engine::SoftwareRasterizer;

namespace {

// As a tint this multiplies each channel by one, so a picture drawn with it keeps its own colours.
constexpr Color4B White{255, 255, 255, 255};

// A pixel buffer with a rasteriser that draws into it. The rasteriser is given a pointer to the
// vector's storage, so the vector must not be resized, and a copied canvas would still have the
// address of the first one's pixels.
struct Canvas {
    int width, height;
    std::vector<uint32_t> pixels;
    SoftwareRasterizer raster;
    Canvas(int w, int h, uint32_t fill) : width(w), height(h), pixels(static_cast<size_t>(w * h), fill) {
        // The rows follow each other without padding, w pixels apart, which is also what at()
        // assumes.
        raster.setTarget(PixelBuffer{pixels.data(), w, h, w});
    }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Pixels are 0xAARRGGBB: shift 24 gives alpha, 16 red, 8 green and 0 blue. For 0xFFC86432 a shift
// of 16 gives 0xC8 = 200.
int channel(uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

// Red rises along x and green along y, linearly, so every correctly mapped pixel of any level or filter
// is known: a triangle whose texture slides shows up as a wrong ramp value.
RasterImage rampPicture(int w, int h) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[static_cast<size_t>((y * w + x) * 4)];
            // The value belongs to the middle of the texel, hence the + 0.5. With a width of 96
            // the first texel gets 255 * 0.5 / 96, rounded to 1, and the last gets 254, so the
            // ramp reads 255 * u at any size.
            p[0] = static_cast<uint8_t>(std::lround(255.0 * (x + 0.5) / w));
            p[1] = static_cast<uint8_t>(std::lround(255.0 * (y + 0.5) / h));
            p[2] = 128;
            p[3] = 255;
        }
    }
    RasterImage image;
    image.setFromRgba(w, h, rgba.data());
    return image;
}

TEST(SoftwareRasterizer, LargeTexturedQuadMapsBothTrianglesAlike) {
    // The size that broke SDL's own triangle filler: a 1536 x 2048 picture on 640 x 853 of a 640 x 1136
    // frame; also up-scaled, rotated (not axis-aligned, so drawn as two triangles) and mirrored.
    struct Case {
        // A label for the trace, the size of the picture, and how the quad is turned or flipped.
        // The quad's own size is the same in all cases, so the picture size sets the scaling.
        const char* what;
        int pictureWidth, pictureHeight;
        float angleDegrees;
        bool mirrored;
    };
    for (const Case& c : {Case{"down-scaled", 1536, 2048, 0, false}, Case{"768 x 1024", 768, 1024, 0, false},
                          Case{"up-scaled", 96, 128, 0, false}, Case{"rotated", 1536, 2048, 7, false},
                          Case{"mirrored", 768, 1024, 0, true}}) {
        SCOPED_TRACE(c.what);
        const RasterImage picture = rampPicture(c.pictureWidth, c.pictureHeight);
        Canvas canvas(640, 1136, 0xFF000000u);
        const float w = 640, h = 853, cx = 320, cy = 568;
        const float a = c.angleDegrees * 3.14159265f / 180;
        // Turns a corner given relative to the centre (cx, cy) into a frame vertex. A rotated quad
        // is also shrunk to 0.7: at 7 degrees its half width would be about 370, more than the 320
        // there is, and shrunk it is about 259.
        auto corner = [&](float dx, float dy, float u, float v) {
            const float x = cx + (dx * std::cos(a) - dy * std::sin(a)) * (c.angleDegrees != 0 ? 0.7f : 1.0f);
            const float y = cy + (dx * std::sin(a) + dy * std::cos(a)) * (c.angleDegrees != 0 ? 0.7f : 1.0f);
            return RasterVertex{x, y, White, c.mirrored ? 1 - u : u, v};
        };
        // The corners run clockwise on screen from the top left, and the two triangles share the
        // diagonal from corner 0 to corner 2.
        const RasterVertex quad[4] = {corner(-w / 2, -h / 2, 0, 0), corner(w / 2, -h / 2, 1, 0),
                                      corner(w / 2, h / 2, 1, 1), corner(-w / 2, h / 2, 0, 1)};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        canvas.raster.drawTriangles(&picture, quad, 4, indices, 6, BlendMode::Normal);

        // Every pixel well inside the quad, in both triangles, shows the ramp at its own place.
        int worst = 0, covered = 0, worstX = 0, worstY = 0;
        for (int y = 0; y < 1136; ++y) {
            for (int x = 0; x < 640; ++x) {
                // Back from the frame to the quad's own (u, v).
                const float px = (static_cast<float>(x) + 0.5f - cx) / (c.angleDegrees != 0 ? 0.7f : 1.0f);
                // Undoes corner(): first the shrinking, then a rotation by the opposite angle. The
                // half pixel added to the coordinates takes the pixel at its centre.
                const float py = (static_cast<float>(y) + 0.5f - cy) / (c.angleDegrees != 0 ? 0.7f : 1.0f);
                const float qx = px * std::cos(a) + py * std::sin(a);
                const float qy = -px * std::sin(a) + py * std::cos(a);
                float u = qx / w + 0.5f, v = qy / h + 0.5f;
                // A margin of 2 percent is left out, because near the border the filter runs out
                // of neighbouring texels and the ramp goes flat.
                if (u < 0.02f || u > 0.98f || v < 0.02f || v > 0.98f) {
                    continue;
                }
                // Flipped only after the margin test, which is the same from both sides.
                u = c.mirrored ? 1 - u : u;
                ++covered;
                const uint32_t p = canvas.at(x, y);
                // Red is compared with u and green with v, and the larger error counts, so a slide
                // along either axis shows.
                const int d = std::max(std::abs(channel(p, 16) - static_cast<int>(std::lround(255 * u))),
                                       std::abs(channel(p, 8) - static_cast<int>(std::lround(255 * v))));
                if (d > worst) {
                    worst = d, worstX = x, worstY = y;
                }
            }
        }
        // Guards against a loop that checks almost nothing. The upright quads have about 503,000
        // pixels inside the margin, the rotated one 0.49 times that, about 246,000.
        EXPECT_GT(covered, 200000);
        // Four steps of 255 leave room for rounding and filtering; a texture that slides by 2
        // percent would already be off by 5.
        EXPECT_LE(worst, 4) << "worst at " << worstX << "," << worstY;
    }
}

TEST(SoftwareRasterizer, TrianglesSharingEdgesCoverEachPixelOnce) {
    // A fan of half-transparent white triangles around a point: a pixel blended twice would be brighter,
    // one missed would stay black.
    Canvas canvas(200, 200, 0xFF000000u);
    // The centre is off the pixel grid, so the spokes cross the pixels at uneven places.
    std::vector<RasterVertex> v{{100.3f, 99.7f, {255, 255, 255, 128}, 0, 0}};
    std::vector<int> indices;
    constexpr int Spokes = 13;
    // Runs to Spokes inclusive: the last rim point falls on the first one again and closes the
    // fan.
    for (int i = 0; i <= Spokes; ++i) {
        const float a = static_cast<float>(i) / Spokes * 6.2831853f;
        v.push_back({100.3f + 90 * std::cos(a), 99.7f + 90 * std::sin(a), {255, 255, 255, 128}, 0, 0});
        if (i > 0) {
            // Vertex 0 is the centre, so rim point i is vertex i + 1, and this triangle joins the
            // previous rim point to the new one. For i = 1 it is {0, 1, 2}.
            indices.insert(indices.end(), {0, i, i + 1});
        }
    }
    canvas.raster.drawTriangles(nullptr, v.data(), static_cast<int>(v.size()), indices.data(),
                                static_cast<int>(indices.size()), BlendMode::Normal);
    for (int y = 30; y < 170; ++y) {
        for (int x = 30; x < 170; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - 100.3f, dy = static_cast<float>(y) + 0.5f - 99.7f;
            // A circle of radius 80 lies wholly inside the fan: the middle of a rim edge is about
            // 87 from the centre.
            if (dx * dx + dy * dy < 80 * 80) {
                // White at alpha 128 blended once over black gives 128. Twice would give about 192
                // and a gap 0, both far outside the tolerance of 1.
                ASSERT_NEAR(channel(canvas.at(x, y), 16), 128, 1) << x << "," << y;
            }
        }
    }
}

TEST(SoftwareRasterizer, BlendsTintsAndKeepsTargetsPremultiplied) {
    // The target and the expected pixel are premultiplied 0xAARRGGBB values, while the vertex
    // colour is given with its alpha not yet multiplied in.
    struct Case {
        const char* what;
        uint32_t dst;
        Color4B colour;
        BlendMode blend;
        uint32_t expected;
    };
    // Half-transparent red adds 255 * 128 / 255 = 128 = 0x80. Over an empty target both alpha and
    // red become 0x80, because the colour is stored already multiplied. In the additive case red
    // is 240 + 128, capped at 255, green is 16 + 64 = 80 = 0x50, and alpha keeps its 0xFF.
    const Case cases[] = {
        {"opaque over", 0xFF102030u, {200, 100, 50, 255}, BlendMode::Normal, 0xFFC86432u},
        {"half over", 0xFF000000u, {255, 0, 0, 128}, BlendMode::Normal, 0xFF800000u},
        {"half over a transparent target", 0x00000000u, {255, 0, 0, 128}, BlendMode::Normal, 0x80800000u},
        {"additive saturates and keeps alpha",
         0xFFF01010u,
         {255, 128, 0, 128},
         BlendMode::Additive,
         0xFFFF5010u},
        {"fully transparent leaves it", 0xFF336699u, {255, 255, 255, 0}, BlendMode::Normal, 0xFF336699u},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 4, c.dst);
        const RasterVertex quad[4] = {
            {0, 0, c.colour, 0, 0}, {4, 0, c.colour, 0, 0}, {4, 4, c.colour, 0, 0}, {0, 4, c.colour, 0, 0}};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        canvas.raster.drawTriangles(nullptr, quad, 4, indices, 6, c.blend);
        // The centre of pixel (2, 2) is (2.5, 2.5), right on the diagonal the two triangles share,
        // so a pixel blended by both would show here as well.
        for (int shift : {24, 16, 8, 0}) {
            EXPECT_NEAR(channel(canvas.at(2, 2), shift), channel(c.expected, shift), 1)
                << c.what << " shift " << shift;
        }
    }
}

TEST(SoftwareRasterizer, TintedScaledPicturesMatchAPlainBilinearReference) {
    // Unrotated sprites and particles take the fastest spans (texel pairs, pixels two at a time): each
    // pixel must still be what plain bilinear sampling of the premultiplied picture, tinted and blended,
    // gives, at odd and even widths, mirrored or not, over normal and additive blending.
    constexpr int Size = 6;
    std::vector<uint8_t> rgba(Size * Size * 4);
    for (int i = 0; i < Size * Size; ++i) {
        uint8_t* p = &rgba[static_cast<size_t>(i * 4)];
        // The factors only make neighbouring texels differ. Every fifth texel is fully transparent
        // but has colour left in it, which would bleed into its neighbours if the filter ran
        // before the premultiplication.
        p[0] = static_cast<uint8_t>(i * 37 % 256), p[1] = static_cast<uint8_t>(i * 91 % 256);
        p[2] = static_cast<uint8_t>(255 - i * 7), p[3] = static_cast<uint8_t>(i % 5 == 0 ? 0 : 40 + i * 6);
    }
    RasterImage picture;
    picture.setFromRgba(Size, Size, rgba.data());
    // One channel of one texel, from 0 to 1, with colour multiplied by alpha. Coordinates outside
    // the picture are clamped, so the border texel repeats.
    auto premultipliedTexel = [&](int x, int y, int c) {
        x = std::clamp(x, 0, Size - 1), y = std::clamp(y, 0, Size - 1);
        const uint8_t* p = &rgba[static_cast<size_t>((y * Size + x) * 4)];
        return c == 3 ? p[3] / 255.0 : p[c] * p[3] / 255.0 / 255.0;
    };
    struct Case {
        const char* what;
        float width;
        bool mirrored;
        BlendMode blend;
    };
    const Case cases[] = {{"odd width, normal", 9, false, BlendMode::Normal},
                          {"even width, mirrored, normal", 10, true, BlendMode::Normal},
                          {"odd width, additive", 11, false, BlendMode::Additive},
                          {"even width, mirrored, additive", 8, true, BlendMode::Additive}};
    // All four parts differ, so swapped channels or a forgotten tint alpha give wrong values.
    const Color4B tint{200, 120, 255, 170};
    const uint32_t background = 0xFF405060u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas(16, 12, background);
        const float x0 = 2, y0 = 1, h = 9;
        // Mirroring swaps the u of the left and right edges; the positions stay the same.
        const float u0 = c.mirrored ? 1.0f : 0.0f, u1 = 1 - u0;
        const RasterVertex quad[4] = {{x0, y0, tint, u0, 0},
                                      {x0 + c.width, y0, tint, u1, 0},
                                      {x0 + c.width, y0 + h, tint, u1, 1},
                                      {x0, y0 + h, tint, u0, 1}};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        canvas.raster.drawTriangles(&picture, quad, 4, indices, 6, c.blend);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 16; ++x) {
                // The quad starts at (2, 1) on whole pixels. Its right and bottom edges are
                // excluded: with width 9 it covers x from 2 to 10.
                const bool inside = x >= 2 && x < 2 + static_cast<int>(c.width) && y >= 1 && y < 10;
                if (!inside) {
                    // Outside the quad the comparison is exact: spans that handle two pixels at a
                    // time must not write one too many at an odd width.
                    ASSERT_EQ(canvas.at(x, y), background) << x << "," << y;
                    continue;
                }
                double u = (x + 0.5 - x0) / c.width;
                u = c.mirrored ? 1 - u : u;
                // Texel centres lie at half positions, hence the - 0.5. For width 9 the pixel x =
                // 2 has u = 0.5 / 9, so s is about -0.17.
                const double s = u * Size - 0.5, t = (y + 0.5 - y0) / h * Size - 0.5;
                // floor and not a plain cast, which would round -0.17 up to 0. Here sx is -1 and
                // fx about 0.83, and the clamp in premultipliedTexel makes texel -1 the border
                // texel.
                const int sx = static_cast<int>(std::floor(s)), sy = static_cast<int>(std::floor(t));
                const double fx = s - sx, fy = t - sy;
                double src[4];
                for (int k = 0; k < 4; ++k) {
                    // Blends the two texels of the upper row and the two of the lower row by fx,
                    // then the two results by fy.
                    src[k] =
                        (premultipliedTexel(sx, sy, k) * (1 - fx) + premultipliedTexel(sx + 1, sy, k) * fx) *
                            (1 - fy) +
                        (premultipliedTexel(sx, sy + 1, k) * (1 - fx) +
                         premultipliedTexel(sx + 1, sy + 1, k) * fx) *
                            fy;
                }
                const double alpha = tint.a / 255.0;
                // With premultiplied colour the tint's alpha must scale the colour channels as
                // well, not only the coverage.
                const double shaded[3] = {src[0] * tint.r / 255.0 * alpha, src[1] * tint.g / 255.0 * alpha,
                                          src[2] * tint.b / 255.0 * alpha};
                const double a = src[3] * alpha;
                for (int k = 0; k < 3; ++k) {
                    // k counts red, green, blue, so the shift is 16, 8 and then 0.
                    const double d = channel(background, 16 - 8 * k) / 255.0;
                    // Normal blending lets 1 - a of the background through. Additive keeps all of
                    // it, so the sum has to be capped at 1.
                    const double expected =
                        c.blend == BlendMode::Normal ? shaded[k] + d * (1 - a) : std::min(1.0, shaded[k] + d);
                    EXPECT_NEAR(channel(canvas.at(x, y), 16 - 8 * k), expected * 255, 3)
                        << x << "," << y << " channel " << k;
                }
                // An opaque frame stays opaque (the shift that stands for dividing by 255 may lose one step).
                ASSERT_GE(channel(canvas.at(x, y), 24), 254) << x << "," << y;
            }
        }
    }
}

TEST(SoftwareRasterizer, OneToOneDrawsCopyTexelsAndBadInputIsSkipped) {
    // Text is drawn 1:1: every texel must land unblurred on its pixel.
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // A checkerboard: i / 4 is the texel, its remainder by 8 is the column, and i / 32 is the
        // row, since a row has 8 texels of 4 bytes. A texel is white where column plus row is odd,
        // so any blur would turn neighbours grey.
        const bool on = ((i / 4) % 8 + (i / 32)) % 2;
        rgba[i] = rgba[i + 1] = rgba[i + 2] = on ? 255 : 0;
        rgba[i + 3] = 255;
    }
    RasterImage picture;
    picture.setFromRgba(8, 8, rgba.data());
    Canvas canvas(16, 16, 0xFF000000u);
    const RasterVertex quad[4] = {
        {3, 5, White, 0, 0}, {11, 5, White, 1, 0}, {11, 13, White, 1, 1}, {3, 13, White, 0, 1}};
    // The last two triangles name vertices 99 and -1, though there are only four. They must be
    // skipped without reading outside the array, while the two good ones in the same call are
    // still drawn.
    const int indices[12] = {0, 1, 2, 0, 2, 3, 0, 1, 99, -1, 2, 3};
    canvas.raster.drawTriangles(&picture, quad, 4, indices, 12, BlendMode::Normal);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The mask removes alpha, so only the colour is compared.
            EXPECT_EQ(canvas.at(x + 3, y + 5) & 0xFFFFFF, (x + y) % 2 ? 0xFFFFFFu : 0u) << x << "," << y;
        }
    }
    // The pixels just left and right of the quad: it covers x from 3 to 10, and the edge at 11 is
    // excluded.
    EXPECT_EQ(canvas.at(2, 5), 0xFF000000u);
    EXPECT_EQ(canvas.at(11, 5), 0xFF000000u);
    // Degenerate and far-away triangles draw nothing and do not crash.
    const RasterVertex odd[3] = {
        {1e30f, 1e30f, White, 0, 0}, {-1e30f, 5, White, 1e20f, 0}, {5, 5, White, 0, 1}};
    const int tri[3] = {0, 1, 2};
    canvas.raster.drawTriangles(&picture, odd, 3, tri, 3, BlendMode::Normal);
    // Copied after the huge triangle above was drawn, so the comparison at the end concerns the
    // non-finite ones alone.
    const std::vector<uint32_t> before = canvas.pixels;
    // Nor do triangles with a coordinate that is not a number or infinite, in position or texture.
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const RasterVertex nonFinite[][3] = {
        {{nan, 2, White, 0, 0}, {14, 2, White, 1, 0}, {8, 14, White, 0, 1}},
        {{2, 2, White, 0, 0}, {14, nan, White, 1, 0}, {8, 14, White, 0, 1}},
        {{2, 2, White, 0, 0}, {14, 2, White, 1, 0}, {inf, 14, White, 0, 1}},
        {{2, 2, White, nan, 0}, {14, 2, White, 1, 0}, {8, 14, White, 0, 1}},
        {{2, 2, White, 0, 0}, {14, 2, White, 1, -inf}, {8, 14, White, 0, 1}},
    };
    // Each triangle is tried with a picture and without one. The ones whose only bad value is a
    // texture coordinate must draw nothing without a picture too, where additive white would show
    // on black.
    for (const auto& triangle : nonFinite) {
        canvas.raster.drawTriangles(&picture, triangle, 3, tri, 3, BlendMode::Normal);
        canvas.raster.drawTriangles(nullptr, triangle, 3, tri, 3, BlendMode::Additive);
    }
    EXPECT_TRUE(canvas.pixels == before) << "a triangle that is not finite was drawn";
}

} // namespace

namespace {

TEST(SoftwareRasterizer, BandsDrawingOnePictureAtOnceGiveWhatOneWholeDrawGives) {
    // A picture drawn at a quarter of its size samples level 2, which the first band to need it makes
    // while the other bands are already reading the picture's size and level 0 on their own threads.
    constexpr int PictureSize = 512;
    // 128 pixels for 512 texels is the quarter size: halving twice, 512 to 256 to 128, leads to
    // level 2.
    constexpr int Frame = 128;
    constexpr int Bands = 8;
    const RasterVertex quad[4] = {
        {0, 0, White, 0, 0}, {Frame, 0, White, 1, 0}, {Frame, Frame, White, 1, 1}, {0, Frame, White, 0, 1}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    // The reference is drawn by one thread without a band, from a picture of its own, so it does
    // not prepare levels for the pictures under test.
    Canvas whole(Frame, Frame, 0xFF000000u);
    const RasterImage reference = rampPicture(PictureSize, PictureSize);
    whole.raster.drawTriangles(&reference, quad, 4, indices, 6, BlendMode::Normal);
    // A race shows only in some runs, so there are several. Each needs a new picture, since in a
    // used one level 2 would already be made.
    for (int run = 0; run < 4; ++run) {
        const RasterImage picture = rampPicture(PictureSize, PictureSize);
        // All bands write into this one buffer without a lock, which works because no two of them
        // share a row.
        std::vector<uint32_t> pixels(static_cast<size_t>(Frame * Frame), 0xFF000000u);
        std::atomic<int> ready{0};
        std::vector<std::thread> bands;
        for (int band = 0; band < Bands; ++band) {
            // The band number is captured by value, because the loop changes it while the threads
            // run. The rest is captured by reference and outlives the threads, which are joined
            // below.
            bands.emplace_back([&, band] {
                // The target and the band are set on the rasteriser, so each thread needs its own;
                // only the picture and the buffer are shared.
                SoftwareRasterizer raster;
                raster.setTarget(PixelBuffer{pixels.data(), Frame, Frame, Frame});
                // Each band has 128 / 8 = 16 rows; band 3 gets the limits 48 and 64, and band 4
                // starts at 64.
                raster.setBand(band * Frame / Bands, (band + 1) * Frame / Bands);
                // A starting gate: each thread reports itself and waits until all eight are there,
                // so the draws begin together and meet while level 2 is being made.
                ++ready;
                while (ready.load() < Bands) {
                    std::this_thread::yield();
                }
                raster.drawTriangles(&picture, quad, 4, indices, 6, BlendMode::Normal);
            });
        }
        // The pixels may be read only after all threads are joined; the joins also make their
        // writes visible here.
        for (std::thread& band : bands) {
            band.join();
        }
        // Exact equality, with no tolerance: where the frame is cut into bands must not change a
        // single pixel.
        ASSERT_EQ(pixels, whole.pixels) << "run " << run;
    }
}

} // namespace
