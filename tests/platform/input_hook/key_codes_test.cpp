// The one table of physical keys, and the virtual keys it gives in a layout:
// the program's own translation (VirtualKeyToCode) must give back the key.

#include "platform/input_hook/key_codes.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <memory>
#include <set>

#include "data/key_table.h"
#include "platform/system/keyboard_layout.h"

namespace quillon::tovrin {
namespace {

class NoKeys final : public sys::KeyboardLayout {
  public:
    unsigned ScanCodeOfVirtualKey(unsigned) const override { return 0; }
};

// Usages the key table has codes and names for (the mouse's key codes).
bool KeyTableUsage(unsigned usage) {
    return (usage >= 4 && usage <= 99) || usage == 101 || (usage >= 224 && usage <= 231);
}

// The key code the program makes of what the hook reports for `evdev`.
int RoundTrip(const VirtualKeyMap& keys, unsigned evdev, const sys::KeyboardLayout& layout) {
    std::uint8_t code = 0;
    if (!VirtualKeyToCode(keys.Of(evdev), code, layout)) {
        return -1;
    }
    return code;
}

TEST(KeyRows, EachKeyAndUsageOnce) {
    std::set<unsigned> evdev;
    std::set<unsigned> usages;
    for (const KeyRow& row : KeyRows()) {
        EXPECT_TRUE(evdev.insert(row.evdev).second) << row.evdev;
        EXPECT_NE(row.usVirtualKey, 0) << row.evdev;
        if (row.usage != 0) {
            EXPECT_TRUE(usages.insert(row.usage).second) << int(row.usage);
            EXPECT_EQ(RowOfUsage(row.usage), &row);
        }
        EXPECT_EQ(RowOfEvdev(row.evdev), &row);
    }
    // Every key code of the mouse's keyboard keys has a physical key, but
    // 50: Linux gives the ISO key beside Enter the code of the US backslash.
    for (unsigned usage = 0; usage < 256; ++usage) {
        if (KeyTableUsage(usage) && usage != 50) {
            EXPECT_TRUE(usages.count(usage)) << usage;
        }
    }
    EXPECT_EQ(RowOfUsage(50), RowOfEvdev(KEY_BACKSLASH));
    EXPECT_EQ(RowOfUsage(0), nullptr);
    EXPECT_EQ(RowOfUsage(255), nullptr);
    EXPECT_EQ(RowOfEvdev(KEY_RESERVED), nullptr);
}

TEST(VirtualKeyMap, UsLayoutGivesBackEveryKeyOfTheKeyTable) {
    std::unique_ptr<sys::KeyboardLayout> us = sys::LoadKeyboardLayout({"us", ""});
    ASSERT_NE(us, nullptr) << "xkb data (package xkb-data) is needed";
    const VirtualKeyMap keys(*us);
    for (const KeyRow& row : KeyRows()) {
        EXPECT_EQ(keys.Of(row.evdev), row.usVirtualKey) << row.evdev;
        if (KeyTableUsage(row.usage)) {
            EXPECT_EQ(RoundTrip(keys, row.evdev, *us), row.usage) << row.evdev;
        }
    }
}

TEST(VirtualKeyMap, GermanLayoutGivesBackThePhysicalKey) {
    std::unique_ptr<sys::KeyboardLayout> de = sys::LoadKeyboardLayout({"de", ""});
    ASSERT_NE(de, nullptr) << "xkb data (package xkb-data) is needed";
    const VirtualKeyMap keys(*de);
    // The key where US has Y bears Z, and the other way round.
    EXPECT_EQ(keys.Of(KEY_Y), 0x5Au);
    EXPECT_EQ(keys.Of(KEY_Z), 0x59u);
    // '-' sits where US has '/', '+' where US has ']'.
    EXPECT_EQ(keys.Of(KEY_SLASH), 0xBDu);
    EXPECT_EQ(keys.Of(KEY_RIGHTBRACE), 0xBBu);
    EXPECT_EQ(keys.Of(KEY_A), 0x41u);
    // Not the keys that bear ß and ´: the layout names no virtual key for
    // them, and the US ones of their places ('-', '=') it puts elsewhere.
    for (const KeyRow& row : KeyRows()) {
        if (KeyTableUsage(row.usage) && row.evdev != KEY_MINUS && row.evdev != KEY_EQUAL) {
            EXPECT_EQ(RoundTrip(keys, row.evdev, *de), row.usage) << row.evdev;
        }
    }
}

TEST(VirtualKeyMap, WithoutLayoutDataEveryKeyKeepsItsUsKey) {
    const NoKeys none;
    const VirtualKeyMap keys(none);
    for (const KeyRow& row : KeyRows()) {
        EXPECT_EQ(keys.Of(row.evdev), row.usVirtualKey) << row.evdev;
        if (KeyTableUsage(row.usage)) {
            EXPECT_EQ(RoundTrip(keys, row.evdev, none), row.usage) << row.evdev;
        }
    }
    EXPECT_EQ(keys.Of(KEY_RESERVED), 0u);
    EXPECT_EQ(keys.Of(KEY_POWER), 0u);
    EXPECT_EQ(keys.Of(BTN_LEFT), 0u);
}

}  // namespace
}  // namespace quillon::tovrin
