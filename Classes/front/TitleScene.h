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
    // The box that asks before the game ends, over everything, the band included.
    static constexpr int QuitBoxTag = 1100;

    // A scene holding one title layer; null when the layer cannot be built.
    static engine::Scene* createScene();
    static TitleScene* create();

    // The three entries, told apart by the sender's tag.
    void callbackMenu(engine::Node* sender);
    // Title music and the banner once the entry transition is over.
    void onEnterTransitionDidFinish() override;
    // The back key: on Android it ends the game, as the platform's back key does on a first screen;
    // where it is Escape or a mouse button, a stray press must not end it, so it asks first. With
    // the box open it answers NO.
    void onBackKey();

    std::string typeName() const override { return "TitleScene"; }

protected:
    TitleScene();
    ~TitleScene() override;
    bool init() override;

private:
    // The three entries, their lowest one clear of the band whose top edge is at adTop.
    void createMenu(float adTop);
    // The scale, lowered where the picture would take more than widthShare of the visible width.
    float widthFitted(float scale, float unscaledWidth, float widthShare) const;
    void setKeyListener();
    // YES in the box: the game ends.
    void selectedQuit();
    engine::Vec2 screenPoint(float a, float b) const;

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;
    // A scene change is on its way: further taps only play their sound.
    bool m_Leaving = false;
};
