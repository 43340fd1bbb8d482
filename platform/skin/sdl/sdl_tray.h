#pragma once
// The notification-area icon of the SDL backend: a StatusNotifierItem on the
// session D-Bus, which today's Linux panels show. Where there is no session
// bus or no panel that hosts such items, an icon that only keeps its state
// (the program still runs and can be reached by starting it again).

#include <memory>

#include "platform/skin/backend.h"
#include "platform/skin/sdl/ui_tasks.h"

namespace quillon::skin::sdl {

// `tasks` carries the icon's clicks from its D-Bus thread to the UI thread.
std::unique_ptr<INativeTrayIcon> CreateDesktopTrayIcon(const TrayParams& params,
                                                       std::shared_ptr<UiTasks> tasks);

// The StatusNotifierItem alone; nullptr when the session bus or a host is
// missing. `requireHost` false registers even without a host (tests).
std::unique_ptr<INativeTrayIcon> CreateStatusNotifierItem(const TrayParams& params,
                                                          std::shared_ptr<UiTasks> tasks,
                                                          bool requireHost = true);

}  // namespace quillon::skin::sdl
