#pragma once

// Layout rules that the meditation scene and the thought field inside it share, so that the field
// needs nothing of the scene that hosts it. Fractions are of the visible area.
class GameLayout {
public:
    // Height of the top bar's menu button and feather count, as a share of the visible height.
    static constexpr float TopBarLine = 0.945f;
    // The scale of the scene's controls: the size correction, but never wider, in proportion to the
    // visible width, than on a 9:16 screen (taller screens have a narrower visible area). A
    // non-positive width keeps the size correction.
    static float controlScaleFor(float sizeCorrection, float visibleWidth, float designWidth);
};
