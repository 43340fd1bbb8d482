#pragma once
// Physical keys as the sources see them (Linux evdev key codes; X keycodes
// are those plus 8; our own windows give HID usages) and the Windows virtual
// keys the hook reports for them.

#include <array>
#include <cstdint>
#include <span>

namespace quillon::sys {
class KeyboardLayout;
}

namespace quillon::tovrin {

// One physical key: its evdev code, its HID keyboard usage (0 for keys off
// the keyboard page), and the virtual key a US layout gives it.
struct KeyRow {
    std::uint16_t evdev;
    std::uint8_t usage;
    std::uint8_t usVirtualKey;
};

// Every key the hook reports, by evdev code.
std::span<const KeyRow> KeyRows();

// X keycodes are evdev codes moved up by 8.
inline constexpr unsigned kXKeycodeOffset = 8;

// The row of an evdev code or of a HID usage; nullptr when none.
const KeyRow* RowOfEvdev(unsigned evdev);
const KeyRow* RowOfUsage(unsigned usage);

// Virtual keys of physical keys in one keyboard layout. Where the layout
// places a virtual key on a main-block key (its set-1 scan code, which is
// the evdev code there), that key reports it, so that the Z key of a German
// keyboard reports VK_Z; every other key reports its US virtual key.
class VirtualKeyMap {
  public:
    explicit VirtualKeyMap(const sys::KeyboardLayout& layout);
    // 0 for a key the hook does not report.
    unsigned Of(unsigned evdev) const;

  private:
    // Main-block keys, by evdev code (= scan code).
    std::array<std::uint8_t, 89> mainBlock_{};
};

}  // namespace quillon::tovrin
