/*
 * Implements the painter on an SDL_Renderer: shapes are drawn with renderer fills and points,
 * images are copied from cached textures, and text is rendered through SDL_ttf into white textures
 * tinted at each draw. A clip stack narrows with each PushClip and must be balanced by PopClip;
 * when its top is empty, clipped_out_ makes the public drawing methods return early. Anti-aliased
 * rounded shapes are built row by row from CornerInset and FillSpan, which lowers alpha for partly
 * covered end pixels. Loaded images, scaled image parts (an LRU with a pixel budget) and rendered
 * text lines (an LRU with a count limit) are cached; ClearCaches drops these but keeps fonts.
 */
#include "platform/skin/sdl/sdl_painter.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/skin/sdl/font_finder.h"
#include "platform/skin/sdl/text_layout.h"
#include "platform/system/debug_output.h"

namespace quillon::skin::sdl {

namespace {

// Overlap of two rectangles, e.g. {0,0,10,10} and {5,5,20,20} give {5,5,10,10}; disjoint inputs
// give the default Rect rather than an inverted one.
Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.Empty())
        return Rect{};
    return r;
}

SDL_Rect ToSdl(const Rect& r) {
    return SDL_Rect{r.left, r.top, r.Width(), r.Height()};
}

// Colours are laid out as alpha, red, green, blue from the top byte down, as SetColor's shifts
// also assume.
std::uint8_t Alpha(Color c) {
    return static_cast<std::uint8_t>(c >> 24);
}

// Key for the font cache and text cache, e.g. face "Sans", size 12, bold and underlined gives
// "Sans|12b-u".
std::string FontKey(const FontSpec& f) {
    std::string key = f.face;
    key += '|';
    key += std::to_string(f.size);
    key += f.bold ? 'b' : '-';
    key += f.italic ? 'i' : '-';
    key += f.underline ? 'u' : '-';
    return key;
}

// A size of zero or less falls back to 12 pixels, and any result is kept within 1..512, so 900
// becomes 512.
int FontPixels(const FontSpec& f) {
    return std::clamp(f.size > 0 ? f.size : 12, 1, 512);
}

}  // namespace

void SdlPainter::TextureDeleter::operator()(SDL_Texture* t) const {
    if (t)
        SDL_DestroyTexture(t);
}

void SdlPainter::SurfaceDeleter::operator()(SDL_Surface* s) const {
    if (s)
        SDL_FreeSurface(s);
}

void SdlPainter::FontDeleter::operator()(TTF_Font* f) const {
    if (f)
        TTF_CloseFont(f);
}

// When TTF_Init fails, ttfStarted_ stays false, so Font caches null for every spec and the
// destructor skips TTF_Quit.
SdlPainter::SdlPainter(SDL_Renderer* renderer) : renderer_(renderer) {
    if (TTF_Init() == 0) {
        ttfStarted_ = true;
    } else {
        sys::DebugTrace("skin: TTF_Init failed: %s\r\n", TTF_GetError());
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SdlPainter::~SdlPainter() {
    // Textures and fonts go before the libraries that made them.
    ClearCaches();
    // Closing fonts needs SDL_ttf still running, so this precedes TTF_Quit.
    fonts_.clear();
    if (ttfStarted_)
        TTF_Quit();
}

void SdlPainter::SetResourcePath(const std::filesystem::path& folder) {
    resourcePath_ = folder;
}

// Each LRU list is cleared with its index so no index entry keeps an iterator into a freed list;
// fonts_ is left alone because fonts hold no renderer textures.
void SdlPainter::ClearCaches() {
    scaledIndex_.clear();
    scaledLru_.clear();
    scaledPixels_ = 0;
    images_.clear();
    textIndex_.clear();
    textLru_.clear();
}

// A limit of 0 is raised to 1; surplus entries are evicted from the back, where the least recently
// used lines sit.
void SdlPainter::SetTextCacheLimit(std::size_t limit) {
    textLimit_ = std::max<std::size_t>(limit, 1);
    while (textLru_.size() > textLimit_) {
        textIndex_.erase(textLru_.back().key);
        textLru_.pop_back();
    }
}

// ---- clipping ----

void SdlPainter::PushClip(const Rect& rect) {
    // The first clip is taken as given, later ones are intersected with the current top, so
    // nesting only narrows: pushing {0,0,100,100} then {50,50,200,200} clips to {50,50,100,100}.
    clips_.push_back(clips_.empty() ? (rect.Empty() ? Rect{} : rect)
                                    : Intersect(clips_.back(), rect));
    ApplyClip();
}

// Popping an empty stack is tolerated and just reapplies the state.
void SdlPainter::PopClip() {
    if (!clips_.empty())
        clips_.pop_back();
    ApplyClip();
}

// With no clip the renderer's clip rect is removed; with an empty top the renderer's clip is left
// as it was and drawing is skipped through clipped_out_ instead.
void SdlPainter::ApplyClip() {
    if (clips_.empty()) {
        clipped_out_ = false;
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Rect& top = clips_.back();
    clipped_out_ = top.Empty();
    if (!clipped_out_) {
        SDL_Rect r = ToSdl(top);
        SDL_RenderSetClipRect(renderer_, &r);
    }
}

// ---- shapes ----

void SdlPainter::SetColor(Color color, float coverage) {
    // Coverage scales the colour's alpha and is rounded: alpha 255 at coverage 0.5 gives 127.5,
    // which lround makes 128.
    float a = static_cast<float>(Alpha(color)) * std::clamp(coverage, 0.0f, 1.0f);
    const auto alpha = static_cast<Uint8>(std::lround(a));
    // An opaque colour is written, not blended: the software renderer then
    // fills whole rows at once instead of mixing pixel by pixel.
    SDL_SetRenderDrawBlendMode(renderer_, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF,
                           alpha);
}

void SdlPainter::FillRect(const Rect& rect, Color color) {
    if (ClippedOut() || rect.Empty() || Alpha(color) == 0)
        return;
    SetColor(color);
    SDL_Rect r = ToSdl(rect);
    SDL_RenderFillRect(renderer_, &r);
}

// Example a = 10.25, b = 14.5: pixel 10 gets coverage 0.75, pixels 11 to 13 are filled opaque, and
// pixel 14 gets 0.5.
void SdlPainter::FillSpan(int y, float a, float b, Color color) {
    if (b <= a)
        return;
    int ia = static_cast<int>(std::floor(a));
    int ib = static_cast<int>(std::floor(b));
    // Both ends in one pixel: a = 3.2, b = 3.7 draws pixel 3 at coverage 0.5.
    if (ia == ib) {
        SetColor(color, b - a);
        SDL_RenderDrawPoint(renderer_, ia, y);
        return;
    }
    float head = static_cast<float>(ia + 1) - a;
    // With a whole-number a, head is 1.0, so ia steps back one and the full run starts at pixel a
    // itself.
    if (head >= 0.999f) {
        --ia;  // the first pixel is fully covered: part of the full run
    } else if (head > 0.0f) {
        SetColor(color, head);
        SDL_RenderDrawPoint(renderer_, ia, y);
    }
    if (ib > ia + 1) {
        SetColor(color);
        SDL_Rect r{ia + 1, y, ib - ia - 1, 1};
        SDL_RenderFillRect(renderer_, &r);
    }
    // When b is a whole number the tail is 0 and pixel b is not touched, keeping the span
    // half-open.
    float tail = b - static_cast<float>(ib);
    if (tail > 0.0f) {
        SetColor(color, tail);
        SDL_RenderDrawPoint(renderer_, ib, y);
    }
}

namespace {

// Horizontal inset of a rounded shape's edge on row y (pixel centre).
float CornerInset(const Rect& r, int radius, int y) {
    if (radius <= 0)
        return 0.0f;
    // dy is the vertical distance from the pixel centre to the corner circle's centre row; rows
    // between the two corner bands have no inset.
    float cy = static_cast<float>(y) + 0.5f;
    float dy = 0.0f;
    if (y < r.top + radius) {
        dy = static_cast<float>(r.top + radius) - cy;
    } else if (y >= r.bottom - radius) {
        dy = cy - static_cast<float>(r.bottom - radius);
    } else {
        return 0.0f;
    }
    float rad = static_cast<float>(radius);
    // Circle equation: with radius 4 and top 0, row 0 gives dy 3.5 and an inset of about 2.06, row
    // 3 gives dy 0.5 and about 0.03.
    return rad - std::sqrt(std::max(0.0f, rad * rad - dy * dy));
}

// A negative radius becomes 0 and no radius exceeds half the shorter side, e.g. 100 x 20 with
// radius 15 gives 10.
int ClampRadius(const Rect& r, int radius) {
    return std::clamp(radius, 0, std::min(r.Width(), r.Height()) / 2);
}

}  // namespace

void SdlPainter::FillRoundRect(const Rect& rect, int radius, Color color) {
    if (ClippedOut() || rect.Empty() || Alpha(color) == 0)
        return;
    int r = ClampRadius(rect, radius);
    if (r == 0) {
        FillRect(rect, color);
        return;
    }
    // The straight middle band is one opaque fill; only the r rows at the top and bottom go
    // through FillSpan.
    FillRect(Rect{rect.left, rect.top + r, rect.right, rect.bottom - r}, color);
    // When r is exactly half the height, top + r equals bottom - r and the jump changes nothing.
    for (int y = rect.top; y < rect.bottom; ++y) {
        if (y == rect.top + r)
            y = rect.bottom - r;  // skip the straight middle band
        float inset = CornerInset(rect, r, y);
        FillSpan(y, static_cast<float>(rect.left) + inset, static_cast<float>(rect.right) - inset,
                 color);
    }
}

void SdlPainter::DrawRect(const Rect& rect, int width, Color color) {
    if (ClippedOut() || rect.Empty() || Alpha(color) == 0 || width <= 0)
        return;
    // Width is held to half of each side rounded up, e.g. a 10 x 3 rect with width 5 draws with w
    // = 2.
    int w = std::min({width, (rect.Width() + 1) / 2, (rect.Height() + 1) / 2});
    SetColor(color);
    SDL_Rect sides[4] = {
        {rect.left, rect.top, rect.Width(), w},
        {rect.left, rect.bottom - w, rect.Width(), w},
        {rect.left, rect.top + w, w, rect.Height() - 2 * w},
        {rect.right - w, rect.top + w, w, rect.Height() - 2 * w},
    };
    // When the height is at most 2w the top and bottom bands already cover every row, and the side
    // pieces, whose height would be zero or less, are left out; they are last in sides for that
    // reason.
    int count = rect.Height() > 2 * w ? 4 : 2;
    SDL_RenderFillRects(renderer_, sides, count);
}

void SdlPainter::DrawRoundRect(const Rect& rect, int radius, int width, Color color) {
    if (ClippedOut() || rect.Empty() || Alpha(color) == 0 || width <= 0)
        return;
    int r = ClampRadius(rect, radius);
    int w = std::min({width, (rect.Width() + 1) / 2, (rect.Height() + 1) / 2});
    if (r == 0) {
        DrawRect(rect, w, color);
        return;
    }
    // The inner edge is the outer one inset by w, with radius r - w so both curves share a centre;
    // a width past the radius leaves square inner corners.
    Rect inner{rect.left + w, rect.top + w, rect.right - w, rect.bottom - w};
    int ri = std::max(0, r - w);
    int band = std::max(r, w);  // rows outside [top+band, bottom-band) have a curved edge
    // Straight side pieces exist only when some rows lie outside both curved bands; otherwise
    // every row goes through the loop.
    if (rect.Height() > 2 * band) {
        FillRect(Rect{rect.left, rect.top + band, rect.left + w, rect.bottom - band}, color);
        FillRect(Rect{rect.right - w, rect.top + band, rect.right, rect.bottom - band}, color);
    }
    for (int y = rect.top; y < rect.bottom; ++y) {
        if (rect.Height() > 2 * band && y == rect.top + band)
            y = rect.bottom - band;
        float oi = CornerInset(rect, r, y);
        float ol = static_cast<float>(rect.left) + oi;
        float orr = static_cast<float>(rect.right) - oi;
        // Rows inside the inner rect draw two spans, outer edge to inner edge on each side; rows
        // above or below it, the top and bottom w rows, are filled across.
        if (y >= inner.top && y < inner.bottom && !inner.Empty()) {
            float ii = CornerInset(inner, ri, y);
            float il = static_cast<float>(inner.left) + ii;
            float ir = static_cast<float>(inner.right) - ii;
            // The max and min keep a span from turning inverted where the inner curve reaches past
            // the outer one.
            FillSpan(y, ol, std::max(ol, il), color);
            FillSpan(y, std::min(orr, ir), orr, color);
        } else {
            FillSpan(y, ol, orr, color);
        }
    }
}

void SdlPainter::DrawLine(int x0, int y0, int x1, int y1, int width, Color color) {
    if (ClippedOut() || Alpha(color) == 0 || width <= 0)
        return;
    // Straight lines leave out their end point, as separators drawn from a
    // control's left to its right edge expect.
    if (y0 == y1 || x0 == x1) {
        Rect r;
        // A horizontal line from x 0 to 10 at y 5 with width 3 fills {0,4,10,7}, rows 4 to 6 and
        // columns 0 to 9; width 2 gives rows 4 and 5.
        int half = width / 2;
        if (y0 == y1) {
            if (x0 == x1)
                return;
            r = Rect{std::min(x0, x1), y0 - half, std::max(x0, x1), y0 - half + width};
        } else {
            r = Rect{x0 - half, std::min(y0, y1), x0 - half + width, std::max(y0, y1)};
        }
        FillRect(r, color);
        return;
    }
    SetColor(color);
    if (width == 1) {
        SDL_RenderDrawLine(renderer_, x0, y0, x1, y1);
        return;
    }
    // Thick diagonal lines become a quadrilateral offset by half the width along the line's
    // normal.
    float dx = static_cast<float>(x1 - x0), dy = static_cast<float>(y1 - y0);
    float len = std::sqrt(dx * dx + dy * dy);
    // For (0,0) to (3,4) with width 4: len is 5, so the offset is (-1.6, 1.2).
    float nx = -dy / len * static_cast<float>(width) / 2.0f;
    float ny = dx / len * static_cast<float>(width) / 2.0f;
    SDL_Color c{static_cast<Uint8>((color >> 16) & 0xFF), static_cast<Uint8>((color >> 8) & 0xFF),
                static_cast<Uint8>(color & 0xFF), Alpha(color)};
    auto vertex = [&](float x, float y) {
        return SDL_Vertex{SDL_FPoint{x, y}, c, SDL_FPoint{0, 0}};
    };
    SDL_Vertex v[4] = {
        vertex(static_cast<float>(x0) + nx, static_cast<float>(y0) + ny),
        vertex(static_cast<float>(x1) + nx, static_cast<float>(y1) + ny),
        vertex(static_cast<float>(x1) - nx, static_cast<float>(y1) - ny),
        vertex(static_cast<float>(x0) - nx, static_cast<float>(y0) - ny),
    };
    // Two triangles, 0-1-2 and 0-2-3, cover the quadrilateral.
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, nullptr, v, 4, indices, 6);
}

// ---- images ----

namespace {

// Scaled copies kept at most (pixels); a full 800 x 572 background is about 0.5 M.
constexpr std::size_t kScaledCachePixels = 16u << 20;
// Larger destinations are scaled by the renderer at each draw instead.
constexpr int kMaxScaledSide = 4096;

}  // namespace

// Relative paths are resolved against resourcePath_; keyOut receives the cache key on hits and
// misses alike.
const SdlPainter::Image& SdlPainter::LoadImage(const std::string& file, std::string* keyOut) {
    std::filesystem::path path(file);
    if (path.is_relative())
        path = resourcePath_ / path;
    // The lexically normal path is the key, so "a/../b.png" and "b.png" share one entry.
    std::string key = path.lexically_normal().string();
    if (keyOut)
        *keyOut = key;
    auto it = images_.find(key);
    if (it != images_.end())
        return it->second;

    Image image;
    // The ARGB8888 copy matches the format Scaled creates its destination surfaces in, so the two
    // can be stretched into one another.
    if (SDL_Surface* loaded = IMG_Load(key.c_str())) {
        image.surface.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0));
        SDL_FreeSurface(loaded);
    }
    if (image.surface) {
        image.width = image.surface->w;
        image.height = image.surface->h;
        image.texture.reset(SDL_CreateTextureFromSurface(renderer_, image.surface.get()));
        if (image.texture)
            SDL_SetTextureBlendMode(image.texture.get(), SDL_BLENDMODE_BLEND);
    }
    if (!image.texture) {
        // Remembered as missing so a broken skin costs one attempt, not one per paint.
        sys::DebugTrace("skin: cannot load image %s: %s\r\n", key.c_str(), SDL_GetError());
        // A failed load is stored with null texture and zero size, so ImageSize reports {0, 0} and
        // DrawImage returns false for it.
        image = Image{};
    }
    // References into an unordered_map survive rehashing, so the returned Image stays valid until
    // ClearCaches.
    return images_.emplace(std::move(key), std::move(image)).first->second;
}

SDL_Texture* SdlPainter::Scaled(const std::string& imageKey, const Image& image,
                                const SDL_Rect& src, int w, int h) {
    // The key adds the source rect and target size to the image key, so each part and size of an
    // image is cached apart.
    std::string key = imageKey;
    for (int v : {src.x, src.y, src.w, src.h, w, h}) {
        key += '|';
        key += std::to_string(v);
    }
    auto it = scaledIndex_.find(key);
    if (it != scaledIndex_.end()) {
        // splice moves the hit to the front without invalidating the iterator held in
        // scaledIndex_.
        scaledLru_.splice(scaledLru_.begin(), scaledLru_, it->second);
        return it->second->texture.get();
    }
    std::unique_ptr<SDL_Surface, SurfaceDeleter> scaled(
        SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!scaled)
        return nullptr;
    // Failing stretches return nullptr, and CopyImagePart then lets the renderer scale the part
    // itself.
    SDL_Rect from = src;
    SDL_Rect to{0, 0, w, h};
    // Bilinear where the source allows it; plain scaling otherwise.
    if (SDL_SoftStretchLinear(image.surface.get(), &from, scaled.get(), &to) != 0 &&
        SDL_SoftStretch(image.surface.get(), &from, scaled.get(), &to) != 0) {
        return nullptr;
    }
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer_, scaled.get()));
    if (!texture)
        return nullptr;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);

    // The budget counts pixels, not bytes; the kScaledCachePixels budget is 16 M.
    std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    scaledPixels_ += pixels;
    scaledLru_.push_front(ScaledEntry{key, std::move(texture), pixels});
    scaledIndex_[key] = scaledLru_.begin();
    // Eviction stops at one entry, and the new entry sits at the front, so a copy larger than the
    // whole budget is still returned.
    while (scaledPixels_ > kScaledCachePixels && scaledLru_.size() > 1) {
        scaledPixels_ -= scaledLru_.back().pixels;
        scaledIndex_.erase(scaledLru_.back().key);
        scaledLru_.pop_back();
    }
    return scaledLru_.front().texture.get();
}

void SdlPainter::CopyImagePart(const std::string& key, const Image& image, const SDL_Rect& src,
                               const SDL_Rect& dst) {
    // The fade DrawImage set on the source texture is copied onto the shared scaled texture, since
    // one cached copy serves draws with different fades.
    Uint8 fade = 255;
    SDL_GetTextureAlphaMod(image.texture.get(), &fade);
    // The renderer's own scaling loses a clipped, strongly enlarged copy (its
    // source part rounds to nothing), so scaled parts are copied 1:1 from a
    // texture made at the destination size.
    if ((src.w != dst.w || src.h != dst.h) && dst.w <= kMaxScaledSide && dst.h <= kMaxScaledSide) {
        if (SDL_Texture* scaled = Scaled(key, image, src, dst.w, dst.h)) {
            SDL_SetTextureAlphaMod(scaled, fade);
            SDL_RenderCopy(renderer_, scaled, nullptr, &dst);
            return;
        }
    }
    // Same-size copies, destinations wider or taller than kMaxScaledSide and failed scaling all
    // use the renderer's own copy.
    SDL_RenderCopy(renderer_, image.texture.get(), &src, &dst);
}

Size SdlPainter::ImageSize(const std::string& file) {
    const Image& image = LoadImage(file);
    return Size{image.width, image.height};
}

// False only when the image cannot be loaded; being clipped out, a zero fade or an empty part
// still count as success.
bool SdlPainter::DrawImage(const Rect& controlRect, const ImageDraw& draw) {
    std::string key;
    const Image& image = LoadImage(draw.file, &key);
    if (!image.texture)
        return false;
    if (ClippedOut() || draw.fade == 0)
        return true;

    Rect imageBounds{0, 0, image.width, image.height};
    // An empty source means the whole image; any other source is cut to the image bounds.
    Rect src = draw.source.Empty() ? imageBounds : Intersect(draw.source, imageBounds);
    Rect dst = controlRect;
    // A non-empty dest is relative to the control's top-left corner.
    if (!draw.dest.Empty()) {
        dst = Rect{controlRect.left + draw.dest.left, controlRect.top + draw.dest.top,
                   controlRect.left + draw.dest.right, controlRect.top + draw.dest.bottom};
    }
    if (src.Empty() || dst.Empty())
        return true;

    SDL_Texture* tex = image.texture.get();
    // Alpha mod lives on the shared texture, so it is set again before every draw of this image.
    SDL_SetTextureAlphaMod(tex, draw.fade);
    // Pushed after the early returns, so this PushClip always meets the PopClip at the end.
    PushClip(controlRect);  // a destination never spills out of its control
    if (!ClippedOut()) {
        const Rect& c = draw.corner;
        // Any positive corner inset switches to a nine-part copy: corners unscaled, edges
        // stretched along one axis, centre in both.
        bool ninePatch = c.left > 0 || c.top > 0 || c.right > 0 || c.bottom > 0;
        if (!ninePatch) {
            CopyImagePart(key, image, ToSdl(src), ToSdl(dst));
        } else {
            // Insets shrink together when the source or the destination is too small.
            int cl = std::min({c.left, src.Width(), dst.Width()});
            // Example: source width 10, destination width 6, left and right insets 4: cl = 4, cr =
            // min(4, 6, 2) = 2, leaving a middle column of width 0 that is skipped.
            int cr = std::min({c.right, src.Width() - cl, dst.Width() - cl});
            int ct = std::min({c.top, src.Height(), dst.Height()});
            int cb = std::min({c.bottom, src.Height() - ct, dst.Height() - ct});
            int sx[4] = {src.left, src.left + cl, src.right - cr, src.right};
            int sy[4] = {src.top, src.top + ct, src.bottom - cb, src.bottom};
            int dx[4] = {dst.left, dst.left + cl, dst.right - cr, dst.right};
            int dy[4] = {dst.top, dst.top + ct, dst.bottom - cb, dst.bottom};
            for (int row = 0; row < 3; ++row) {
                for (int col = 0; col < 3; ++col) {
                    // With hole set the centre cell is not drawn, leaving only the frame.
                    if (draw.hole && row == 1 && col == 1)
                        continue;
                    SDL_Rect s{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
                    SDL_Rect d{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
                    if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0)
                        continue;
                    CopyImagePart(key, image, s, d);
                }
            }
        }
    }
    PopClip();
    return true;
}

// ---- text ----

TTF_Font* SdlPainter::Font(const FontSpec& spec) {
    // Fonts that cannot be opened are cached as null as well, so a missing face is looked up only
    // once.
    std::string key = FontKey(spec);
    auto it = fonts_.find(key);
    if (it != fonts_.end())
        return it->second.get();

    std::unique_ptr<TTF_Font, FontDeleter> font;
    // Without SDL_ttf running no file is searched and null is cached for this key.
    if (ttfStarted_) {
        FontFile file = FindFont(spec.face, spec.bold, spec.italic);
        if (!file.path.empty()) {
            font.reset(TTF_OpenFontIndex(file.path.c_str(), FontPixels(spec), file.index));
        }
        if (font) {
            int style = TTF_STYLE_NORMAL;
            // Bold and italic are added by SDL_ttf only when FindFont sets the synthesise flags;
            // underline always follows the spec.
            if (file.synthesiseBold)
                style |= TTF_STYLE_BOLD;
            if (file.synthesiseItalic)
                style |= TTF_STYLE_ITALIC;
            if (spec.underline)
                style |= TTF_STYLE_UNDERLINE;
            TTF_SetFontStyle(font.get(), style);
        } else {
            sys::DebugTrace("skin: no font for face '%s'\r\n", spec.face.c_str());
        }
    }
    return fonts_.emplace(std::move(key), std::move(font)).first->second.get();
}

int SdlPainter::TextWidth(TTF_Font* font, std::string_view utf8) {
    if (utf8.empty())
        return 0;
    // SDL_ttf needs a null-terminated string, hence the copy; a measuring error counts as width 0.
    std::string s(utf8);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0)
        return 0;
    return w;
}

int SdlPainter::LineHeight(const FontSpec& spec) {
    TTF_Font* font = Font(spec);
    // Without a font the nominal pixel size from FontPixels stands in for the height.
    return font ? TTF_FontHeight(font) : FontPixels(spec);
}

const SdlPainter::TextEntry* SdlPainter::RenderLine(TTF_Font* font, const std::string& fontKey,
                                                    std::string_view line) {
    // The newline separates the font key from the text in the cache key.
    std::string key = fontKey;
    key += '\n';
    key.append(line);
    auto it = textIndex_.find(key);
    if (it != textIndex_.end()) {
        textLru_.splice(textLru_.begin(), textLru_, it->second);
        return &*it->second;
    }
    // Rendered white; the colour is applied per draw, so one entry serves every colour.
    std::string text(line);
    // Rendered in white so the colour and alpha mods applied at draw time give the requested
    // colour.
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface)
        return nullptr;
    TextEntry entry;
    entry.key = key;
    entry.width = surface->w;
    entry.height = surface->h;
    entry.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface));
    SDL_FreeSurface(surface);
    if (!entry.texture)
        return nullptr;
    SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
    textLru_.push_front(std::move(entry));
    textIndex_[key] = textLru_.begin();
    // Only one entry was added, so evicting at most one keeps the count within textLimit_.
    if (textLru_.size() > textLimit_) {
        textIndex_.erase(textLru_.back().key);
        textLru_.pop_back();
    }
    // The pointer stays valid until this entry is evicted; with a limit of 1 the next miss evicts
    // it, so callers use it at once.
    return &textLru_.front();
}

void SdlPainter::DrawText(const Rect& rect, std::string_view utf8, const FontSpec& spec,
                          Color color, unsigned style) {
    if (ClippedOut() || rect.Empty() || utf8.empty())
        return;
    TTF_Font* font = Font(spec);
    if (!font)
        return;
    MeasureFn measure = [&](std::string_view s) { return TextWidth(font, s); };

    std::vector<std::string> lines;
    // For a single line, the pieces BreakLines returns for width 0 are joined with single spaces.
    if (style & kTextSingleLine) {
        std::string one;
        for (const auto& l : BreakLines(utf8, 0, measure)) {
            if (!one.empty())
                one += ' ';
            one += l;
        }
        lines.push_back(std::move(one));
    } else {
        // Lines are wrapped to the rect's width only with kTextWordBreak; otherwise width 0 is
        // passed.
        lines = BreakLines(utf8, (style & kTextWordBreak) ? rect.Width() : 0, measure);
    }
    if (style & kTextEndEllipsis) {
        for (auto& l : lines)
            l = Ellipsize(l, rect.Width(), measure);
    }

    // Block height is line height times line count; centring can start above the rect, e.g. height
    // 40 with three 16-pixel lines gives y = top - 4, and the clip cuts the overflow.
    const int lineHeight = TTF_FontHeight(font);
    const int total = lineHeight * static_cast<int>(lines.size());
    int y = rect.top;
    if (style & kTextVCenter) {
        y = rect.top + (rect.Height() - total) / 2;
    } else if (style & kTextBottom) {
        y = rect.bottom - total;
    }
    // Text colours follow the skin's custom: an alpha of 0 means an opaque colour.
    std::uint8_t alpha = Alpha(color) == 0 ? 255 : Alpha(color);
    // Same key the font cache uses, so cached lines are shared by every draw with an equal spec.
    const std::string fontKey = FontKey(spec);

    // Clipping to rect cuts lines that overflow it horizontally or vertically.
    PushClip(rect);
    for (const auto& line : lines) {
        // Lines entirely above or below the rect, and empty ones, are not rendered, but y still
        // advances for them.
        if (!ClippedOut() && !line.empty() && y < rect.bottom && y + lineHeight > rect.top) {
            if (const TextEntry* entry = RenderLine(font, fontKey, line)) {
                int x = rect.left;
                // Horizontal alignment is worked out per line from its rendered width.
                if (style & kTextCenter) {
                    x = rect.left + (rect.Width() - entry->width) / 2;
                } else if (style & kTextRight) {
                    x = rect.right - entry->width;
                }
                SDL_Texture* tex = entry->texture.get();
                SDL_SetTextureColorMod(tex, (color >> 16) & 0xFF, (color >> 8) & 0xFF,
                                       color & 0xFF);
                SDL_SetTextureAlphaMod(tex, alpha);
                SDL_Rect d{x, y, entry->width, entry->height};
                SDL_RenderCopy(renderer_, tex, nullptr, &d);
            }
        }
        y += lineHeight;
    }
    PopClip();
}

Size SdlPainter::MeasureText(std::string_view utf8, const FontSpec& spec, int width) {
    TTF_Font* font = Font(spec);
    if (!font) {
        // No font installed: a rough guess keeps layouts sensible.
        int px = FontPixels(spec);
        // Byte count times half the pixel size, e.g. 10 bytes at size 12 give 60 x 12.
        return Size{static_cast<int>(utf8.size()) * px / 2, px};
    }
    MeasureFn measure = [&](std::string_view s) { return TextWidth(font, s); };
    Size size;
    // Width is that of the widest wrapped line, and height is the line count times the font
    // height.
    auto lines = BreakLines(utf8, width, measure);
    for (const auto& l : lines)
        size.cx = std::max(size.cx, measure(l));
    size.cy = TTF_FontHeight(font) * static_cast<int>(lines.size());
    return size;
}

}  // namespace quillon::skin::sdl
