#pragma once
// The name the window system knows the program's windows by, so that the
// desktop matches them with the program's .desktop file and icon: the X11
// WM_CLASS (instance and class) and the Wayland app id.

#include <SDL2/SDL.h>

#include <string>

namespace quillon::skin::sdl {

struct WindowIdentity {
    std::string appId;       // Wayland, e.g. "quillon"
    std::string wmInstance;  // X11 WM_CLASS instance, e.g. "quillon"
    std::string wmClass;     // X11 WM_CLASS class, e.g. "Quillon"
};

// SDL 2.26 reads the class names from the environment while its video starts
// (SDL_VIDEO_WAYLAND_WMCLASS, SDL_VIDEO_X11_WMCLASS): this sets them for the
// lifetime of the object and then puts back what was there, so that programs
// we start do not inherit them. Empty names leave SDL's defaults.
class ScopedIdentityEnvironment {
  public:
    explicit ScopedIdentityEnvironment(const WindowIdentity& identity);
    ~ScopedIdentityEnvironment();
    ScopedIdentityEnvironment(const ScopedIdentityEnvironment&) = delete;
    ScopedIdentityEnvironment& operator=(const ScopedIdentityEnvironment&) = delete;

  private:
    struct Saved {
        explicit Saved(const char* variable) : name(variable) {}
        const char* name;
        bool set = false;
        bool had = false;
        std::string value;
    };
    void Set(Saved& saved, const std::string& value);
    Saved m_wayland{"SDL_VIDEO_WAYLAND_WMCLASS"};
    Saved m_x11{"SDL_VIDEO_X11_WMCLASS"};
};

// SDL gives an X11 window one name for both halves of WM_CLASS: this sets
// the instance and class apart, before the window is first mapped. Nothing
// elsewhere (Wayland took the app id at start).
void ApplyIdentity(SDL_Window* window, const WindowIdentity& identity);

}  // namespace quillon::skin::sdl
