/*
 * Gives the program's windows their window-system class names in two ways. A scoped object sets
 * SDL's class environment variables and restores them when it is destroyed. ApplyIdentity writes
 * an X11 class hint onto an existing window.
 */
#include "platform/skin/sdl/window_identity.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace quillon::skin::sdl {

ScopedIdentityEnvironment::ScopedIdentityEnvironment(const WindowIdentity& identity) {
    Set(m_wayland, identity.appId);
    Set(m_x11, identity.wmClass);
}

ScopedIdentityEnvironment::~ScopedIdentityEnvironment() {
    // Only variables that Set actually wrote are touched. Each gets back its earlier value, or is
    // removed when it had none.
    for (Saved* saved : {&m_wayland, &m_x11}) {
        if (!saved->set)
            continue;
        if (saved->had)
            setenv(saved->name, saved->value.c_str(), 1);
        else
            unsetenv(saved->name);
    }
}

void ScopedIdentityEnvironment::Set(Saved& saved, const std::string& value) {
    // An empty name leaves the variable alone, and `set` stays false, so the destructor skips it.
    if (value.empty())
        return;
    if (const char* old = std::getenv(saved.name)) {
        saved.had = true;
        saved.value = old;
    }
    saved.set = setenv(saved.name, value.c_str(), 1) == 0;
}

void ApplyIdentity(SDL_Window* window, const WindowIdentity& identity) {
    if (window == nullptr || (identity.wmInstance.empty() && identity.wmClass.empty()))
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // On any other subsystem, such as Wayland, or when SDL cannot report it, nothing is done.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // Each half falls back to the other, so giving only wmClass "Quillon" makes both halves
    // "Quillon".
    std::string instance = identity.wmInstance.empty() ? identity.wmClass : identity.wmInstance;
    std::string cls = identity.wmClass.empty() ? identity.wmInstance : identity.wmClass;
    XClassHint hint;
    hint.res_name = instance.data();
    hint.res_class = cls.data();
    XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
    XFlush(info.info.x11.display);
}

}  // namespace quillon::skin::sdl
