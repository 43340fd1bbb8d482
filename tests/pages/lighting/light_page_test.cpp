/*
 * Checks the lighting page inside a page host built from light.xml. SetUp gives the program data
 * one default profile for sensor 3335, opens the host, initialises the page with host and data,
 * and shows the profile. Tests drive the controls as a user would, then check both what the page
 * shows and what it writes into the active profile. Whenever a test edits the profile directly, it
 * calls RefreshFromProfile so the page shows the change. Colour pickers opened from the page are
 * answered by modal scripts queued before the click that opens them.
 */
#include "pages/lighting/light_page.h"

#include <cstring>

#include "data/profile_defaults.h"
#include "device/settings_commands.h"
#include "tests/pages/common/page_host_wnd.h"
#include "tests/pages/common/program_ui_fixture.h"

namespace quillon::pages {
namespace {

using skin::ui::Click;
using skin::ui::Find;

// m_pHost is declared after m_page, so it is destroyed first, and its destructor unregisters the
// page's pump before the page goes.
class LightPageTest : public test::ProgramUiTest {
  protected:
    void SetUp() override {
        ProgramUiTest::SetUp();
        m_data.config.sensor = 3335;
        m_data.profiles.profiles.push_back(
            std::make_unique<ProfileData>(MakeDefaultProfile(3335, u"Profile1")));
        m_pHost =
            std::make_unique<test::CPageHostWnd>("light.xml", CLightPage::kVirtualWnd, &m_page);
        ASSERT_TRUE(m_pHost->Open());
        // Open comes first, so the layout's controls are built before the page is initialised and
        // shown.
        m_page.Init(*m_pHost, m_data);
        m_page.RefreshFromProfile();
        // Drains messages posted while the window opened and the profile was shown, so each test
        // starts from a quiet queue.
        skin::ui::PumpPending();
    }
    void TearDown() override {
        m_pHost.reset();
        ProgramUiTest::TearDown();
    }

    // The single profile pushed in SetUp.
    ProfileData& Profile() { return m_data.ActiveProfile(); }
    skin::CControlUI* Control(std::string_view name) { return Find(*m_pHost, name); }
    // IsVisibleInTree counts a control as shown only if every ancestor is visible too, so a hidden
    // container hides what it holds.
    bool Visible(std::string_view name) { return Control(name)->IsVisibleInTree(); }
    bool Selected(std::string_view name) {
        return dynamic_cast<skin::COptionUI*>(Control(name))->IsSelected();
    }
    skin::CSliderUI* Slider(std::string_view name) {
        return dynamic_cast<skin::CSliderUI*>(Control(name));
    }
    skin::Color Palette() {
        return dynamic_cast<skin::CColorPaletteUI*>(Control("select_color_Pallet"))
            ->GetSelectColor();
    }
    skin::Color Swatch() { return Control("current_color_control")->GetBkColor(); }
    std::string Fields() {
        return Control("r_edit")->GetText() + "," + Control("g_edit")->GetText() + "," +
               Control("b_edit")->GetText();
    }
    // What the containers show, as letters: brightness, speed (breathing),
    // colour, length.
    std::string Containers() {
        // Letters are appended in the fixed order b, s, c, l, so the result compares directly with
        // the strings of kModeTable.
        std::string shown;
        shown += Visible("brightness_ver") ? "b" : "";
        shown += Visible("breathing_ver") ? "s" : "";
        shown += Visible("color_ver") ? "c" : "";
        shown += Visible("length_ver") ? "l" : "";
        return shown;
    }
    // Replaces a field's text the way a user does: select all, then type.
    void Retype(std::string_view name, std::string_view text) {
        ASSERT_TRUE(skin::ui::PressKey(Control(name), 'A', skin::MK_CONTROL));
        if (text.empty())
            ASSERT_TRUE(skin::ui::PressKey(Control(name), skin::VK_BACK));
        else
            ASSERT_TRUE(skin::ui::TypeText(Control(name), text));
    }
    // Options are numbered from 1: mode 0 is light_mode_option_1.
    static std::string Option(int m) { return "light_mode_option_" + std::to_string(m + 1); }
    // Picks a mode that uses colours, so that their controls show.
    void ShowColours() { ASSERT_TRUE(Click(Control(Option(1)))); }

    ProgramData m_data;
    CLightPage m_page;
    std::unique_ptr<test::CPageHostWnd> m_pHost;
};

// Containers per mode: b brightness, s speed ("breathing_ver"), c colour, l length.
constexpr const char* kModeTable[kLightModes] = {"",   "bc", "sc", "bs",  "bs", "bc",
                                                 "cl", "cl", "bc", "bsc", "bs", "b"};

TEST_F(LightPageTest, EachModeShowsExactlyTheContainersItUses) {
    // The modes come in mixed order, so each check also proves that the previous mode's containers
    // were hidden again.
    for (int m : {5, 0, 6, 11, 7, 1, 9, 2, 10, 3, 8, 4}) {
        ASSERT_TRUE(Click(Control(Option(m))));
        EXPECT_EQ(Profile().lightMode, m);
        EXPECT_EQ(Containers(), kModeTable[m]) << "mode " << m << " chosen";
        EXPECT_EQ(Visible("light_no_settings_lbl"), m == 0);
        // Mode 0 shows only the no-settings label; any other mode without the colour container
        // shows light_own_colors_ver instead.
        EXPECT_EQ(Visible("light_own_colors_ver"), m != 0 && !Visible("color_ver"));
    }
    // The same table when a profile is shown, and for a mode the page does not know.
    for (int m = -1; m <= kLightModes; ++m) {
        // m runs from -1 to kLightModes inclusive, so both ends fall outside the table; for those,
        // no container shows and no option is checked.
        Profile().lightMode = m;
        m_page.RefreshFromProfile();
        EXPECT_EQ(Containers(), m >= 0 && m < kLightModes ? kModeTable[m] : "") << "mode " << m;
        if (m >= 0 && m < kLightModes) {
            EXPECT_TRUE(Selected(Option(m)));
        }
        // Refreshing keeps an unknown mode as it is rather than correcting it.
        EXPECT_EQ(Profile().lightMode, m) << "showing writes nothing";
    }
}

TEST_F(LightPageTest, SlidersHoldTheDefaultsAndFitTheLightingCommand) {
    // A fresh default profile for the same sensor, as the reference for the sliders' starting
    // values.
    const ProfileData defaults = MakeDefaultProfile(3335, u"");
    EXPECT_EQ(Slider("brightness_slider")->GetValue(), defaults.lightBrightness);
    EXPECT_EQ(Slider("frequency_slider")->GetValue(), defaults.lightSpeed);
    EXPECT_EQ(Slider("length_slider")->GetValue(), defaults.lightLength);
    // Brightness is one byte; speed and length are sent as 4 minus the value,
    // speed also as the high nibble of a byte (mode 9).
    EXPECT_GE(Slider("brightness_slider")->GetMinValue(), 0);
    EXPECT_LE(Slider("brightness_slider")->GetMaxValue(), 255);
    // Each slider must also leave room to move, with its minimum below its maximum.
    for (const char* name : {"frequency_slider", "length_slider"}) {
        EXPECT_LE(Slider(name)->GetMaxValue(), 4) << name;
        EXPECT_GE(Slider(name)->GetMinValue(), 0) << name;
        EXPECT_LT(Slider(name)->GetMinValue(), Slider(name)->GetMaxValue()) << name;
    }

    ASSERT_TRUE(Click(Control(Option(9))));  // shows brightness and speed
    ASSERT_TRUE(skin::ui::SlideTo(Control("brightness_slider"), 200));
    ASSERT_TRUE(skin::ui::SlideTo(Control("frequency_slider"), 1));
    ASSERT_TRUE(Click(Control(Option(6))));  // shows length
    ASSERT_TRUE(skin::ui::SlideTo(Control("length_slider"), 4));
    // Each value sticks after a later mode hides its slider.
    EXPECT_EQ(Profile().lightBrightness, 200);
    EXPECT_EQ(Profile().lightSpeed, 1);
    EXPECT_EQ(Profile().lightLength, 4);
}

TEST_F(LightPageTest, ColourModeOptionsWriteTheColourMode) {
    ShowColours();
    EXPECT_TRUE(Selected("option_color_mode_2"));  // a new profile cycles its colours
    ASSERT_TRUE(Click(Control("option_color_mode_1")));
    // option_color_mode_1 writes 0 and option_color_mode_2 writes 1.
    EXPECT_EQ(Profile().colorMode, 0);
    ASSERT_TRUE(Click(Control("option_color_mode_2")));
    EXPECT_EQ(Profile().colorMode, 1);
}

TEST_F(LightPageTest, ShowsTheProfilesColoursInTheSkinsForm) {
    Profile().lightColor = 0x00336699;  // r 0x99, g 0x66, b 0x33
    for (int k = 0; k < 8; ++k)
        Profile().cycleColors[k] = 0x00010203u * static_cast<Colour>(k + 1);
    Profile().colorMode = 0;
    const ProfileData before = Profile();
    m_page.RefreshFromProfile();
    // Compares the whole struct bytewise: showing the profile writes nothing into it.
    EXPECT_EQ(std::memcmp(&before, &Profile(), sizeof(ProfileData)), 0);
    EXPECT_EQ(Swatch(), 0xFF996633u);
    EXPECT_EQ(Palette(), 0xFF996633u);
    // 0x99 is 153, 0x66 is 102 and 0x33 is 51.
    EXPECT_EQ(Fields(), "153,102,51");
    EXPECT_EQ(Control("btn_fix_color")->GetBkColor(), 0xFF996633u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(Control("btn_cycle_color_" + std::to_string(k + 1))->GetBkColor(),
                  ToSkinColor(Profile().cycleColors[k]));
    }
    // 0x00010203 reverses into the skin form 0xFF030201.
    EXPECT_EQ(Control("btn_cycle_color_1")->GetBkColor(), 0xFF030201u);
    // colorMode 0 checks option_color_mode_1.
    EXPECT_TRUE(Selected("option_color_mode_1"));
}

TEST_F(LightPageTest, NumberFieldsClampAndTakeOnlyWhatTheUserMeans) {
    struct Case {
        const char* field;
        std::string_view typed;
        bool pasted;  // arrives at once, as a paste does
        const char* shown;
        Colour colour;  // lightColor after, from 0x00C08040 (r 0x40, g 0x80, b 0xC0)
    };
    // Each case starts from 0x00C08040. For example, a typed "300" clamps to 255, giving
    // 0x00C0FF40, and a pasted "12abc" gives 0, not 12. Where nothing is well-formed, the field is
    // restored to 192 (0xC0) and the colour is unchanged.
    const Case cases[] = {
        {"g_edit", "300", false, "255", 0x00C0FF40},     {"r_edit", "-5", false, "0", 0x00C08000},
        {"b_edit", "", false, "", 0x00008040},  // cleared: 0, the field stays empty
        {"r_edit", "17", false, "17", 0x00C08011},       {"g_edit", "12abc", true, "0", 0x00C00040},
        {"b_edit", "\xff\xfe", true, "192", 0x00C08040},  // nothing well-formed: no change
        {"b_edit", "\xd9\xa3", true, "0", 0x00008040},    // not our digit
        {"r_edit", "99999", true, "255", 0x00C080FF},     // longer than the field
        {"g_edit", "0x7F", true, "0", 0x00C00040},
    };
    ShowColours();
    for (const Case& c : cases) {
        Profile().lightColor = 0x00C08040;
        m_page.RefreshFromProfile();
        if (c.pasted) {
            ASSERT_TRUE(skin::ui::PressKey(Control(c.field), 'A', skin::MK_CONTROL));
            // The whole text arrives in one event at the control that has focus after the key
            // press, unlike Retype's typing.
            skin::ui::TextInput(*m_pHost, c.typed);
        } else {
            Retype(c.field, c.typed);
        }
        EXPECT_EQ(Control(c.field)->GetText(), c.shown) << c.field << " '" << c.typed << "'";
        EXPECT_EQ(Profile().lightColor, c.colour) << c.field << " '" << c.typed << "'";
        // The palette, swatch and fixed-colour button all follow the profile colour after each
        // edit.
        EXPECT_EQ(Palette(), ToSkinColor(c.colour)) << c.field << " '" << c.typed << "'";
        EXPECT_EQ(Swatch(), ToSkinColor(c.colour));
        EXPECT_EQ(Control("btn_fix_color")->GetBkColor(), ToSkinColor(c.colour));
    }
}

TEST_F(LightPageTest, DraggingInThePalettePreviewsReleasingTakesTheColour) {
    ShowColours();
    // Red, shown as 0xFFFF0000, which the preview must move away from.
    Profile().lightColor = 0x000000FF;
    m_page.RefreshFromProfile();
    skin::CControlUI* palette = Control("select_color_Pallet");
    ASSERT_TRUE(skin::ui::DragPalette(palette, {120, 40}));
    const skin::Color preview = Palette();
    ASSERT_NE(preview, 0xFFFF0000u);
    EXPECT_EQ(Swatch(), preview);
    EXPECT_EQ(Fields(), std::to_string(ComponentOf(preview, Component::kRed)) + "," +
                            std::to_string(ComponentOf(preview, Component::kGreen)) + "," +
                            std::to_string(ComponentOf(preview, Component::kBlue)));
    EXPECT_EQ(Profile().lightColor, 0x000000FFu) << "a drag only previews";
    // The fixed-colour button also keeps the profile's colour until the release.
    EXPECT_EQ(Control("btn_fix_color")->GetBkColor(), 0xFFFF0000u);

    ASSERT_TRUE(skin::ui::DragPalette(palette, {60, 30}));
    // Releasing commits the palette's current selection, from the second drag point.
    ASSERT_TRUE(skin::ui::ReleasePalette(palette));
    const skin::Color chosen = Palette();
    EXPECT_EQ(Profile().lightColor, ToProfileColor(chosen));
    EXPECT_EQ(Swatch(), chosen);
    EXPECT_EQ(Control("btn_fix_color")->GetBkColor(), chosen);
}

TEST_F(LightPageTest, ThePickerSetsTheSingleColourEverywhereItShowsAndEachCycleColour) {
    ShowColours();
    Profile().lightColor = 0x000000FF;
    m_page.RefreshFromProfile();
    // Queues a script for the next picker: sets red, sets blue to 255, leaves green alone, then
    // leaves by the given button.
    const auto answer = [this](const char* red, const char* button) {
        skin::ui::WhenModal("SelectColorWnd", [this, red, button](skin::CWindowWnd& picker) {
            EXPECT_TRUE(m_pHost->OverlayShown());
            ASSERT_TRUE(skin::ui::PressKey(Find(picker, "r_edit"), 'A', skin::MK_CONTROL));
            ASSERT_TRUE(skin::ui::TypeText(Find(picker, "r_edit"), red));
            ASSERT_TRUE(skin::ui::PressKey(Find(picker, "b_edit"), 'A', skin::MK_CONTROL));
            ASSERT_TRUE(skin::ui::TypeText(Find(picker, "b_edit"), "255"));
            EXPECT_TRUE(Click(picker, button));
        });
    };

    // The script is queued before the click that opens the picker, and it waits until the picker
    // opens.
    answer("16", "cancel_btn");
    ASSERT_TRUE(Click(Control("btn_fix_color")));
    EXPECT_EQ(Profile().lightColor, 0x000000FFu);

    answer("16", "ok_btn");
    ASSERT_TRUE(Click(Control("btn_fix_color")));
    // r 16 (0x10), g 0, b 255 is 0x00FF0010 in profile form and 0xFF1000FF in skin form.
    EXPECT_EQ(Profile().lightColor, 0x00FF0010u);
    // What is shown is what is sent: the palette, fields and swatch follow.
    EXPECT_EQ(Control("btn_fix_color")->GetBkColor(), 0xFF1000FFu);
    EXPECT_EQ(Swatch(), 0xFF1000FFu);
    EXPECT_EQ(Palette(), 0xFF1000FFu);
    // Green stays 0 because the picker opened on 0x000000FF.
    EXPECT_EQ(Fields(), "16,0,255");

    const Colour fourth = Profile().cycleColors[3];
    answer("1", "exit_btn");
    ASSERT_TRUE(Click(Control("btn_cycle_color_4")));
    EXPECT_EQ(Profile().cycleColors[3], fourth);
    answer("1", "ok_btn");
    ASSERT_TRUE(Click(Control("btn_cycle_color_4")));
    // The picker opens on the cycle colour itself, so only its green byte survives, with red set
    // to 1 and blue to 255.
    EXPECT_EQ(Profile().cycleColors[3], (fourth & 0x0000FF00u) | 0x00FF0001u);
    EXPECT_EQ(Control("btn_cycle_color_4")->GetBkColor(), ToSkinColor(Profile().cycleColors[3]));
    EXPECT_EQ(Profile().lightColor, 0x00FF0010u) << "a cycle colour leaves the single colour";
    // The overlay is gone again after all four pickers, cancelled or not.
    EXPECT_FALSE(m_pHost->OverlayShown());
}

TEST_F(LightPageTest, TheNewProfilesLightingIsWhatTheMouseIsSent) {
    // Shown and sent agree for a new profile: mode 4 with its speed and
    // brightness (0D 04 03 FF).
    EXPECT_TRUE(Selected(Option(4)));
    // The command is built straight from the profile, so a mismatch below means the page shows
    // something other than what is sent.
    const Command command = LightModeCommand(Profile());
    EXPECT_EQ(command[1], Profile().lightMode);
    EXPECT_EQ(command[2], Slider("frequency_slider")->GetValue());
    EXPECT_EQ(command[3], Slider("brightness_slider")->GetValue());
}

}  // namespace
}  // namespace quillon::pages
