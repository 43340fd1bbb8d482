#include "platform/skin/sdl/window_shape.h"

#include <algorithm>

namespace quillon::skin::sdl {

bool InsideRoundRect(int x, int y, int w, int h, Size corner) {
    if (x < 0 || y < 0 || x >= w || y >= h)
        return false;
    // Semi-axes of the corner ellipse, no more than half the window.
    const double rx = std::min(std::max(corner.cx, 0), w) / 2.0;
    const double ry = std::min(std::max(corner.cy, 0), h) / 2.0;
    if (rx <= 0 || ry <= 0)
        return true;
    // Pixel centre, measured from the nearest corner's ellipse centre.
    const double px = x + 0.5, py = y + 0.5;
    double dx = 0, dy = 0;
    if (px < rx) {
        dx = rx - px;
    } else if (px > w - rx) {
        dx = px - (w - rx);
    }
    if (py < ry) {
        dy = ry - py;
    } else if (py > h - ry) {
        dy = py - (h - ry);
    }
    if (dx == 0 || dy == 0)
        return true;  // along an edge, not in a corner
    return (dx * dx) / (rx * rx) + (dy * dy) / (ry * ry) <= 1.0;
}

SDL_Surface* MakeRoundShape(int w, int h, Size corner) {
    if (w <= 0 || h <= 0)
        return nullptr;
    SDL_Surface* shape = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!shape)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        auto* row =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(shape->pixels) + y * shape->pitch);
        for (int x = 0; x < w; ++x)
            row[x] = InsideRoundRect(x, y, w, h, corner) ? 0xFFFFFFFFu : 0x00000000u;
    }
    return shape;
}

}  // namespace quillon::skin::sdl
