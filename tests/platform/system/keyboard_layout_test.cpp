/*
 * These tests cover how virtual-key codes map to physical scan codes through named layouts. An XKB
 * layout is loaded from a layout and variant name and asked for the scan code of a virtual key,
 * where 0 means that no key produces it. Two system file formats are parsed for that name, and a
 * resolver picks the environment's setting first, then the default-keyboard file, then the Xorg
 * file, then "us". ScopedKeyboardLayout replaces the layout that MapVirtualKeyToScanCode and
 * GetKeyboardLayout see for the whole process, and restores the previous one on scope exit.
 */
#include "platform/system/keyboard_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace quillon::sys {
namespace {

// A layout name, a virtual-key code and the scan code expected for it, where 0 means the layout
// has no key for that code.
struct ScanCase {
    const char* layout;
    unsigned vk;
    unsigned scan;
};

class XkbLayoutScanCodes : public ::testing::TestWithParam<ScanCase> {};

TEST_P(XkbLayoutScanCodes, PhysicalKeyOfVirtualKey) {
    const ScanCase& c = GetParam();
    std::unique_ptr<KeyboardLayout> layout = LoadKeyboardLayout({c.layout, ""});
    ASSERT_NE(layout, nullptr) << c.layout;
    EXPECT_EQ(layout->ScanCodeOfVirtualKey(c.vk), c.scan)
        << c.layout << " vk 0x" << std::hex << c.vk;
}

// For example, vk 0x5A ('Z') on "de" gives 0x15, which is the key that produces 'Y' on "us". On
// "fr", vk 0x31 gives 0 because the digit sits on a shifted key. A code no layout produces, such
// as 0x25, gives 0, and so does 0x1FF.
INSTANTIATE_TEST_SUITE_P(
    Layouts, XkbLayoutScanCodes,
    ::testing::Values(
        // US: every key where its label says.
        ScanCase{"us", 0x41, 0x1E}, ScanCase{"us", 0x59, 0x15}, ScanCase{"us", 0x5A, 0x2C},
        ScanCase{"us", 0x31, 0x02}, ScanCase{"us", 0x30, 0x0B}, ScanCase{"us", 0x0D, 0x1C},
        ScanCase{"us", 0x1B, 0x01}, ScanCase{"us", 0x14, 0x3A}, ScanCase{"us", 0x20, 0x39},
        ScanCase{"us", 0x70, 0x3B}, ScanCase{"us", 0x7B, 0x58}, ScanCase{"us", 0xBD, 0x0C},
        ScanCase{"us", 0xBB, 0x0D}, ScanCase{"us", 0xC0, 0x29}, ScanCase{"us", 0xBF, 0x35},
        // German: Z and Y swap places, '-' sits where US has '/', '+' where US has ']'.
        ScanCase{"de", 0x5A, 0x15}, ScanCase{"de", 0x59, 0x2C}, ScanCase{"de", 0x41, 0x1E},
        ScanCase{"de", 0xBD, 0x35}, ScanCase{"de", 0xBB, 0x1B},
        // French: A/Q and Z/W swap, M moves to the US ';' key; digits are shifted.
        ScanCase{"fr", 0x41, 0x10}, ScanCase{"fr", 0x51, 0x1E}, ScanCase{"fr", 0x5A, 0x11},
        ScanCase{"fr", 0x4D, 0x27}, ScanCase{"fr", 0x31, 0x00},
        // Keys no layout names: none.
        ScanCase{"us", 0x00, 0x00}, ScanCase{"us", 0x25, 0x00}, ScanCase{"us", 0x1FF, 0x00}));

// Empty or unknown names give nullptr rather than a fallback layout.
TEST(LoadKeyboardLayout, UnknownOrEmptyNameGivesNoLayout) {
    EXPECT_EQ(LoadKeyboardLayout({"", ""}), nullptr);
    EXPECT_EQ(LoadKeyboardLayout({"no-such-layout", ""}), nullptr);
}

TEST(LoadKeyboardLayout, ListTakesItsFirstEntryAndVariantsApply) {
    // A comma-separated list behaves as its first layout, so "de,us" maps 'Z' as German does.
    std::unique_ptr<KeyboardLayout> list = LoadKeyboardLayout({"de,us", ""});
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ScanCodeOfVirtualKey(0x5A), 0x15u);
    // Dvorak moves the letters: 'a' stays, 's' sits on the US ';' key.
    std::unique_ptr<KeyboardLayout> dvorak = LoadKeyboardLayout({"us", "dvorak"});
    ASSERT_NE(dvorak, nullptr);
    EXPECT_EQ(dvorak->ScanCodeOfVirtualKey(0x41), 0x1Eu);
    EXPECT_EQ(dvorak->ScanCodeOfVirtualKey(0x53), 0x27u);
}

// The default-keyboard parser takes XKBLAYOUT and XKBVARIANT whether quoted or not, skipping '#'
// lines, a trailing CR and other keys. A file with neither key gives an empty name. The Xorg
// parser matches Option names regardless of case, drops trailing '#' comments and ignores
// XkbModel.
TEST(KeyboardLayoutConfig, ParsesTheSystemFiles) {
    EXPECT_EQ(ParseDefaultKeyboardFile("# comment\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\n"
                                       "XKBVARIANT=nodeadkeys\r\nBACKSPACE=\"guess\"\n"),
              (KeyboardLayoutName{"de", "nodeadkeys"}));
    EXPECT_EQ(ParseDefaultKeyboardFile("XKBMODEL=pc105\n"), (KeyboardLayoutName{}));
    EXPECT_EQ(ParseXorgKeyboardConf("Section \"InputClass\"\n"
                                    "  Identifier \"system-keyboard\"\n"
                                    "  MatchIsKeyboard \"on\"\n"
                                    "  Option \"XkbLayout\" \"fr,us\"  # two\n"
                                    "  option \"xkbvariant\" \"azerty\"\n"
                                    "EndSection\n"),
              (KeyboardLayoutName{"fr,us", "azerty"}));
    EXPECT_EQ(ParseXorgKeyboardConf("Option \"XkbModel\" \"pc105\"\n"), (KeyboardLayoutName{}));
}

// The environment layout wins together with its variant. An empty or null environment layout falls
// through to the default file, a missing default file falls through to the Xorg file, and when
// both files are missing the result is "us".
TEST(KeyboardLayoutConfig, EnvironmentThenDefaultFileThenXorgThenUs) {
    const std::filesystem::path dir = ::testing::TempDir();
    const std::string defaultFile = (dir / "kl_default_keyboard").string();
    const std::string xorgFile = (dir / "kl_00-keyboard.conf").string();
    const std::string missing = (dir / "kl_missing").string();
    std::ofstream(defaultFile) << "XKBLAYOUT=\"de\"\n";
    std::ofstream(xorgFile) << "Option \"XkbLayout\" \"fr\"\n";

    auto resolve = [](const char* env, const char* envVariant, const std::string& d,
                      const std::string& x) {
        return ResolveKeyboardLayoutName({env, envVariant, d, x});
    };
    EXPECT_EQ(resolve("gb", "extd", defaultFile, xorgFile), (KeyboardLayoutName{"gb", "extd"}));
    EXPECT_EQ(resolve("", nullptr, defaultFile, xorgFile), (KeyboardLayoutName{"de", ""}));
    EXPECT_EQ(resolve(nullptr, nullptr, missing, xorgFile), (KeyboardLayoutName{"fr", ""}));
    EXPECT_EQ(resolve(nullptr, nullptr, missing, missing), (KeyboardLayoutName{"us", ""}));
    std::filesystem::remove(defaultFile);
    std::filesystem::remove(xorgFile);
}

// This layout answers the same scan code for every key, so the result of MapVirtualKeyToScanCode
// shows which layout is installed.
class FixedLayout final : public KeyboardLayout {
  public:
    explicit FixedLayout(unsigned scan) : scan_(scan) {}
    unsigned ScanCodeOfVirtualKey(unsigned) const override { return scan_; }

  private:
    unsigned scan_;
};

// Scopes nest: leaving the inner scope restores the outer layout, and leaving the outer scope
// restores whatever was installed before. The checks compare layout objects by address.
TEST(ScopedKeyboardLayout, InstallsAndRestoresTheProcessLayout) {
    const KeyboardLayout* before = &GetKeyboardLayout();
    FixedLayout outer(7);
    FixedLayout inner(9);
    {
        ScopedKeyboardLayout a(outer);
        EXPECT_EQ(MapVirtualKeyToScanCode(0x41), 7u);
        {
            ScopedKeyboardLayout b(inner);
            EXPECT_EQ(MapVirtualKeyToScanCode(0x41), 9u);
        }
        EXPECT_EQ(&GetKeyboardLayout(), &outer);
    }
    EXPECT_EQ(&GetKeyboardLayout(), before);
}

}  // namespace
}  // namespace quillon::sys
