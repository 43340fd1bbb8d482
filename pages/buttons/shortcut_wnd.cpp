#include "pages/buttons/shortcut_wnd.h"

#include <utility>

#include "data/key_table.h"
#include "platform/system/debug_output.h"

namespace quillon::pages {
namespace {

constexpr char kHintText[] = "shortcut_hint_text";
constexpr char kUnavailableText[] = "capture_unavailable_text";

}  // namespace

CShortcutWnd::CShortcutWnd(IInputHook& hook, const sys::KeyboardLayout& keyboard, TextLookup text,
                           ShortcutKeys keys)
    : m_hook(hook), m_keyboard(keyboard), m_text(std::move(text)), m_keys(keys) {
    OnNotify("checkclick", [this](skin::TNotifyUI& msg) { OnCheckClick(msg); });
    OnNotify("setfocus", [this](skin::TNotifyUI& msg) {
        if (msg.pSender != nullptr && msg.pSender == m_pKeyField)
            OnKeyFieldFocus(true);
    });
    OnNotify("killfocus", [this](skin::TNotifyUI& msg) {
        if (msg.pSender != nullptr && msg.pSender == m_pKeyField)
            OnKeyFieldFocus(false);
    });
}

void CShortcutWnd::InitWindow() {
    for (std::size_t k = 0; k < m_aFlags.size(); ++k) {
        m_aFlags[k] = m_pm.FindControlAs<skin::CCheckBoxUI>("check_flag_" + std::to_string(k + 1));
        if (m_aFlags[k] != nullptr)
            m_aFlags[k]->SetCheck(m_keys.flags[k], false);
    }
    m_pKeyField = m_pm.FindControlAs<skin::CEditUI>("edit_key");
    m_pNote = m_pm.FindControlAs<skin::CLabelUI>("capture_note_lbl");
    if (m_pKeyField == nullptr)
        sys::DebugTrace("shortcut.xml lacks edit_key\n");
    ShowKey();
    // Without a hook that can capture, the field cannot take a key: it takes
    // no focus (so no hook call is made) and the note says why.
    const char* notice = m_hook.NoticeTextKey();
    const bool unavailable = std::string_view(notice) == kUnavailableText;
    if (unavailable && m_pKeyField != nullptr) {
        m_pKeyField->SetEnabled(false);
        m_pKeyField->SetToolTip(notice);
    }
    ShowNotice(*notice != '\0' ? notice : kHintText);
}

void CShortcutWnd::OnClick(skin::TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (name == "ok_btn")
        Close(skin::IDOK);
    else if (name == "cancel_btn" || name == "exit_btn")
        Close(skin::IDCANCEL);
}

void CShortcutWnd::OnCheckClick(skin::TNotifyUI& msg) {
    for (std::size_t k = 0; k < m_aFlags.size(); ++k) {
        if (m_aFlags[k] != nullptr && msg.pSender == m_aFlags[k])
            m_keys.flags[k] = m_aFlags[k]->GetCheck();
    }
}

void CShortcutWnd::OnKeyFieldFocus(bool focused) {
    if (focused) {
        // Only keys typed into this window are the field's.
        if (m_bHookInstalled || !IsActive())
            return;
        m_bHookInstalled = true;
        m_hook.InstallKeyHook(GetHWND());
        m_hook.EnableKeyHook(true);
        // The library's sources can fail between opening and now.
        if (std::string_view(m_hook.NoticeTextKey()) == kUnavailableText)
            ShowNotice(kUnavailableText);
        return;
    }
    if (!m_bHookInstalled)
        return;
    m_bHookInstalled = false;
    m_hook.RemoveKeyHook();
    m_hook.EnableKeyHook(false);
}

skin::LRESULT CShortcutWnd::HandleCustomMessage(std::uint32_t uMsg, skin::WPARAM wParam,
                                                skin::LPARAM lParam, bool& bHandled) {
    if (uMsg == kHookKeyMessage)
        OnHookKey(wParam, lParam);
    bHandled = false;
    return 0;
}

skin::LRESULT CShortcutWnd::OnActivate(std::uint32_t, skin::WPARAM wParam, skin::LPARAM, bool&) {
    // The window (or the program) lost the keyboard: the field stops
    // listening until the window has it again with the field focused.
    const bool active = wParam != skin::WA_INACTIVE;
    OnKeyFieldFocus(active && m_pKeyField != nullptr && m_pKeyField->IsFocused());
    return 0;
}

skin::LRESULT CShortcutWnd::OnDestroy(std::uint32_t uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                      bool& bHandled) {
    // Only a hook this dialog installed is removed: the library has one
    // keyboard hook for the whole program.
    if (m_bHookInstalled) {
        m_bHookInstalled = false;
        m_hook.RemoveKeyHook();
    }
    return WindowImplBase::OnDestroy(uMsg, wParam, lParam, bHandled);
}

void CShortcutWnd::OnHookKey(skin::WPARAM virtualKey, skin::LPARAM up) {
    sys::DebugTrace("%x,%x\n", static_cast<unsigned>(virtualKey), static_cast<unsigned>(up));
    // The key pressed last wins: its release, and the release of the
    // modifiers held with it, must not replace it.
    if (up != 0)
        return;
    std::uint8_t code = 0;
    VirtualKeyToCode(static_cast<unsigned>(virtualKey), code, m_keyboard);
    sys::DebugTrace("iUsageID=%d\n", code);
    m_keys.keyCode = code;
    ShowKey();
}

void CShortcutWnd::ShowKey() {
    if (m_pKeyField == nullptr)
        return;
    const std::string_view key = KeyName(m_keys.keyCode);
    m_pKeyField->SetText(key.empty() ? std::string() : m_text(key));
}

void CShortcutWnd::ShowNotice(const char* textKey) {
    if (m_pNote == nullptr)
        return;
    m_pNote->SetText(textKey);
    const bool warning = std::string_view(textKey) == kUnavailableText;
    m_pNote->SetTextColor(warning ? 0xFFE0A040u : 0xFF8A8E97u);
}

bool CShortcutWnd::Show(IPageHost& host, IInputHook& hook, const sys::KeyboardLayout& keyboard,
                        const TextLookup& text, ShortcutKeys& keys) {
    OverlayScope overlay(host);
    CShortcutWnd dialog(hook, keyboard, text, keys);
    if (dialog.Create(host.OwnerWindow(), "ShortcutWnd", skin::UI_WNDSTYLE_DIALOG,
                      skin::WS_EX_TOOLWINDOW, 0, 0, 0, 0) == 0)
        return false;
    dialog.CenterWindow();
    if (dialog.ShowModal() != skin::IDOK)
        return false;
    keys = dialog.Keys();
    return true;
}

}  // namespace quillon::pages
