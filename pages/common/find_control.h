#pragma once
// Looking up a page's controls once, at initialisation: a missing one is
// reported in the debug output and the page goes on without it.

#include <string>
#include <string_view>

#include "platform/skin/paint_manager.h"
#include "platform/system/debug_output.h"

namespace quillon::pages {

template <typename T>
T* FindPageControl(skin::CPaintManagerUI& pm, std::string_view layout, std::string_view name) {
    T* control = pm.FindControlAs<T>(name);
    if (control == nullptr)
        sys::DebugTrace("%.*s lacks the control %.*s\n", static_cast<int>(layout.size()),
                        layout.data(), static_cast<int>(name.size()), name.data());
    return control;
}

// The name of the n-th of a numbered set of controls: `format` with its "%d"
// replaced by n ("mouse_dpi_btn_%d", 3 -> "mouse_dpi_btn_3"); without one,
// n is appended.
inline std::string NumberedName(std::string_view format, int n) {
    const std::size_t at = format.find("%d");
    std::string name(format.substr(0, at));
    name.append(std::to_string(n));
    if (at != std::string_view::npos)
        name.append(format.substr(at + 2));
    return name;
}

}  // namespace quillon::pages
