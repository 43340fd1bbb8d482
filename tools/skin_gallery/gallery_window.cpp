/*
 * Implements the gallery's main window and its two helper windows. CGalleryWnd handles every
 * notification in Notify: it reacts to tab, slider and palette changes, then writes a one-line
 * description to the status label. Clicks open a modal dialog, a pop-up menu or a timed indicator.
 * A menu pick comes back as a UIMSG_MENUCLICK message carrying a MenuCmd, which this code frees.
 * The dialog and the indicator are created with new and delete themselves in OnFinalMessage, and
 * closing the main window posts the quit that ends the message loop.
 */
#include "tools/skin_gallery/gallery_window.h"

#include <string>

#include "platform/skin/color_palette.h"
#include "platform/skin/container.h"
#include "platform/skin/label.h"
#include "platform/skin/list.h"
#include "platform/skin/slider.h"
#include "platform/system/messages.h"

namespace quillon::gallery {

using namespace quillon::skin;

namespace {

// The timer id the indicator sets and then matches in HandleCustomMessage. The indicator lives for
// 2000 ms.
constexpr std::uintptr_t kIndicatorTimer = 52;
constexpr unsigned kIndicatorMillis = 2000;

// Writes all eight nibbles, highest first, in upper case: 0x00FF8000 becomes "#00FF8000".
std::string Hex(Color c) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "#";
    for (int shift = 28; shift >= 0; shift -= 4)
        s += digits[(c >> shift) & 0xF];
    return s;
}

}  // namespace

void CGalleryWnd::InitWindow() {
    // Selecting from code notifies like the user would; the status line is
    // set afterwards.
    if (auto* combo = m_pm.FindControlAs<CComboUI>("rate_combo"))
        combo->SelectItem(3);
    SetStatus("Ready: try every control");
}

// Returns an empty string when the skin has no status_lbl.
std::string CGalleryWnd::StatusText() const {
    auto* status = m_pm.FindControl("status_lbl");
    return status ? status->GetText() : std::string();
}

void CGalleryWnd::SetStatus(const std::string& text) {
    if (auto* status = m_pm.FindControl("status_lbl"))
        status->SetText(text);
}

void CGalleryWnd::Notify(TNotifyUI& msg) {
    const std::string sender = msg.pSender ? msg.pSender->GetName() : std::string();
    const std::string& type = msg.sType;
    // Tab buttons are named tab_N, counted from 1, while pages count from 0. So "tab_2" selects
    // page 1.
    if (type == "selectchanged" && sender.rfind("tab_", 0) == 0) {
        if (auto* tab = m_pm.FindControlAs<CTabLayoutUI>("demo_tab")) {
            tab->SelectItem(std::stoi(sender.substr(4)) - 1);
        }
    } else if ((type == "valuechanged" || type == "movevaluechanged") && sender == "demo_slider") {
        if (auto* value = m_pm.FindControl("slider_value_lbl")) {
            // For slider notifications, wParam carries the slider's value.
            value->SetText(std::to_string(static_cast<int>(msg.wParam)));
        }
    } else if ((type == "colorchanged" || type == "colorchangedbuttonup") &&
               sender == "demo_palette") {
        if (auto* chosen = m_pm.FindControl("chosen_color")) {
            chosen->SetBkColor(static_cast<Color>(msg.wParam));
        }
    }

    // Focus, timer, window-init and hover notifications are skipped, so moving the mouse or the
    // focus does not overwrite the last event shown. Anything sent by the status label itself is
    // skipped too.
    if (type != "setfocus" && type != "killfocus" && type != "timer" && type != "windowinit" &&
        type != "mouseenter" && type != "mouseleave" && sender != "status_lbl") {
        // For example, a click on close_btn shows "click: close_btn", and an unnamed sender shows
        // "(unnamed)".
        std::string text = type + ": " + (sender.empty() ? "(unnamed)" : sender);
        if (type == "itemselect")
            text += " item " + std::to_string(msg.wParam);
        if (type == "valuechanged" || type == "movevaluechanged") {
            text += " = " + std::to_string(msg.wParam);
        }
        if (type == "colorchanged" || type == "colorchangedbuttonup") {
            text += ' ';
            text += Hex(static_cast<Color>(msg.wParam));
        }
        if (type == "textchanged" && msg.pSender)
            text += " \"" + msg.pSender->GetText() + "\"";
        SetStatus(text);
    }
    // The base class still receives every notification, after the status has been written.
    WindowImplBase::Notify(msg);
}

void CGalleryWnd::OnClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (name == "close_btn") {
        Close(IDOK);
    } else if (name == "min_btn") {
        Minimize();
    } else if (name == "dialog_btn") {
        // No pointer is kept, because the dialog deletes itself in its OnFinalMessage.
        auto* dialog = new CGalleryDialog();
        // Made as a message box is: created shown, then centred on its owner.
        dialog->Create(GetHWND(), "Gallery dialog", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW);
        dialog->CenterWindow();
        // ok_btn gives IDOK and cancel_btn gives 0. Any result other than IDOK is reported as
        // Cancel.
        unsigned result = dialog->ShowModal();  // the dialog deletes itself
        SetStatus(std::string("dialog closed with ") + (result == IDOK ? "OK" : "Cancel"));
    } else if (name == "indicator_btn") {
        ShowIndicator();
    } else if (name == "menu_btn") {
        OpenMenu(msg.pSender);
    }
}

void CGalleryWnd::OpenMenu(CControlUI* button) {
    // The menu opens above its button, on the bottom line of the window.
    menu_.reset();
    menu_ = std::make_unique<CMenuWnd>();
    const Rect& window = GetWindowRect();
    const Rect& pos = button->GetPos();
    // The anchor is the button's position offset by the window's top-left corner. checks_ is
    // handed over so the menu can keep the check states that HandleCustomMessage later reads.
    menu_->Init(nullptr, "gallery_menu.xml", Point{window.left + pos.left, window.top + pos.top},
                &m_pm, &checks_, eMenuAlignment_Left | eMenuAlignment_Bottom);
}

LRESULT CGalleryWnd::HandleCustomMessage(std::uint32_t uMsg, WPARAM wParam, LPARAM,
                                         bool& bHandled) {
    if (uMsg != UIMSG_MENUCLICK)
        return 0;
    // For a menu click, wParam holds a MenuCmd pointer. It is freed through
    // CPaintManagerUI::DeletePtr once the name has been used.
    auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
    if (cmd) {
        std::string text = "menu: " + cmd->szName;
        // Only names already in checks_ get a checked or unchecked note, since count is tested
        // before the lookup.
        if (checks_.count(cmd->szName))
            text += checks_[cmd->szName] ? " (checked)" : " (unchecked)";
        SetStatus(text);
        CPaintManagerUI::DeletePtr(cmd);
    }
    // Only UIMSG_MENUCLICK is marked handled. Every other message returns 0 with bHandled left
    // untouched.
    bHandled = true;
    return 0;
}

void CGalleryWnd::ShowIndicator() {
    // The indicator is 180 by 60, placed 200 from the right and 80 from the bottom of the work
    // area, which leaves a 20-pixel margin on both sides.
    Rect work = GetBackend().WorkArea();
    auto* indicator = new CGalleryIndicator();
    indicator->Create(GetHWND(), "", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, work.right - 200,
                      work.bottom - 80, 180, 60);
    indicator->ShowWindow(true, false);
}

void CGalleryWnd::OnFinalMessage(sys::WindowHandle hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    // Once the main window is gone, the quit message ends MessageLoop in main.
    sys::PostQuitMessage(0);
}

void CGalleryDialog::OnClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (name == "ok_btn") {
        Close(IDOK);
    } else if (name == "cancel_btn") {
        // 0 is what the caller reports as Cancel.
        Close(0);
    }
}

void CGalleryDialog::OnFinalMessage(sys::WindowHandle hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    // The base class's final handling runs first, and nothing touches members after the delete.
    delete this;
}

void CGalleryIndicator::InitWindow() {
    // The countdown starts as soon as the window is built.
    SetTimer(kIndicatorTimer, kIndicatorMillis);
}

LRESULT CGalleryIndicator::HandleCustomMessage(std::uint32_t uMsg, WPARAM wParam, LPARAM,
                                               bool& bHandled) {
    if (uMsg == WM_TIMER && wParam == kIndicatorTimer) {
        // The timer is killed before Close, so it cannot fire again while the window is closing.
        KillTimer(kIndicatorTimer);
        Close(IDOK);
        bHandled = true;
    }
    return 0;
}

void CGalleryIndicator::OnFinalMessage(sys::WindowHandle hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;
}

}  // namespace quillon::gallery
