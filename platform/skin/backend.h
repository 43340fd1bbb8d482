#pragma once
// What a window system gives the skin model: native windows, the screen, a
// wait that also wakes on posted messages, repainting, and tray icons. The
// model (controls, layout, notifications, timers, modal loops) knows nothing
// else of the window system. The headless backend keeps everything in memory;
// the SDL2 backend draws and turns real input into user actions.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/skin/painter.h"
#include "platform/skin/ui_base.h"
#include "platform/system/clock.h"

namespace quillon::skin {

class CWindowWnd;

enum class WindowKind {
    kNormal,    // a top-level window or dialog
    kMenu,      // a pop-up menu: closes when the user clicks elsewhere
    kDropDown,  // a combo box's drop-down list: likewise
};

class INativeWindow;

struct NativeWindowParams {
    CWindowWnd* window = nullptr;    // the model's window; paint and input go to it
    INativeWindow* owner = nullptr;  // kept above this one; nullptr: top level
    std::string className;
    std::string title;
    std::uint32_t style = 0;    // WS_* bits
    std::uint32_t exStyle = 0;  // WS_EX_* bits
    Rect rect;                  // screen coordinates
    WindowKind kind = WindowKind::kNormal;
};

// One native window. The model's CWindowWnd holds the truth about its place
// and state and tells the native window; destroying the object closes the
// native window at once.
class INativeWindow {
  public:
    virtual ~INativeWindow() = default;

    virtual void Show(bool activate) = 0;
    virtual void Hide() = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;       // from minimised to shown
    virtual void BringToFront() = 0;  // raise and give the keyboard focus
    virtual void SetRect(const Rect& screenRect) = 0;
    virtual void SetTopMost(bool topMost) = 0;
    // A window whose modal dialog runs takes no input.
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetTitle(const std::string& utf8) = 0;
    // A PNG file; an empty path or a file that cannot be read: no icon.
    virtual void SetIcon(const std::string& pngPath) = 0;
    // Rounded corners of the window's shape (0,0: square).
    virtual void SetRoundCorner(Size radius) = 0;
    // Where a press drags the window (client coordinates; empty: nowhere),
    // minus the controls that take the mouse, which the model reports through
    // CWindowWnd::IsCaptionPoint.
    virtual void SetCaptionArea(const Rect& clientRect) = 0;
    // Part of the client area must be redrawn. The backend merges requests and
    // repaints later through CWindowWnd::PaintClient.
    virtual void Invalidate(const Rect& clientRect) = 0;
    // Text input (an edit field has the focus): start or stop it; `caret` is
    // where candidate windows may go.
    virtual void SetTextInput(bool active, const Rect& caret) {
        (void)active;
        (void)caret;
    }
};

// A notification-area icon.
class INativeTrayIcon {
  public:
    virtual ~INativeTrayIcon() = default;  // removes the icon
    virtual void SetIcon(const std::string& pngPath) = 0;
    virtual void SetTip(const std::string& utf8) = 0;
    virtual void SetVisible(bool visible) = 0;
};

struct TrayParams {
    std::string iconPng;  // empty or unreadable: an icon without an image
    std::string tip;
    // Called with WM_LBUTTONUP, WM_RBUTTONUP, WM_LBUTTONDBLCLK, ... when the user
    // uses the icon; CTrayIcon turns it into its callback message.
    std::function<void(std::uint32_t mouseMessage)> onMouse;
};

class IWindowBackend {
  public:
    virtual ~IWindowBackend() = default;

    virtual std::unique_ptr<INativeWindow> CreateNativeWindow(const NativeWindowParams& params) = 0;
    virtual std::unique_ptr<INativeTrayIcon> CreateTrayIcon(const TrayParams& params) = 0;

    // The usable part of the screen, in screen coordinates.
    virtual Rect WorkArea() const = 0;
    virtual Point CursorPos() const = 0;

    // Sleeps until native input arrives, a message is posted to the calling
    // thread's queue (sys::MessageQueue::SetPostHook or Wake may serve), or the
    // clock reaches `deadline` (sys::kNoDeadline: no time limit). Returns at
    // once when any of them is already there. Waits through sys::GetClock() so
    // the virtual clock jumps to the deadline.
    virtual void WaitForEvents(sys::Millis deadline) = 0;
    // Turns pending native input into user actions (user_actions.h); true when
    // it handled any.
    virtual bool DispatchEvents() = 0;
    // Repaints what the windows invalidated; the loop calls it before it waits.
    virtual void Flush() = 0;

    // Size of text in a font, for layouts that fit their content (menus,
    // auto-sized labels). The default estimates it from the font size; a
    // backend that draws text measures it for real.
    virtual Size MeasureText(std::string_view utf8, const FontSpec& font, int width);
};

// The backend of the UI thread: the headless one unless another was set.
IWindowBackend& GetBackend();
// Installs a backend (not owned); nullptr returns to the headless one. Set it
// before creating windows.
void SetBackend(IWindowBackend* backend);

}  // namespace quillon::skin
