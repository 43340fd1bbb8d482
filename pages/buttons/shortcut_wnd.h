#pragma once
// CShortcutWnd ("shortcut.xml", class "ShortcutWnd"): the modal dialog in
// which the user sets the key combination a button sends. Four boxes give the
// modifiers ("check_flag_1".."check_flag_4": Ctrl, Shift, Alt, Win); the key
// is not typed but captured: while "edit_key" has the focus, the input hook
// reports key presses to this window (message 1280), and the last key pressed
// wins. "ok_btn" closes with 1; "cancel_btn", "exit_btn" and the window
// system with 0.
//
// Notifications: "click", "checkclick", "setfocus"/"killfocus" of "edit_key".
// The keyboard hook is installed (with this window's handle) only while the
// key field has the focus in the active window, and removed when the focus
// leaves, the window or the program loses the keyboard, or the window goes. Where the hook library
// is missing or nothing can capture, the field takes no focus and "capture_note_lbl" says why.

#include <array>
#include <cstdint>
#include <string>

#include "data/function_codes.h"
#include "pages/buttons/button_rules.h"
#include "pages/common/input_hook.h"
#include "pages/common/page_host.h"
#include "platform/skin/edit.h"
#include "platform/skin/label.h"
#include "platform/skin/window_impl_base.h"
#include "platform/system/keyboard_layout.h"

namespace quillon::pages {

// What the dialog edits: the modifier boxes and the key (a key table code).
struct ShortcutKeys {
    ModifierFlags flags{};
    std::uint8_t keyCode = 0;
    friend bool operator==(const ShortcutKeys&, const ShortcutKeys&) = default;
};

class CShortcutWnd : public skin::WindowImplBase {
  public:
    CShortcutWnd(IInputHook& hook, const sys::KeyboardLayout& keyboard, TextLookup text,
                 ShortcutKeys keys);

    std::string_view GetWindowClassName() const override { return "ShortcutWnd"; }
    std::string GetSkinFile() override { return "shortcut.xml"; }
    void InitWindow() override;
    void OnClick(skin::TNotifyUI& msg) override;
    skin::LRESULT HandleCustomMessage(std::uint32_t uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                      bool& bHandled) override;
    skin::LRESULT OnActivate(std::uint32_t uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                             bool& bHandled) override;
    skin::LRESULT OnDestroy(std::uint32_t uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                            bool& bHandled) override;
    // The object lives on the caller's stack and outlives its window.
    void OnFinalMessage(sys::WindowHandle) override {}

    const ShortcutKeys& Keys() const { return m_keys; }

    // Opens the dialog over the host's window with `keys`, modal and centred,
    // with the host's overlay shown until it closes. OK: `keys` takes the
    // result and the answer is true; otherwise `keys` is left as it was.
    static bool Show(IPageHost& host, IInputHook& hook, const sys::KeyboardLayout& keyboard,
                     const TextLookup& text, ShortcutKeys& keys);

  private:
    void OnCheckClick(skin::TNotifyUI& msg);
    void OnKeyFieldFocus(bool focused);
    void OnHookKey(skin::WPARAM virtualKey, skin::LPARAM up);
    void ShowKey();
    void ShowNotice(const char* textKey);

    IInputHook& m_hook;
    const sys::KeyboardLayout& m_keyboard;
    TextLookup m_text;
    ShortcutKeys m_keys;
    // The hook reports to this window (installed on the field's focus).
    bool m_bHookInstalled = false;
    std::array<skin::CCheckBoxUI*, 4> m_aFlags{};
    skin::CEditUI* m_pKeyField = nullptr;
    skin::CLabelUI* m_pNote = nullptr;
};

}  // namespace quillon::pages
