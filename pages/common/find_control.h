#pragma once
// Looking up a page's controls once, at initialisation: a missing one is
// reported in the debug output and the page goes on without it.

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

}  // namespace quillon::pages
