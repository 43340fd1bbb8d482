#pragma once
// The input hook library's C interface: seven exports with fixed names,
// loaded at run time from the program folder, plus exports that tell which
// source captures, let the program feed its own windows' input, and script
// input for tests. Results: non-zero means success.
//
// Hooks: installhook(window) starts reporting keys to `window`,
// installmousehook(window) mouse buttons and the wheel. An install replaces
// the window of an earlier one and (re)enables reporting; enablehook and
// enablemousehook suspend (0) or resume (1) it without ending the hook; the
// remove calls end it. A key event that arrives while the keyboard hook is
// suspended is dropped, not queued. The library reads input only while at
// least one hook is installed; removing the last one stops its thread, and so
// does unloading the library.
//
// Events are posted with quillon::sys::PostMessage (the program's own queues):
//   keyboard: message 1280, wParam = Windows virtual-key code, lParam = 0 for
//             a key going down, 1 for a key going up. A key held down reports
//             one press (auto-repeat is not reported); a key that was down
//             when the capture began reports nothing until it is pressed
//             again. The same holds for mouse buttons. Keys without a virtual
//             key are not reported. Letters, digits and punctuation follow
//             the keyboard layout the program uses (sys::GetKeyboardLayout),
//             so that the program's virtual-key to key-code translation gives
//             back the physical key. Keypad Enter reports VK_SEPARATOR (0x6C)
//             so that it stays apart from Enter; keypad keys report their
//             number-pad virtual keys whatever the Num Lock state.
//   mouse:    message 1281, wParam = 0x201/0x202 left down/up, 0x204/0x205
//             right, 0x207/0x208 middle, 0x20B/0x20C extra button down/up
//             with lParam 1 (back) or 2 (forward), 0x20A wheel with lParam the
//             turn in Windows wheel units (+120 per notch away from the user).
//             Pointer movement is never reported.
//
// Sources, chosen when the first hook is installed (and kept until the last
// is removed), the first that can capture in this order:
//   TOVRIN_SOURCE=x11|evdev|window|script: that one alone;
//   a Wayland session (WAYLAND_DISPLAY): evdev, then window;
//   an X session (DISPLAY): x11, then evdev, then window;
//   otherwise: evdev, then window.
// x11:    XInput2 raw key and button events of the X server (every window,
//         no special rights).
// evdev:  the keyboards and mice among /dev/input/event* that the user may
//         read (the `input` group); devices plugged in later are picked up.
// window: only what the program feeds with Tovrin_Feed* from its own
//         windows, so capture works while one of them has the focus.
// script: only what Tovrin_ScriptEvent injects (tests).

#include <cstdint>

#pragma GCC visibility push(default)
extern "C" {

// --- the seven exports the program binds by name ---
// window: a quillon::sys::WindowHandle.
typedef int (*installhook_t)(std::uintptr_t window);
typedef int (*removehook_t)();
typedef int (*enablehook_t)(int enable);
typedef int (*installmousehook_t)(std::uintptr_t window);
typedef int (*removemousehook_t)();
typedef int (*enablemousehook_t)(int enable);
typedef int (*MouseMoveHook_t)(int enable);

// 0 when window is 0 or no source can capture (see Tovrin_LastError).
int installhook(std::uintptr_t window);
int removehook();
int enablehook(int enable);
int installmousehook(std::uintptr_t window);
int removemousehook();
int enablemousehook(int enable);
// Pointer movement is never captured: always 0, nothing is installed.
int MouseMoveHook(int enable);

// --- which source captures ---
enum TovrinCapture {
    TOVRIN_CAPTURE_NONE = 0,       // no source can capture here
    TOVRIN_CAPTURE_FOCUS = 1,      // only while one of the program's windows has the focus
    TOVRIN_CAPTURE_EVERYWHERE = 2  // whichever window has the focus
};
typedef const char* (*Tovrin_Source_t)();
typedef int (*Tovrin_Capture_t)();
typedef const char* (*Tovrin_LastError_t)();
// "x11", "evdev", "window" or "script": the source in use while a hook is
// installed, else the one an install would choose now; "" when none can.
const char* Tovrin_Source();
// TovrinCapture of that source.
int Tovrin_Capture();
// Why the sources before the chosen one (or all) cannot capture, in words
// ("" when nothing failed). Valid on the calling thread until its next call.
const char* Tovrin_LastError();

// --- the program's own windows (source "window") ---
enum TovrinButton {
    TOVRIN_BUTTON_LEFT = 1,
    TOVRIN_BUTTON_RIGHT = 2,
    TOVRIN_BUTTON_MIDDLE = 3,
    TOVRIN_BUTTON_BACK = 4,
    TOVRIN_BUTTON_FORWARD = 5
};
typedef int (*Tovrin_FeedKey_t)(unsigned usage, int up);
typedef int (*Tovrin_FeedButton_t)(int button, int up);
typedef int (*Tovrin_FeedWheel_t)(int notches);
// A key of one of the program's windows by its HID keyboard usage (SDL's
// scancode), a button (TovrinButton) or a wheel turn (notches, positive away
// from the user). Taken only while the window source is in use (else 0); the
// event is reported as from any other source. Any thread.
int Tovrin_FeedKey(unsigned usage, int up);
int Tovrin_FeedButton(int button, int up);
int Tovrin_FeedWheel(int notches);

// --- scripted input (source "script") ---
typedef int (*Tovrin_ScriptEvent_t)(unsigned type, unsigned code, int value);
// One Linux input event as a device would deliver it (EV_KEY with a KEY_* or
// BTN_* code and value 1 press, 0 release, 2 auto-repeat; EV_REL REL_WHEEL
// with the notches), translated as the evdev source translates. Taken only
// while the script source is in use (else 0).
int Tovrin_ScriptEvent(unsigned type, unsigned code, int value);

}  // extern "C"
#pragma GCC visibility pop
