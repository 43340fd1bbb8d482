/*
 * Drives the skin as a user would, for tests. Actions on a control aim at its centre and check
 * that nothing else lies over that point. They then move the pointer there and feed the paint
 * manager's input entry points. By-name actions first look the control up with Find; by-point
 * actions go straight to a window's paint manager. PumpPending and PumpFor run the message loop
 * and its timers, advancing a virtual clock directly when there is one. WhenModal queues
 * per-thread scripts that a hook runs when a modal window of the matching class starts.
 */
#include "platform/skin/user_actions.h"

#include <deque>

#include "platform/skin/color_palette.h"
#include "platform/skin/list.h"
#include "platform/skin/menu.h"
#include "platform/skin/message_loop.h"
#include "platform/skin/paint_manager.h"
#include "platform/skin/slider.h"
#include "platform/skin/tray_icon.h"
#include "platform/system/debug_output.h"

namespace quillon::skin::ui {
namespace {

constexpr int kPumpLimit = 100000;  // turns before PumpPending gives up on a busy loop

// One queued reply to a modal window: the class it waits for, and what to do with the window.
struct Script {
    std::string className;
    ModalScript script;
};

// Thread-local, so a script queued on one UI thread never answers a modal window on another.
std::deque<Script>& Scripts() {
    thread_local std::deque<Script> scripts;
    return scripts;
}

// The window a user could put input into.
CWindowWnd* InputWindow(CControlUI* control) {
    // Every condition must hold: a window that is hidden, minimised, disabled, closing or
    // destroyed gives null.
    if (control == nullptr || control->GetManager() == nullptr)
        return nullptr;
    CWindowWnd* window = control->GetManager()->GetPaintWindow();
    if (window == nullptr || !window->IsWindow() || window->IsClosing() || !window->IsVisible() ||
        window->IsMinimized() || !window->IsEnabled()) {
        return nullptr;
    }
    return window;
}

bool IsInside(const CControlUI* ancestor, const CControlUI* control) {
    // The walk starts at the control itself, so a control counts as inside itself; a null control
    // gives false.
    for (const CControlUI* c = control; c != nullptr; c = c->GetParent()) {
        if (c == ancestor)
            return true;
    }
    return false;
}

// Where the user would point at the control: its centre, when nothing lies
// over it there. False when the control cannot be reached.
bool Aim(CControlUI* control, Point& pt) {
    if (InputWindow(control) == nullptr)
        return false;
    if (!control->IsVisibleInTree() || !control->IsEnabledInTree())
        return false;
    CPaintManagerUI* pm = control->GetManager();
    pm->UpdateLayout();
    const Rect& rc = control->GetPos();
    if (rc.Empty())
        return false;
    pt = Point{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    return IsInside(control, pm->FindControl(pt));
}

// Aims at the control and moves the pointer there, as the user would before
// clicking. Returns its paint manager, or null when it cannot be reached.
CPaintManagerUI* PointAt(CControlUI* control, Point& pt) {
    if (!Aim(control, pt))
        return nullptr;
    CPaintManagerUI* pm = control->GetManager();
    // Moving first sets the hot control, as a real pointer would before a press.
    pm->OnMouseMove(pt);
    return pm;
}

// Points at the control and clicks it once with the left button. Returns the
// paint manager clicked through (the control may be gone after the click), or
// null when the control cannot be reached.
CPaintManagerUI* ClickOnce(CControlUI* control, Point& pt) {
    CPaintManagerUI* pm = PointAt(control, pt);
    if (pm == nullptr)
        return nullptr;
    // The press names its target control, and the release goes to the same point.
    pm->ButtonDownOn(control, pt);
    pm->OnButtonUp(pt);
    return pm;
}

bool WindowTakesInput(CWindowWnd& window) {
    return window.IsWindow() && !window.IsClosing() && window.IsVisible() &&
           !window.IsMinimized() && window.IsEnabled() && window.GetPaintManager() != nullptr;
}

void EnsureModalHook() {
    // Installed once per thread; each later WhenModal only adds to the queue.
    static thread_local bool installed = false;
    if (installed)
        return;
    installed = true;
    detail::SetModalHook([](CWindowWnd& window) {
        auto& scripts = Scripts();
        // The first queued script for this class wins; scripts for other classes stay queued.
        for (auto it = scripts.begin(); it != scripts.end(); ++it) {
            if (it->className == window.GetWindowClassName()) {
                // The script is moved out and erased before it runs. A modal it opens itself then
                // finds the next script, not this one again.
                ModalScript script = std::move(it->script);
                scripts.erase(it);
                script(window);
                return;
            }
        }
    });
}

}  // namespace

CControlUI* Find(CWindowWnd& window, std::string_view name) {
    CPaintManagerUI* pm = window.GetPaintManager();
    // Null when there is no paint manager or the window is already destroyed.
    return pm != nullptr && window.IsWindow() ? pm->FindControl(name) : nullptr;
}

// ---- by control ----

bool Click(CControlUI* control) {
    Point pt;
    return ClickOnce(control, pt) != nullptr;
}

bool DoubleClick(CControlUI* control) {
    Point pt;
    CPaintManagerUI* pm = ClickOnce(control, pt);
    if (pm == nullptr)
        return false;
    // When the control has left this manager, the second half is not sent, and true is still
    // returned.
    if (control->GetManager() != pm)
        return true;  // the first click removed it
    // The second click is a double-click followed by a release, with no second press.
    pm->OnDoubleClick(pt);
    pm->OnButtonUp(pt);
    return true;
}

bool RightClick(CControlUI* control) {
    Point pt;
    CPaintManagerUI* pm = PointAt(control, pt);
    if (pm == nullptr)
        return false;
    // Only the release is sent; no right-button press comes before it.
    pm->OnRightButtonUp(pt);
    return true;
}

bool HoverEnter(CControlUI* control) {
    Point pt;
    return PointAt(control, pt) != nullptr;
}

bool HoverLeave(CControlUI* control) {
    if (control == nullptr || control->GetManager() == nullptr)
        return false;
    CPaintManagerUI* pm = control->GetManager();
    // Only the control that is hot, or a control inside it, can be left. Leaving then clears hover
    // for the whole window.
    if (!IsInside(control, pm->GetHot()))
        return false;
    pm->OnMouseLeaveWindow();
    return true;
}

bool Focus(CControlUI* control) {
    if (InputWindow(control) == nullptr || !control->IsVisibleInTree() ||
        !control->IsEnabledInTree()) {
        return false;
    }
    control->GetManager()->SetFocus(control);
    // SetFocus may refuse, or a focus handler may remove the control, so the result is read back
    // afterwards.
    return control->GetManager() != nullptr && control->GetManager()->GetFocus() == control;
}

bool TypeText(CControlUI* control, std::string_view utf8) {
    if (!Focus(control))
        return false;
    CPaintManagerUI* pm = control->GetManager();
    // One character at a time, as a keyboard delivers them.
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t n = 1;
        // Continuation bytes (10xxxxxx) are joined to their lead byte: "é" as C3 A9 is one OnChar
        // call.
        while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80)
            ++n;
        // A handler may move focus or remove the control part way, and the rest of the text is
        // then dropped.
        if (control->GetManager() != pm || pm->GetFocus() != control)
            return false;
        pm->OnChar(utf8.substr(i, n));
        i += n;
    }
    return true;
}

bool PressKey(CControlUI* control, std::uint32_t key, std::uint16_t keyState) {
    if (!Focus(control))
        return false;
    // True means the key was delivered, not that anything handled it.
    control->GetManager()->OnKeyDown(key, keyState);
    return true;
}

bool SelectItem(CControlUI* control, int index) {
    if (control == nullptr)
        return false;
    if (auto* combo = dynamic_cast<CComboUI*>(control)) {
        if (index < 0 || index >= combo->GetCount())
            return false;
        // The first click opens the drop-down, whose list is then used.
        if (!Click(combo))
            return false;
        CComboWnd* drop = combo->GetDropDown();
        if (drop == nullptr || drop->GetList() == nullptr)
            return false;
        CListUI* list = drop->GetList();
        // The item is scrolled into view first, because Aim fails on an item whose centre is
        // scrolled out.
        list->EnsureVisible(index);
        const bool clicked = Click(list->GetItemAt(index));
        // The drop-down is closed here so a failed pick does not leave it open.
        if (!clicked)
            drop->Close(0);
        PumpPending();  // the drop-down closes
        return clicked;
    }
    if (auto* list = dynamic_cast<CListUI*>(control)) {
        // The window is checked here because EnsureVisible would otherwise scroll a list no user
        // could reach.
        if (index < 0 || index >= list->GetCount() || InputWindow(list) == nullptr)
            return false;
        list->EnsureVisible(index);
        return Click(list->GetItemAt(index));
    }
    return false;
}

bool ScrollWheel(CControlUI* control, int notches) {
    Point pt;
    if (!Aim(control, pt))
        return false;
    // The wheel turns at the control's centre, as found by Aim.
    control->GetManager()->OnMouseWheel(pt, notches);
    return true;
}

bool DragSlider(CControlUI* control, int value) {
    auto* slider = dynamic_cast<CSliderUI*>(control);
    Point pt;
    if (slider == nullptr || !Aim(slider, pt))
        return false;
    CPaintManagerUI* pm = slider->GetManager();
    // A drag already under way is continued. Otherwise the press goes to the thumb's centre, and
    // if it did not start a drag, false is returned.
    if (!slider->IsDragging()) {
        const Rect thumb = slider->GetThumbRect();
        const Point grip{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
        pm->OnMouseMove(grip);
        pm->ButtonDownOn(slider, grip);
        if (!slider->IsDragging())
            return false;
    }
    // The value is kept in range: 150 on a 0..100 slider becomes 100.
    const int target = std::clamp(value, slider->GetMinValue(), slider->GetMaxValue());
    pm->OnMouseMove(slider->PointFor(target));
    // The track has fewer pixels than values: the last bit is a fine move.
    if (slider->GetManager() == pm && slider->IsDragging() && slider->GetValue() != target) {
        // Skipped if a handler removed the slider or ended the drag during the move.
        slider->DragTo(target);
    }
    return true;
}

bool ReleaseSlider(CControlUI* control) {
    auto* slider = dynamic_cast<CSliderUI*>(control);
    if (slider == nullptr || slider->GetManager() == nullptr || !slider->IsDragging())
        return false;
    // The release is at the point for the current value, so the slider does not move when the drag
    // ends.
    slider->GetManager()->OnButtonUp(slider->PointFor(slider->GetValue()));
    return true;
}

bool SlideTo(CControlUI* control, int value) {
    // Release runs only if the drag worked, because && stops at the first false.
    return DragSlider(control, value) && ReleaseSlider(control);
}

bool DragPalette(CControlUI* control, Point offset) {
    auto* palette = dynamic_cast<CColorPaletteUI*>(control);
    Point centre;
    if (palette == nullptr || !Aim(palette, centre))
        return false;
    CPaintManagerUI* pm = palette->GetManager();
    const Rect& rc = palette->GetPos();
    // The offset is from the palette's top-left: at {100,50,...}, offset (10,5) is (110,55).
    const Point pt{rc.left + offset.x, rc.top + offset.y};
    // While captured, the pointer may leave the palette, as a real drag can, so no bounds check is
    // made.
    if (pm->GetCaptured() == palette) {
        pm->OnMouseMove(pt);
        return true;
    }
    // A new press must land inside the palette.
    if (!rc.Contains(pt.x, pt.y))
        return false;
    pm->OnMouseMove(pt);
    pm->ButtonDownOn(palette, pt);
    return pm->GetCaptured() == palette;
}

bool ReleasePalette(CControlUI* control) {
    auto* palette = dynamic_cast<CColorPaletteUI*>(control);
    if (palette == nullptr || palette->GetManager() == nullptr)
        return false;
    CPaintManagerUI* pm = palette->GetManager();
    if (pm->GetCaptured() != palette)
        return false;
    const Rect& rc = palette->GetPos();
    pm->OnButtonUp(Point{rc.left, rc.top});
    return true;
}

bool PickColor(CControlUI* palette, Point offset) {
    return DragPalette(palette, offset) && ReleasePalette(palette);
}

// ---- by name ----

bool Click(CWindowWnd& window, std::string_view name) {
    return Click(Find(window, name));
}
bool Focus(CWindowWnd& window, std::string_view name) {
    return Focus(Find(window, name));
}
bool TypeText(CWindowWnd& window, std::string_view name, std::string_view utf8) {
    return TypeText(Find(window, name), utf8);
}
bool SelectItem(CWindowWnd& window, std::string_view name, int index) {
    return SelectItem(Find(window, name), index);
}
bool SlideTo(CWindowWnd& window, std::string_view name, int value) {
    return SlideTo(Find(window, name), value);
}

// ---- windows, menus, tray ----

bool CloseWindow(CWindowWnd& window) {
    if (!window.IsWindow() || window.IsClosing() || !window.IsEnabled())
        return false;
    // Going through SC_CLOSE lets the window's own close handling run. A disabled window, such as
    // one behind a modal, is refused above.
    window.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

bool ActivateWindow(CWindowWnd& window) {
    if (!WindowTakesInput(window))
        return false;
    window.TakeKeyboard();
    return true;
}

void SwitchToOtherProgram() {
    CWindowWnd::KeyboardLeftProgram();
}

bool MoveWindow(CWindowWnd& window, const Rect& rc) {
    if (!window.IsWindow() || window.IsClosing())
        return false;
    window.MoveWindow(rc);
    return true;
}

bool ChooseMenuItem(CMenuWnd& menu, std::string_view itemName) {
    return Click(menu.FindItem(itemName));
}

bool DismissPopup(CWindowWnd& popup) {
    // Only popup kinds such as menus and drop-downs can be dismissed; normal windows give false.
    if (!popup.IsWindow() || popup.IsClosing() || popup.GetKind() == WindowKind::kNormal)
        return false;
    popup.Close(0);
    return true;
}

bool TrayClick(CTrayIcon& tray, std::uint32_t mouseMessage) {
    if (!tray.IsVisible())
        return false;
    // The message is posted, so its effect arrives only when the loop is next pumped.
    tray.OnNativeMouse(mouseMessage);
    return true;
}

// ---- by point ----

void MouseMove(CWindowWnd& window, Point pt, std::uint16_t keyState) {
    if (WindowTakesInput(window))
        window.GetPaintManager()->OnMouseMove(pt, keyState);
}

void MouseLeave(CWindowWnd& window) {
    // No input check here: leaving must clear hover even on a window that refuses input.
    if (window.IsWindow() && window.GetPaintManager() != nullptr) {
        window.GetPaintManager()->OnMouseLeaveWindow();
    }
}

void ButtonDown(CWindowWnd& window, Point pt, std::uint16_t keyState) {
    if (WindowTakesInput(window))
        window.GetPaintManager()->OnButtonDown(pt, keyState);
}

void ButtonUp(CWindowWnd& window, Point pt, std::uint16_t keyState) {
    // A release always ends a press, even over a window that now refuses input.
    if (window.IsWindow() && window.GetPaintManager() != nullptr) {
        window.GetPaintManager()->OnButtonUp(pt, keyState);
    }
}

void DoubleClickAt(CWindowWnd& window, Point pt, std::uint16_t keyState) {
    if (WindowTakesInput(window))
        window.GetPaintManager()->OnDoubleClick(pt, keyState);
}

void RightButtonUp(CWindowWnd& window, Point pt, std::uint16_t keyState) {
    if (WindowTakesInput(window))
        window.GetPaintManager()->OnRightButtonUp(pt, keyState);
}

void Wheel(CWindowWnd& window, Point pt, int notches, std::uint16_t keyState) {
    if (WindowTakesInput(window))
        window.GetPaintManager()->OnMouseWheel(pt, notches, keyState);
}

void KeyDown(CWindowWnd& window, std::uint32_t key, std::uint16_t keyState) {
    if (WindowTakesInput(window))
        window.GetPaintManager()->OnKeyDown(key, keyState);
}

void TextInput(CWindowWnd& window, std::string_view utf8) {
    if (WindowTakesInput(window))
        window.GetPaintManager()->OnChar(utf8);
}

// ---- the loop and time ----

bool PumpPending() {
    // Runs until the loop is idle, a quit arrives, or kPumpLimit turns pass.
    for (int turn = 0; turn < kPumpLimit; ++turn) {
        const detail::PumpResult result = detail::PumpOnce();
        if (result.quit) {
            // The quit is posted again so the outer loop still sees it; false tells callers to
            // stop.
            sys::PostQuitMessage(result.exitCode);
            return false;
        }
        if (!result.did) {
            // When idle, layouts are updated, so controls have current positions for the next
            // action.
            detail::UpdateLayouts();
            return true;
        }
    }
    sys::DebugTrace("skin: the loop keeps finding work; PumpPending stops\r\n");
    return true;
}

void PumpFor(sys::Millis ms) {
    sys::Clock& clock = sys::GetClock();
    // A negative time counts as zero: PumpFor(-5) pumps once and returns.
    const sys::Millis end = clock.Now() + std::max<sys::Millis>(0, ms);
    auto* virtualClock = dynamic_cast<sys::VirtualClock*>(&clock);
    while (true) {
        if (!PumpPending())
            return;
        const sys::Millis now = clock.Now();
        if (now >= end)
            return;
        const sys::Millis next = detail::NextDeadline();
        // The wait ends at whichever comes first, the next timer or the end. With a timer at +30
        // and an end at +100, a virtual clock jumps to +30, pumps, then goes on.
        const sys::Millis until = (next == sys::kNoDeadline || next > end) ? end : next;
        if (virtualClock != nullptr) {
            virtualClock->AdvanceTo(until);
        } else {
            // Flush comes before waiting, so what changed is painted, and the dump written, while
            // time passes.
            GetBackend().Flush();
            GetBackend().WaitForEvents(until);
        }
    }
}

// ---- scripted modal dialogs ----

void WhenModal(std::string_view className, ModalScript script) {
    EnsureModalHook();
    // Scripts are queued in order, and each one answers a single modal window.
    Scripts().push_back(Script{std::string(className), std::move(script)});
}

std::size_t PendingModalScripts() {
    return Scripts().size();
}

void ClearModalScripts() {
    Scripts().clear();
}

}  // namespace quillon::skin::ui
