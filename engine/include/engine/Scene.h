#pragma once

#include "engine/Node.h"

namespace engine {

// The root of a screen. Its content size is the design resolution.
class Scene : public Node {
public:
    friend struct Construct;
    static Scene* create();
    std::string typeName() const override { return "Scene"; }

protected:
    Scene();
    bool init() override;
};

// A new scene whose only child is the layer that L::create() builds; null when the layer cannot be built.
template <typename L> Scene* sceneHolding() {
    L* layer = L::create();
    if (!layer) {
        return nullptr;
    }
    Scene* scene = Scene::create();
    if (scene) {
        scene->addChild(layer);
    }
    return scene;
}

// A full-screen container, usually for input and grouping.
class Layer : public Node {
public:
    friend struct Construct;
    static Layer* create();
    std::string typeName() const override { return "Layer"; }

protected:
    Layer();
    bool init() override;
};

// A solid rectangle; its opacity is the fill's alpha and does not cascade to children.
class LayerColor : public Layer {
public:
    friend struct Construct;
    static LayerColor* create(Color4B color);
    static LayerColor* create(Color4B color, float width, float height);
    void draw(Renderer& renderer, const DrawState& state) override;
    std::string typeName() const override { return "LayerColor"; }

protected:
    LayerColor(Color4B color, Size size);
    bool init() override;
    Size m_requestedSize;
};

// A vertical gradient from the start colour at the top to the end colour at the bottom.
class LayerGradient : public LayerColor {
public:
    friend struct Construct;
    static LayerGradient* create(Color4B start, Color4B end);
    Color4B startColor() const { return m_start; }
    Color4B endColor() const { return m_end; }
    void draw(Renderer& renderer, const DrawState& state) override;
    std::string typeName() const override { return "LayerGradient"; }

protected:
    LayerGradient(Color4B start, Color4B end);
    Color4B m_start;
    Color4B m_end;
};

} // namespace engine
