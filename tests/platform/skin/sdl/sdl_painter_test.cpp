/*
 * Tests SdlPainter by drawing through an SDL software renderer into a 200 x 120 ARGB memory
 * surface and reading the pixels back, so no display is needed. Every test starts from a surface
 * cleared to kBackground; Pixel flushes the renderer before each read, and Ink and InkBounds count
 * or bound the pixels that differ from that background. The image tests add a per-process
 * temporary folder, set as the painter's resource path, into which each test writes the PNGs it
 * draws. Across the tests, fills, borders, the clip stack, rounded shapes, lines, images, text and
 * the two caches are checked by exact pixel positions or counts.
 */
#include "platform/skin/sdl/sdl_painter.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace quillon::skin::sdl {
namespace {

constexpr Color kBackground = 0xFF102030;
constexpr Color kRed = 0xFFFF0000;
constexpr Color kGreen = 0xFF00FF00;
constexpr Color kBlue = 0xFF0000FF;
constexpr Color kWhite = 0xFFFFFFFF;

// Rects not passed stay default-constructed. The first draw in DrawsSourcePartIntoDestination
// shows that such empty source and dest rects stretch the whole image over the whole control rect.
ImageDraw Image(const std::string& file, Rect source = {}, Rect dest = {}, Rect corner = {}) {
    ImageDraw d;
    d.file = file;
    d.source = source;
    d.dest = dest;
    d.corner = corner;
    return d;
}

// The face is left empty unless given. MeasuresTextAndFallsBackToTheDefaultFace compares an
// unknown face against this empty-face spec.
FontSpec Font(int size, const std::string& face = "") {
    FontSpec f;
    f.face = face;
    f.size = size;
    return f;
}

// A software renderer drawing into a memory surface: no display needed.
class PainterTest : public ::testing::Test {
  protected:
    // The surface must exist before the software renderer that draws into it, and the renderer
    // before the painter built on it. An ASSERT failing here stops the test before its body runs.
    void SetUp() override {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 200, 120, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr) << SDL_GetError();
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr) << SDL_GetError();
        painter_ = std::make_unique<SdlPainter>(renderer_);
        // Starting from a known colour lets Ink treat anything else as drawn.
        Clear(kBackground);
    }
    // Teardown runs in the reverse order of SetUp: the painter goes first, then its renderer, then
    // the surface. The null checks cover a SetUp that stopped early.
    void TearDown() override {
        painter_.reset();
        if (renderer_)
            SDL_DestroyRenderer(renderer_);
        if (surface_)
            SDL_FreeSurface(surface_);
    }

    void Clear(Color c) {
        // The alpha byte of c is ignored and the clear is always opaque. Red, green and blue come
        // from bits 16, 8 and 0 of the ARGB value.
        SDL_SetRenderDrawColor(renderer_, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 0xFF);
        SDL_RenderClear(renderer_);
    }
    Color Pixel(int x, int y) {
        // The software renderer may batch its draw commands, so it is flushed before the surface
        // memory is read.
        SDL_RenderFlush(renderer_);
        // The pitch is the row length in bytes and can exceed w * 4, so rows are stepped by pitch.
        auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        // Forcing the alpha byte to FF makes the comparisons with the opaque colour constants
        // ignore whatever alpha the surface stores.
        return reinterpret_cast<const Uint32*>(row)[x] | 0xFF000000u;
    }
    // Pixels in `area` that differ from the background.
    int Ink(const Rect& area) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += Pixel(x, y) != kBackground;
        return n;
    }
    Rect InkBounds() {
        // The box starts inverted (left = w, top = h, right = bottom = 0), so the first inked
        // pixel sets all four edges. With no ink at all it stays inverted.
        Rect b{surface_->w, surface_->h, 0, 0};
        for (int y = 0; y < surface_->h; ++y)
            for (int x = 0; x < surface_->w; ++x)
                if (Pixel(x, y) != kBackground) {
                    // Right and bottom are exclusive, hence the + 1.
                    b = Rect{std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1),
                             std::max(b.bottom, y + 1)};
                }
        return b;
    }
    int Everywhere() { return Ink(Rect{0, 0, surface_->w, surface_->h}); }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlPainter> painter_;
};

// A Rect is left, top, right, bottom, with right and bottom excluded. {10, 20, 30, 25} is 20 x 5 =
// 100 pixels, and columns 30 and 9 and row 25 stay clear.
TEST_F(PainterTest, FillRectCoversExactlyItsRect) {
    painter_->FillRect(Rect{10, 20, 30, 25}, kRed);
    EXPECT_EQ(Pixel(10, 20), kRed);
    EXPECT_EQ(Pixel(29, 24), kRed);
    EXPECT_EQ(Pixel(30, 24), kBackground);
    EXPECT_EQ(Pixel(29, 25), kBackground);
    EXPECT_EQ(Pixel(9, 20), kBackground);
    EXPECT_EQ(Everywhere(), 20 * 5);
}

// The top byte of a Color is alpha. 0x00 leaves the black untouched, while 0x80 white over black
// gives a channel near 128, checked to within 2.
TEST_F(PainterTest, ColourAlphaBlendsAndZeroAlphaDrawsNothing) {
    Clear(0xFF000000);
    painter_->FillRect(Rect{0, 0, 10, 10}, 0x00FFFFFF);
    EXPECT_EQ(Pixel(5, 5), 0xFF000000u);
    painter_->FillRect(Rect{0, 0, 10, 10}, 0x80FFFFFF);
    Color c = Pixel(5, 5);
    EXPECT_NEAR(static_cast<int>(c & 0xFF), 128, 2);
}

// A width-2 border stays inside the rect. The outer 40 x 30 = 1200 pixels minus the untouched
// inner 36 x 26 = 936 leaves 264 inked; (50, 25) is just past the right edge.
TEST_F(PainterTest, BorderIsDrawnInsideTheRectAndLeavesTheInside) {
    painter_->DrawRect(Rect{10, 10, 50, 40}, 2, kGreen);
    for (auto [x, y] : {std::pair{10, 10}, {11, 11}, {49, 39}, {48, 25}, {30, 10}, {30, 39}}) {
        EXPECT_EQ(Pixel(x, y), kGreen) << x << "," << y;
    }
    EXPECT_EQ(Pixel(12, 12), kBackground);
    EXPECT_EQ(Pixel(30, 25), kBackground);
    EXPECT_EQ(Pixel(50, 25), kBackground);
    EXPECT_EQ(Everywhere(), 40 * 30 - 36 * 26);
}

// Pushed clips intersect: {0, 0, 50, 50} and {20, 20, 100, 100} leave {20, 20, 50, 50}, so a
// full-surface fill inks exactly 30 x 30 = 900 pixels.
TEST_F(PainterTest, ClipStackIntersectsAndRestores) {
    painter_->PushClip(Rect{0, 0, 50, 50});
    painter_->PushClip(Rect{20, 20, 100, 100});
    painter_->FillRect(Rect{0, 0, 200, 120}, kRed);
    EXPECT_EQ(Ink(Rect{20, 20, 50, 50}), 30 * 30);
    EXPECT_EQ(Everywhere(), 30 * 30);

    // An empty intersection draws nothing at all, neither fill nor text. After the pop, (30, 30)
    // keeps its earlier red.
    painter_->PushClip(Rect{60, 60, 70, 70});  // disjoint from the clip below: nothing
    painter_->FillRect(Rect{0, 0, 200, 120}, kBlue);
    painter_->DrawText(Rect{0, 0, 200, 120}, "Hidden", FontSpec{}, kWhite, 0);
    painter_->PopClip();
    EXPECT_EQ(Pixel(30, 30), kRed);

    painter_->PopClip();
    painter_->PopClip();
    // Three clips were pushed and four pops are made. The extra pop does not fail, and afterwards
    // nothing clips, so a fill far outside the earlier clips lands.
    painter_->PopClip();  // one too many is harmless
    painter_->FillRect(Rect{150, 100, 160, 110}, kBlue);
    EXPECT_EQ(Pixel(155, 105), kBlue);
}

// A radius of 10 leaves the corner pixels at background while edge midpoints are filled. The Ink
// comparison shows no pixel is drawn outside the rect.
TEST_F(PainterTest, RoundedShapesLeaveTheirCorners) {
    painter_->FillRoundRect(Rect{10, 10, 60, 50}, 10, kRed);
    EXPECT_EQ(Pixel(10, 10), kBackground);
    EXPECT_EQ(Pixel(59, 49), kBackground);
    EXPECT_EQ(Pixel(35, 30), kRed);
    EXPECT_EQ(Pixel(10, 30), kRed);
    EXPECT_EQ(Pixel(35, 10), kRed);
    EXPECT_EQ(Ink(Rect{0, 0, 200, 120}), Ink(Rect{10, 10, 60, 50}));

    // For the outline, (100, 30) lies on the left edge within the width of 2, and (103, 30) is
    // past it.
    painter_->DrawRoundRect(Rect{100, 10, 150, 50}, 10, 2, kGreen);
    EXPECT_EQ(Pixel(100, 10), kBackground);
    EXPECT_EQ(Pixel(125, 10), kGreen);
    EXPECT_EQ(Pixel(125, 49), kGreen);
    EXPECT_EQ(Pixel(100, 30), kGreen);
    EXPECT_EQ(Pixel(125, 30), kBackground);
    EXPECT_EQ(Pixel(103, 30), kBackground);
}

// Lines exclude their end point, so x = 10..39 is drawn and x = 40 is not.
TEST_F(PainterTest, LinesLeaveOutTheirEndPoint) {
    painter_->DrawLine(10, 5, 40, 5, 1, kRed);
    EXPECT_EQ(Pixel(10, 5), kRed);
    EXPECT_EQ(Pixel(39, 5), kRed);
    EXPECT_EQ(Pixel(40, 5), kBackground);
    painter_->DrawLine(60, 10, 60, 30, 3, kGreen);
    // A width of 3 centred on x = 60 covers columns 59..61 for rows 10..29, which is 3 x 20 = 60
    // pixels.
    EXPECT_EQ(Ink(Rect{59, 10, 62, 30}), 3 * 20);
    EXPECT_EQ(Pixel(60, 30), kBackground);
    // (120, 40) lies midway along the 45-degree diagonal; (100, 60) is well off it.
    painter_->DrawLine(100, 20, 140, 60, 4, kBlue);
    EXPECT_EQ(Pixel(120, 40), kBlue);
    EXPECT_EQ(Pixel(100, 60), kBackground);
}

// Images are written with SDL2_image into a temporary resource folder.
class PainterImageTest : public PainterTest {
  protected:
    // The folder name carries the process id so parallel test processes do not share files.
    // SetResourcePath makes the file names given to ImageDraw resolve inside it.
    void SetUp() override {
        PainterTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() /
               ("quillon_painter_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        painter_->SetResourcePath(dir_);
    }
    // The base teardown releases the painter before the folder it loaded from is removed.
    void TearDown() override {
        PainterTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    // Writes a w x h PNG whose pixel (x, y) is colour(x, y).
    template <typename F>
    void WritePng(const std::string& name, int w, int h, F colour) {
        // Values are stored in ARGB order, matching the Color constants.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
                    colour(x, y);
        // IMG_SavePNG returns 0 on success.
        ASSERT_EQ(IMG_SavePNG(s, (dir_ / name).c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
    }
    std::filesystem::path dir_;
};

// The 8 x 4 image stretched to 80 x 40 is scaled by 10: x = 5 falls in the red half, x = 75 in the
// blue half, and x = 85 is outside the image.
TEST_F(PainterImageTest, DrawsSourcePartIntoDestination) {
    // Left half red, right half blue.
    WritePng("halves.png", 8, 4, [](int x, int) { return x < 4 ? kRed : kBlue; });
    ImageDraw whole = Image("halves.png");
    EXPECT_TRUE(painter_->DrawImage(Rect{0, 0, 80, 40}, whole));
    EXPECT_EQ(Pixel(5, 20), kRed);
    EXPECT_EQ(Pixel(75, 20), kBlue);
    EXPECT_EQ(Pixel(85, 20), kBackground);

    // The source {4, 0, 8, 4} is the blue right half. The dest is offset from the control's
    // top-left, so {10, 10, 30, 20} lands at screen {110, 60, 130, 70}, which is 20 x 10 = 200
    // pixels.
    ImageDraw part = Image("halves.png", {4, 0, 8, 4}, {10, 10, 30, 20});
    EXPECT_TRUE(painter_->DrawImage(Rect{100, 50, 190, 110}, part));
    EXPECT_EQ(Pixel(110, 60), kBlue);
    EXPECT_EQ(Pixel(129, 69), kBlue);
    EXPECT_EQ(Ink(Rect{100, 50, 190, 110}), 20 * 10);
    // Both draws used the same file, which leaves one cached image. ImageSize reports the file's
    // own 8 x 4 size, not the drawn size.
    EXPECT_EQ(painter_->CachedImageCount(), 1u);
    EXPECT_EQ(painter_->ImageSize("halves.png"), (Size{8, 4}));
}

TEST_F(PainterImageTest, DestinationNeverSpillsOutOfTheControl) {
    WritePng("red.png", 2, 2, [](int, int) { return kRed; });
    // This dest of 110 x 110 starting at -10 exceeds the 20 x 20 control. It is clipped to the
    // control, so exactly 400 pixels are inked.
    ImageDraw big = Image("red.png", {}, {-10, -10, 100, 100});
    painter_->DrawImage(Rect{20, 20, 40, 40}, big);
    EXPECT_EQ(Everywhere(), 20 * 20);
}

TEST_F(PainterImageTest, NinePatchKeepsCornersAndCanLeaveAHole) {
    // 3 x 3: green corners, red edges, blue centre.
    WritePng("nine.png", 3, 3, [](int x, int y) {
        bool ex = x != 1, ey = y != 1;
        return ex && ey ? kGreen : (ex || ey ? kRed : kBlue);
    });
    // A corner of {1, 1, 1, 1} keeps the one-pixel border of the 3 x 3 source. Corners stay
    // corners, edges stretch along their edge, and the centre fills the middle.
    ImageDraw nine = Image("nine.png", {}, {}, {1, 1, 1, 1});
    painter_->DrawImage(Rect{10, 10, 40, 30}, nine);
    EXPECT_EQ(Pixel(10, 10), kGreen);
    EXPECT_EQ(Pixel(39, 29), kGreen);
    EXPECT_EQ(Pixel(25, 10), kRed);
    EXPECT_EQ(Pixel(10, 20), kRed);
    EXPECT_EQ(Pixel(25, 20), kBlue);

    // With hole set, the centre part is skipped and the background shows through.
    nine.hole = true;
    painter_->DrawImage(Rect{100, 10, 130, 30}, nine);
    EXPECT_EQ(Pixel(100, 10), kGreen);
    EXPECT_EQ(Pixel(115, 20), kBackground);
}

TEST_F(PainterImageTest, FadeBlendsAndMissingFileIsReported) {
    Clear(0xFF000000);
    WritePng("white.png", 1, 1, [](int, int) { return kWhite; });
    ImageDraw faded = Image("white.png");
    // A fade of 128 on white over black gives a channel near 128, like alpha 0x80 in a fill.
    faded.fade = 128;
    painter_->DrawImage(Rect{0, 0, 10, 10}, faded);
    EXPECT_NEAR(static_cast<int>(Pixel(5, 5) & 0xFF), 128, 2);

    // Both calls for a missing file return false, so the first failure is not kept as a success.
    // ImageSize then reports 0 x 0.
    EXPECT_FALSE(painter_->DrawImage(Rect{0, 0, 10, 10}, Image("missing.png")));
    EXPECT_FALSE(painter_->DrawImage(Rect{0, 0, 10, 10}, Image("missing.png")));
    EXPECT_EQ(painter_->ImageSize("missing.png"), (Size{0, 0}));
}

// All the text's ink falls inside the box. More than 10 pixels of exact kRed show that fully
// covered glyph pixels take the colour unblended.
TEST_F(PainterTest, TextInksOnlyInsideItsRectInItsColour) {
    const Rect box{20, 30, 120, 60};
    painter_->DrawText(box, "Gallery 123", Font(14), kRed,
                       kTextCenter | kTextVCenter | kTextSingleLine);
    EXPECT_GT(Ink(box), 40);
    EXPECT_EQ(Everywhere(), Ink(box));
    // Full-coverage pixels carry the text colour.
    int pure = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            pure += Pixel(x, y) == kRed;
    EXPECT_GT(pure, 10);
    // Centred: the ink's margins on both sides are about equal.
    Rect ink = InkBounds();
    // Centring is checked by comparing the ink's margins on opposite sides: within 3 pixels
    // horizontally and 4 vertically.
    EXPECT_NEAR(ink.left - box.left, box.right - ink.right, 3);
    EXPECT_NEAR(ink.top - box.top, box.bottom - ink.bottom, 4);

    // A text colour without alpha is drawn opaque, as the skin's colours are written.
    const Rect other{20, 70, 120, 100};
    // The alpha byte here is 0, yet text comes out opaque green. A FillRect with zero alpha draws
    // nothing.
    painter_->DrawText(other, "Gallery", Font(14), 0x0000FF00, kTextSingleLine);
    int green = 0;
    for (int y = other.top; y < other.bottom; ++y)
        for (int x = other.left; x < other.right; ++x)
            green += Pixel(x, y) == kGreen;
    EXPECT_GT(green, 10);
}

// With ellipsis on a single line, nothing of the long label inks outside the 50 x 20 box.
TEST_F(PainterTest, TextTooLongForItsRectIsCutAtTheRect) {
    const Rect box{10, 10, 60, 30};
    painter_->DrawText(box, "A rather long label that cannot fit", FontSpec{}, kWhite,
                       kTextSingleLine | kTextEndEllipsis);
    EXPECT_GT(Ink(box), 0);
    EXPECT_EQ(Everywhere(), Ink(box));

    const Rect wrapped{10, 50, 80, 118};
    painter_->DrawText(wrapped, "words that wrap onto several lines", FontSpec{}, kWhite,
                       kTextWordBreak);
    Rect ink = InkBounds();
    // Ink ending at least 30 pixels below the top means more than one line was laid out. The last
    // two checks keep it within the rect's bottom and right.
    EXPECT_GE(ink.bottom, wrapped.top + 30);  // more than one line
    EXPECT_LE(ink.bottom, wrapped.bottom);
    EXPECT_LE(ink.right, wrapped.right);
}

TEST_F(PainterTest, MeasuresTextAndFallsBackToTheDefaultFace) {
    FontSpec font = Font(16);
    Size one = painter_->MeasureText("Quillon", font, 0);
    Size two = painter_->MeasureText("Quillon Quillon", font, 0);
    EXPECT_GT(one.cx, 0);
    // The two-word string holds two copies plus a space, so it must be wider than twice one copy.
    // The 2 allows for rounding.
    EXPECT_GT(two.cx, one.cx * 2 - 2);
    EXPECT_EQ(one.cy, painter_->LineHeight(font));
    EXPECT_GE(one.cy, 16);

    // A width of one copy plus 2 cannot hold both words, so the text wraps to exactly two lines of
    // one.cy each.
    Size wrapped = painter_->MeasureText("Quillon Quillon", font, one.cx + 2);
    EXPECT_EQ(wrapped.cy, 2 * one.cy);
    EXPECT_LE(wrapped.cx, one.cx + 2);

    Size bigger = painter_->MeasureText("Quillon", Font(32), 0);
    EXPECT_GT(bigger.cx, one.cx);

    FontSpec unknown = Font(16, "No Such Face Anywhere");
    // An unknown face falls back to the default, so it measures the same as Font(16) with an empty
    // face.
    EXPECT_EQ(painter_->MeasureText("Quillon", unknown, 0), one);
}

TEST_F(PainterTest, TextCacheIsBounded) {
    // With a limit of 3, ten distinct strings leave only 3 cached entries. ClearCaches empties the
    // cache completely.
    painter_->SetTextCacheLimit(3);
    for (int i = 0; i < 10; ++i) {
        painter_->DrawText(Rect{0, 0, 200, 40}, "line " + std::to_string(i), FontSpec{}, kWhite, 0);
    }
    EXPECT_EQ(painter_->CachedTextCount(), 3u);
    painter_->ClearCaches();
    EXPECT_EQ(painter_->CachedTextCount(), 0u);
}

}  // namespace
}  // namespace quillon::skin::sdl
