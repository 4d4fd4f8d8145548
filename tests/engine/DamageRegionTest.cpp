// The damaged boxes of a frame: few, never overlapping, covering all that was added, or the whole frame.
#include "../../engine/src/Damage.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using engine::DamageRegion;
using engine::PixelBox;

// Boxes are half-open: x0 and y0 belong to a box, x1 and y1 do not, so {10, 10, 60, 60} holds
// pixel 59 but not 60.
bool covered(const DamageRegion& region, int x, int y) {
    for (const PixelBox& box : region.boxes()) {
        if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1) {
            return true;
        }
    }
    return false;
}

TEST(DamageRegion, BoxesCoverWhatWasAddedNeverOverlapAndStayFew) {
    struct Case {
        const char* name;
        std::vector<PixelBox> added;
        bool whole;
    };
    // The dots case starts empty and is filled in the loop below by its name, so renaming a case
    // can change what it tests.
    const Case cases[] = {
        {"nothing", {}, false},
        {"off the frame and empty", {{-50, -50, -1, -1}, {10, 10, 10, 40}, {2000, 0, 2100, 10}}, false},
        {"clipped to the frame", {{-20, -20, 30, 30}}, false},
        {"two overlapping", {{10, 10, 60, 60}, {40, 40, 90, 90}}, false},
        {"a cross, whose join is large", {{0, 300, 1000, 310}, {500, 0, 510, 1000}}, false},
        {"forty scattered dots", {}, false},
        {"most of the frame", {{0, 0, 1000, 800}}, true},
    };
    for (const Case& c : cases) {
        DamageRegion region;
        region.reset(1000, 1000);
        std::vector<PixelBox> added = c.added;
        if (std::string(c.name) == "forty scattered dots") {
            for (int i = 0; i < 40; ++i) {
                // The remainders spread the dots without randomness: i = 1 gives (397, 211), i = 3
                // gives (231, 633). No edge passes 959 + 12 = 971, so the dots lie inside the
                // frame.
                added.push_back(
                    {(i * 397) % 960, (i * 211) % 960, (i * 397) % 960 + 12, (i * 211) % 960 + 12});
            }
        }
        for (const PixelBox& box : added) {
            region.add(box);
        }
        // The coverage check below reads only boxes(), so they must cover the added area even when
        // whole() is true.
        EXPECT_EQ(region.whole(), c.whole) << c.name;
        const std::vector<PixelBox> boxes = region.boxes();
        EXPECT_LE(boxes.size(), static_cast<size_t>(DamageRegion::MaxBoxes)) << c.name;
        for (size_t a = 0; a < boxes.size(); ++a) {
            EXPECT_FALSE(boxes[a].empty()) << c.name;
            EXPECT_TRUE(boxes[a].x0 >= 0 && boxes[a].y0 >= 0 && boxes[a].x1 <= 1000 && boxes[a].y1 <= 1000)
                << c.name;
            for (size_t b = a + 1; b < boxes.size(); ++b) {
                EXPECT_FALSE(boxes[a].overlaps(boxes[b])) << c.name;
            }
        }
        for (const PixelBox& box : added) {
            // Bounds are clipped to the frame, so parts outside it demand no cover and empty boxes
            // give no samples. With steps of 3 a 12-pixel dot is probed at 4 x 4 points.
            for (int y = std::max(0, box.y0); y < std::min(1000, box.y1); y += 3) {
                for (int x = std::max(0, box.x0); x < std::min(1000, box.x1); x += 3) {
                    ASSERT_TRUE(covered(region, x, y)) << c.name << " at " << x << ", " << y;
                }
            }
        }
        EXPECT_EQ(region.empty(),
                  std::string(c.name) == "nothing" || std::string(c.name) == "off the frame and empty")
            << c.name;
    }
}

TEST(DamageRegion, ACrossStaysTwoBoxesAndScatteredDotsStayMuchSmallerThanTheirJoin) {
    DamageRegion cross;
    cross.reset(1000, 1000);
    cross.add({0, 300, 1000, 310});
    cross.add({500, 0, 510, 1000});
    // The arms hold 2 x 10,000 pixels less the shared 100, so 19,900. The limit leaves room for
    // some waste but not for a join of 1,000,000.
    EXPECT_LT(cross.area(), 40000) << "joined into one box it would be the whole frame";

    DamageRegion dots;
    dots.reset(1000, 1000);
    for (int i = 0; i < 40; ++i) {
        dots.add({(i * 397) % 960, (i * 211) % 960, (i * 397) % 960 + 12, (i * 211) % 960 + 12});
    }
    EXPECT_FALSE(dots.whole());
    // Forty dots of 144 pixels make at most 5,760, so merging them into few boxes may waste space,
    // but must stay under 333,333.
    EXPECT_LT(dots.area(), 1000 * 1000 / 3);
}

} // namespace
