/*
 * Checks DirtyRegion, which keeps changed areas as a few disjoint rectangles. Overlapping
 * additions merge, distant ones stay apart, and the set can be pruned by covering rectangles and
 * clipped.
 */
#include "platform/skin/sdl/dirty_region.h"

#include <gtest/gtest.h>

namespace quillon::skin::sdl {
namespace {

TEST(DirtyRegion, KeepsDistantChangesApartAndMergesOverlaps) {
    DirtyRegion region;
    region.Add(Rect{0, 0, 10, 10});
    region.Add(Rect{0, 500, 10, 510});
    EXPECT_EQ(region.Rects().size(), 2u);
    // Two 10 by 10 rectangles 490 apart give an area of 100 + 100.
    EXPECT_EQ(region.Area(), 200);

    region.Add(Rect{2, 2, 5, 5});  // inside the first: nothing new
    EXPECT_EQ(region.Area(), 200);
    region.Add(Rect{5, 5, 20, 10});  // overlaps the first: one rectangle
    EXPECT_EQ(region.Rects().size(), 2u);
    EXPECT_TRUE(region.CoveredBy(Rect{0, 0, 20, 510}));
    region.Add(Rect{});
    EXPECT_EQ(region.Rects().size(), 2u);

    // Only the lower rectangle lies inside the given one, so it is removed. The one that remains
    // is the merge of {0,0,10,10} and {5,5,20,10}.
    region.RemoveCovered({Rect{0, 490, 50, 520}});
    ASSERT_EQ(region.Rects().size(), 1u);
    EXPECT_EQ(region.Rects()[0], (Rect{0, 0, 20, 10}));
    region.ClipTo(Rect{0, 0, 8, 8});
    // Clipping to 8 by 8 leaves 64.
    EXPECT_EQ(region.Area(), 64);
}

// Forty 5 by 5 rectangles, each 20 right and 13 down from the last, must fold into at most
// kMaxRects. Each added rectangle must lie inside one of the results, and no two results may
// overlap, though they may share edges.
TEST(DirtyRegion, StaysSmallAndCoversEverythingAdded) {
    DirtyRegion region;
    for (int i = 0; i < 40; ++i)
        region.Add(Rect{i * 20, i * 13, i * 20 + 5, i * 13 + 5});
    EXPECT_LE(region.Rects().size(), DirtyRegion::kMaxRects);
    for (int i = 0; i < 40; ++i) {
        Rect added{i * 20, i * 13, i * 20 + 5, i * 13 + 5};
        bool covered = false;
        for (const Rect& r : region.Rects()) {
            covered |= added.left >= r.left && added.top >= r.top && added.right <= r.right &&
                       added.bottom <= r.bottom;
        }
        EXPECT_TRUE(covered) << i;
    }
    // Disjoint.
    const auto& rects = region.Rects();
    for (std::size_t a = 0; a < rects.size(); ++a)
        for (std::size_t b = a + 1; b < rects.size(); ++b) {
            EXPECT_TRUE(rects[a].right <= rects[b].left || rects[b].right <= rects[a].left ||
                        rects[a].bottom <= rects[b].top || rects[b].bottom <= rects[a].top);
        }
}

}  // namespace
}  // namespace quillon::skin::sdl
