/*
 * Lowers the size correction to the ratio of visible to design width where that is smaller.
 */
#include "meditation/GameLayout.h"

#include <algorithm>

float GameLayout::controlScaleFor(float sizeCorrection, float visibleWidth, float designWidth) {
    if (designWidth <= 0 || visibleWidth <= 0) {
        return sizeCorrection;
    }
    return std::min(sizeCorrection, visibleWidth / designWidth);
}
