#pragma once
// The notification-area icon of the SDL backend.

#include <memory>

#include "platform/skin/backend.h"

namespace quillon::skin::sdl {

// An icon in the desktop's notification area where the desktop offers one;
// otherwise an icon that only keeps its state (the program still runs).
std::unique_ptr<INativeTrayIcon> CreateDesktopTrayIcon(const TrayParams& params);

}  // namespace quillon::skin::sdl
