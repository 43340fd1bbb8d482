#pragma once
// Which application has the keyboard focus, for the automatic profile switch.
//
// Backends: X11 through the window manager's _NET_ACTIVE_WINDOW (EWMH); wlroots
// compositors through the foreign-toplevel protocol; a scripted one for tests.
// Where the desktop does not tell programs which window has the focus (plain
// X11 without an EWMH window manager, other Wayland compositors) the watcher
// says so (Supported() false) and reports nothing: no guessing.
//
// A real backend watches on a thread of its own that sleeps in poll() until
// the display server sends something (no polling). When the focused
// application changes it posts one message to the window given to Start; a
// burst of changes before the UI thread takes the newest (TakeChange) posts
// once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/messages.h"

namespace quillon::sys {

// What a window tells about its application. Empty fields are unknown; all
// empty: no window has the focus.
struct FocusedApp {
    std::string instance;    // X11 WM_CLASS, first part
    std::string wmClass;     // X11 WM_CLASS, second part
    std::string appId;       // Wayland app id
    std::string executable;  // file name of the program of the window's process

    bool Empty() const {
        return instance.empty() && wmClass.empty() && appId.empty() && executable.empty();
    }
    friend bool operator==(const FocusedApp&, const FocusedApp&) = default;
};

class FocusWatcher {
  public:
    virtual ~FocusWatcher() = default;

    // True while this desktop tells which window has the focus.
    virtual bool Supported() const = 0;
    // Which kind of desktop is watched ("x11", "wayland", "test"; "none").
    virtual std::string_view Kind() const = 0;
    // From now on a change of the focused application posts `message`
    // (wParam 0, lParam 0) to `window`. False when the desktop cannot be
    // watched; may be called once.
    virtual bool Start(WindowHandle window, std::uint32_t message) = 0;
    // The newest focused application; a later change posts again.
    FocusedApp TakeChange();
    // The focused application as last seen, without taking the change.
    FocusedApp Current() const;
    // Names of the applications that have windows now, to offer them by name
    // (sorted, each once regardless of case).
    virtual std::vector<std::string> RunningApps() = 0;

  protected:
    // Where Publish posts; set by the backends' Start before they watch.
    void SetTarget(WindowHandle window, std::uint32_t message);
    // From the watching thread: a new focused application. Posts only when it
    // differs from the last one published and no post waits to be taken.
    void Publish(const FocusedApp& app);

  private:
    mutable std::mutex m_mutex;
    FocusedApp m_current;
    bool m_bPosted = false;
    WindowHandle m_window = 0;
    std::uint32_t m_message = 0;
};

// Reports nothing: this desktop does not tell.
class UnsupportedFocusWatcher final : public FocusWatcher {
  public:
    bool Supported() const override { return false; }
    std::string_view Kind() const override { return "none"; }
    bool Start(WindowHandle, std::uint32_t) override { return false; }
    std::vector<std::string> RunningApps() override { return {}; }
};

// Tests: focus changes as a script says, posted under the real rules.
class ScriptedFocusWatcher final : public FocusWatcher {
  public:
    explicit ScriptedFocusWatcher(bool supported = true) : m_bSupported(supported) {}
    bool Supported() const override { return m_bSupported; }
    std::string_view Kind() const override { return "test"; }
    bool Start(WindowHandle window, std::uint32_t message) override;
    std::vector<std::string> RunningApps() override { return m_running; }

    // The desktop moved the focus to `app` (posts as a real backend would).
    void Focus(const FocusedApp& app) { Publish(app); }
    void SetRunning(std::vector<std::string> names) { m_running = std::move(names); }

  private:
    bool m_bSupported;
    std::vector<std::string> m_running;
};

// The watcher for this session: Wayland when `waylandDisplay` is set (the
// foreign-toplevel protocol, else none: an X11 server there sees only its own
// clients), else X11 when `x11Display` is set, else none.
std::unique_ptr<FocusWatcher> MakeFocusWatcher(std::string_view waylandDisplay,
                                               std::string_view x11Display);

// The X11 watcher on `display` (empty: $DISPLAY). Unsupported while no EWMH
// window manager announces _NET_ACTIVE_WINDOW; it notices one that starts
// later.
std::unique_ptr<FocusWatcher> MakeX11FocusWatcher(std::string_view display);
// The Wayland watcher; null when the compositor cannot be reached or lacks
// the foreign-toplevel protocol.
std::unique_ptr<FocusWatcher> MakeWaylandFocusWatcher(std::string_view display);

// The file name of the program a process runs (/proc/PID/exe, else its
// command name); empty when the process is gone.
std::string ExecutableOfProcess(std::uint32_t pid);

// Sorted, each name once regardless of ASCII case, empty names dropped.
std::vector<std::string> UniqueAppNames(std::vector<std::string> names);

}  // namespace quillon::sys
