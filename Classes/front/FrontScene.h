#pragma once

#include "engine/Menu.h"
#include "engine/Scene.h"

#include <string>

namespace engine {
class Sprite;
}

// What the chapter select and the options share: an opaque black layer over the visible area,
// screen points as fractions of it, the button back to the title and the 0.8 s fade out.
class FrontScene : public engine::LayerColor {
public:
    friend struct engine::Construct;

    // Band `band` of `count` equal horizontal bands of a picture, band 0 at the top; null when missing.
    static engine::Sprite* pictureBand(const std::string& file, int band, int count);

protected:
    FrontScene();
    bool init() override;

    // The screen point (a, b): fractions of the visible size from the visible origin.
    engine::Vec2 screenPoint(float a, float b) const;
    // "title_back.png" at the middle of the left edge, 0.17 of the height up, in its own menu.
    void addTitleBackButton(int menuTag, int buttonTag, engine::MenuItemSprite::Callback callback);
    // Fades out to the scene; false (and this scene stays) when it could not be built.
    bool fadeTo(engine::Scene* next);
    // A scene change is on its way: taps and keys do nothing more.
    bool isLeaving() const { return m_Leaving; }

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;

private:
    bool m_Leaving = false;
};
