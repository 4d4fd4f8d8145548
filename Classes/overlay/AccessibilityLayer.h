#pragma once

#include "engine/Ref.h"
#include "engine/Scene.h"

#include <string>
#include <vector>

// The accessibility page: a modal layer over any screen (opened from the options, or by a key of
// the desktop) with one row a setting (text size, high contrast, reduced motion, self-voicing) and
// a way out. A tap on a row steps its setting and saves it at once. While the page is open, the
// layers below it hear no touch and no key; closing it posts Notification::AccessibilityChanged so
// that a screen below can take the new settings up.
class AccessibilityLayer : public engine::LayerColor {
public:
    friend struct engine::Construct;

    enum Row : int { TextSizeRow, HighContrastRow, ReducedMotionRow, SelfVoicingRow, RowCount };

    // On the scene; also its z-order: above every layer of every screen.
    static constexpr int LayerTag = 2000;
    static constexpr int TitleTag = 10;
    static constexpr int MenuTag = 20;
    static constexpr int RowButtonTag = 30;   // + row, in the menu
    static constexpr int CloseButtonTag = 40; // in the menu
    static constexpr int RowCaptionTag = 50;  // + row
    static constexpr int CloseCaptionTag = 60;

    // Opens the page over the scene, or returns the one already open there; null without a scene or
    // when the page cannot be built.
    static AccessibilityLayer* openOver(engine::Scene* scene);
    static AccessibilityLayer* openIn(const engine::Scene* scene);

    // What a row shows for the current settings ("文字の大きさ：標準").
    static std::string rowText(int row);

    void callbackRow(engine::Node* sender);
    // Closes the page; the back key does the same.
    void callbackClose(engine::Node* sender);

    std::string typeName() const override { return "AccessibilityLayer"; }

protected:
    AccessibilityLayer();
    bool init() override;

private:
    engine::Vec2 screenPoint(float a, float b) const;
    void addButton(int tag, float b, const std::string& caption, int captionTag);
    void holdLayersBelow(engine::Scene& scene);
    void releaseLayersBelow();

    engine::Size m_VisibleSize;
    engine::Vec2 m_VisibleOrigin;
    // The layers this page paused, resumed when it closes.
    std::vector<engine::RefPtr<engine::Node>> m_Held;
    bool m_Closing = false;
};
