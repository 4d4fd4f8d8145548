#pragma once

// How far a frame may be from the one it is compared with (a stored golden picture, or the frame
// another host drew) and still count as the same.
namespace harness {

// A channel may differ by this much; beyond it a pixel counts as different.
constexpr int ChannelTolerance = 10;
// Different pixels allowed, as a share of the frame (antialiasing noise of another FreeType build).
constexpr double DifferentShareAllowed = 0.001;

} // namespace harness
