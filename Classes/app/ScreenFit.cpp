#include "app/ScreenFit.h"

#include "engine/Director.h"

#include <algorithm>

namespace {

// A 9:16 frame shows the design width less under a unit (576 of 577 at 1080 x 1920): at this slack
// or closer the whole width counts as shown.
constexpr float WholeWidthSlack = 1.0f;

} // namespace

float ScreenFit::controlScaleFor(float sizeCorrection, float visibleWidth, float designWidth) {
    if (designWidth <= 0 || visibleWidth <= 0 || visibleWidth >= designWidth - WholeWidthSlack) {
        return sizeCorrection;
    }
    return std::min(sizeCorrection, visibleWidth / designWidth);
}

float ScreenFit::controlScale(float sizeCorrection) {
    const engine::Director& director = engine::Director::instance();
    const engine::GLView* view = director.openGLView();
    return controlScaleFor(sizeCorrection, director.visibleSize().width,
                           view ? view->designResolutionSize().width : 0);
}
