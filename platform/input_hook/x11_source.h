#pragma once
// Keys and buttons of the X server through XInput2 raw events on the root
// window: every key and button of the master devices, whichever window has
// the focus, with no rights beyond a client's. XCB reports errors per
// request, so no process-wide Xlib error handler is involved.

#include <memory>
#include <string>

#include "platform/input_hook/source.h"

namespace quillon::tovrin {

// `display`: as in DISPLAY; empty takes DISPLAY.
std::unique_ptr<Source> MakeX11Source(std::string display);

// The input event an X raw button gives: false for buttons the hook does not
// report (horizontal wheel, releases of the wheel buttons, ...).
struct RawInput {
    unsigned type = 0;
    unsigned code = 0;
    int value = 0;
};
bool InputOfXButton(unsigned button, bool press, RawInput& out);

}  // namespace quillon::tovrin
