#pragma once
// What a control needs to draw itself. The model paints through this interface
// only; the SDL2 backend implements it, the headless backend records or ignores.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon::skin {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
    int cx = 0, cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// 0xAARRGGBB, as the skin's attributes write colours ("#FFRRGGBB").
using Color = std::uint32_t;

// Text alignment and wrapping flags.
enum TextStyle : unsigned {
    kTextLeft = 0x0,
    kTextCenter = 0x1,
    kTextRight = 0x2,
    kTextTop = 0x0,
    kTextVCenter = 0x4,
    kTextBottom = 0x8,
    kTextSingleLine = 0x20,
    kTextWordBreak = 0x10,
    kTextEndEllipsis = 0x8000,
};

// A font as the layouts name it: an id into the window's font list, or -1 for
// the default font.
struct FontSpec {
    std::string face;  // empty: the default face found through fontconfig
    int size = 12;     // pixels
    bool bold = false;
    bool underline = false;
    bool italic = false;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// Part of an image to draw: `source` within the image file (empty = whole
// image), drawn into `dest` relative to the control (empty = the whole control),
// `corner` gives nine-patch insets (all zero = plain stretch), `fade` 0..255.
struct ImageDraw {
    std::string file;  // relative to the resource path
    Rect source;
    Rect dest;
    Rect corner;
    std::uint8_t fade = 255;
    bool hole = false;  // nine-patch without its centre
};

class IPainter {
public:
    virtual ~IPainter() = default;

    // Clipping is a stack; drawing outside the top clip is dropped.
    virtual void PushClip(const Rect& rect) = 0;
    virtual void PopClip() = 0;

    virtual void FillRect(const Rect& rect, Color color) = 0;
    virtual void FillRoundRect(const Rect& rect, int radius, Color color) = 0;
    virtual void DrawRect(const Rect& rect, int width, Color color) = 0;
    virtual void DrawRoundRect(const Rect& rect, int radius, int width, Color color) = 0;
    virtual void DrawLine(int x0, int y0, int x1, int y1, int width, Color color) = 0;
    // Returns false when the image cannot be loaded (the caller carries on).
    virtual bool DrawImage(const Rect& controlRect, const ImageDraw& image) = 0;
    virtual void DrawText(const Rect& rect, std::string_view utf8, const FontSpec& font,
                          Color color, unsigned style) = 0;
    // Size the text takes in the font (single line unless width > 0 wraps it).
    virtual Size MeasureText(std::string_view utf8, const FontSpec& font, int width) = 0;
};

}  // namespace quillon::skin
