#include "platform/input_hook/key_codes.h"

#include <linux/input-event-codes.h>

#include "platform/system/keyboard_layout.h"

namespace quillon::tovrin {
namespace {

constexpr unsigned kIsoHashUsage = 50;

constexpr KeyRow kRows[] = {
    // The main block: evdev codes 1-88 are the set-1 scan codes.
    {KEY_ESC, 41, 0x1B},
    {KEY_1, 30, 0x31},
    {KEY_2, 31, 0x32},
    {KEY_3, 32, 0x33},
    {KEY_4, 33, 0x34},
    {KEY_5, 34, 0x35},
    {KEY_6, 35, 0x36},
    {KEY_7, 36, 0x37},
    {KEY_8, 37, 0x38},
    {KEY_9, 38, 0x39},
    {KEY_0, 39, 0x30},
    {KEY_MINUS, 45, 0xBD},
    {KEY_EQUAL, 46, 0xBB},
    {KEY_BACKSPACE, 42, 0x08},
    {KEY_TAB, 43, 0x09},
    {KEY_Q, 20, 'Q'},
    {KEY_W, 26, 'W'},
    {KEY_E, 8, 'E'},
    {KEY_R, 21, 'R'},
    {KEY_T, 23, 'T'},
    {KEY_Y, 28, 'Y'},
    {KEY_U, 24, 'U'},
    {KEY_I, 12, 'I'},
    {KEY_O, 18, 'O'},
    {KEY_P, 19, 'P'},
    {KEY_LEFTBRACE, 47, 0xDB},
    {KEY_RIGHTBRACE, 48, 0xDD},
    {KEY_ENTER, 40, 0x0D},
    {KEY_LEFTCTRL, 224, 0xA2},
    {KEY_A, 4, 'A'},
    {KEY_S, 22, 'S'},
    {KEY_D, 7, 'D'},
    {KEY_F, 9, 'F'},
    {KEY_G, 10, 'G'},
    {KEY_H, 11, 'H'},
    {KEY_J, 13, 'J'},
    {KEY_K, 14, 'K'},
    {KEY_L, 15, 'L'},
    {KEY_SEMICOLON, 51, 0xBA},
    {KEY_APOSTROPHE, 52, 0xDE},
    {KEY_GRAVE, 53, 0xC0},
    {KEY_LEFTSHIFT, 225, 0xA0},
    {KEY_BACKSLASH, 49, 0xDC},
    {KEY_Z, 29, 'Z'},
    {KEY_X, 27, 'X'},
    {KEY_C, 6, 'C'},
    {KEY_V, 25, 'V'},
    {KEY_B, 5, 'B'},
    {KEY_N, 17, 'N'},
    {KEY_M, 16, 'M'},
    {KEY_COMMA, 54, 0xBC},
    {KEY_DOT, 55, 0xBE},
    {KEY_SLASH, 56, 0xBF},
    {KEY_RIGHTSHIFT, 229, 0xA1},
    {KEY_KPASTERISK, 85, 0x6A},
    {KEY_LEFTALT, 226, 0xA4},
    {KEY_SPACE, 44, 0x20},
    {KEY_CAPSLOCK, 57, 0x14},
    {KEY_F1, 58, 0x70},
    {KEY_F2, 59, 0x71},
    {KEY_F3, 60, 0x72},
    {KEY_F4, 61, 0x73},
    {KEY_F5, 62, 0x74},
    {KEY_F6, 63, 0x75},
    {KEY_F7, 64, 0x76},
    {KEY_F8, 65, 0x77},
    {KEY_F9, 66, 0x78},
    {KEY_F10, 67, 0x79},
    {KEY_NUMLOCK, 83, 0x90},
    {KEY_SCROLLLOCK, 71, 0x91},
    {KEY_KP7, 95, 0x67},
    {KEY_KP8, 96, 0x68},
    {KEY_KP9, 97, 0x69},
    {KEY_KPMINUS, 86, 0x6D},
    {KEY_KP4, 92, 0x64},
    {KEY_KP5, 93, 0x65},
    {KEY_KP6, 94, 0x66},
    {KEY_KPPLUS, 87, 0x6B},
    {KEY_KP1, 89, 0x61},
    {KEY_KP2, 90, 0x62},
    {KEY_KP3, 91, 0x63},
    {KEY_KP0, 98, 0x60},
    {KEY_KPDOT, 99, 0x6E},
    {KEY_102ND, 100, 0xE2},
    {KEY_F11, 68, 0x7A},
    {KEY_F12, 69, 0x7B},
    // Beyond the main block.
    {KEY_RO, 135, 0xC1},
    {KEY_KPENTER, 88, 0x6C},
    {KEY_RIGHTCTRL, 228, 0xA3},
    {KEY_KPSLASH, 84, 0x6F},
    {KEY_SYSRQ, 70, 0x2C},
    {KEY_RIGHTALT, 230, 0xA5},
    {KEY_HOME, 74, 0x24},
    {KEY_UP, 82, 0x26},
    {KEY_PAGEUP, 75, 0x21},
    {KEY_LEFT, 80, 0x25},
    {KEY_RIGHT, 79, 0x27},
    {KEY_END, 77, 0x23},
    {KEY_DOWN, 81, 0x28},
    {KEY_PAGEDOWN, 78, 0x22},
    {KEY_INSERT, 73, 0x2D},
    {KEY_DELETE, 76, 0x2E},
    {KEY_MUTE, 127, 0xAD},
    {KEY_VOLUMEDOWN, 129, 0xAE},
    {KEY_VOLUMEUP, 128, 0xAF},
    {KEY_PAUSE, 72, 0x13},
    {KEY_LEFTMETA, 227, 0x5B},
    {KEY_RIGHTMETA, 231, 0x5C},
    {KEY_COMPOSE, 101, 0x5D},
    {KEY_NEXTSONG, 0, 0xB0},
    {KEY_PLAYPAUSE, 0, 0xB3},
    {KEY_PREVIOUSSONG, 0, 0xB1},
    {KEY_STOPCD, 0, 0xB2},
    {KEY_F13, 104, 0x7C},
    {KEY_F14, 105, 0x7D},
    {KEY_F15, 106, 0x7E},
    {KEY_F16, 107, 0x7F},
    {KEY_F17, 108, 0x80},
    {KEY_F18, 109, 0x81},
    {KEY_F19, 110, 0x82},
    {KEY_F20, 111, 0x83},
    {KEY_F21, 112, 0x84},
    {KEY_F22, 113, 0x85},
    {KEY_F23, 114, 0x86},
    {KEY_F24, 115, 0x87},
};

}  // namespace

std::span<const KeyRow> KeyRows() {
    return kRows;
}

const KeyRow* RowOfEvdev(unsigned evdev) {
    for (const KeyRow& row : kRows) {
        if (row.evdev == evdev) {
            return &row;
        }
    }
    return nullptr;
}

const KeyRow* RowOfUsage(unsigned usage) {
    if (usage == 0) {
        return nullptr;
    }
    // Linux gives the ISO key beside Enter the code of the US backslash key.
    if (usage == kIsoHashUsage) {
        return RowOfEvdev(KEY_BACKSLASH);
    }
    for (const KeyRow& row : kRows) {
        if (row.usage == usage) {
            return &row;
        }
    }
    return nullptr;
}

VirtualKeyMap::VirtualKeyMap(const sys::KeyboardLayout& layout) {
    const auto inMainBlock = [this](unsigned scanCode) {
        return scanCode > 0 && scanCode < mainBlock_.size();
    };
    // A key keeps its US virtual key where the layout leaves that there...
    for (const KeyRow& row : kRows) {
        if (inMainBlock(row.evdev) && layout.ScanCodeOfVirtualKey(row.usVirtualKey) == row.evdev) {
            mainBlock_[row.evdev] = row.usVirtualKey;
        }
    }
    // ...and takes the one the layout moved onto it otherwise.
    for (unsigned vk = 1; vk < 256; ++vk) {
        const unsigned scanCode = layout.ScanCodeOfVirtualKey(vk);
        if (inMainBlock(scanCode) && mainBlock_[scanCode] == 0) {
            mainBlock_[scanCode] = static_cast<std::uint8_t>(vk);
        }
    }
}

unsigned VirtualKeyMap::Of(unsigned evdev) const {
    if (evdev < mainBlock_.size() && mainBlock_[evdev] != 0) {
        return mainBlock_[evdev];
    }
    const KeyRow* row = RowOfEvdev(evdev);
    return row != nullptr ? row->usVirtualKey : 0;
}

}  // namespace quillon::tovrin
