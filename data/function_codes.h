#pragma once
// Button function codes: the one-byte code kept in each button slot, the name
// of the button-menu item that selects it, the text key of the label the
// button page shows, and the four bytes the mouse receives for it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "data/default_functions.h"
#include "data/profile_data.h"

namespace quillon {

// Codes that carry parameters or that other modules name.
inline constexpr std::uint8_t kFunctionButtonOff = 0;
inline constexpr std::uint8_t kFunctionClick = 1;
inline constexpr std::uint8_t kFunctionShortcut = 21;
inline constexpr std::uint8_t kFunctionSelectMacro = 22;
inline constexpr std::uint8_t kFunctionSendGun = 25;
inline constexpr std::uint8_t kFunctionSelectGun = 121;

// Modifier bits of a key combination (HID boot report, left-hand keys).
inline constexpr std::uint8_t kModifierCtrl = 1;
inline constexpr std::uint8_t kModifierShift = 2;
inline constexpr std::uint8_t kModifierAlt = 4;
inline constexpr std::uint8_t kModifierWin = 8;

// A button-menu item. Composed labels (shortcut, macro, recoil pattern) have an
// empty labelKey.
struct FunctionMenuItem {
    std::string_view menuName;
    std::uint8_t code;
    std::string_view labelKey;
};
inline constexpr std::size_t kFunctionMenuItems = 56;
extern const std::array<FunctionMenuItem, kFunctionMenuItems> kFunctionMenu;

using DeviceBytes = std::array<std::uint8_t, 4>;

struct FunctionDeviceRow {
    std::uint8_t code;
    DeviceBytes bytes;
};
// Every menu item's row plus six codes no menu item produces (they come only
// from stored data).
inline constexpr std::size_t kFunctionDeviceRows = 62;
extern const std::array<FunctionDeviceRow, kFunctionDeviceRows> kFunctionDeviceTable;

// The code of a menu item, its name compared without regard to case; click
// (1) for a name that matches none.
std::uint8_t FunctionCodeFromMenuName(std::string_view menuName);
// Some menu item has this name (compared without regard to case).
bool IsFunctionMenuName(std::string_view menuName);
// The menu item name of a code; empty when no item selects it.
std::string_view FunctionMenuName(std::uint8_t code);

// The label text key of a code: "button_off_text" for 0, the item's key for a
// menu code, "click_text" for every code without one. Empty for the composed
// codes 21, 22 and 121 (see FunctionLabel).
std::string_view FunctionLabelKey(std::uint8_t code);

// The device bytes of a code as the table holds them (the last row with the
// code counts; 00 00 00 00 without a row), before any slot parameter.
DeviceBytes FunctionDeviceBytes(std::uint8_t code);

// Looks up the language text of a key.
using TextLookup = std::function<std::string(std::string_view key)>;

// What a button's label shows: a text key for the label control to resolve,
// or plain text already composed.
struct FunctionLabelText {
    std::string text;
    bool isTextKey = false;
    friend bool operator==(const FunctionLabelText&, const FunctionLabelText&) = default;
};
// The label of a slot. Shortcuts read "Ctrl+Shift+A" (modifier texts in the
// order Ctrl, Shift, Alt, Win, then the key's text); macros and recoil patterns
// read set_macro_text / set_gun_text followed by "folder-name".
FunctionLabelText FunctionLabel(const ButtonFunction& slot, const TextLookup& text);

// The mouse has three macro slots (numbered 1-3); recoil slots are numbered
// from 0 and the colour table holds three, so three of each are assigned.
inline constexpr int kMacroSlots = 3;
inline constexpr int kRecoilSlots = 3;

// The device form of all 32 button slots, with the macro and recoil slots the
// mouse assigns them, in slot order (office set first).
struct ButtonDeviceForm {
    std::array<DeviceBytes, kButtonSlots> bytes{};
    // Macro slot number (1-3) of a select_macro button, 0 when it got none: a
    // fourth and later macro button keeps byte 2 = 0 and gets no macro page.
    std::array<int, kButtonSlots> macroSlot{};
    // Recoil slot number (0-2) of a select_gun button, -1 when none. A fourth
    // and later recoil button gets no slot, no pages and no colour, and is
    // sent as 00 00 00 00 (the button does nothing).
    std::array<int, kButtonSlots> recoilSlot{};
    int macroSlotsUsed = 0;
    int recoilSlotsUsed = 0;
    // Red, green, blue of recoil slots 0-2 (zero where there is none).
    std::array<std::array<std::uint8_t, 3>, kRecoilSlots> recoilColours{};
};
ButtonDeviceForm BuildButtonDeviceForm(const ProfileData& profile);

}  // namespace quillon
