// The outline of windows with rounded corners.

#include <gtest/gtest.h>

#include "platform/skin/sdl/window_shape.h"

namespace quillon::skin::sdl {
namespace {

TEST(WindowShape, CornersAreQuartersOfTheSkinsEllipse) {
    // A 40 x 20 window with roundcorner="8,8": corner radius 4.
    const struct {
        int x, y;
        bool inside;
    } cases[] = {
        {0, 0, false},  {3, 0, true},   {0, 3, true},    {1, 1, true},    // top left
        {39, 0, false}, {36, 0, true},  {39, 19, false}, {0, 19, false},  // other corners
        {38, 18, true}, {20, 0, true},  {0, 10, true},   {39, 10, true},  // edges
        {20, 10, true}, {-1, 5, false}, {40, 5, false},  {5, 20, false},  // middle, outside
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InsideRoundRect(c.x, c.y, 40, 20, Size{8, 8}), c.inside) << c.x << "," << c.y;
    }
    // No corners: every pixel. Corners wider than the window: an ellipse.
    EXPECT_TRUE(InsideRoundRect(0, 0, 40, 20, Size{0, 0}));
    EXPECT_TRUE(InsideRoundRect(39, 19, 40, 20, Size{8, 0}));
    EXPECT_FALSE(InsideRoundRect(2, 2, 40, 20, Size{1000, 1000}));
    EXPECT_TRUE(InsideRoundRect(20, 1, 40, 20, Size{1000, 1000}));
    EXPECT_TRUE(InsideRoundRect(0, 10, 40, 20, Size{1000, 1000}));
}

TEST(WindowShape, TheMaskIsOpaqueInsideAndClearOutside) {
    SDL_Surface* shape = MakeRoundShape(40, 20, Size{8, 8});
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->w, 40);
    ASSERT_EQ(shape->h, 20);
    int clear = 0;
    for (int y = 0; y < shape->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shape->pixels) +
                                                          y * shape->pitch);
        for (int x = 0; x < shape->w; ++x) {
            const bool opaque = (row[x] >> 24) == 0xFF;
            EXPECT_EQ(opaque, InsideRoundRect(x, y, 40, 20, Size{8, 8})) << x << "," << y;
            clear += (row[x] >> 24) == 0;
        }
    }
    EXPECT_GT(clear, 4);   // each corner loses a few pixels
    EXPECT_LT(clear, 40);  // and no more than its corner
    SDL_FreeSurface(shape);
    EXPECT_EQ(MakeRoundShape(0, 20, Size{8, 8}), nullptr);
}

}  // namespace
}  // namespace quillon::skin::sdl
