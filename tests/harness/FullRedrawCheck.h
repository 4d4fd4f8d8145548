#pragma once

#include "engine/SdlRenderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace harness {

// Checks the renderer that draws only where a frame changed against a whole redraw: after each step the
// director's renderer (which drew the frame over the one before, in its damaged rectangles only) and a
// second renderer of the same size, made to draw the same world in full, must hold the very same bytes.
// Needs a harness made with render and drawEveryFrame set.
class FullRedrawCheck {
public:
    explicit FullRedrawCheck(engine::Size framePixels);

    // Steps one frame at a time, comparing after each; false (with a test failure naming the frame and
    // the first differing pixel) at the first frame that differs.
    bool stepAndCompare(int frames);
    bool compareNow();

    // Frames compared, and of those the ones the director's renderer drew only in part: a check that
    // never saw a partial frame checked nothing of the damage.
    int framesCompared() const { return m_compared; }
    uint64_t framesDrawnInPart() const;
    std::string summary() const;

private:
    std::unique_ptr<engine::SdlRenderer> m_full;
    uint64_t m_partBefore = 0;
    int m_compared = 0;
};

} // namespace harness
