#pragma once
// Key codes: one byte per key, the HID keyboard usage the mouse sends when it
// plays the key (4 = A, 30 = 1, 224 = left Ctrl, ...), plus codes of our own
// for the mouse buttons (240-244) and the wheel (248, 249). 0 means no key.
// This module names the codes and turns the virtual keys that the input hook
// reports into codes.

#include <array>
#include <cstdint>
#include <string_view>

namespace quillon::sys {
class KeyboardLayout;
}

namespace quillon {

// One row of the virtual-key table: a Windows virtual-key code, the key code
// it gives, and the set-1 scan code of the key's US position (0 for keys that
// are never looked up by position).
struct KeyTableRow {
    std::uint8_t virtualKey;
    std::uint8_t code;
    std::uint8_t scanCode;
};

inline constexpr std::size_t kKeyTableRows = 111;
// Searched in order; the first matching row counts.
extern const std::array<KeyTableRow, kKeyTableRows> kKeyTable;

// Mouse-button and wheel codes.
inline constexpr std::uint8_t kKeyLeftButton = 240;
inline constexpr std::uint8_t kKeyRightButton = 241;
inline constexpr std::uint8_t kKeyMiddleButton = 242;
inline constexpr std::uint8_t kKeyBackwardButton = 243;
inline constexpr std::uint8_t kKeyForwardButton = 244;
inline constexpr std::uint8_t kKeyScrollUp = 248;
inline constexpr std::uint8_t kKeyScrollDown = 249;

// The language-file text key of the code's display name; empty when the code
// has none (codes outside 0-255 included).
std::string_view KeyName(int code);

// Turns a virtual key into a key code. Returns false (and code 0) when the
// virtual key is not in the table. Letters, digits, punctuation and the keys
// from Enter to F12 give the code of the physical key at which `layout` places
// the virtual key; when the layout has no such key, the table's own code
// stands.
bool VirtualKeyToCode(unsigned virtualKey, std::uint8_t& code, const sys::KeyboardLayout& layout);
// The same on the process-wide keyboard layout.
bool VirtualKeyToCode(unsigned virtualKey, std::uint8_t& code);

}  // namespace quillon
