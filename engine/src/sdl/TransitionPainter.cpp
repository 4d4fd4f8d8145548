/*
 * Paints one frame of a running scene transition. paint() picks a painter by style; every one
 * except the fade draws one scene straight to the frame, renders the other into a single shared
 * texture, and lays that texture on top as triangles whose shape or alpha follows the progress.
 * The fade needs no texture: it covers one scene with black. The texture and the triangle buffers
 * are static and shared by the painters, so each painter must clear the buffers before filling
 * them and draw the texture before another scene is rendered into it.
 */
#include "sdl/TransitionPainter.h"

#include "engine/RenderTarget.h"
#include "engine/Transition.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace engine {
namespace {

// Tiles across the short side of the frame; the long side gets as many as keep them square.
constexpr int TilesAcross = 12;
// The share of the transition one tile takes to fade; the rest spreads the start times over the tiles.
constexpr float TileFadeSpan = 0.35f;

// clear() empties the vectors but keeps their memory, so the shared instance stops allocating once
// it has held the largest mesh.
struct Buffers {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    void clear() {
        vertices.clear();
        indices.clear();
    }
    // Corners must be given in order around the edge, because the two triangles share the diagonal
    // a-c. Indices count from the vertices already stored: the second quad gets 4, 5, 6 and 4, 6,
    // 7.
    void quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
        const int base = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), {a, b, c, d});
        for (int i : {0, 1, 2, 0, 2, 3}) {
            indices.push_back(base + i);
        }
    }
    // Submits nothing when no quad was added, as when every tile is already gone. The contents
    // stay until the next clear().
    void draw(Renderer& renderer, const Texture* texture) {
        if (!indices.empty()) {
            renderer.drawTriangles(texture, vertices.data(), static_cast<int>(vertices.size()),
                                   indices.data(), static_cast<int>(indices.size()), BlendMode::Normal);
        }
    }
};

RenderTarget& sceneTarget() {
    static RenderTarget target;
    return target;
}

Buffers& buffers() {
    static Buffers b;
    return b;
}

// A transition may hand over a null scene; it simply draws nothing.
void visitScene(Renderer& renderer, Scene* scene, const DrawState& parent) {
    if (scene) {
        scene->visit(renderer, parent);
    }
}

// The scene as the frame would show it, in a texture.
bool renderScene(Renderer& renderer, Scene* scene, const DrawState& parent) {
    RenderTarget& target = sceneTarget();
    // On failure the callers return early and the frame keeps just the scene they drew first. A
    // null scene is no failure: the texture then holds the fill alone.
    if (!target.begin(renderer, RenderTarget::Fill::OpaqueBlack)) {
        return false;
    }
    visitScene(renderer, scene, parent);
    target.end();
    return true;
}

void fillFrame(Renderer& renderer, Color4B color) {
    const Rect r = renderer.frameRectInDesign();
    Buffers& b = buffers();
    b.clear();
    b.quad({{r.minX(), r.minY()}, color, {}}, {{r.maxX(), r.minY()}, color, {}},
           {{r.maxX(), r.maxY()}, color, {}}, {{r.minX(), r.maxY()}, color, {}});
    b.draw(renderer, nullptr);
}

struct TileGrid {
    int columns = 1;
    int rows = 1;
    int widthPixels = 1;
    int heightPixels = 1;
};

// A 720 by 1280 frame gives a tile of 60 pixels, 12 columns and 21 rows (21.3 rounded). Every
// value is at least 1, so the divisions by it here and in drawTiles are valid.
TileGrid tileGrid(const Renderer& renderer) {
    const Size frame = renderer.framePixels();
    TileGrid grid;
    grid.widthPixels = std::max(1, static_cast<int>(std::lround(frame.width)));
    grid.heightPixels = std::max(1, static_cast<int>(std::lround(frame.height)));
    const float tile = static_cast<float>(std::min(grid.widthPixels, grid.heightPixels)) / TilesAcross;
    grid.columns = std::max(1, static_cast<int>(std::lround(static_cast<float>(grid.widthPixels) / tile)));
    grid.rows = std::max(1, static_cast<int>(std::lround(static_cast<float>(grid.heightPixels) / tile)));
    return grid;
}

// How visible each tile stays (1 whole, 0 gone), by column and row (row 0 at the bottom).
using TileVisibility = float (*)(int column, int row, const TileGrid& grid, float progress);

// Distance runs from 0 (first to go) to 1 (last). A tile starts fading at distance * 0.65 and
// needs 0.35 of the progress, so the last one ends exactly at 1. Distance 0.5 at progress 0.5:
// start 0.325, half faded, result 0.5.
float fadeFront(float distance, float progress) {
    const float start = distance * (1.0f - TileFadeSpan);
    return 1.0f - std::clamp((progress - start) / TileFadeSpan, 0.0f, 1.0f);
}

// Counts the steps from the top right tile and divides by the longest such path. With 12 by 21
// tiles the span is 31, so the bottom left tile has distance 1 and goes last.
float fromTopRight(int column, int row, const TileGrid& grid, float progress) {
    const int span = std::max(1, (grid.columns - 1) + (grid.rows - 1));
    return fadeFront(static_cast<float>((grid.columns - 1 - column) + (grid.rows - 1 - row)) /
                         static_cast<float>(span),
                     progress);
}

// The column is ignored, so a whole row fades together, the bottom one first.
float fromBottom(int, int row, const TileGrid& grid, float progress) {
    return fadeFront(static_cast<float>(row) / static_cast<float>(std::max(1, grid.rows - 1)), progress);
}

float fromTop(int, int row, const TileGrid& grid, float progress) {
    return fadeFront(static_cast<float>(grid.rows - 1 - row) / static_cast<float>(std::max(1, grid.rows - 1)),
                     progress);
}

// Tiles are cut on whole frame pixels so neighbours meet without a seam.
void drawTiles(Renderer& renderer, const TileGrid& grid, const std::vector<float>& visibility) {
    const RenderTarget& target = sceneTarget();
    const Rect& frame = target.designRect();
    // Frame pixels run down from the top while design coordinates run up, hence the flip: pixel
    // row 0 maps to the top edge of the design rectangle.
    auto toDesign = [&](float px, float py) {
        return Vec2{frame.minX() + px / static_cast<float>(grid.widthPixels) * frame.size.width,
                    frame.minY() + (1.0f - py / static_cast<float>(grid.heightPixels)) * frame.size.height};
    };
    Buffers& b = buffers();
    b.clear();
    for (int row = 0; row < grid.rows; ++row) {
        // Row 0 is the bottom one; pixel rows run from the top.
        const int top = (grid.rows - 1 - row) * grid.heightPixels / grid.rows;
        // This is the same expression that gives the top of the row below, so both round to the
        // same pixel. With 1280 pixels in 21 rows the top row spans 0 to 60 and the next 60 to
        // 121.
        const int bottom = (grid.rows - row) * grid.heightPixels / grid.rows;
        for (int column = 0; column < grid.columns; ++column) {
            const float visible = visibility[static_cast<size_t>(row * grid.columns + column)];
            if (visible <= 0) {
                continue;
            }
            const int left = column * grid.widthPixels / grid.columns;
            const int right = (column + 1) * grid.widthPixels / grid.columns;
            // White leaves the texture's colours unchanged and only the alpha varies. The rules
            // must stay within 0 to 1 for the product to fit a byte.
            const Color4B color{255, 255, 255, static_cast<uint8_t>(std::lround(255 * visible))};
            const Vec2 s0 = toDesign(static_cast<float>(left), static_cast<float>(bottom));
            const Vec2 s1 = toDesign(static_cast<float>(right), static_cast<float>(top));
            // A fading tile also shrinks towards its centre.
            const Vec2 centre = (s0 + s1) * 0.5f;
            // Only the position shrinks; the second argument of vertex() keeps the full corner, so
            // the tile's whole picture is scaled down instead of cropped. At 0.5 it is half as
            // wide and high, with alpha 128.
            auto at = [&](Vec2 corner) { return centre + (corner - centre) * visible; };
            b.quad(target.vertex(at(s0), s0, color), target.vertex(at({s1.x, s0.y}), {s1.x, s0.y}, color),
                   target.vertex(at(s1), s1, color), target.vertex(at({s0.x, s1.y}), {s0.x, s1.y}, color));
        }
    }
    b.draw(renderer, target.texture());
}

void paintTiles(Renderer& renderer, TransitionScene& transition, const DrawState& parent,
                TileVisibility rule) {
    // The incoming scene goes to the frame first because the remaining tiles of the outgoing one
    // must lie over it.
    visitScene(renderer, transition.incomingScene(), parent);
    if (!renderScene(renderer, transition.outgoingScene(), parent)) {
        return;
    }
    const TileGrid grid = tileGrid(renderer);
    const float p = transition.progress();
    std::vector<float> visibility(static_cast<size_t>(grid.columns * grid.rows));
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            // Stored row by row, the layout drawTiles reads back.
            visibility[static_cast<size_t>(row * grid.columns + column)] = rule(column, row, grid, p);
        }
    }
    drawTiles(renderer, grid, visibility);
}

void paintTurnOffTiles(Renderer& renderer, TransitionScene& transition, const DrawState& parent) {
    visitScene(renderer, transition.incomingScene(), parent);
    if (!renderScene(renderer, transition.outgoingScene(), parent)) {
        return;
    }
    const TileGrid grid = tileGrid(renderer);
    const size_t count = static_cast<size_t>(grid.columns * grid.rows);
    // The order is fixed by the transition's seed: every frame turns off the same first tiles.
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) {
        order[i] = i;
    }
    // Reseeding on each call rebuilds the same shuffle, so growing progress only lengthens the
    // list of tiles turned off and none comes back. The loop below needs at least one tile, which
    // tileGrid guarantees, since count - 1 is unsigned.
    std::mt19937 random(transition.tileSeed());
    for (size_t i = count - 1; i > 0; --i) {
        const size_t j = static_cast<size_t>(random() % (i + 1));
        std::swap(order[i], order[j]);
    }
    // With 252 tiles, progress 0.5 turns off the first 126 of the order and progress 1 all of
    // them. These tiles vanish at once, without fading or shrinking.
    const auto off = static_cast<size_t>(std::floor(transition.progress() * static_cast<float>(count)));
    std::vector<float> visibility(count, 1.0f);
    for (size_t i = 0; i < std::min(off, count); ++i) {
        visibility[order[i]] = 0;
    }
    drawTiles(renderer, grid, visibility);
}

void paintFade(Renderer& renderer, TransitionScene& transition, const DrawState& parent) {
    const float p = transition.progress();
    const bool firstHalf = p < 0.5f;
    visitScene(renderer, firstHalf ? transition.outgoingScene() : transition.incomingScene(), parent);
    // Black rises to full at the midpoint and falls again, which hides the change of scene there.
    // Progress 0.25 shows the outgoing scene under half black, 0.75 the incoming one under the
    // same.
    const float black = firstHalf ? p * 2 : (1 - p) * 2;
    fillFrame(renderer, {0, 0, 0, static_cast<uint8_t>(std::lround(255 * std::clamp(black, 0.0f, 1.0f)))});
}

void paintInOut(Renderer& renderer, TransitionScene& transition, const DrawState& parent) {
    visitScene(renderer, transition.outgoingScene(), parent);
    if (!renderScene(renderer, transition.incomingScene(), parent)) {
        return;
    }
    const RenderTarget& target = sceneTarget();
    const Rect& frame = target.designRect();
    const float p = transition.progress();
    const Vec2 centre{frame.minX() + frame.size.width / 2, frame.minY() + frame.size.height / 2};
    // The window grows from the centre in the frame's proportions: at progress 0.5 it is half as
    // wide and high. Position and source point are equal for each corner, so the incoming scene is
    // uncovered in place, not scaled.
    const Vec2 half{frame.size.width / 2 * p, frame.size.height / 2 * p};
    const Color4B white{255, 255, 255, 255};
    const Vec2 a{centre.x - half.x, centre.y - half.y};
    const Vec2 b{centre.x + half.x, centre.y - half.y};
    const Vec2 c{centre.x + half.x, centre.y + half.y};
    const Vec2 d{centre.x - half.x, centre.y + half.y};
    Buffers& buf = buffers();
    buf.clear();
    buf.quad(target.vertex(a, a, white), target.vertex(b, b, white), target.vertex(c, c, white),
             target.vertex(d, d, white));
    buf.draw(renderer, target.texture());
}

void paintRadial(Renderer& renderer, TransitionScene& transition, const DrawState& parent) {
    visitScene(renderer, transition.outgoingScene(), parent);
    const float p = transition.progress();
    // Nothing is swept yet at progress 0, so the incoming scene need not be rendered.
    if (p <= 0 || !renderScene(renderer, transition.incomingScene(), parent)) {
        return;
    }
    const RenderTarget& target = sceneTarget();
    const Rect& frame = target.designRect();
    const Vec2 centre{frame.minX() + frame.size.width / 2, frame.minY() + frame.size.height / 2};
    const float halfW = frame.size.width / 2;
    const float halfH = frame.size.height / 2;
    constexpr float turn = 2 * std::numbers::pi_v<float>;
    // Angles clockwise from twelve o'clock; the corners are included so the rim follows the frame exactly.
    const float sweep = p * turn;
    std::vector<float> angles;
    constexpr int Steps = 96;
    for (int i = 0; i <= Steps; ++i) {
        angles.push_back(sweep * static_cast<float>(i) / Steps);
    }
    // The arguments are width before height because the angle is measured from straight up. For a
    // 720 by 1280 rectangle it is about 29.4 degrees, and the four corners lie at 29.4, 150.6,
    // 209.4 and 330.6.
    const float cornerAngle = std::atan2(halfW, halfH);
    for (float corner : {cornerAngle, turn / 2 - cornerAngle, turn / 2 + cornerAngle, turn - cornerAngle}) {
        if (corner < sweep) {
            angles.push_back(corner);
        }
    }
    // The corners were appended after the even steps, and the fan joins neighbours in the list, so
    // unsorted angles would give overlapping triangles.
    std::sort(angles.begin(), angles.end());
    // Follows a ray from the centre to whichever edge it meets first. A ray almost parallel to an
    // edge pair gets a huge distance instead of a division by zero, so angle 0 ends at the middle
    // of the top edge.
    auto rim = [&](float angle) {
        const float dx = std::sin(angle);
        const float dy = std::cos(angle);
        const float tx = std::abs(dx) > 1e-6f ? halfW / std::abs(dx) : 1e9f;
        const float ty = std::abs(dy) > 1e-6f ? halfH / std::abs(dy) : 1e9f;
        const float t = std::min(tx, ty);
        return Vec2{centre.x + dx * t, centre.y + dy * t};
    };
    const Color4B white{255, 255, 255, 255};
    Buffers& b = buffers();
    b.clear();
    b.vertices.push_back(target.vertex(centre, centre, white));
    for (float angle : angles) {
        const Vec2 point = rim(angle);
        b.vertices.push_back(target.vertex(point, point, white));
    }
    // Vertex 0 is the centre, and each triangle joins it to two neighbouring rim points. Before
    // the first corner is passed there are 97 rim points and 96 triangles.
    for (int i = 1; i + 1 < static_cast<int>(b.vertices.size()); ++i) {
        b.indices.insert(b.indices.end(), {0, i, i + 1});
    }
    b.draw(renderer, target.texture());
}

// The three fading tile styles differ only in the rule passed to paintTiles. A style without a
// case here would draw nothing at all.
void paint(Renderer& renderer, TransitionScene& transition, const DrawState& parent) {
    switch (transition.style()) {
    case TransitionStyle::FadeThroughBlack:
        paintFade(renderer, transition, parent);
        return;
    case TransitionStyle::TilesFadeTopRight:
        paintTiles(renderer, transition, parent, fromTopRight);
        return;
    case TransitionStyle::TilesTurnOffRandom:
        paintTurnOffTiles(renderer, transition, parent);
        return;
    case TransitionStyle::TilesFadeUp:
        paintTiles(renderer, transition, parent, fromBottom);
        return;
    case TransitionStyle::TilesFadeDown:
        paintTiles(renderer, transition, parent, fromTop);
        return;
    case TransitionStyle::ProgressInOut:
        paintInOut(renderer, transition, parent);
        return;
    case TransitionStyle::ProgressRadialCW:
        paintRadial(renderer, transition, parent);
        return;
    }
}

} // namespace

void installTransitionPainter() {
    setTransitionPainter(&paint);
}

} // namespace engine
