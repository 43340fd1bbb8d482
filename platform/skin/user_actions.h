#pragma once
// The one way input enters the skin model. The SDL backend turns real mouse
// and keyboard events into the point-based calls; tests use the control-based
// ones. Every action returns false when it cannot happen (no such control,
// hidden, disabled, window gone), as a user could not do it either.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/skin/control.h"
#include "platform/skin/ui_base.h"
#include "platform/skin/window.h"
#include "platform/system/clock.h"

namespace quillon::skin {

class CTrayIcon;
class CMenuWnd;

namespace ui {

// The control of `window` named `name`, or nullptr.
CControlUI* Find(CWindowWnd& window, std::string_view name);

// ---- by control ----
bool Click(CControlUI* control);
bool DoubleClick(CControlUI* control);
bool RightClick(CControlUI* control);
bool HoverEnter(CControlUI* control);
bool HoverLeave(CControlUI* control);
bool Focus(CControlUI* control);
// Focuses the control and types `utf8` character by character.
bool TypeText(CControlUI* control, std::string_view utf8);
// A key pressed while `control` has the focus (it is focused first).
bool PressKey(CControlUI* control, std::uint32_t key, std::uint16_t keyState = 0);
// The user picks item `index` of a combo box (through its drop-down) or a
// list. Options are picked with Click.
bool SelectItem(CControlUI* control, int index);
bool ScrollWheel(CControlUI* control, int notches);
// Presses the slider's thumb and drags it to `value` (notifies
// "movevaluechanged"); Release ends the drag ("valuechanged").
bool DragSlider(CControlUI* slider, int value);
bool ReleaseSlider(CControlUI* slider);
// Drag and release in one.
bool SlideTo(CControlUI* slider, int value);
// Presses (or keeps dragging) in a colour palette at `offset` from its
// top-left corner ("colorchanged"); Release ends it ("colorchangedbuttonup").
bool DragPalette(CControlUI* palette, Point offset);
bool ReleasePalette(CControlUI* palette);
bool PickColor(CControlUI* palette, Point offset);

// ---- by name in a window ----
bool Click(CWindowWnd& window, std::string_view name);
bool Focus(CWindowWnd& window, std::string_view name);
bool TypeText(CWindowWnd& window, std::string_view name, std::string_view utf8);
bool SelectItem(CWindowWnd& window, std::string_view name, int index);
bool SlideTo(CWindowWnd& window, std::string_view name, int value);

// ---- windows, menus, tray ----
// The user closes the window from the window system (WM_CLOSE, result 0).
bool CloseWindow(CWindowWnd& window);
// The user switched to the window or clicked it, and the window system gave
// it the keyboard focus (a disabled window cannot take it).
bool ActivateWindow(CWindowWnd& window);
// The user switched to another program: no window of ours keeps the keyboard.
void SwitchToOtherProgram();
// The user moved or resized the window (screen coordinates).
bool MoveWindow(CWindowWnd& window, const Rect& rc);
// Clicks the item of an open pop-up menu.
bool ChooseMenuItem(CMenuWnd& menu, std::string_view itemName);
// Clicks outside a pop-up menu or drop-down: it closes without a choice.
bool DismissPopup(CWindowWnd& popup);
// A mouse message on the tray icon (WM_LBUTTONUP, WM_RBUTTONUP, ...).
bool TrayClick(CTrayIcon& tray, std::uint32_t mouseMessage);

// ---- by point (client coordinates of `window`) ----
void MouseMove(CWindowWnd& window, Point pt, std::uint16_t keyState = 0);
void MouseLeave(CWindowWnd& window);
void ButtonDown(CWindowWnd& window, Point pt, std::uint16_t keyState = 0);
void ButtonUp(CWindowWnd& window, Point pt, std::uint16_t keyState = 0);
void DoubleClickAt(CWindowWnd& window, Point pt, std::uint16_t keyState = 0);
void RightButtonUp(CWindowWnd& window, Point pt, std::uint16_t keyState = 0);
void Wheel(CWindowWnd& window, Point pt, int notches, std::uint16_t keyState = 0);
void KeyDown(CWindowWnd& window, std::uint32_t key, std::uint16_t keyState = 0);
void TextInput(CWindowWnd& window, std::string_view utf8);

// ---- the loop and time ----
// Runs what is queued now: messages, due timers, deferred destruction and
// notifications; never waits and never moves the clock. Returns false when it
// stopped at the quit message (which stays queued for the message loop).
bool PumpPending();
// Lets `ms` pass. With the virtual clock it steps from one due timer to the
// next, in time order, running what each produces; with the real clock it
// runs the loop for that long.
void PumpFor(sys::Millis ms);

// ---- scripted modal dialogs ----
// When a window of `className` next starts a modal loop, `script` runs inside
// that loop (e.g. clicks "ok_btn"). Scripts are used once, in the order given.
using ModalScript = std::function<void(CWindowWnd& window)>;
void WhenModal(std::string_view className, ModalScript script);
// Scripts not used yet.
std::size_t PendingModalScripts();
void ClearModalScripts();

}  // namespace ui
}  // namespace quillon::skin
