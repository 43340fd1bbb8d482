/*
 * Maps each one-byte button function code to its button-menu item, its label and the four bytes
 * the mouse receives, and builds the device form of a whole profile. kFunctionMenu ties menu names
 * to codes and label keys, and kFunctionDeviceTable ties codes to bytes. The lookups scan these
 * tables linearly. FunctionLabel builds finished text through a TextLookup for the three codes
 * that carry slot parameters. BuildButtonDeviceForm starts from the table bytes, overlays each
 * slot's own fields, and hands out macro and recoil slots in slot order, so earlier slots claim
 * them first.
 */
#include "data/function_codes.h"

#include <algorithm>

#include "data/key_table.h"
#include "data/names.h"

namespace quillon {

// The lookups scan this array in its written order. Each code appears here once, so a code
// lookup's first match is its only match. The initializer count must equal kFunctionMenuItems, or
// the array is padded with items that have empty names and code 0.
const std::array<FunctionMenuItem, kFunctionMenuItems> kFunctionMenu = {{
    // Mouse buttons, wheel, clicks and special functions.
    {"button_off", 0, "button_off_text"},
    {"click", 1, "click_text"},
    {"menu", 2, "menu_text"},
    {"scroll", 3, "scroll_text"},
    {"forward", 4, "forward_text"},
    {"backward", 5, "backward_text"},
    {"scroll_up", 11, "scroll_up_text"},
    {"scroll_down", 12, "scroll_down_text"},
    {"double_click", 9, "double_click_text"},
    {"three_click", 18, "three_click_text"},
    {"send_gun", 25, "send_gun_text"},
    {"juji", 113, "juji_text"},
    {"mode_switch", 26, "mode_switch_text"},
    {"light_mode_switch", 50, "light_mode_switch_text"},
    {"shortcut", 21, ""},
    {"select_macro", 22, ""},
    {"select_gun", 121, ""},
    {"dpi_cycle", 6, "dpi_cycle_text"},
    {"dpi_up", 7, "dpi_up_text"},
    {"dpi_down", 8, "dpi_down_text"},
    {"report_cycle", 112, "report_cycle_text"},
    {"report_up", 104, "report_up_text"},
    {"report_down", 105, "report_down_text"},
    // Multimedia and browser keys.
    {"media_player", 64, "media_player_text"},
    {"play_pause", 65, "play_pause_text"},
    {"media_stop", 66, "media_stop_text"},
    {"pre_track", 67, "pre_track_text"},
    {"next_track", 68, "next_track_text"},
    {"volume_up", 69, "volume_up_text"},
    {"volume_down", 70, "volume_down_text"},
    {"mute", 71, "mute_text"},
    {"browser_home", 72, "browser_home_text"},
    {"browser_favorites", 73, "browser_favorites_text"},
    {"browser_forward", 74, "browser_forward_text"},
    {"browser_backward", 75, "browser_backward_text"},
    {"browser_stop", 76, "browser_stop_text"},
    {"browser_refresh", 77, "browser_refresh_text"},
    {"browser_search", 78, "browser_search_text"},
    {"email", 79, "email_text"},
    {"calculator", 80, "calculator_text"},
    {"my_computer", 81, "my_computer_text"},
    // Office and window functions.
    {"cut", 32, "cut_text"},
    {"copy", 33, "copy_text"},
    {"paste", 34, "paste_text"},
    {"open", 35, "open_text"},
    {"save", 36, "save_text"},
    {"find", 37, "find_text"},
    {"redo", 38, "redo_text"},
    {"select_all", 40, "select_all_text"},
    {"print", 41, "print_text"},
    {"close_windows", 42, "close_windows_text"},
    {"swap_windows", 43, "swap_windows_text"},
    {"show_desktop", 44, "show_desktop_text"},
    {"run_command", 45, "run_command_text"},
    {"lock_pc", 46, "lock_pc_text"},
    {"new", 47, "new_text"},
}};

// The rows for 21, 22 and 121 are templates: BuildButtonDeviceForm overwrites their parameter
// bytes from the slot. The row for 121 is replaced outright whenever a recoil slot is free.
const std::array<FunctionDeviceRow, kFunctionDeviceRows> kFunctionDeviceTable = {{
    // Byte 0 is the kind: 00 key combination, 01 mouse button (F0 left, F1
    // right, F2 middle, F3 backward, F4 forward), 03 consumer usage (low,
    // high), 04 wheel, 05 report rate, 07 DPI, 08 mode group, 09 macro,
    // 0A repeated left click, 0B lighting mode, 0C send recoil.
    {0, {0x00, 0x00, 0x00, 0x00}},
    {1, {0x01, 0x00, 0xF0, 0x00}},
    {2, {0x01, 0x00, 0xF1, 0x00}},
    {3, {0x01, 0x00, 0xF2, 0x00}},
    {4, {0x01, 0x00, 0xF4, 0x00}},
    {5, {0x01, 0x00, 0xF3, 0x00}},
    {11, {0x04, 0x00, 0x01, 0x00}},
    {12, {0x04, 0x00, 0x02, 0x00}},
    {9, {0x0A, 0xF0, 0x32, 0x02}},
    {18, {0x0A, 0xF0, 0x32, 0x03}},
    {25, {0x0C, 0x00, 0x00, 0x00}},
    {113, {0x07, 0x00, 0x04, 0x02}},
    {26, {0x08, 0x00, 0x01, 0x00}},
    {50, {0x0B, 0x00, 0x00, 0x00}},
    {21, {0x00, 0x00, 0x00, 0x00}},   // modifiers and key from the slot
    {22, {0x09, 0x00, 0x00, 0x00}},   // repeat and macro slot from the upload
    {121, {0x08, 0x00, 0x04, 0x00}},  // recoil slot from the upload
    {6, {0x07, 0x00, 0x03, 0x00}},
    {7, {0x07, 0x00, 0x01, 0x00}},
    {8, {0x07, 0x00, 0x02, 0x00}},
    {112, {0x05, 0x00, 0x03, 0x00}},
    {104, {0x05, 0x00, 0x01, 0x00}},
    {105, {0x05, 0x00, 0x02, 0x00}},
    {64, {0x03, 0x00, 0x83, 0x01}},
    {65, {0x03, 0x00, 0xCD, 0x00}},
    {66, {0x03, 0x00, 0xB7, 0x00}},
    {67, {0x03, 0x00, 0xB6, 0x00}},
    {68, {0x03, 0x00, 0xB5, 0x00}},
    {69, {0x03, 0x00, 0xE9, 0x00}},
    {70, {0x03, 0x00, 0xEA, 0x00}},
    {71, {0x03, 0x00, 0xE2, 0x00}},
    {72, {0x03, 0x00, 0x23, 0x02}},
    {73, {0x03, 0x00, 0x2A, 0x02}},
    {74, {0x03, 0x00, 0x25, 0x02}},
    {75, {0x03, 0x00, 0x24, 0x02}},
    {76, {0x03, 0x00, 0x26, 0x02}},
    {77, {0x03, 0x00, 0x27, 0x02}},
    {78, {0x03, 0x00, 0x21, 0x02}},
    {79, {0x03, 0x00, 0x8A, 0x01}},
    {80, {0x03, 0x00, 0x92, 0x01}},
    {81, {0x03, 0x00, 0x94, 0x01}},
    {32, {0x00, 0x01, 0x1B, 0x00}},  // Ctrl+X
    {33, {0x00, 0x01, 0x06, 0x00}},  // Ctrl+C
    {34, {0x00, 0x01, 0x19, 0x00}},  // Ctrl+V
    {35, {0x00, 0x01, 0x12, 0x00}},  // Ctrl+O
    {36, {0x00, 0x01, 0x16, 0x00}},  // Ctrl+S
    {37, {0x00, 0x01, 0x09, 0x00}},  // Ctrl+F
    {38, {0x00, 0x01, 0x1C, 0x00}},  // Ctrl+Y
    {40, {0x00, 0x01, 0x04, 0x00}},  // Ctrl+A
    {41, {0x00, 0x01, 0x13, 0x00}},  // Ctrl+P
    {42, {0x00, 0x04, 0x3D, 0x00}},  // Alt+F4
    {43, {0x00, 0x04, 0x2B, 0x00}},  // Alt+Tab
    {44, {0x00, 0x08, 0x07, 0x00}},  // Win+D
    {45, {0x00, 0x08, 0x15, 0x00}},  // Win+R
    {46, {0x00, 0x08, 0x0F, 0x00}},  // Win+L
    {47, {0x00, 0x01, 0x11, 0x00}},  // Ctrl+N
    // Codes no menu item produces; stored data may still hold them.
    {10, {0x0A, 0x00, 0x00, 0x00}},
    {13, {0x04, 0x00, 0x03, 0x00}},
    {14, {0x04, 0x00, 0x04, 0x00}},
    {24, {0x06, 0x00, 0x00, 0x00}},
    {39, {0x00, 0x01, 0x1D, 0x00}},  // Ctrl+Z
    {116, {0x08, 0x00, 0x03, 0x00}},
}};

namespace {

// Strings of different lengths never match, because the four-iterator std::equal checks length.
// Only A-Z are folded, so "CLICK" matches "click", while non-ASCII bytes must match exactly.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Returns null for codes found only in the device table, such as 10 or 24.
const FunctionMenuItem* MenuItemOfCode(std::uint8_t code) {
    for (const FunctionMenuItem& item : kFunctionMenu) {
        if (item.code == code) {
            return &item;
        }
    }
    return nullptr;
}

// These are the three codes whose label and device bytes come from the slot's own fields rather
// than from the tables alone.
bool IsComposed(std::uint8_t code) {
    return code == kFunctionShortcut || code == kFunctionSelectMacro || code == kFunctionSelectGun;
}

// An empty key or an empty std::function yields empty text, so the lookup is never called without
// a target.
std::string Resolve(const TextLookup& text, std::string_view key) {
    return key.empty() || !text ? std::string() : text(key);
}

}  // namespace

// An unknown name yields click (1), the same code the name "click" gives. Call IsFunctionMenuName
// first if an unknown name must be told apart.
std::uint8_t FunctionCodeFromMenuName(std::string_view menuName) {
    for (const FunctionMenuItem& item : kFunctionMenu) {
        if (EqualsIgnoreAsciiCase(item.menuName, menuName)) {
            return item.code;
        }
    }
    return kFunctionClick;
}

bool IsFunctionMenuName(std::string_view menuName) {
    for (const FunctionMenuItem& item : kFunctionMenu) {
        if (EqualsIgnoreAsciiCase(item.menuName, menuName)) {
            return true;
        }
    }
    return false;
}

// For example, 21 gives "shortcut", while 10 gives an empty view.
std::string_view FunctionMenuName(std::uint8_t code) {
    const FunctionMenuItem* item = MenuItemOfCode(code);
    return item != nullptr ? item->menuName : std::string_view();
}

// For example, 0 gives "button_off_text", 10 (a device-table-only code) falls back to
// "click_text", and 22 gives empty.
std::string_view FunctionLabelKey(std::uint8_t code) {
    if (IsComposed(code)) {
        return {};
    }
    const FunctionMenuItem* item = MenuItemOfCode(code);
    return item != nullptr ? item->labelKey : std::string_view("click_text");
}

// The scan runs from the end so that a later duplicate row would override an earlier one. An
// unknown code gets the same all-zero bytes as button_off.
DeviceBytes FunctionDeviceBytes(std::uint8_t code) {
    for (auto row = kFunctionDeviceTable.rbegin(); row != kFunctionDeviceTable.rend(); ++row) {
        if (row->code == code) {
            return row->bytes;
        }
    }
    return {0, 0, 0, 0};
}

// Composed codes return finished text with isTextKey false. Every other code returns its label key
// for the label control to resolve.
FunctionLabelText FunctionLabel(const ButtonFunction& slot, const TextLookup& text) {
    switch (slot.code) {
        case kFunctionShortcut: {
            static constexpr std::pair<std::uint8_t, std::string_view> kModifierKeys[] = {
                {kModifierCtrl, "ctrl_text"},
                {kModifierShift, "shift_text"},
                {kModifierAlt, "alt_text"},
                {kModifierWin, "win_text"},
            };
            std::string label;
            // Order follows kModifierKeys, not the slot's bits. Modifiers 0x03 with keyCode 4 give
            // the texts of "ctrl_text", "+", "shift_text", "+" and "key_A". With no lookup the
            // same slot reads just "++".
            for (const auto& [bit, key] : kModifierKeys) {
                if ((slot.modifiers & bit) != 0) {
                    label += Resolve(text, key);
                    label += '+';
                }
            }
            // A key code with no name resolves to empty text, so the label then ends with '+'.
            label += Resolve(text, KeyName(slot.keyCode));
            return {label, false};
        }
        case kFunctionSelectMacro:
        case kFunctionSelectGun:
            // With no lookup, the prefix is empty and the label begins directly with the folder
            // name.
            return {Resolve(text,
                            slot.code == kFunctionSelectMacro ? "set_macro_text" : "set_gun_text") +
                        NameToUtf8(slot.dirName) + "-" + NameToUtf8(slot.itemName),
                    false};
        default:
            // The key is copied out of the string_view, so the label owns its text.
            return {std::string(FunctionLabelKey(slot.code)), true};
    }
}

ButtonDeviceForm BuildButtonDeviceForm(const ProfileData& profile) {
    ButtonDeviceForm form;
    // -1 means no recoil slot because 0 is a valid recoil slot. macroSlot can use 0 instead, since
    // macro slots start at 1.
    form.recoilSlot.fill(-1);
    int nextMacroSlot = 1;
    int nextRecoilSlot = 0;
    // Slots 0-15 (office set) come before 16-31 (game set), so office buttons win macro and recoil
    // slots when more than three ask.
    for (std::size_t k = 0; k < kButtonSlots; ++k) {
        const ButtonFunction& slot = profile.buttons[k];
        // Table bytes come first; the switch below only overlays or replaces them.
        DeviceBytes bytes = FunctionDeviceBytes(slot.code);
        switch (slot.code) {
            case kFunctionShortcut:
                bytes[1] = slot.modifiers;
                bytes[2] = slot.keyCode;
                break;
            case kFunctionSelectMacro:
                // Only the low byte of repeatMode fits the device form.
                bytes[1] = static_cast<std::uint8_t>(slot.repeatMode & 0xFF);
                // A fourth macro button keeps byte 2 = 0 from the table row and leaves macroSlot
                // at 0.
                if (nextMacroSlot <= kMacroSlots) {
                    bytes[2] = static_cast<std::uint8_t>(nextMacroSlot);
                    form.macroSlot[k] = nextMacroSlot++;
                }
                break;
            case kFunctionSelectGun:
                if (nextRecoilSlot < kRecoilSlots) {
                    const int r = nextRecoilSlot++;
                    // Recoil slots 0, 1 and 2 become byte 2 = 4, 5 and 6, replacing the table
                    // row's fixed 04.
                    bytes = {0x08, 0x00, static_cast<std::uint8_t>(4 + r), 0x00};
                    form.recoilSlot[k] = r;
                    // The low byte is red: gunColor 0x00112233 gives {0x33, 0x22, 0x11}. The top
                    // byte is dropped.
                    form.recoilColours[r] = {
                        static_cast<std::uint8_t>(slot.gunColor & 0xFF),
                        static_cast<std::uint8_t>((slot.gunColor >> 8) & 0xFF),
                        static_cast<std::uint8_t>((slot.gunColor >> 16) & 0xFF)};
                } else {
                    // No recoil slot left: the button does nothing.
                    bytes = {0, 0, 0, 0};
                }
                break;
            default:
                break;
        }
        form.bytes[k] = bytes;
    }
    // nextMacroSlot never exceeds 4, so this reports at most 3 even when more buttons select a
    // macro.
    form.macroSlotsUsed = nextMacroSlot - 1;
    form.recoilSlotsUsed = nextRecoilSlot;
    return form;
}

}  // namespace quillon
