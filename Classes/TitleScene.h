#pragma once

#include "engine/Scene.h"

// The title screen: background, logo, the three entries (start or continue, story selection,
// options) and the advertisement band over an opaque black backdrop.
class TitleScene : public engine::LayerColor {
public:
    friend struct engine::Construct;

    static constexpr int LogoTag = 2;
    static constexpr int MenuTag = 100;
    static constexpr int StartButtonTag = 101;
    static constexpr int SelectButtonTag = 102;
    static constexpr int OptionButtonTag = 103;
    static constexpr int AdBandTag = 1000;

    // A scene holding one title layer; null when the layer cannot be built.
    static engine::Scene* createScene();
    static TitleScene* create();

    // The three entries, told apart by the sender's tag.
    void callbackMenu(engine::Node* sender);
    // Title music and the banner once the entry transition is over.
    void onEnterTransitionDidFinish() override;

    std::string typeName() const override { return "TitleScene"; }

protected:
    TitleScene();
    bool init() override;

private:
    // The three entries, their lowest one clear of the band whose top edge is at adTop.
    void createMenu(float adTop);
    // The scale, lowered where the picture would take more than widthShare of the visible width.
    float widthFitted(float scale, float unscaledWidth, float widthShare) const;
    void setKeyListener();
    engine::Vec2 screenPoint(float a, float b) const;

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;
    // A scene change is on its way: further taps only play their sound.
    bool m_Leaving = false;
};
