#pragma once

// How what a player reads or touches is sized on the screen shape at hand. The screen is filled and
// what overflows is cropped, so a screen taller than 9:16 shows less than the design width, while the
// size correction grows with the height: on such a screen a control would take a larger share of a
// narrower visible area than on the 9:16 screen it was drawn for.
class ScreenFit {
public:
    // The size correction, but on a screen taller than 9:16 never wider, in proportion to the
    // visible width, than on 9:16: the control keeps the share of the width (and the margins) it has
    // there. On 9:16 and wider shapes (3:4) this is the size correction itself.
    static float controlScale(float sizeCorrection);
    // The same rule for given widths (design units); a non-positive width keeps the size correction.
    static float controlScaleFor(float sizeCorrection, float visibleWidth, float designWidth);
};
