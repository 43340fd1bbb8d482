#include "platform/skin/recoil_plot.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/skin/sdl/sdl_painter.h"

namespace quillon::skin::sdl {
namespace {

constexpr Color kBack = 0xFF1C1D21;
constexpr Color kLine = 0xFF3C7EDB;
constexpr Color kPoint = 0xFFE6E6E6;
constexpr Color kStart = 0xFFE0A030;
constexpr Color kAxis = 0xFF30333A;

TEST(PlotPointsTest, RunningSumsScaledWithEqualAxesAndCentred) {
    // 0,0 -> 0,10 -> 0,20 -> 5,20 in a 101 x 51 area: the height limits the
    // scale to 2.5; the path is 12.5 wide, centred across.
    const auto points = PlotPoints({{0, 10}, {0, 10}, {5, 0}}, Rect{0, 0, 101, 51}, 8);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0], (Point{44, 0}));
    EXPECT_EQ(points[1], (Point{44, 25}));
    EXPECT_EQ(points[2], (Point{44, 50}));
    EXPECT_EQ(points[3], (Point{56, 50}));
    // Nothing to scale: the start alone, in the middle; small paths stop at
    // the largest scale; hostile sums do not overflow.
    EXPECT_EQ(PlotPoints({}, Rect{0, 0, 11, 11}, 4), (std::vector<Point>{{5, 5}}));
    EXPECT_EQ(PlotPoints({{1, 0}}, Rect{0, 0, 101, 11}, 4).back(), (Point{52, 5}));
    const auto far = PlotPoints({{2147483647, 0}, {2147483647, 0}}, Rect{0, 0, 101, 11}, 4);
    EXPECT_EQ(far.back(), (Point{100, 5}));
}

// The plot drawn by the SDL painter into a memory surface.
class RecoilPlotPixelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 120, 120, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr) << SDL_GetError();
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr) << SDL_GetError();
        painter_ = std::make_unique<SdlPainter>(renderer_);
        plot_.SetAttribute("bkcolor", "#FF1C1D21");
        plot_.SetAttribute("linecolor", "#FF3C7EDB");
        plot_.SetAttribute("pointcolor", "#FFE6E6E6");
        plot_.SetAttribute("startcolor", "#FFE0A030");
        plot_.SetAttribute("axiscolor", "#FF30333A");
        plot_.SetAttribute("plotpadding", "10");
        plot_.SetAttribute("timeevery", "0");  // the path alone
        plot_.SetPos(Rect{0, 0, 120, 120});
    }
    void TearDown() override {
        painter_.reset();
        if (renderer_)
            SDL_DestroyRenderer(renderer_);
        if (surface_)
            SDL_FreeSurface(surface_);
    }
    void Paint() {
        plot_.DoPaint(*painter_, Rect{0, 0, 120, 120});
        SDL_RenderFlush(renderer_);
    }
    Color Pixel(int x, int y) const {
        auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        return reinterpret_cast<const Uint32*>(row)[x] | 0xFF000000u;
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlPainter> painter_;
    CRecoilPlotUI plot_;
};

TEST_F(RecoilPlotPixelTest, ThePathRunsDownThenRightFromTheRingedStart) {
    // Ten pulls of (0, 10) then one of (50, 0): the area is 100 x 100 from
    // (10, 10); scale 0.99, the path from (35, 10) down to (35, 109) and right
    // to (84, 109), centred across.
    std::vector<PlotStep> steps(10, PlotStep{0, 10});
    steps.push_back(PlotStep{50, 0});
    plot_.SetSteps(steps);
    Paint();
    const auto points = PlotPoints(steps, plot_.PlotArea(), 4);
    const Point start = points.front();
    const Point corner = points[10];
    const Point end = points.back();
    EXPECT_EQ(start.x, corner.x);
    EXPECT_LT(start.y, corner.y);  // y grows downward
    EXPECT_EQ(corner.y, end.y);
    EXPECT_GT(end.x, corner.x);
    // On the path: between the dots of the vertical leg and on the last leg.
    EXPECT_EQ(Pixel(corner.x, (points[3].y + points[4].y) / 2), kLine);
    EXPECT_EQ(Pixel((corner.x + end.x) / 2, end.y), kLine);
    // The bullets' dots and the ring at the start.
    EXPECT_EQ(Pixel(points[5].x, points[5].y), kPoint);
    EXPECT_EQ(Pixel(end.x, end.y), kPoint);
    EXPECT_EQ(Pixel(start.x, start.y - 5), kStart);
    // Off the path: the background, and the cross hair through the start.
    EXPECT_EQ(Pixel(end.x, start.y + 30), kBack);
    EXPECT_EQ(Pixel(corner.x + 20, start.y + 40), kBack);
    EXPECT_EQ(Pixel(start.x + 30, start.y), kAxis);
    EXPECT_EQ(Pixel(3, 3), kBack);  // the padding stays clear

    // Redrawn after a change: the last leg now goes left, so the whole path
    // shifts right and the old down leg is gone.
    steps.back() = PlotStep{-50, 0};
    plot_.SetSteps(steps);
    Paint();
    const auto moved = PlotPoints(steps, plot_.PlotArea(), 4);
    EXPECT_EQ(Pixel((moved[10].x + moved.back().x) / 2, moved.back().y), kLine);
    EXPECT_EQ(Pixel(moved[10].x, (moved[3].y + moved[4].y) / 2), kLine);
    EXPECT_EQ(Pixel(corner.x, (points[3].y + points[4].y) / 2), kBack);
}

}  // namespace
}  // namespace quillon::skin::sdl
