#include "pages/common/colour.h"

#include <gtest/gtest.h>

namespace quillon::pages {
namespace {

TEST(Colour, ProfileAndSkinFormsSwapRedAndBlue) {
    const std::pair<Colour, skin::Color> forms[] = {
        {0x000000FF, 0xFFFF0000},  // red
        {0x0000FF00, 0xFF00FF00},  // green
        {0x00FF0000, 0xFF0000FF},  // blue
        {0x000080FF, 0xFFFF8000},  // orange
        {0x00123456, 0xFF563412}, {0x00000000, 0xFF000000}, {0x00FFFFFF, 0xFFFFFFFF},
    };
    for (const auto& [profile, skin] : forms) {
        EXPECT_EQ(ToSkinColor(profile), skin) << std::hex << profile;
        EXPECT_EQ(ToProfileColor(skin), profile) << std::hex << skin;
    }
    // A stray top byte in a record never reaches the screen's alpha, and the
    // skin's alpha never reaches a record.
    EXPECT_EQ(ToSkinColor(0xAB0000FF), 0xFFFF0000u);
    EXPECT_EQ(ToProfileColor(0x80FF0000), 0x000000FFu);
}

TEST(Colour, ComponentsAreReadAndReplacedOneAtATime) {
    const skin::Color c = 0xFF102030;
    EXPECT_EQ(ComponentOf(c, Component::kRed), 0x10);
    EXPECT_EQ(ComponentOf(c, Component::kGreen), 0x20);
    EXPECT_EQ(ComponentOf(c, Component::kBlue), 0x30);
    EXPECT_EQ(WithComponent(c, Component::kRed, 255), 0xFFFF2030u);
    EXPECT_EQ(WithComponent(c, Component::kGreen, 0), 0xFF100030u);
    EXPECT_EQ(WithComponent(c, Component::kBlue, 1), 0xFF102001u);
    EXPECT_EQ(WithComponent(0x00102030, Component::kBlue, 300), 0xFF1020FFu);  // clamped, opaque
    EXPECT_EQ(WithComponent(c, Component::kGreen, -4), 0xFF100030u);
}

TEST(Colour, ComponentFieldsTakeWhatTheUserMeans) {
    struct Case {
        std::string_view text;
        int value;
        std::optional<std::string> rewrite;
    };
    const Case cases[] = {
        {"0", 0, std::nullopt},
        {"128", 128, std::nullopt},
        {"255", 255, std::nullopt},
        {"256", 255, "255"},
        {"300", 255, "255"},
        {"-5", 0, "0"},
        {"-0", 0, "0"},
        {"", 0, std::nullopt},    // cleared: 0, and the field stays empty
        {"  ", 0, std::nullopt},  // blanks only
        {"-", 0, std::nullopt},   // the start of a negative number
        {"+", 0, std::nullopt},
        {"007", 7, "7"},
        {" 42 ", 42, "42"},
        {"+5", 5, "5"},
        {"99999999999999999999999999", 255, "255"},  // no overflow
        {"abc", 0, "0"},
        {"12abc", 0, "0"},
        {"1e3", 0, "0"},
        {"0x1F", 0, "0"},
        {"12 34", 0, "0"},
        {"--5", 0, "0"},
        {"\xd9\xa3", 0, "0"},  // an Arabic-Indic digit is not ours
        {"\xff\xfe", 0, "0"},  // broken UTF-8
        {"1\xc3", 0, "0"},     // cut in the middle of a character
        {std::string_view("4\0"
                          "2",
                          3),
         0, "0"},
    };
    for (const Case& c : cases) {
        const ComponentEntry entry = ReadComponentField(c.text);
        EXPECT_EQ(entry.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(entry.rewrite, c.rewrite) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace quillon::pages
