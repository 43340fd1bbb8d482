/*
 * Translates platform virtual-key numbers into the one-byte key codes that shortcut slots store,
 * and names those codes for labels. kKeyTable pairs each virtual key with a code and, for keyboard
 * keys A through F12, a scan code. VirtualKeyToCode finds a key's row, and for those positional
 * codes re-resolves it through the keyboard layout's scan code, so the code follows the physical
 * key. KeyName indexes a 256-entry table built at compile time whose entries are the text keys
 * that FunctionLabel resolves.
 */
#include "data/key_table.h"

#include "platform/system/keyboard_layout.h"

namespace quillon {

// Lookups stop at the first matching row, whether matching by virtual key or by scan code. Only
// rows with codes 4-69 carry a nonzero scan code; every later row holds 0.
const std::array<KeyTableRow, kKeyTableRows> kKeyTable = {{
    // Letters A-Z.
    {0x41, 4, 0x1E},
    {0x42, 5, 0x30},
    {0x43, 6, 0x2E},
    {0x44, 7, 0x20},
    {0x45, 8, 0x12},
    {0x46, 9, 0x21},
    {0x47, 10, 0x22},
    {0x48, 11, 0x23},
    {0x49, 12, 0x17},
    {0x4A, 13, 0x24},
    {0x4B, 14, 0x25},
    {0x4C, 15, 0x26},
    {0x4D, 16, 0x32},
    {0x4E, 17, 0x31},
    {0x4F, 18, 0x18},
    {0x50, 19, 0x19},
    {0x51, 20, 0x10},
    {0x52, 21, 0x13},
    {0x53, 22, 0x1F},
    {0x54, 23, 0x14},
    {0x55, 24, 0x16},
    {0x56, 25, 0x2F},
    {0x57, 26, 0x11},
    {0x58, 27, 0x2D},
    {0x59, 28, 0x15},
    {0x5A, 29, 0x2C},
    // Digits 1-9, 0.
    {0x31, 30, 0x02},
    {0x32, 31, 0x03},
    {0x33, 32, 0x04},
    {0x34, 33, 0x05},
    {0x35, 34, 0x06},
    {0x36, 35, 0x07},
    {0x37, 36, 0x08},
    {0x38, 37, 0x09},
    {0x39, 38, 0x0A},
    {0x30, 39, 0x0B},
    // Enter, Esc, Backspace, Tab, Space.
    {0x0D, 40, 0x1C},
    {0x1B, 41, 0x01},
    {0x08, 42, 0x0E},
    {0x09, 43, 0x0F},
    {0x20, 44, 0x39},
    // - = [ ] \ ; ' ` , . /
    {0xBD, 45, 0x0C},
    {0xBB, 46, 0x0D},
    {0xDB, 47, 0x1A},
    {0xDD, 48, 0x1B},
    {0xDC, 49, 0x2B},
    {0xBA, 51, 0x27},
    {0xDE, 52, 0x28},
    {0xC0, 53, 0x29},
    {0xBC, 54, 0x33},
    {0xBE, 55, 0x34},
    {0xBF, 56, 0x35},
    // Caps Lock.
    {0x14, 57, 0x3A},
    // F1-F12.
    {0x70, 58, 0x3B},
    {0x71, 59, 0x3C},
    {0x72, 60, 0x3D},
    {0x73, 61, 0x3E},
    {0x74, 62, 0x3F},
    {0x75, 63, 0x40},
    {0x76, 64, 0x41},
    {0x77, 65, 0x42},
    {0x78, 66, 0x43},
    {0x79, 67, 0x44},
    {0x7A, 68, 0x57},
    {0x7B, 69, 0x58},
    // Print Screen, Scroll Lock, Pause, Insert, Home, Page Up, Delete, End,
    // Page Down, arrows right, left, down, up, Num Lock.
    {0x2C, 70, 0},
    {0x91, 71, 0},
    {0x13, 72, 0},
    {0x2D, 73, 0},
    {0x24, 74, 0},
    {0x21, 75, 0},
    {0x2E, 76, 0},
    {0x23, 77, 0},
    {0x22, 78, 0},
    {0x27, 79, 0},
    {0x25, 80, 0},
    {0x28, 81, 0},
    {0x26, 82, 0},
    {0x90, 83, 0},
    // Keypad / * - + separator, 1-9, 0, decimal.
    {0x6F, 84, 0},
    {0x6A, 85, 0},
    {0x6D, 86, 0},
    {0x6B, 87, 0},
    {0x6C, 88, 0},
    {0x61, 89, 0},
    {0x62, 90, 0},
    {0x63, 91, 0},
    {0x64, 92, 0},
    {0x65, 93, 0},
    {0x67, 95, 0},
    {0x66, 94, 0},
    {0x68, 96, 0},
    {0x69, 97, 0},
    {0x60, 98, 0},
    {0x6E, 99, 0},
    // Application (menu) key.
    {0x5D, 101, 0},
    // Left Ctrl, Shift, Alt, Win; right Ctrl, Shift, Alt, Win.
    {0xA2, 224, 0},
    {0xA0, 225, 0},
    {0xA4, 226, 0},
    {0x5B, 227, 0},
    {0xA3, 228, 0},
    {0xA1, 229, 0},
    {0xA5, 230, 0},
    {0x5C, 231, 0},
    // Virtual keys of our own for the mouse buttons and the wheel.
    {0xF0, 240, 0},
    {0xF1, 241, 0},
    {0xF2, 242, 0},
    {0xF3, 243, 0},
    {0xF4, 244, 0},
    {0xF7, 247, 0},
    {0xF8, 248, 0},
}};

namespace {

using NameTable = std::array<std::string_view, 256>;

// Indexes without an assignment stay empty views, so KeyName returns empty for them. Filled ranges
// are 4-29, 30-101, 130, 136, 221, 224-231, 240-244 and the two wheel codes.
constexpr NameTable MakeNames() {
    NameTable n{};
    constexpr std::string_view letters[] = {
        "key_A", "key_B", "key_C", "key_D", "key_E", "key_F", "key_G", "key_H", "key_I",
        "key_J", "key_K", "key_L", "key_M", "key_N", "key_O", "key_P", "key_Q", "key_R",
        "key_S", "key_T", "key_U", "key_V", "key_W", "key_X", "key_Y", "key_Z"};
    for (int i = 0; i < 26; ++i) {
        n[4 + i] = letters[i];
    }
    constexpr std::string_view from30[] = {
        "key_1",           "key_2",     "key_3",         "key_4",     "key_5",
        "key_6",           "key_7",     "key_8",         "key_9",     "key_0",
        "key_Enter",       "key_Esc",   "key_BackSpace", "key_Tab",   "key_Space",
        "key_-",           "key_=",     "key_[",         "key_]",     "key_Xiexian",
        "\xEF\xBF\xA5",  // U+FFE5 fullwidth yen sign, shown as is
        "key_;",           "key_'",     "key_`",         "key_,",     "key_.",
        "key_/",           "key_Caplk", "key_F1",        "key_F2",    "key_F3",
        "key_F4",          "key_F5",    "key_F6",        "key_F7",    "key_F8",
        "key_F9",          "key_F10",   "key_F11",       "key_F12",   "key_Print Scr",
        "key_Scroll Lock", "key_Pause", "key_Insert",    "key_Home",  "key_Page Up",
        "key_Delete",      "key_End",   "key_Page Down", "key_Right", "key_Left",
        "key_Down",        "key_Up",    "key_Num Lock",  "key_Num_/", "key_Num_*",
        "key_Num_-",       "key_Num_+", "key_Num_Enter", "key_Num_1", "key_Num_2",
        "key_Num_3",       "key_Num_4", "key_Num_5",     "key_Num_6", "key_Num_7",
        "key_Num_8",       "key_Num_9", "key_Num_0",     "key_Num_.",
        "key_Xiexian",  // the non-US key beside the left Shift shares the name of 49
        "key_App"};
    // The array must end exactly at code 101; one entry too many or too few would shift every name
    // after it.
    static_assert(std::size(from30) == 101 - 30 + 1);
    for (int i = 0; i < static_cast<int>(std::size(from30)); ++i) {
        n[30 + i] = from30[i];
    }
    n[130] = "Sleep";
    n[136] = "Kana/Roma";
    n[221] = "`";
    constexpr std::string_view modifiers[] = {"key_LCtrl", "key_LShift", "key_LAlt", "key_LWin",
                                              "key_RCtrl", "key_RShift", "key_RAlt", "key_RWin"};
    for (int i = 0; i < 8; ++i) {
        n[224 + i] = modifiers[i];
    }
    constexpr std::string_view buttons[] = {"L_Button", "R_Button", "M_Button", "Backward_Button",
                                            "Forward_Button"};
    for (int i = 0; i < 5; ++i) {
        n[240 + i] = buttons[i];
    }
    n[kKeyScrollUp] = "Scroll_Up";
    n[kKeyScrollDown] = "Scroll_Down";
    return n;
}

constexpr NameTable kKeyNames = MakeNames();
// These checks confirm that the long list landed with "key_App" at 101 and that 100 repeats 49's
// name.
static_assert(kKeyNames[101] == "key_App" && kKeyNames[100] == kKeyNames[49]);

// Codes looked up by physical position: keyboard keys from A to F12.
constexpr bool IsPositionalCode(std::uint8_t code) {
    // This range is exactly the set of kKeyTable rows that have a nonzero scan code.
    return code >= 4 && code <= 69;
}

}  // namespace

// Codes below 0 or above 255 give an empty view, as do in-range codes that were never named.
std::string_view KeyName(int code) {
    if (code < 0 || code >= static_cast<int>(kKeyNames.size())) {
        return {};
    }
    return kKeyNames[code];
}

bool VirtualKeyToCode(unsigned virtualKey, std::uint8_t& code, const sys::KeyboardLayout& layout) {
    // Code is cleared first, so a caller sees 0 whenever the virtual key has no row.
    code = 0;
    const KeyTableRow* row = nullptr;
    for (const KeyTableRow& r : kKeyTable) {
        if (r.virtualKey == virtualKey) {
            row = &r;
            break;
        }
    }
    if (row == nullptr) {
        return false;
    }
    code = row->code;
    // Codes from 70 up (navigation, keypad, modifiers, mouse) keep the code of their virtual-key
    // row.
    if (!IsPositionalCode(code)) {
        return true;
    }
    // A layout without the key answers 0, which must not match the rows that
    // have no scan code (it would turn a letter into Print Screen).
    const unsigned scanCode = layout.ScanCodeOfVirtualKey(virtualKey);
    if (scanCode == 0) {
        return true;
    }
    // Suppose the layout puts virtual key 0x41 (code 4) at scan code 0x10. The scan then finds the
    // row with scan code 0x10 and the result is code 20. If no row has the scan code, the code
    // found from the virtual key stays.
    for (const KeyTableRow& r : kKeyTable) {
        if (r.scanCode == scanCode) {
            code = r.code;
            break;
        }
    }
    return true;
}

// Uses whatever layout sys::GetKeyboardLayout returns at the moment of the call.
bool VirtualKeyToCode(unsigned virtualKey, std::uint8_t& code) {
    return VirtualKeyToCode(virtualKey, code, sys::GetKeyboardLayout());
}

}  // namespace quillon
