#include "SoftwareRasterizer.h"

#include "BandPool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <mutex>

// SORAHAMI_SCALAR_RASTER builds the portable path on x86-64 too, to check it against the SSE2 one.
#if defined(__SSE2__) && !defined(SORAHAMI_SCALAR_RASTER)
#include <emmintrin.h>
#define SORAHAMI_RASTER_SSE2 1
#endif

namespace engine {
namespace {

// NOTE: blending works on two channels at once (red and blue, then alpha and green, 16 bits each);
// factors run 0..256 so that a shift stands for the division.
constexpr uint32_t LaneMask = 0x00FF00FFu;

[[maybe_unused]] uint32_t scalePixel(uint32_t p, uint32_t factor256) {
    const uint32_t rb = ((p & LaneMask) * factor256 >> 8) & LaneMask;
    const uint32_t ag = (((p >> 8) & LaneMask) * factor256) & ~LaneMask;
    return rb | ag;
}

// a * (256 - f) + b * f, f in 0..255. (Marked because clang 14 takes its only use, in fetch's
// constexpr branch, for none.)
[[maybe_unused]] uint32_t lerpPixel(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    const uint32_t rb = (((a & LaneMask) * g + (b & LaneMask) * f) >> 8) & LaneMask;
    const uint32_t ag = (((a >> 8) & LaneMask) * g + ((b >> 8) & LaneMask) * f) & ~LaneMask;
    return rb | ag;
}

// 0..255 to a factor 0..256.
uint32_t factorOf(uint32_t value) {
    return value + (value >> 7);
}

uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return static_cast<uint32_t>(a) << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
}

// What the inner loop needs to know about the picture and the colour.
struct SpanSetup {
    const uint32_t* texels = nullptr;
    int texWidth = 1;
    int texHeight = 1;
    // Texels a sample may reach: the drawn cell of an atlas, so its neighbours never bleed in.
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    // 16.16 texel steps per pixel to the right.
    int32_t dsdx = 0;
    int32_t dtdx = 0;
    // Constant shading: premultiplying factors for red, green, blue, alpha (0..256).
    std::array<uint32_t, 4> factors{256, 256, 256, 256};
    // Varying shading: 16.16 colour steps per pixel (r, g, b, a, each 0..255).
    std::array<int32_t, 4> dcdx{};
};

struct SpanStart {
    int32_t s, t;
    std::array<int32_t, 4> c;
};

enum SamplerKind { Flat, Nearest, Bilinear };
enum ShadeKind { White, Constant, Varying };
enum BlendKind { Copy, Over, Add };

template <SamplerKind S>
[[gnu::always_inline]] inline uint32_t fetch(const SpanSetup& setup, int32_t s, int32_t t) {
    if constexpr (S == Flat) {
        return 0xFFFFFFFFu;
    } else if constexpr (S == Nearest) {
        const int x = std::clamp(s >> 16, setup.minX, setup.maxX);
        const int y = std::clamp(t >> 16, setup.minY, setup.maxY);
        return setup
            .texels[static_cast<size_t>(y) * static_cast<size_t>(setup.texWidth) + static_cast<size_t>(x)];
    } else {
        const int sx = s >> 16;
        const int sy = t >> 16;
        const uint32_t fx = static_cast<uint32_t>(s >> 8) & 0xFF;
        const uint32_t fy = static_cast<uint32_t>(t >> 8) & 0xFF;
        const int x0 = std::clamp(sx, setup.minX, setup.maxX);
        const int x1 = std::clamp(sx + 1, setup.minX, setup.maxX);
        const size_t w = static_cast<size_t>(setup.texWidth);
        const uint32_t* row0 = setup.texels + static_cast<size_t>(std::clamp(sy, setup.minY, setup.maxY)) * w;
        const uint32_t* row1 =
            setup.texels + static_cast<size_t>(std::clamp(sy + 1, setup.minY, setup.maxY)) * w;
        return lerpPixel(lerpPixel(row0[x0], row0[x1], fx), lerpPixel(row1[x0], row1[x1], fx), fy);
    }
}

[[maybe_unused]] uint32_t shadeByFactors(uint32_t p, const std::array<uint32_t, 4>& f) {
    const uint32_t a = ((p >> 24) * f[3] + 128) >> 8;
    const uint32_t r = (((p >> 16) & 0xFF) * f[0] + 128) >> 8;
    const uint32_t g = (((p >> 8) & 0xFF) * f[1] + 128) >> 8;
    const uint32_t b = ((p & 0xFF) * f[2] + 128) >> 8;
    return a << 24 | r << 16 | g << 8 | b;
}

// Straight colour to premultiplying factors: red's is r * a / 255 on the 0..256 scale.
std::array<uint32_t, 4> factorsOf(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    auto times = [a](uint32_t c) { return factorOf((c * a * 257 + 32768) >> 16); };
    return {times(r), times(g), times(b), factorOf(a)};
}

#if defined(SORAHAMI_RASTER_SSE2)

// The same arithmetic as the scalar helpers above, a pixel's four channels in the low four 16-bit
// lanes (blue, green, red, alpha); results match the scalar path bit for bit.
[[gnu::always_inline]] inline __m128i widen(uint32_t p) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), _mm_setzero_si128());
}

[[gnu::always_inline]] inline uint32_t narrow(__m128i p16) {
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(p16, p16)));
}

[[gnu::always_inline]] inline __m128i lanes16(uint32_t low, uint32_t high) {
    const auto l = static_cast<short>(low), h = static_cast<short>(high);
    return _mm_setr_epi16(l, l, l, l, h, h, h, h);
}

// quad holds the texels (x0, y0), (x0, y1), (x1, y0), (x1, y1): rows blend across, then down.
[[gnu::always_inline]] inline __m128i bilinear16(__m128i quad, uint32_t fx, uint32_t fy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i left = _mm_unpacklo_epi8(quad, zero);
    const __m128i right = _mm_unpackhi_epi8(quad, zero);
    const auto wx = static_cast<short>(fx), wx1 = static_cast<short>(256 - fx);
    __m128i rows =
        _mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(wx1)), _mm_mullo_epi16(right, _mm_set1_epi16(wx)));
    rows = _mm_mullo_epi16(_mm_srli_epi16(rows, 8), lanes16(256 - fy, fy));
    return _mm_srli_epi16(_mm_add_epi16(rows, _mm_srli_si128(rows, 8)), 8);
}

// Premultiplying factors in pixel lane order.
[[gnu::always_inline]] inline __m128i factorLanes(const std::array<uint32_t, 4>& f) {
    const auto r = static_cast<short>(f[0]), g = static_cast<short>(f[1]), b = static_cast<short>(f[2]),
               a = static_cast<short>(f[3]);
    return _mm_setr_epi16(b, g, r, a, b, g, r, a);
}

[[gnu::always_inline]] inline __m128i shade16(__m128i p16, __m128i factors) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(p16, factors), _mm_set1_epi16(128)), 8);
}

template <BlendKind B> [[gnu::always_inline]] inline void blend16(uint32_t* d, __m128i src16) {
    if constexpr (B == Copy) {
        *d = narrow(src16);
    } else if constexpr (B == Over) {
        const __m128i alpha = _mm_shufflelo_epi16(src16, 0xFF);
        const __m128i keep =
            _mm_sub_epi16(_mm_set1_epi16(256), _mm_add_epi16(alpha, _mm_srli_epi16(alpha, 7)));
        *d = narrow(_mm_add_epi16(src16, _mm_srli_epi16(_mm_mullo_epi16(widen(*d), keep), 8)));
    } else {
        // Saturating per channel; the target keeps its alpha.
        const __m128i src = _mm_and_si128(_mm_packus_epi16(src16, src16), _mm_cvtsi32_si128(0x00FFFFFF));
        *d = static_cast<uint32_t>(
            _mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(*d)), src)));
    }
}

// blend16 for two neighbouring pixels, lanes 0..3 and 4..7.
template <BlendKind B> [[gnu::always_inline]] inline void blendPair(uint32_t* d, __m128i src16) {
    auto* at = reinterpret_cast<__m128i*>(d);
    if constexpr (B == Copy) {
        _mm_storel_epi64(at, _mm_packus_epi16(src16, src16));
    } else if constexpr (B == Over) {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src16, 0xFF), 0xFF);
        // A pixel without alpha adds nothing, whatever its colour channels hold.
        src16 = _mm_andnot_si128(_mm_cmpeq_epi16(alpha, _mm_setzero_si128()), src16);
        const __m128i keep =
            _mm_sub_epi16(_mm_set1_epi16(256), _mm_add_epi16(alpha, _mm_srli_epi16(alpha, 7)));
        const __m128i dst16 = _mm_unpacklo_epi8(_mm_loadl_epi64(at), _mm_setzero_si128());
        const __m128i out = _mm_add_epi16(src16, _mm_srli_epi16(_mm_mullo_epi16(dst16, keep), 8));
        _mm_storel_epi64(at, _mm_packus_epi16(out, out));
    } else {
        const __m128i src = _mm_and_si128(_mm_packus_epi16(src16, src16), _mm_set1_epi32(0x00FFFFFF));
        _mm_storel_epi64(at, _mm_adds_epu8(_mm_loadl_epi64(at), src));
    }
}

template <SamplerKind S, ShadeKind H, BlendKind B>
void drawSpan(const SpanSetup& setup, uint32_t* dst, int count, SpanStart at) {
    const __m128i constantFactors = factorLanes(setup.factors);
    // Shades and blends one sampled pixel (16-bit lanes).
    auto put = [&](uint32_t* d, __m128i src16) {
        if constexpr (H == Constant) {
            src16 = shade16(src16, constantFactors);
        } else if constexpr (H == Varying) {
            auto channel = [&](size_t k) { return static_cast<uint32_t>(std::clamp(at.c[k] >> 16, 0, 255)); };
            src16 = shade16(src16, factorLanes(factorsOf(channel(0), channel(1), channel(2), channel(3))));
        }
        if constexpr (B == Over) {
            // Clear after shading (a fully transparent tint) changes nothing either.
            if (_mm_extract_epi16(src16, 3) == 0) {
                return;
            }
        }
        blend16<B>(d, src16);
    };
    auto stepColour = [&] {
        if constexpr (H == Varying) {
            for (size_t k = 0; k < 4; ++k) {
                at.c[k] += setup.dcdx[k];
            }
        }
    };
    if constexpr (S == Flat && H != Varying) {
        // One colour for the whole span (colour layers, gradient rows).
        __m128i src16 = widen(0xFFFFFFFFu);
        if constexpr (H == Constant) {
            src16 = shade16(src16, constantFactors);
        }
        if constexpr (B == Copy) {
            std::fill(dst, dst + count, narrow(src16));
        } else if (B == Add || _mm_extract_epi16(src16, 3) != 0) {
            for (int i = 0; i < count; ++i) {
                blend16<B>(dst + i, src16);
            }
        }
        return;
    }
    if constexpr (S == Bilinear) {
        if (setup.dtdx == 0) {
            // Rows of the frame that are rows of the picture (every unrotated sprite): both texel rows and
            // the weight between them hold for the whole span, and texel pairs inside the cell are read
            // as one load.
            const size_t w = static_cast<size_t>(setup.texWidth);
            const int sy = at.t >> 16;
            const uint32_t fy = static_cast<uint32_t>(at.t >> 8) & 0xFF;
            const uint32_t* row0 =
                setup.texels + static_cast<size_t>(std::clamp(sy, setup.minY, setup.maxY)) * w;
            const uint32_t* row1 =
                setup.texels + static_cast<size_t>(std::clamp(sy + 1, setup.minY, setup.maxY)) * w;
            const auto inner = static_cast<unsigned>(setup.maxX - setup.minX);
            auto quadAt = [&](int sx) {
                if (static_cast<unsigned>(sx - setup.minX) < inner) {
                    return _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + sx)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1 + sx)));
                }
                const size_t x0 = static_cast<size_t>(std::clamp(sx, setup.minX, setup.maxX));
                const size_t x1 = static_cast<size_t>(std::clamp(sx + 1, setup.minX, setup.maxX));
                return _mm_setr_epi32(static_cast<int>(row0[x0]), static_cast<int>(row1[x0]),
                                      static_cast<int>(row0[x1]), static_cast<int>(row1[x1]));
            };
            auto clear = [](__m128i quad) {
                return _mm_movemask_epi8(_mm_cmpeq_epi32(quad, _mm_setzero_si128())) == 0xFFFF;
            };
            int i = 0;
            if constexpr (H != Varying) {
                // Two pixels at a time: each is sampled alone, then both are shaded and blended together.
                for (; i + 1 < count; i += 2) {
                    const int32_t s0 = at.s, s1 = at.s + setup.dsdx;
                    at.s = s1 + setup.dsdx;
                    const __m128i quad0 = quadAt(s0 >> 16), quad1 = quadAt(s1 >> 16);
                    if constexpr (B != Copy) {
                        // Clear texels (the corners of round sprites, the space between glyphs) change
                        // nothing.
                        if (clear(_mm_or_si128(quad0, quad1))) {
                            continue;
                        }
                    }
                    __m128i pair =
                        _mm_unpacklo_epi64(bilinear16(quad0, static_cast<uint32_t>(s0 >> 8) & 0xFF, fy),
                                           bilinear16(quad1, static_cast<uint32_t>(s1 >> 8) & 0xFF, fy));
                    if constexpr (H == Constant) {
                        pair = shade16(pair, constantFactors);
                    }
                    blendPair<B>(dst + i, pair);
                }
            }
            for (; i < count; ++i, at.s += setup.dsdx) {
                const int sx = at.s >> 16;
                const __m128i quad = quadAt(sx);
                if constexpr (B != Copy) {
                    if (clear(quad)) {
                        stepColour();
                        continue;
                    }
                }
                put(dst + i, bilinear16(quad, static_cast<uint32_t>(at.s >> 8) & 0xFF, fy));
                stepColour();
            }
            return;
        }
    }
    for (int i = 0; i < count; ++i) {
        __m128i src16;
        if constexpr (S == Bilinear) {
            const int sx = at.s >> 16;
            const int sy = at.t >> 16;
            const size_t w = static_cast<size_t>(setup.texWidth);
            const size_t x0 = static_cast<size_t>(std::clamp(sx, setup.minX, setup.maxX));
            const size_t x1 = static_cast<size_t>(std::clamp(sx + 1, setup.minX, setup.maxX));
            const uint32_t* row0 =
                setup.texels + static_cast<size_t>(std::clamp(sy, setup.minY, setup.maxY)) * w;
            const uint32_t* row1 =
                setup.texels + static_cast<size_t>(std::clamp(sy + 1, setup.minY, setup.maxY)) * w;
            const __m128i quad = _mm_setr_epi32(static_cast<int>(row0[x0]), static_cast<int>(row1[x0]),
                                                static_cast<int>(row0[x1]), static_cast<int>(row1[x1]));
            if constexpr (B != Copy) {
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(quad, _mm_setzero_si128())) == 0xFFFF) {
                    at.s += setup.dsdx;
                    at.t += setup.dtdx;
                    stepColour();
                    continue;
                }
            }
            src16 = bilinear16(quad, static_cast<uint32_t>(at.s >> 8) & 0xFF,
                               static_cast<uint32_t>(at.t >> 8) & 0xFF);
        } else {
            const uint32_t texel = fetch<S>(setup, at.s, at.t);
            if constexpr (B != Copy && S != Flat) {
                if (texel == 0) {
                    at.s += setup.dsdx;
                    at.t += setup.dtdx;
                    stepColour();
                    continue;
                }
            }
            if constexpr (H == White && B == Copy) {
                dst[i] = texel;
                at.s += setup.dsdx;
                at.t += setup.dtdx;
                continue;
            }
            src16 = widen(texel);
        }
        put(dst + i, src16);
        stepColour();
        if constexpr (S != Flat) {
            at.s += setup.dsdx;
            at.t += setup.dtdx;
        }
    }
}

#else

template <SamplerKind S, ShadeKind H, BlendKind B>
void drawSpan(const SpanSetup& setup, uint32_t* dst, int count, SpanStart at) {
    for (int i = 0; i < count; ++i) {
        uint32_t src = fetch<S>(setup, at.s, at.t);
        if constexpr (B != Copy && S != Flat) {
            // Clear texels (the corners of round sprites, the space between glyphs) change nothing.
            if (src == 0) {
                at.s += setup.dsdx;
                at.t += setup.dtdx;
                if constexpr (H == Varying) {
                    for (size_t k = 0; k < 4; ++k) {
                        at.c[k] += setup.dcdx[k];
                    }
                }
                continue;
            }
        }
        if constexpr (H == Constant) {
            src = shadeByFactors(src, setup.factors);
        } else if constexpr (H == Varying) {
            auto channel = [&](int k) {
                return static_cast<uint32_t>(std::clamp(at.c[static_cast<size_t>(k)] >> 16, 0, 255));
            };
            src = shadeByFactors(src, factorsOf(channel(0), channel(1), channel(2), channel(3)));
            for (size_t k = 0; k < 4; ++k) {
                at.c[k] += setup.dcdx[k];
            }
        }
        if constexpr (B == Copy) {
            dst[i] = src;
        } else if constexpr (B == Over) {
            const uint32_t alpha = src >> 24;
            if (alpha == 255) {
                dst[i] = src;
            } else if (alpha != 0) {
                // Premultiplied source: channels never exceed alpha, so the sum cannot carry into a
                // neighbour.
                dst[i] = src + scalePixel(dst[i], 256 - factorOf(alpha));
            }
        } else {
            const uint32_t d = dst[i];
            // Lane sums saturate at 255: a carry out of a lane turns the whole lane on.
            uint32_t rb = (d & LaneMask) + (src & LaneMask);
            uint32_t carry = rb & 0x01000100u;
            rb = (rb | (carry - (carry >> 8))) & LaneMask;
            uint32_t g = ((d >> 8) & 0xFFu) + ((src >> 8) & 0xFFu);
            g = std::min<uint32_t>(g, 255);
            dst[i] = (d & 0xFF000000u) | rb | g << 8;
        }
        if constexpr (S != Flat) {
            at.s += setup.dsdx;
            at.t += setup.dtdx;
        }
    }
}

#endif

using SpanFunction = void (*)(const SpanSetup&, uint32_t*, int, SpanStart);

template <SamplerKind S, ShadeKind H> SpanFunction pickBlend(BlendKind b) {
    switch (b) {
    case Copy:
        return &drawSpan<S, H, Copy>;
    case Over:
        return &drawSpan<S, H, Over>;
    case Add:
        break;
    }
    return &drawSpan<S, H, Add>;
}

template <SamplerKind S> SpanFunction pickShade(ShadeKind h, BlendKind b) {
    switch (h) {
    case White:
        return pickBlend<S, White>(b);
    case Constant:
        return pickBlend<S, Constant>(b);
    case Varying:
        break;
    }
    return pickBlend<S, Varying>(b);
}

SpanFunction pickSpan(SamplerKind s, ShadeKind h, BlendKind b) {
    switch (s) {
    case Flat:
        return pickShade<Flat>(h, b);
    case Nearest:
        return pickShade<Nearest>(h, b);
    case Bilinear:
        break;
    }
    return pickShade<Bilinear>(h, b);
}

// An attribute as a plane over the frame: value = base + dx * (x - x0) + dy * (y - y0).
struct Plane {
    float base = 0, dx = 0, dy = 0;
    float at(float x, float y, float x0, float y0) const { return base + dx * (x - x0) + dy * (y - y0); }
};

Plane planeOf(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, float va, float vb,
              float vc, float area2) {
    const float e1 = vb - va;
    const float e2 = vc - va;
    return {va, (e1 * (c.y - a.y) - e2 * (b.y - a.y)) / area2, (e2 * (b.x - a.x) - e1 * (c.x - a.x)) / area2};
}

// Nearest, ties to even (lrint in the default rounding mode), without a library call per row.
int32_t roundToInt32(float v) {
#if defined(SORAHAMI_RASTER_SSE2)
    return _mm_cvtss_si32(_mm_set_ss(v));
#else
    return static_cast<int32_t>(std::lrint(v));
#endif
}

// v within [-limit, limit], NaN as -limit: std::clamp lets NaN through, and NaN converted to an int is
// undefined.
float bounded(float v, float limit) {
    return v > limit ? limit : (v >= -limit ? v : -limit);
}

int32_t toFixed(float v) {
    return roundToInt32(bounded(v, 32000.0f) * 65536.0f);
}

// The first pixel whose centre is at or right of (below) the edge at v. NaN (from an edge between
// finite vertices so far apart that its products overflow) counts as far left (above).
int firstCentreAtOrAfter(float v) {
    return static_cast<int>(std::ceil(bounded(v, 1e6f) - 0.5f));
}

// Texture coordinates far outside 0..1 would overflow 16.16 texel steps; no draw of ours needs them.
constexpr float TexCoordLimit = 8.0f;

// Everything that holds for one triangle or quad: its planes, and which inner loop draws it.
struct DrawSetup {
    SpanSetup span;
    SpanFunction function = nullptr;
    // Set when the colour varies only along y.
    SpanFunction rowFunction = nullptr;
    const RasterVertex* origin = nullptr;
    Plane s, t;
    std::array<Plane, 4> colour;
    ShadeKind shade = White;
    SamplerKind sampler = Flat;

    // False when the triangle has no area.
    bool prepare(const RasterImage* image, const RasterVertex& a, const RasterVertex& b,
                 const RasterVertex& c, bool sameColour, BlendMode blend,
                 const std::array<float, 4>& uvBounds, bool moreCornersOpaque = true) {
        const float area2 = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        // Corners off any sensible frame (or not numbers) are dropped, as are triangles without area.
        auto sane = [](const RasterVertex& k) { return std::abs(k.x) < 1e6f && std::abs(k.y) < 1e6f; };
        if (!sane(a) || !sane(b) || !sane(c) || !(std::abs(area2) > 1e-6f)) {
            return false;
        }
        origin = &a;
        if (sameColour) {
            const Color4B k = a.color;
            shade = (k.r == 255 && k.g == 255 && k.b == 255 && k.a == 255) ? White : Constant;
            span.factors = factorsOf(k.r, k.g, k.b, k.a);
        } else {
            shade = Varying;
            auto channelPlane = [&](auto pick) {
                return planeOf(a, b, c, static_cast<float>(pick(a.color)), static_cast<float>(pick(b.color)),
                               static_cast<float>(pick(c.color)), area2);
            };
            colour[0] = channelPlane([](Color4B k) { return k.r; });
            colour[1] = channelPlane([](Color4B k) { return k.g; });
            colour[2] = channelPlane([](Color4B k) { return k.b; });
            colour[3] = channelPlane([](Color4B k) { return k.a; });
            for (size_t k = 0; k < 4; ++k) {
                span.dcdx[k] = roundToInt32(colour[k].dx * 65536.0f);
            }
        }
        bool opaque = moreCornersOpaque && a.color.a == 255 && b.color.a == 255 && c.color.a == 255;
        if (image && image->width() > 0) {
            auto lim = [](float v) { return std::clamp(v, -TexCoordLimit, TexCoordLimit); };
            const Plane u = planeOf(a, b, c, lim(a.u), lim(b.u), lim(c.u), area2);
            const Plane v = planeOf(a, b, c, lim(a.v), lim(b.v), lim(c.v), area2);
            // Level-0 texels per frame pixel, along x and along y.
            const float w0 = static_cast<float>(image->width());
            const float h0 = static_cast<float>(image->height());
            const float ratio = std::max(std::hypot(u.dx * w0, v.dx * h0), std::hypot(u.dy * w0, v.dy * h0));
            const int levelIndex = ratio >= 2 ? static_cast<int>(std::floor(std::log2(ratio))) : 0;
            const RasterImage::Level& level = image->level(levelIndex);
            const float w = static_cast<float>(level.width);
            const float h = static_cast<float>(level.height);
            span.texels = level.pixels.data();
            span.texWidth = level.width;
            span.texHeight = level.height;
            span.minX = 0, span.maxX = level.width - 1, span.minY = 0, span.maxY = level.height - 1;
            if (image->clampsToDrawnCell()) {
                auto bound = [](float lo, float hi, float size, int& first, int& last) {
                    const int maxIndex = static_cast<int>(size) - 1;
                    first = std::clamp(static_cast<int>(std::floor(lo * size + 1.0f / 64)), 0, maxIndex);
                    last =
                        std::clamp(static_cast<int>(std::ceil(hi * size - 1.0f / 64)) - 1, first, maxIndex);
                };
                bound(uvBounds[0], uvBounds[1], w, span.minX, span.maxX);
                bound(uvBounds[2], uvBounds[3], h, span.minY, span.maxY);
            }
            // Bilinear texel space has texel centres on whole numbers.
            s = {u.base * w - 0.5f, u.dx * w, u.dy * w};
            t = {v.base * h - 0.5f, v.dx * h, v.dy * h};
            sampler = Bilinear;
            // A 1:1 draw (or mirrored) copies texels: text stays crisp, and one placed on a half pixel
            // snaps to the nearest whole one instead of blurring.
            auto unit = [](float d) { return std::abs(std::abs(d) - 1.0f) < 1e-3f; };
            auto none = [](float d) { return std::abs(d) < 1e-3f; };
            if (unit(s.dx) && none(s.dy) && none(t.dx) && unit(t.dy)) {
                sampler = Nearest;
                // Rounded, not floored: a texel centre that sits half a pixel off goes one way for good.
                const float sc = s.at(0.5f, 0.5f, a.x, a.y);
                const float tc = t.at(0.5f, 0.5f, a.x, a.y);
                s.base += std::round(sc) - sc + 0.5f;
                t.base += std::round(tc) - tc + 0.5f;
            }
            span.dsdx = toFixed(s.dx);
            span.dtdx = toFixed(t.dx);
            opaque = opaque && image->isOpaque();
        } else {
            sampler = Flat;
        }
        const BlendKind b2 = blend == BlendMode::Additive ? Add : (opaque ? Copy : Over);
        function = pickSpan(sampler, shade, b2);
        if (shade == Varying && span.dcdx == std::array<int32_t, 4>{}) {
            rowFunction = pickSpan(sampler, Constant, b2);
        }
        return true;
    }

    // The span x0..x1-1 of row y, of which only the columns clipFirst..clipEnd-1 are drawn.
    void run(uint32_t* row, int y, int x0, int x1, int clipFirst, int clipEnd) const {
        const int from = std::max(x0, clipFirst);
        x1 = std::min(x1, clipEnd);
        if (x1 <= from) {
            return;
        }
        const float xc = static_cast<float>(x0) + 0.5f;
        const float yc = static_cast<float>(y) + 0.5f;
        SpanStart start{};
        // A span cut on the left starts where the whole one would have stepped to, in the same
        // (wrapping) 16.16 arithmetic, so that its pixels do not depend on the cut.
        const auto skipped = static_cast<uint32_t>(from - x0);
        auto stepped = [skipped](int32_t value, int32_t step) {
            return static_cast<int32_t>(static_cast<uint32_t>(value) + skipped * static_cast<uint32_t>(step));
        };
        if (sampler != Flat) {
            start.s = stepped(toFixed(s.at(xc, yc, origin->x, origin->y)), span.dsdx);
            start.t = stepped(toFixed(t.at(xc, yc, origin->x, origin->y)), span.dtdx);
        }
        x0 = from;
        if (shade == Varying) {
            for (size_t k = 0; k < 4; ++k) {
                start.c[k] = stepped(roundToInt32(colour[k].at(xc, yc, origin->x, origin->y) * 65536.0f),
                                     span.dcdx[k]);
            }
            if (rowFunction) {
                // The colour changes only from row to row (gradient layers): shade the row as one colour.
                SpanSetup rowSpan = span;
                auto channel = [&](size_t k) {
                    return static_cast<uint32_t>(std::clamp(start.c[k] >> 16, 0, 255));
                };
                rowSpan.factors = factorsOf(channel(0), channel(1), channel(2), channel(3));
                rowFunction(rowSpan, row + x0, x1 - x0, start);
                return;
            }
        }
        if (sampler == Nearest && shade == White && span.dsdx == 65536 && span.dtdx == 0 &&
            function == pickSpan(Nearest, White, Copy)) {
            // A 1:1 opaque picture (backgrounds): rows are copied as they are, edges clamped.
            const uint32_t* texRow =
                span.texels + static_cast<size_t>(std::clamp(start.t >> 16, span.minY, span.maxY)) *
                                  static_cast<size_t>(span.texWidth);
            int first = start.s >> 16;
            for (int x = x0; x < x1; ++x, ++first) {
                if (first >= span.minX && first <= span.maxX) {
                    const int run = std::min(x1 - x, span.maxX - first + 1);
                    std::copy(texRow + first, texRow + first + run, row + x);
                    x += run - 1;
                    first += run - 1;
                } else {
                    row[x] = texRow[std::clamp(first, span.minX, span.maxX)];
                }
            }
            return;
        }
        function(span, row + x0, x1 - x0, start);
    }
};

bool sameColour(Color4B a, Color4B b) {
    return a == b;
}

// u from, u to, v from, v to over the corners.
std::array<float, 4> uvBoundsOf(std::initializer_list<const RasterVertex*> corners) {
    std::array<float, 4> b{1e9f, -1e9f, 1e9f, -1e9f};
    for (const RasterVertex* c : corners) {
        b[0] = std::min(b[0], c->u), b[1] = std::max(b[1], c->u);
        b[2] = std::min(b[2], c->v), b[3] = std::max(b[3], c->v);
    }
    return b;
}

// x on the edge from p to q at height y; p and q are ordered by y (then x) so that both triangles sharing
// an edge compute the very same value.
float edgeX(const RasterVertex* p, const RasterVertex* q, float y) {
    if (q->y < p->y || (q->y == p->y && q->x < p->x)) {
        std::swap(p, q);
    }
    return p->x + (y - p->y) * (q->x - p->x) / (q->y - p->y);
}

} // namespace

void RasterImage::setFromRgba(int width, int height, const uint8_t* rgba, BandPool* pool) {
    // Made in place: a level copied in would touch every page of a large picture twice.
    m_smaller.clear();
    m_base.width = width;
    m_base.height = height;
    PixelWords().swap(m_base.pixels);
    m_base.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    m_levelsAllowed = true;
    PixelWords& out = m_base.pixels;
    // Rows in bands, each band on its own (a large picture is converted on all the pool's threads).
    constexpr size_t RowsPerBand = 64;
    const size_t rowsTotal = static_cast<size_t>(std::max(0, height));
    const int bands = static_cast<int>((rowsTotal + RowsPerBand - 1) / RowsPerBand);
    std::vector<char> bandOpaque(static_cast<size_t>(bands), 1);
    auto convert = [&](int band) {
        const size_t from = static_cast<size_t>(band) * RowsPerBand * static_cast<size_t>(width);
        const size_t to =
            std::min(rowsTotal, (static_cast<size_t>(band) + 1) * RowsPerBand) * static_cast<size_t>(width);
        bool opaque = true;
        for (size_t i = from; i < to; ++i) {
            const uint8_t* p = rgba + i * 4;
            // Opaque texels (most of a background) need no multiplying.
            out[i] = p[3] == 255 ? 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]
                                 : premultiply(p[0], p[1], p[2], p[3]);
            opaque = opaque && p[3] == 255;
        }
        bandOpaque[static_cast<size_t>(band)] = opaque;
    };
    if (pool && bands > 1) {
        pool->run(bands, convert);
    } else {
        for (int band = 0; band < bands; ++band) {
            convert(band);
        }
    }
    m_opaque = std::all_of(bandOpaque.begin(), bandOpaque.end(), [](char b) { return b != 0; });
}

void RasterImage::setFromBuffer(int width, int height, PixelWords pixels) {
    m_smaller.clear();
    m_base = Level{width, height, std::move(pixels)};
    m_levelsAllowed = false;
    m_opaque = false;
}

size_t RasterImage::bytes() const {
    size_t total = m_base.pixels.size() * sizeof(uint32_t);
    for (const Level& level : m_smaller) {
        total += level.pixels.size() * sizeof(uint32_t);
    }
    return total;
}

const RasterImage::Level& RasterImage::level(int index) const {
    if (index <= 0 || !m_levelsAllowed) {
        // Level 0 changes only while no frame is drawn.
        return m_base;
    }
    // NOTE: one lock for every image: levels are made once per picture, seldom enough.
    static std::mutex levelMutex;
    const std::lock_guard lock(levelMutex);
    while (static_cast<int>(m_smaller.size()) < index) {
        const Level& from = m_smaller.empty() ? m_base : m_smaller.back();
        if (from.width == 1 && from.height == 1) {
            break;
        }
        Level next{std::max(1, from.width / 2), std::max(1, from.height / 2), {}};
        next.pixels.resize(static_cast<size_t>(next.width) * static_cast<size_t>(next.height));
        for (int y = 0; y < next.height; ++y) {
            const size_t y0 = static_cast<size_t>(std::min(2 * y, from.height - 1));
            const size_t y1 = static_cast<size_t>(std::min(2 * y + 1, from.height - 1));
            for (int x = 0; x < next.width; ++x) {
                const size_t x0 = static_cast<size_t>(std::min(2 * x, from.width - 1));
                const size_t x1 = static_cast<size_t>(std::min(2 * x + 1, from.width - 1));
                const size_t w = static_cast<size_t>(from.width);
                const uint32_t p[4] = {from.pixels[y0 * w + x0], from.pixels[y0 * w + x1],
                                       from.pixels[y1 * w + x0], from.pixels[y1 * w + x1]};
                uint32_t rb = 0x00020002u, ag = 0x00020002u;
                for (uint32_t q : p) {
                    rb += q & LaneMask;
                    ag += (q >> 8) & LaneMask;
                }
                next.pixels[static_cast<size_t>(y) * static_cast<size_t>(next.width) +
                            static_cast<size_t>(x)] = ((rb >> 2) & LaneMask) | ((ag << 6) & ~LaneMask);
            }
        }
        // A deque keeps the levels other threads are reading where they are.
        m_smaller.push_back(std::move(next));
    }
    if (m_smaller.empty()) {
        return m_base;
    }
    return m_smaller[static_cast<size_t>(std::min(index, static_cast<int>(m_smaller.size()))) - 1];
}

void SoftwareRasterizer::setBand(int firstRow, int endRow) {
    m_bandFirst = std::clamp(firstRow, 0, m_target.height);
    m_bandEnd = std::clamp(endRow, m_bandFirst, m_target.height);
}

void SoftwareRasterizer::setColumns(int firstColumn, int endColumn) {
    m_columnFirst = std::clamp(firstColumn, 0, m_target.width);
    m_columnEnd = std::clamp(endColumn, m_columnFirst, m_target.width);
}

bool SoftwareRasterizer::bandRows(float y0, float y1, int& firstRow, int& endRow) const {
    firstRow = std::max(m_bandFirst, firstCentreAtOrAfter(y0));
    endRow = std::min(m_bandEnd, firstCentreAtOrAfter(y1));
    return firstRow < endRow;
}

bool SoftwareRasterizer::inColumns(float x0, float x1) const {
    return firstCentreAtOrAfter(x0) < m_columnEnd && firstCentreAtOrAfter(x1) > m_columnFirst;
}

void SoftwareRasterizer::clear(uint32_t argb) {
    for (int y = m_bandFirst; y < m_bandEnd; ++y) {
        uint32_t* row = m_target.pixels + static_cast<size_t>(y) * static_cast<size_t>(m_target.stridePixels);
        std::fill(row + m_columnFirst, row + m_columnEnd, argb);
    }
}

void SoftwareRasterizer::drawTriangles(const RasterImage* image, const RasterVertex* vertices,
                                       int vertexCount, const int* indices, int indexCount, BlendMode blend) {
    if (!m_target.pixels || !vertices || !indices) {
        return;
    }
    // An index out of range, or a vertex with a coordinate that is not finite, drops its triangle.
    auto valid = [&](int i) {
        if (indices[i] < 0 || indices[i] >= vertexCount) {
            return false;
        }
        const RasterVertex& v = vertices[indices[i]];
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v);
    };
    const int end = indexCount - indexCount % 3;
    for (int i = 0; i < end; i += 3) {
        if (!valid(i) || !valid(i + 1) || !valid(i + 2)) {
            continue;
        }
        // Two triangles (p, q, r) and (p, r, s) make a quad: one rectangle, or two triangles sampling
        // one cell.
        if (startsQuad(indices, i, end) && valid(i + 5)) {
            const RasterVertex* quad[4] = {&vertices[indices[i]], &vertices[indices[i + 1]],
                                           &vertices[indices[i + 2]], &vertices[indices[i + 5]]};
            const std::array<float, 4> bounds = uvBoundsOf({quad[0], quad[1], quad[2], quad[3]});
            if (!drawAxisAlignedQuad(image, quad, blend, bounds)) {
                drawTriangle(image, *quad[0], *quad[1], *quad[2], blend, bounds);
                drawTriangle(image, *quad[0], *quad[2], *quad[3], blend, bounds);
            }
            i += 3;
            continue;
        }
        const RasterVertex& a = vertices[indices[i]];
        const RasterVertex& b = vertices[indices[i + 1]];
        const RasterVertex& c = vertices[indices[i + 2]];
        drawTriangle(image, a, b, c, blend, uvBoundsOf({&a, &b, &c}));
    }
}

bool SoftwareRasterizer::drawAxisAlignedQuad(const RasterImage* image, const RasterVertex* const quad[4],
                                             BlendMode blend, const std::array<float, 4>& uvBounds) {
    const RasterVertex& p = *quad[0];
    const RasterVertex& q = *quad[1];
    const RasterVertex& r = *quad[2];
    const RasterVertex& s = *quad[3];
    const bool sidesAlongX = p.y == q.y && q.x == r.x && r.y == s.y && s.x == p.x;
    const bool sidesAlongY = p.x == q.x && q.y == r.y && r.x == s.x && s.y == p.y;
    if (!sidesAlongX && !sidesAlongY) {
        return false;
    }
    // The fourth corner must continue the planes of the first three (a parallelogram of texture
    // coordinates and colours), or the two triangles are not one picture.
    auto fits = [](float a, float b, float c, float d) {
        return std::abs(a + c - b - d) <= 1e-5f * (1 + std::abs(d));
    };
    if (image && (!fits(p.u, q.u, r.u, s.u) || !fits(p.v, q.v, r.v, s.v))) {
        return false;
    }
    const bool uniform =
        sameColour(p.color, q.color) && sameColour(p.color, r.color) && sameColour(p.color, s.color);
    if (!uniform) {
        auto channelFits = [&](auto pick) {
            return pick(p.color) + pick(r.color) == pick(q.color) + pick(s.color);
        };
        if (!channelFits([](Color4B k) { return int(k.r); }) ||
            !channelFits([](Color4B k) { return int(k.g); }) ||
            !channelFits([](Color4B k) { return int(k.b); }) ||
            !channelFits([](Color4B k) { return int(k.a); })) {
            return false;
        }
    }
    const float minY = std::min({p.y, q.y, r.y}), maxY = std::max({p.y, q.y, r.y});
    int y0 = 0, y1 = 0;
    if (!bandRows(minY, maxY, y0, y1)) {
        return true;
    }
    const float minX = std::min({p.x, q.x, r.x}), maxX = std::max({p.x, q.x, r.x});
    if (!inColumns(minX, maxX)) {
        return true;
    }
    DrawSetup setup;
    if (!setup.prepare(image, p, q, r, uniform, blend, uvBounds, s.color.a == 255)) {
        return true;
    }
    const int x0 = std::max(0, firstCentreAtOrAfter(minX));
    const int x1 = std::min(m_target.width, firstCentreAtOrAfter(maxX));
    for (int y = y0; y < y1; ++y) {
        setup.run(m_target.pixels + static_cast<size_t>(y) * static_cast<size_t>(m_target.stridePixels), y,
                  x0, x1, m_columnFirst, m_columnEnd);
    }
    return true;
}

void SoftwareRasterizer::drawTriangle(const RasterImage* image, const RasterVertex& a, const RasterVertex& b,
                                      const RasterVertex& c, BlendMode blend,
                                      const std::array<float, 4>& uvBounds) {
    const RasterVertex* v[3] = {&a, &b, &c};
    std::sort(v, v + 3, [](const RasterVertex* l, const RasterVertex* r) { return l->y < r->y; });
    int y0 = 0, y1 = 0;
    if (!bandRows(v[0]->y, v[2]->y, y0, y1) ||
        !inColumns(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}))) {
        return;
    }
    DrawSetup setup;
    const bool uniform = sameColour(a.color, b.color) && sameColour(a.color, c.color);
    if (!setup.prepare(image, a, b, c, uniform, blend, uvBounds)) {
        return;
    }
    for (int y = y0; y < y1; ++y) {
        const float yc = static_cast<float>(y) + 0.5f;
        const float xLong = edgeX(v[0], v[2], yc);
        const float xShort = yc < v[1]->y ? edgeX(v[0], v[1], yc) : edgeX(v[1], v[2], yc);
        const int x0 = std::max(0, firstCentreAtOrAfter(std::min(xLong, xShort)));
        const int x1 = std::min(m_target.width, firstCentreAtOrAfter(std::max(xLong, xShort)));
        setup.run(m_target.pixels + static_cast<size_t>(y) * static_cast<size_t>(m_target.stridePixels), y,
                  x0, x1, m_columnFirst, m_columnEnd);
    }
}

} // namespace engine
