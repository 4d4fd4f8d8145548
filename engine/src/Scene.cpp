/*
 * Provides nodes that start at the Director's window size, two of which paint themselves:
 * LayerColor with one colour, LayerGradient with a vertical blend of two. The create functions
 * construct and init through createAndInit, and draw later turns the content size and the
 * DrawState into one quad for the renderer.
 */
#include "engine/Scene.h"

#include "engine/Director.h"
#include "engine/Renderer.h"

namespace engine {

Scene* Scene::create() {
    return createAndInit<Scene>();
}
Scene::Scene() = default;
bool Scene::init() {
    setContentSize(Director::instance().winSize());
    return true;
}

Layer* Layer::create() {
    return createAndInit<Layer>();
}
Layer::Layer() = default;
bool Layer::init() {
    setContentSize(Director::instance().winSize());
    return true;
}

LayerColor* LayerColor::create(Color4B color) {
    return createAndInit<LayerColor>(color, Size{});
}
LayerColor* LayerColor::create(Color4B color, float width, float height) {
    return createAndInit<LayerColor>(color, Size{width, height});
}

LayerColor::LayerColor(Color4B color, Size size) : m_requestedSize(size) {
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
    setCascadeOpacityEnabled(false);
    setCascadeColorEnabled(false);
}

bool LayerColor::init() {
    if (!Layer::init()) {
        return false;
    }
    // One positive side is enough for the requested size to apply; the empty Size passed by the
    // colour-only create keeps the window size.
    if (m_requestedSize.width > 0 || m_requestedSize.height > 0) {
        setContentSize(m_requestedSize);
    }
    return true;
}

namespace {

// Corners pass through the world transform here. The bottom colour sits at y = 0 and the top
// colour at y = height.
void drawQuad(Renderer& renderer, const DrawState& state, Size size, Color4B top, Color4B bottom) {
    const Vertex vertices[4] = {
        {state.world.apply({0, 0}), bottom, {0, 1}},
        {state.world.apply({size.width, 0}), bottom, {1, 1}},
        {state.world.apply({size.width, size.height}), top, {1, 0}},
        {state.world.apply({0, size.height}), top, {0, 0}},
    };
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    renderer.drawTriangles(nullptr, vertices, 4, indices, 6, BlendMode::Normal);
}

Color4B withOpacity(Color4B c, const DrawState& state) {
    // The product is computed as int, so it cannot wrap at 8 bits: alpha 128 at opacity 128 gives
    // 16384 / 255 = 64.
    return {c.r, c.g, c.b, static_cast<uint8_t>(c.a * state.opacity / 255)};
}

} // namespace

void LayerColor::draw(Renderer& renderer, const DrawState& state) {
    const Color4B fill{state.color.r, state.color.g, state.color.b, state.opacity};
    drawQuad(renderer, state, contentSize(), fill, fill);
}

LayerGradient* LayerGradient::create(Color4B start, Color4B end) {
    return createAndInit<LayerGradient>(start, end);
}

LayerGradient::LayerGradient(Color4B start, Color4B end)
    : LayerColor(start, Size{}), m_start(start), m_end(end) {
    // The colours carry their own alpha; the node's opacity scales both.
    setColor(Color3B::white());
    // The base constructor made start's alpha the node's opacity; left so, draw would apply it to
    // start twice and to end as well.
    setOpacity(255);
}

void LayerGradient::draw(Renderer& renderer, const DrawState& state) {
    drawQuad(renderer, state, contentSize(), withOpacity(m_start, state), withOpacity(m_end, state));
}

} // namespace engine
