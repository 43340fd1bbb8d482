/*
 * Rectangle arithmetic over the painter's Rect, and pointer-sized message parameter types. Window,
 * extended-window and class styles are three separate bit sets, and a few bits overlap between
 * them. WM_QUIT, WM_TIMER and WM_USER take the system layer's numbers rather than literals.
 */
#pragma once
// Small types shared by the skin model and its backends: points, the window
// message numbers and style bits that our windows use (their Win32 values, so
// code written against those numbers keeps them).

#include <cstdint>

#include "platform/skin/painter.h"
#include "platform/system/messages.h"

namespace quillon::skin {

// The defaulted equality compares x and y memberwise.
struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// All four edges move by the same amount, so size is kept; {10,20,30,40} offset by (5,-5) gives
// {15,15,35,35}.
inline Rect OffsetRect(const Rect& r, int dx, int dy) {
    return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
// The overlap takes the larger left and top and the smaller right and bottom. When that is Empty,
// a default Rect is returned instead of an inverted one: {0,0,10,10} and {20,0,30,10} would give
// left 20 past right 10. Callers therefore only need to test Empty().
inline Rect IntersectRect(const Rect& a, const Rect& b) {
    Rect r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
           a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    return r.Empty() ? Rect{} : r;
}
// An empty side adds nothing, so its corner (say the origin) never stretches the result. Otherwise
// the result is the bounding box of both.
inline Rect UnionRect(const Rect& a, const Rect& b) {
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    return Rect{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

using LRESULT = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

// Window messages.
inline constexpr std::uint32_t WM_CREATE = 0x0001;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_SIZE = 0x0005;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
// Taken from the system layer, as are WM_TIMER and WM_USER, so these numbers agree with what its
// loop posts.
inline constexpr std::uint32_t WM_QUIT = sys::kQuitMessage;
inline constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr std::uint32_t WM_SETICON = 0x0080;
inline constexpr std::uint32_t WM_NCDESTROY = 0x0082;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr std::uint32_t WM_TIMER = sys::kTimerMessage;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
// The library's own messages below are offsets from this base.
inline constexpr std::uint32_t WM_USER = sys::kUserMessage;

// WM_ACTIVATE: wParam.
inline constexpr std::uintptr_t WA_INACTIVE = 0;
// Only these two wParam values are named here.
inline constexpr std::uintptr_t WA_ACTIVE = 1;

// WM_SYSCOMMAND commands.
inline constexpr std::uintptr_t SC_MINIMIZE = 0xF020;
// WM_SYSCOMMAND carries one of these in wParam; CloseWindow sends SC_CLOSE this way.
inline constexpr std::uintptr_t SC_MAXIMIZE = 0xF030;
inline constexpr std::uintptr_t SC_CLOSE = 0xF060;
inline constexpr std::uintptr_t SC_RESTORE = 0xF120;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
// ShowWindow commands are plain ints, not bit flags, so they must not be combined.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// Window styles.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
// Two bits: a test with (style & WS_CAPTION) != 0 is also true when only one of them is set.
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
// Extended styles are a separate set. WS_EX_NOACTIVATE has the same bit as WS_DISABLED, so it must
// never be or'd into the main style.
inline constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr std::uint32_t WS_EX_NOACTIVATE = 0x08000000;
// A top-level popup that is shown as soon as it is created.
inline constexpr std::uint32_t UI_WNDSTYLE_DIALOG = WS_POPUP | WS_VISIBLE;
// A class style, a third bit set that is separate from both of the above.
inline constexpr std::uint32_t CS_DBLCLKS = 0x0008;

// Messages of the library's own windows.
inline constexpr std::uint32_t UIMSG_TRAYICON = WM_USER + 1;   // 1025
// Further messages of the library's own would go between these two offsets or after them.
inline constexpr std::uint32_t UIMSG_MENUCLICK = WM_USER + 3;  // 1027

}  // namespace quillon::skin
