/*
 * Checks the key table and its lookups. KeyName maps a code from 0 to 255 to a display name and
 * answers empty for unnamed codes and for anything outside a byte. kKeyTable holds 111 rows whose
 * virtual keys, codes and nonzero scan codes are each unique. VirtualKeyToCode turns a virtual key
 * into a code through a keyboard layout. Rows for codes 4 to 69 carry a US scan code, so on a
 * layout such as de the code follows the key's physical position, while the other rows keep their
 * fixed code whatever the layout answers.
 */
#include "data/key_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/system/keyboard_layout.h"

namespace quillon {
namespace {

TEST(KeyName, NamesByCode) {
    // Spot checks across each band of codes (letters, digits, function keys, keypad, modifiers,
    // mouse buttons, scroll) plus -1 and 256, which lie outside a byte and must answer empty like
    // the unnamed codes.
    const std::map<int, std::string_view> cases = {
        {0, ""},
        {4, "key_A"},
        {29, "key_Z"},
        {30, "key_1"},
        {39, "key_0"},
        {40, "key_Enter"},
        {44, "key_Space"},
        {48, "key_]"},
        {49, "key_Xiexian"},
        {50, "\xEF\xBF\xA5"},
        {53, "key_`"},
        {57, "key_Caplk"},
        {58, "key_F1"},
        {69, "key_F12"},
        {70, "key_Print Scr"},
        {82, "key_Up"},
        {83, "key_Num Lock"},
        {88, "key_Num_Enter"},
        {89, "key_Num_1"},
        {98, "key_Num_0"},
        {99, "key_Num_."},
        {100, "key_Xiexian"},
        {101, "key_App"},
        {102, ""},
        {130, "Sleep"},
        {136, "Kana/Roma"},
        {221, "`"},
        {224, "key_LCtrl"},
        {227, "key_LWin"},
        {231, "key_RWin"},
        {240, "L_Button"},
        {244, "Forward_Button"},
        {246, ""},
        {247, ""},
        {248, "Scroll_Up"},
        {249, "Scroll_Down"},
        {255, ""},
        {-1, ""},
        {256, ""},
    };
    for (const auto& [code, name] : cases) {
        // The code is streamed on failure so a mismatch names the entry that broke.
        EXPECT_EQ(KeyName(code), name) << "code " << code;
    }
    // Counts every code from 0 to 255 that has a name, so a name appearing outside the listed
    // ranges also fails.
    int named = 0;
    // The expected sum is 116: 98 codes from 4 to 101, three single codes, eight modifiers from
    // 224 to 231, five buttons and two scroll codes.
    for (int code = 0; code < 256; ++code) {
        named += KeyName(code).empty() ? 0 : 1;
    }
    // 4-101, 130, 136, 221, 224-231, 240-244, 248, 249.
    EXPECT_EQ(named, 98 + 3 + 8 + 5 + 2);
}

TEST(KeyTable, RowsAreConsistent) {
    // ASSERT stops the test at once if rows were added or lost, before the per-row checks run.
    ASSERT_EQ(kKeyTable.size(), 111u);
    // insert(...).second is false when a value is already present, so each set catches a duplicate
    // in its own column.
    std::set<unsigned> virtualKeys;
    std::set<unsigned> codes;
    std::set<unsigned> scanCodes;
    for (const KeyTableRow& row : kKeyTable) {
        EXPECT_TRUE(virtualKeys.insert(row.virtualKey).second) << int(row.virtualKey);
        EXPECT_TRUE(codes.insert(row.code).second) << int(row.code);
        // Exactly the keyboard keys from A to F12 carry their US position.
        EXPECT_EQ(row.scanCode != 0, row.code >= 4 && row.code <= 69) << int(row.code);
        // Only nonzero scan codes must be unique; zero marks a row without a US position and may
        // repeat.
        if (row.scanCode != 0) {
            EXPECT_TRUE(scanCodes.insert(row.scanCode).second) << int(row.scanCode);
        }
        // Every row has a name except code 247.
        EXPECT_EQ(KeyName(row.code).empty(), row.code == 247) << int(row.code);
    }
}

// A layout given as a table; keys it does not list answer 0.
class TableLayout final : public sys::KeyboardLayout {
  public:
    // Takes the map by value and moves it in, so a braced literal can be passed directly.
    explicit TableLayout(std::map<unsigned, unsigned> scans) : scans_(std::move(scans)) {}
    unsigned ScanCodeOfVirtualKey(unsigned vk) const override {
        auto it = scans_.find(vk);
        return it == scans_.end() ? 0 : it->second;
    }

  private:
    // Virtual key to scan code.
    std::map<unsigned, unsigned> scans_;
};

// On the US layout each virtual key must come back as its own row's code, which ties the table's
// scan codes to what the layout reports.
TEST(VirtualKeyToCode, UsLayoutGivesEveryRowItsOwnCode) {
    std::unique_ptr<sys::KeyboardLayout> us = sys::LoadKeyboardLayout({"us", ""});
    ASSERT_NE(us, nullptr);
    for (const KeyTableRow& row : kKeyTable) {
        // 0xFF is not the code of any row (255 has no name, and only 247 is an unnamed row), so a
        // true result that never writes the code shows up as a mismatch.
        std::uint8_t code = 0xFF;
        EXPECT_TRUE(VirtualKeyToCode(row.virtualKey, code, *us));
        EXPECT_EQ(code, row.code) << "vk 0x" << std::hex << int(row.virtualKey);
    }
}

// Mixes real layouts with table layouts to cover remapping by position, fixed non-keyboard codes,
// unknown virtual keys and layouts whose answers match no row or the wrong row.
TEST(VirtualKeyToCode, CasesOnTwoLayoutsAndFixedOnes) {
    std::unique_ptr<sys::KeyboardLayout> us = sys::LoadKeyboardLayout({"us", ""});
    std::unique_ptr<sys::KeyboardLayout> de = sys::LoadKeyboardLayout({"de", ""});
    ASSERT_NE(us, nullptr);
    ASSERT_NE(de, nullptr);
    // none answers 0 for every key; odd gives A a scan code that no row has, and gives Z and the
    // wheel-up key 0xF8 the scan code that, by the expectations below, belongs to code 4.
    const TableLayout none({});
    const TableLayout odd({{0x41, 0x56}, {0x5A, 0x1E}, {0xF8, 0x1E}});
    struct Case {
        const char* what;
        const sys::KeyboardLayout& layout;
        unsigned vk;
        bool found;
        int code;
    };
    const Case cases[] = {
        {"Z on us", *us, 0x5A, true, 29},
        {"Z on de sits at US Y", *de, 0x5A, true, 28},
        {"Y on de sits at US Z", *de, 0x59, true, 29},
        {"minus on de sits at US slash", *de, 0xBD, true, 56},
        {"separator", *us, 0x6C, true, 88},
        {"wheel up", *us, 0xF8, true, 248},
        {"no-name pseudo code", *us, 0xF7, true, 247},
        {"left Ctrl", *de, 0xA2, true, 224},
        {"not in the table", *us, 0x07, false, 0},
        {"beyond a byte", *us, 0x15A, false, 0},
        // A layout without the key keeps the table's code (never Print Screen).
        {"letter without a key", none, 0x5A, true, 29},
        {"scan code of no row", odd, 0x41, true, 4},
        {"scan code of another row", odd, 0x5A, true, 4},
        {"non-keyboard codes ignore the layout", odd, 0xF8, true, 248},
    };
    for (const Case& c : cases) {
        // Starts at 0x63 so the not-found cases show that a false result writes 0, and found cases
        // show the code is overwritten.
        std::uint8_t code = 0x63;
        EXPECT_EQ(VirtualKeyToCode(c.vk, code, c.layout), c.found) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
    }
    // Code 247 is found as a code yet has no name, while 248 has one.
    EXPECT_EQ(KeyName(247), "");
    EXPECT_EQ(KeyName(248), "Scroll_Up");
}

TEST(VirtualKeyToCode, UsesTheProcessLayout) {
    std::unique_ptr<sys::KeyboardLayout> de = sys::LoadKeyboardLayout({"de", ""});
    ASSERT_NE(de, nullptr);
    // The overload without a layout reads the process layout, which the scoped object sets to de
    // for this test, so Z gives 28, as in the de case above.
    sys::ScopedKeyboardLayout scoped(*de);
    std::uint8_t code = 0;
    EXPECT_TRUE(VirtualKeyToCode(0x5A, code));
    EXPECT_EQ(code, 28);
}

}  // namespace
}  // namespace quillon
