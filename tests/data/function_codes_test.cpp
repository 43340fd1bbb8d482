/*
 * Tests the function-code tables and what is built from them: menu names mapped to codes and back,
 * the menu table checked against the device table, each code's label key and device bytes,
 * readable labels made through a text lookup, and the per-button device form that
 * BuildButtonDeviceForm fills from a profile. The label and form tests take the code, modifiers
 * and key bytes straight from a profile's button slots. Each FormFixture test starts from a new
 * default profile, so no state is shared between tests.
 */
#include "data/function_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "data/names.h"

namespace quillon {
namespace {

// Each menu item must map from name to code and back, and its upper-cased copy must give the same
// code, so the name lookup ignores case.
TEST(FunctionCodes, MenuNamesGiveCodesIgnoringCase) {
    for (const FunctionMenuItem& item : kFunctionMenu) {
        std::string upper(item.menuName);
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(FunctionCodeFromMenuName(item.menuName), item.code) << item.menuName;
        EXPECT_EQ(FunctionCodeFromMenuName(upper), item.code) << upper;
        EXPECT_EQ(FunctionMenuName(item.code), item.menuName);
    }
    // A near miss ("clic"), a trailing space, an empty name and an unknown name all give code 1
    // (click), so only a full name match (apart from case) selects another code.
    const std::map<std::string_view, int> cases = {
        {"Select_Macro", 22}, {"DPI_Up", 7}, {"button_off", 0}, {"", 1},
        {"clic", 1},          {"click ", 1}, {"unknown", 1},    {"select_gun", 121},
    };
    for (const auto& [name, code] : cases) {
        EXPECT_EQ(FunctionCodeFromMenuName(name), code) << "'" << name << "'";
    }
    // Code 10 has a device row but no menu item (see the extra codes below), so it has no menu
    // name and the result is empty.
    EXPECT_EQ(FunctionMenuName(10), "");
}

// A set's insert returns false for a value it already holds, so any repeated code or name in
// either table fails here.
TEST(FunctionCodes, TablesAreConsistent) {
    std::set<int> menuCodes;
    std::set<std::string_view> menuNames;
    for (const FunctionMenuItem& item : kFunctionMenu) {
        EXPECT_TRUE(menuCodes.insert(item.code).second) << int(item.code);
        EXPECT_TRUE(menuNames.insert(item.menuName).second) << item.menuName;
    }
    std::set<int> deviceCodes;
    for (const FunctionDeviceRow& row : kFunctionDeviceTable) {
        EXPECT_TRUE(deviceCodes.insert(row.code).second) << int(row.code);
    }
    // Every menu code has a row; six more rows come only from stored data.
    std::set<int> extra;
    // set_difference needs sorted input, which std::set gives; the result is the device codes that
    // have no menu item.
    std::set_difference(deviceCodes.begin(), deviceCodes.end(), menuCodes.begin(), menuCodes.end(),
                        std::inserter(extra, extra.end()));
    EXPECT_EQ(extra, (std::set<int>{10, 13, 14, 24, 39, 116}));
    // With six device codes outside the menu and the device table exactly six larger, the overlap
    // equals the whole menu, so every menu code has a device row.
    EXPECT_EQ(deviceCodes.size(), menuCodes.size() + 6);
    // The fallback of a picker that names no item.
    EXPECT_EQ(kDefaultFunctionTable[0], FunctionCodeFromMenuName("click"));
    EXPECT_EQ(kDefaultFunctionTable[16], FunctionCodeFromMenuName("send_gun"));
}

// The cases cover four kinds of code: rows with their own menu item, composed labels whose key is
// empty, rows without a menu item that show as click, and codes with no row, whose bytes are all
// zero.
TEST(FunctionCodes, LabelKeysAndDeviceBytesByCode) {
    struct Case {
        int code;
        std::string_view labelKey;
        DeviceBytes bytes;
    };
    const Case cases[] = {
        {0, "button_off_text", {0x00, 0x00, 0x00, 0x00}},
        {1, "click_text", {0x01, 0x00, 0xF0, 0x00}},
        {4, "forward_text", {0x01, 0x00, 0xF4, 0x00}},
        {5, "backward_text", {0x01, 0x00, 0xF3, 0x00}},
        {9, "double_click_text", {0x0A, 0xF0, 0x32, 0x02}},
        {18, "three_click_text", {0x0A, 0xF0, 0x32, 0x03}},
        {25, "send_gun_text", {0x0C, 0x00, 0x00, 0x00}},
        {113, "juji_text", {0x07, 0x00, 0x04, 0x02}},
        {50, "light_mode_switch_text", {0x0B, 0x00, 0x00, 0x00}},
        {105, "report_down_text", {0x05, 0x00, 0x02, 0x00}},
        {64, "media_player_text", {0x03, 0x00, 0x83, 0x01}},
        {81, "my_computer_text", {0x03, 0x00, 0x94, 0x01}},
        {42, "close_windows_text", {0x00, 0x04, 0x3D, 0x00}},
        {46, "lock_pc_text", {0x00, 0x08, 0x0F, 0x00}},
        {47, "new_text", {0x00, 0x01, 0x11, 0x00}},
        // Composed labels; bytes before the slot's parameters.
        {21, "", {0x00, 0x00, 0x00, 0x00}},
        {22, "", {0x09, 0x00, 0x00, 0x00}},
        // Rows without a menu item show as click.
        {10, "click_text", {0x0A, 0x00, 0x00, 0x00}},
        {13, "click_text", {0x04, 0x00, 0x03, 0x00}},
        {14, "click_text", {0x04, 0x00, 0x04, 0x00}},
        {24, "click_text", {0x06, 0x00, 0x00, 0x00}},
        {39, "click_text", {0x00, 0x01, 0x1D, 0x00}},
        {116, "click_text", {0x08, 0x00, 0x03, 0x00}},
        // No row at all.
        {15, "click_text", {0, 0, 0, 0}},
        {255, "click_text", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The cast keeps codes up to 255 as they are, so case 255 checks the top of the byte
        // range.
        const auto code = static_cast<std::uint8_t>(c.code);
        EXPECT_EQ(FunctionLabelKey(code), c.labelKey) << c.code;
        EXPECT_EQ(FunctionDeviceBytes(code), c.bytes) << c.code;
    }
    // Code 121 has a composed label like 22, so its key is empty as well.
    EXPECT_EQ(FunctionLabelKey(121), "");
}

// A key without text comes back in angle brackets, so a test can see which key was looked up even
// when no text exists for it.
std::string FakeText(std::string_view key) {
    static const std::map<std::string_view, std::string> texts = {
        {"ctrl_text", "Ctrl"},
        {"shift_text", "Shift"},
        {"alt_text", "Alt"},
        {"win_text", "Win"},
        {"key_A", "A"},
        {"key_F4", "F4"},
        {"set_macro_text", "Macro: "},
        {"set_gun_text", "Recoil: "},
    };
    auto it = texts.find(key);
    return it == texts.end() ? std::string("<").append(key).append(">") : it->second;
}

// For code 21 the label is literal text (false): the modifier bits 1, 2, 4 and 8 show as Ctrl,
// Shift, Alt and Win in that order, joined by '+', and then the key's text (4 gives A, 61 gives
// F4). For the other codes the label is a text key (true) and the modifiers are ignored, as code 7
// with modifiers 3 shows.
TEST(FunctionCodes, Labels) {
    auto profile = std::make_unique<ProfileData>();
    ButtonFunction& slot = profile->buttons[0];
    struct Case {
        int code;
        int modifiers;
        int keyCode;
        FunctionLabelText label;
    };
    const Case cases[] = {
        {21, 1 | 2, 4, {"Ctrl+Shift+A", false}},
        {21, 0, 4, {"A", false}},
        {21, 8 | 4 | 2 | 1, 61, {"Ctrl+Shift+Alt+Win+F4", false}},
        {21, 0xF4, 4, {"Alt+A", false}},  // bits above Win are not shown
        {21, 1, 0, {"Ctrl+", false}},     // no key: nothing looked up for it
        {21, 0, 50, {"<\xEF\xBF\xA5>", false}},
        {0, 0, 0, {"button_off_text", true}},
        {1, 0, 0, {"click_text", true}},
        {7, 3, 4, {"dpi_up_text", true}},
        {200, 0, 0, {"click_text", true}},
    };
    for (const Case& c : cases) {
        slot.code = static_cast<std::uint8_t>(c.code);
        slot.modifiers = static_cast<std::uint8_t>(c.modifiers);
        slot.keyCode = static_cast<std::uint8_t>(c.keyCode);
        EXPECT_EQ(FunctionLabel(slot, FakeText), c.label)
            << c.code << " " << c.modifiers << " " << c.keyCode;
    }
    // Codes 22 and 121 put the folder name and the item name after their lookup prefix, joined by
    // '-'.
    SetName(slot.dirName, std::string_view("Ordner"));
    SetName(slot.itemName, std::string_view("Spr\xC3\xBCh"));
    slot.code = 22;
    EXPECT_EQ(FunctionLabel(slot, FakeText),
              (FunctionLabelText{"Macro: Ordner-Spr\xC3\xBCh", false}));
    slot.code = 121;
    EXPECT_EQ(FunctionLabel(slot, FakeText),
              (FunctionLabelText{"Recoil: Ordner-Spr\xC3\xBCh", false}));
}

// Set changes only a button's code; every other field keeps the default profile's value.
struct FormFixture : ::testing::Test {
    std::unique_ptr<ProfileData> profile = std::make_unique<ProfileData>();
    void Set(int k, int code) { profile->buttons[k].code = static_cast<std::uint8_t>(code); }
};

// Macro buttons take slots 1, 2 and 3 in button order, and the fourth gets slot 0. Each one's
// bytes are 0x09, the low byte of repeatMode, then the slot; for example, button 3 has 0x1202 + 3
// = 0x1205, which gives 0x05.
TEST_F(FormFixture, MacroSlotsInSlotOrderAndAFourthGetsNone) {
    for (int k : {3, 17, 20, 25}) {
        Set(k, 22);
        profile->buttons[k].repeatMode = 0x1202 + k;  // low byte only
    }
    Set(0, 1);
    Set(5, 200);
    const ButtonDeviceForm form = BuildButtonDeviceForm(*profile);
    EXPECT_EQ(form.bytes[3], (DeviceBytes{0x09, 0x05, 1, 0x00}));
    EXPECT_EQ(form.bytes[17], (DeviceBytes{0x09, 0x13, 2, 0x00}));
    EXPECT_EQ(form.bytes[20], (DeviceBytes{0x09, 0x16, 3, 0x00}));
    EXPECT_EQ(form.bytes[25], (DeviceBytes{0x09, 0x1B, 0, 0x00}));
    EXPECT_EQ(form.macroSlot[3], 1);
    EXPECT_EQ(form.macroSlot[17], 2);
    EXPECT_EQ(form.macroSlot[20], 3);
    EXPECT_EQ(form.macroSlot[25], 0);
    EXPECT_EQ(form.macroSlotsUsed, 3);
    EXPECT_EQ(form.recoilSlotsUsed, 0);
    EXPECT_EQ(form.bytes[0], (DeviceBytes{0x01, 0x00, 0xF0, 0x00}));
    // Code 200 has no device row, so its bytes stay zero, and it takes neither a macro slot nor a
    // recoil slot.
    EXPECT_EQ(form.bytes[5], (DeviceBytes{0, 0, 0, 0}));
    EXPECT_EQ(form.bytes[1], (DeviceBytes{0, 0, 0, 0}));  // code 0
    EXPECT_EQ(form.recoilSlot[3], -1);
}

// Recoil buttons (code 121) take slots 0 and 1 with bytes {0x08, 0, 4 + slot, 0}. The colour is
// the low three bytes of gunColor, lowest first, so 0x0000FF00 gives {00, FF, 00}. A shortcut
// (code 21) sends {0, modifiers, keyCode, 0}.
TEST_F(FormFixture, RecoilSlotsColoursAndShortcuts) {
    Set(1, 121);
    profile->buttons[1].gunColor = 0x0000FF00;
    Set(30, 121);
    profile->buttons[30].gunColor = 0x00FF0000;
    Set(7, 21);
    profile->buttons[7].keyCode = 4;
    Set(8, 21);
    profile->buttons[8].modifiers = 5;
    profile->buttons[8].keyCode = 0x3D;
    const ButtonDeviceForm form = BuildButtonDeviceForm(*profile);
    EXPECT_EQ(form.bytes[1], (DeviceBytes{0x08, 0x00, 0x04, 0x00}));
    EXPECT_EQ(form.bytes[30], (DeviceBytes{0x08, 0x00, 0x05, 0x00}));
    EXPECT_EQ(form.recoilSlot[1], 0);
    EXPECT_EQ(form.recoilSlot[30], 1);
    EXPECT_EQ(form.recoilSlotsUsed, 2);
    using Rgb = std::array<std::uint8_t, 3>;
    EXPECT_EQ(form.recoilColours[0], (Rgb{0x00, 0xFF, 0x00}));
    EXPECT_EQ(form.recoilColours[1], (Rgb{0x00, 0x00, 0xFF}));
    // Only two recoil slots are used, so the third colour stays zero.
    EXPECT_EQ(form.recoilColours[2], (Rgb{0, 0, 0}));
    EXPECT_EQ(form.bytes[7], (DeviceBytes{0x00, 0x00, 0x04, 0x00}));
    EXPECT_EQ(form.bytes[8], (DeviceBytes{0x00, 0x05, 0x3D, 0x00}));
    EXPECT_EQ(form.macroSlotsUsed, 0);
}

// Five recoil buttons sit at 0, 4, 8, 12 and 16. Only the first three get slots, with bytes 4, 5
// and 6. The colour of slot 2 comes from 0x00010203 + 2 = 0x00010205, which gives {05, 02, 01}.
TEST_F(FormFixture, AFourthRecoilButtonDoesNothing) {
    for (int k = 0; k < 5; ++k) {
        Set(k * 4, 121);
        profile->buttons[k * 4].gunColor = 0x00010203u + k;
    }
    const ButtonDeviceForm form = BuildButtonDeviceForm(*profile);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(form.bytes[r * 4], (DeviceBytes{0x08, 0x00, std::uint8_t(4 + r), 0x00})) << r;
        EXPECT_EQ(form.recoilSlot[r * 4], r);
    }
    // Buttons 12 and 16 come after the three slots are taken, so they send zero bytes and have no
    // recoil slot.
    for (int k : {12, 16}) {
        EXPECT_EQ(form.bytes[k], (DeviceBytes{0, 0, 0, 0})) << k;
        EXPECT_EQ(form.recoilSlot[k], -1) << k;
    }
    EXPECT_EQ(form.recoilSlotsUsed, 3);
    EXPECT_EQ(form.recoilColours[2], (std::array<std::uint8_t, 3>{0x05, 0x02, 0x01}));
}

}  // namespace
}  // namespace quillon
