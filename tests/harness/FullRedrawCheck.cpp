/*
 * Compares the picture in the director's renderer with one drawn whole from the same game state. A
 * comparison reads the director's pixels, lends the director a second renderer for one extra draw,
 * puts the first back and then compares the bytes. The director must already hold a software
 * renderer when the check is made, because both the constructor and the comparisons fetch it from
 * there.
 */
#include "FullRedrawCheck.h"

#include "engine/Director.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace harness {
namespace {

engine::SdlRenderer& damagedRenderer() {
    auto* renderer = dynamic_cast<engine::SdlRenderer*>(engine::Director::instance().renderer());
    if (!renderer) {
        throw std::logic_error("FullRedrawCheck: the director has no software renderer");
    }
    return *renderer;
}

} // namespace

FullRedrawCheck::FullRedrawCheck(engine::Size framePixels)
    : m_full(engine::SdlRenderer::createHeadless(framePixels)),
      m_partBefore(damagedRenderer().stats().framesDrawnInPart) {
    if (!m_full) {
        throw std::runtime_error("FullRedrawCheck: no headless renderer");
    }
}

// Counts from the value taken at construction, so earlier partial frames are left out: 7 then and
// 12 now gives 5.
uint64_t FullRedrawCheck::framesDrawnInPart() const {
    return damagedRenderer().stats().framesDrawnInPart - m_partBefore;
}

std::string FullRedrawCheck::summary() const {
    return std::to_string(m_compared) + " frames compared, " + std::to_string(framesDrawnInPart()) +
           " of them drawn in part";
}

bool FullRedrawCheck::stepAndCompare(int frames) {
    engine::Director& director = engine::Director::instance();
    for (int i = 0; i < frames; ++i) {
        director.step();
        if (!compareNow()) {
            return false;
        }
    }
    return true;
}

bool FullRedrawCheck::compareNow() {
    engine::Director& director = engine::Director::instance();
    engine::SdlRenderer& damaged = damagedRenderer();
    std::vector<uint8_t> part, whole;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    if (!damaged.readPixels(part, w1, h1)) {
        ADD_FAILURE() << "FullRedrawCheck: the frame cannot be read";
        return false;
    }
    // Drawn without another step(), so that both pictures show the same moment of the game.
    director.setRenderer(m_full.get());
    m_full->presentAgain();
    director.drawNow();
    const bool read = m_full->readPixels(whole, w2, h2);
    // Put back before any return below: damagedRenderer() asks the director, so a leftover swap
    // would make the next comparison set the full renderer against itself.
    director.setRenderer(&damaged);
    ++m_compared;
    if (!read || w1 != w2 || h1 != h2) {
        ADD_FAILURE() << "FullRedrawCheck: frames of " << w1 << "x" << h1 << " and " << w2 << "x" << h2;
        return false;
    }
    if (part == whole) {
        return true;
    }
    size_t differing = 0, first = part.size();
    for (size_t i = 0; i < part.size(); i += 4) {
        if (part[i] != whole[i] || part[i + 1] != whole[i + 1] || part[i + 2] != whole[i + 2] ||
            part[i + 3] != whole[i + 3]) {
            first = std::min(first, i);
            ++differing;
        }
    }
    // Offsets count bytes, four to a pixel: at width 640, offset 5128 is pixel 1282, column 2 of
    // row 2.
    const size_t pixel = first / 4;
    ADD_FAILURE() << "frame " << director.totalFrames() << " (compared frame " << m_compared
                  << ") differs from a "
                  << "whole redraw in " << differing << " pixels; the first at ("
                  << pixel % static_cast<size_t>(w1) << ", " << pixel / static_cast<size_t>(w1) << "): rgba "
                  << int(part[first]) << "," << int(part[first + 1]) << "," << int(part[first + 2]) << ","
                  << int(part[first + 3]) << " instead of " << int(whole[first]) << ","
                  << int(whole[first + 1]) << "," << int(whole[first + 2]) << "," << int(whole[first + 3]);
    return false;
}

} // namespace harness
