#pragma once
// The outline of a window with rounded corners ("roundcorner" of a layout):
// the corners are quarters of an ellipse `corner.cx` wide and `corner.cy`
// high, as the skin gives them. Window systems that can shape a window cut
// away what lies outside.

#include <SDL2/SDL.h>

#include "platform/skin/painter.h"

namespace quillon::skin::sdl {

// Whether the pixel (x, y) of a w x h window lies inside the outline.
bool InsideRoundRect(int x, int y, int w, int h, Size corner);

// The outline as a surface for SDL_SetWindowShape: alpha 255 inside, 0
// outside. nullptr when it cannot be made. The caller frees it.
SDL_Surface* MakeRoundShape(int w, int h, Size corner);

}  // namespace quillon::skin::sdl
