#pragma once
// CButtonPage (virtual window "ButtonPage", layout "button.xml"): the page on
// which each mouse button gets its function. It shows one of the two button
// sets over a picture of the mouse: the office set (slots 0-15, containers
// "office_mode_left"/"office_mode_right") or the game set (slots 16-31,
// "game_mode_left"/"game_mode_right"), chosen with "button_mode_option_1"/"_2".
// Button "button%d_btn" (1-32) shows slot %d - 1; hovering it shows where the
// button sits ("control_button_pic_1".."_16" over the neutral "_0") and lights
// its number ("button%d_num_lbl").
//
// A click on a button opens the button menu ("buttonmenu.xml"); the main
// window hands the chosen item's name to AssignFunction. Key combinations,
// macros and recoil patterns are chosen in the dialogs CShortcutWnd,
// CSelectMacroWnd and CSelectGunWnd, each over the window's overlay.
//
// Notifications: "click", "selectchanged", "mouseenter", "mouseleave".
// Profile fields written (active profile, in memory only): buttonMode and the
// 32 ButtonFunction slots (code, modifiers, keyCode, macroIndex, gunIndex,
// repeatMode, gunColor and the copied macro or pattern).

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "pages/common/input_hook.h"
#include "pages/common/page_host.h"
#include "pages/common/program_data.h"
#include "platform/skin/label.h"
#include "platform/skin/menu.h"
#include "platform/skin/notify_pump.h"
#include "platform/system/keyboard_layout.h"

namespace quillon::pages {

// What the page needs besides the main window and the shared data.
struct ButtonPageServices {
    // The input hook library, for key capture (null: capture is unavailable).
    IInputHook* inputHook = nullptr;
    // Where the keyboard layout places keys.
    const sys::KeyboardLayout& keyboard;
};

class CButtonPage : public skin::CNotifyPump {
  public:
    static constexpr std::string_view kVirtualWnd = "ButtonPage";
    static constexpr std::string_view kMenuFile = "buttonmenu.xml";

    CButtonPage();
    ~CButtonPage() override;

    // Takes the main window's services and the shared data and finds the
    // page's controls; runs once at start-up, after the main window's
    // controls exist.
    void Init(IPageHost& host, ProgramData& data, ButtonPageServices services);
    // Shows button set `mode` (0 office, 1 game) and selects its option,
    // without changing the profile.
    void ShowSet(int mode);
    // Shows the function of slot `slot` (0-31) of the active profile.
    void RefreshLabel(int slot);
    // The set of the active profile and all 32 labels again (1127: a library
    // change may have renamed what the buttons carry).
    void RefreshAll();
    // A button-menu item was chosen: its name is the function's name. It
    // applies to the button whose menu opened last.
    void AssignFunction(std::string_view name);

    // The open (or last) button menu, null before the first.
    skin::CMenuWnd* Menu() const { return m_pMenu.get(); }
    int CurrentButton() const { return m_iCurrentButton; }

  private:
    void OnClick(skin::TNotifyUI& msg);
    void OnSelectChanged(skin::TNotifyUI& msg);
    void OnHover(skin::TNotifyUI& msg, bool enter);
    // The slot whose button `control` is, or -1.
    int SlotOf(const skin::CControlUI* control) const;
    void OpenMenu(int slot);
    // Shows position picture `picture` (0: the neutral one) and lights the
    // badge of `slot` (-1: none).
    void ShowHighlight(int picture, int slot);
    // The steps that open a dialog; false when the button keeps its function.
    bool ChooseShortcut(ButtonFunction& slot);
    bool ChooseMacro(int s, std::uint8_t& code);
    bool ChooseGun(int s, std::uint8_t& code);

    // Stands in where the main window gives no hook: capture is unavailable.
    class NoInputHook final : public IInputHook {
      public:
        bool Available() const override { return false; }
        void InstallKeyHook(sys::WindowHandle) override {}
        void RemoveKeyHook() override {}
        void EnableKeyHook(bool) override {}
        void InstallMouseHook(sys::WindowHandle) override {}
        void RemoveMouseHook() override {}
        void EnableMouseHook(bool) override {}
    };

    IPageHost* m_pHost = nullptr;
    ProgramData* m_pData = nullptr;
    NoInputHook m_noHook;
    IInputHook* m_pInputHook = &m_noHook;
    const sys::KeyboardLayout* m_pKeyboard = nullptr;
    int m_iCurrentButton = -1;
    std::unique_ptr<skin::CMenuWnd> m_pMenu;

    std::array<skin::CButtonUI*, kButtonSlots> m_aButtons{};
    // The number beside each button (optional): lit with its position.
    std::array<skin::CControlUI*, kButtonSlots> m_aBadges{};
    std::array<skin::COptionUI*, 2> m_aModeOptions{};
    // office left, office right, game left, game right
    std::array<skin::CControlUI*, 4> m_aSetContainers{};
    // 0 neutral, 1-16 the positions
    std::array<skin::CControlUI*, 17> m_aPictures{};
};

}  // namespace quillon::pages
