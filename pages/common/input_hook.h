#pragma once
// The input hook library (Tovrin.so) as the pages use it: a keyboard hook and
// a mouse-button hook that report every captured event to a window, as
// message 1280 or 1281 (both mean the same), on the window's own thread.
//
//   keyboard: wParam = the Windows virtual-key code; lParam = 0 for a key
//             going down, non-zero for a key going up.
//   mouse:    wParam = the Windows mouse message of the button event (below);
//             for the extra buttons lParam = 1 (back) or 2 (forward).
//
// Each call stands for one export of the library: installhook, removehook,
// enablehook, installmousehook, removemousehook, enablemousehook. No result
// is used. When the library could not be loaded Available() is false and no
// other call may be made (key capture and recording are then unavailable).
// Whoever owns the binding passes it to the pages; nothing here loads it.

#include <cstdint>

#include "platform/system/messages.h"

namespace quillon::pages {

inline constexpr std::uint32_t kHookKeyMessage = 1280;
inline constexpr std::uint32_t kHookMouseMessage = 1281;

// wParam of mouse events.
inline constexpr std::uintptr_t kHookLeftDown = 0x201;
inline constexpr std::uintptr_t kHookLeftUp = 0x202;
inline constexpr std::uintptr_t kHookRightDown = 0x204;
inline constexpr std::uintptr_t kHookRightUp = 0x205;
inline constexpr std::uintptr_t kHookMiddleDown = 0x207;
inline constexpr std::uintptr_t kHookMiddleUp = 0x208;
inline constexpr std::uintptr_t kHookWheel = 0x20A;
inline constexpr std::uintptr_t kHookExtraDown = 0x20B;
inline constexpr std::uintptr_t kHookExtraUp = 0x20C;
// lParam of the extra buttons' events.
inline constexpr std::intptr_t kHookExtraBack = 1;
inline constexpr std::intptr_t kHookExtraForward = 2;

class IInputHook {
  public:
    virtual ~IInputHook() = default;
    // The library is loaded and its exports bound.
    virtual bool Available() const = 0;
    // The text key that tells the user where capture is limited:
    // "capture_unavailable_text", "capture_focus_only_text", or "" where it
    // reaches every window. Without more to go on: unavailable only without
    // the library.
    virtual const char* NoticeTextKey() const {
        return Available() ? "" : "capture_unavailable_text";
    }
    // Starts the keyboard hook, reporting to `target` (installhook).
    virtual void InstallKeyHook(sys::WindowHandle target) = 0;
    // Ends the keyboard hook (removehook).
    virtual void RemoveKeyHook() = 0;
    // Resumes (true) or suspends (false) the reporting of keys (enablehook).
    virtual void EnableKeyHook(bool enable) = 0;
    // Starts the mouse-button hook, reporting to `target` (installmousehook).
    virtual void InstallMouseHook(sys::WindowHandle target) = 0;
    // Ends the mouse-button hook (removemousehook).
    virtual void RemoveMouseHook() = 0;
    // Resumes (true) or suspends (false) the reporting of mouse buttons
    // (enablemousehook).
    virtual void EnableMouseHook(bool enable) = 0;
};

}  // namespace quillon::pages
