#include "platform/skin/sdl/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>

namespace quillon::skin::sdl {
namespace {

// Xlib's handler is the process's; so is what it chains to.
std::atomic<XErrorHandler> g_before{nullptr};

int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    const XErrorHandler before = g_before.load();
    return before ? before(display, error) : 0;
}

}  // namespace

void LetLateWakeupsPass() {
    const XErrorHandler previous = XSetErrorHandler(OnXError);
    if (previous != OnXError)
        g_before.store(previous);
}

}  // namespace quillon::skin::sdl
