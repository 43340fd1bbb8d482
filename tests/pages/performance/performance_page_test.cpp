/*
 * Tests the performance page on its real layout, hosted in a window of its own over a
 * `ProgramData` that holds one default profile. Each test calls `Start`, which builds a fresh
 * `PerformanceRig` (destroying any earlier one), opens the host window, initialises the page and
 * fills it from the active profile. The tests then click, slide, drag or pick combo items and read
 * back both the profile fields and the controls. Several tests copy the profile first and compare
 * it byte for byte afterwards, to show that displaying values or reflecting the mouse's own
 * changes writes nothing. `TearDown` destroys the rig before the base fixture tears down.
 */
#include "pages/performance/performance_page.h"

#include <cstring>

#include "data/profile_defaults.h"
#include "data/sensors.h"
#include "pages/common/colour.h"
#include "tests/pages/common/page_host_wnd.h"
#include "tests/pages/common/program_ui_fixture.h"

namespace quillon::pages {
namespace {

using skin::ui::Click;
using skin::ui::Find;

// The installation the page is shown for: a sensor, and the lift-off range.
AppConfig Installation(int sensor, int distance = 1, int distanceMin = 0, int distanceMax = 7) {
    // Only the sensor and the lift-off fields are set. Distance 0 hides the lift-off row, and the
    // range becomes the slider's bounds; a max of 0x0F is expected to show as 7.
    AppConfig config;
    config.sensor = sensor;
    config.distance = distance;
    config.distanceMin = distanceMin;
    config.distanceMax = distanceMax;
    return config;
}

// The page on its real layout in a window of its own, with one default
// profile of the installation's sensor.
struct PerformanceRig {
    // Owns the profile that the page edits; tests read it back through `Profile()`.
    ProgramData data;
    CPerformancePage page;
    // Created only by `Open`. Members are destroyed in reverse order, so the host window goes
    // before `page` and `data`.
    std::unique_ptr<test::CPageHostWnd> host;

    // The profile pushed here is built for the installation's sensor. It is the one `Profile()`
    // returns in every test below.
    PerformanceRig(const AppConfig& config, sys::PointerCapabilities desktop) {
        data.config = config;
        data.desktopPointer = desktop;
        data.profiles.profiles.push_back(
            std::make_unique<ProfileData>(MakeDefaultProfile(config.sensor, u"Profile1")));
    }
    ~PerformanceRig() { host.reset(); }

    // The host must be open before `Init` receives it. `RefreshFromProfile` then fills the
    // controls, and the pump runs queued UI work so the controls are settled before any test reads
    // them.
    void Open() {
        host = std::make_unique<test::CPageHostWnd>("performance.xml",
                                                    CPerformancePage::kVirtualWnd, &page);
        ASSERT_TRUE(host->Open());
        page.Init(*host, data);
        page.RefreshFromProfile();
        skin::ui::PumpPending();
    }

    ProfileData& Profile() { return data.ActiveProfile(); }
    skin::CControlUI* Control(std::string_view name) { return Find(*host, name); }
    template <class T>
    T* As(std::string_view name) {
        return dynamic_cast<T*>(Control(name));
    }
    skin::CSliderUI* Slider(std::string_view name) { return As<skin::CSliderUI>(name); }
    std::string Text(std::string_view name) { return Control(name)->GetText(); }
    bool Visible(std::string_view name) { return Control(name)->IsVisibleInTree(); }
    bool Selected(std::string_view name) { return As<skin::COptionUI>(name)->IsSelected(); }
    // Rows of the stages shown.
    int RowsShown() {
        int shown = 0;
        for (int n = 1; n <= 8; ++n)
            shown += Visible("dpi_setting_ver_" + std::to_string(n)) ? 1 : 0;
        return shown;
    }
};

class PerformancePageTest : public test::ProgramUiTest {
  protected:
    void TearDown() override {
        rig.reset();
        ProgramUiTest::TearDown();
    }
    // Replacing `rig` destroys the previous page and window, so each case in a loop starts on a
    // new page and a new default profile.
    PerformanceRig& Start(const AppConfig& config = Installation(3335),
                          sys::PointerCapabilities desktop = sys::kAllPointerCapabilities) {
        rig = std::make_unique<PerformanceRig>(config, desktop);
        rig->Open();
        return *rig;
    }
    // Replaces the first "%d" with the number, so ("mouse_dpi%d_slider", 3) gives
    // "mouse_dpi3_slider". The format must contain "%d"; otherwise `find` returns npos and
    // `replace` throws.
    static std::string Stage(std::string_view format, int n) {
        std::string name(format);
        name.replace(name.find("%d"), 2, std::to_string(n));
        return name;
    }

    std::unique_ptr<PerformanceRig> rig;
};

TEST_F(PerformancePageTest, ShowsTheActiveProfileAndWritesNothingDoingSo) {
    PerformanceRig& r = Start();
    ProfileData& p = r.Profile();
    p.stageCount = 5;
    p.reportRate = 1;
    p.currentStage = 3;
    for (int i = 0; i < 8; ++i)
        p.stageDpi[i] = 20 * (i + 1);
    p.stageColors[2] = 0x00336699;
    p.pointerSpeed = 7;
    p.scrollLines = 9;
    p.doubleClickSpeed = 4;
    p.enhancePrecision = 1;
    p.onePageScroll = 0;
    p.liftOffLevel = 3;
    p.distanceOption = 1;
    p.keyResponse = 8;
    // A copy taken before the refresh, so the memcmp below can catch any field the display writes.
    const ProfileData before = p;
    r.page.RefreshFromProfile();

    EXPECT_EQ(std::memcmp(&before, &p, sizeof(ProfileData)), 0) << "showing wrote the profile";
    // `stageCount` 5 shows as combo item 4, `reportRate` 1 as the second rate option, and
    // `currentStage` 3 as the fourth stage button: each is the stored value plus one, or minus one
    // for the count.
    EXPECT_EQ(r.As<skin::CComboUI>("max_dpi_combo")->GetCurSel(), 4);
    EXPECT_EQ(r.RowsShown(), 5);
    EXPECT_TRUE(r.Visible("dpi_setting_ver_5"));
    EXPECT_FALSE(r.Visible("dpi_setting_ver_6"));
    EXPECT_TRUE(r.Selected("prate_2_option"));
    EXPECT_TRUE(r.Selected("mouse_dpi_btn_4"));
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(r.Slider(Stage("mouse_dpi%d_slider", n))->GetValue(), 20 * n);
        // Slider value 20·n shows as 2000·n on sensor 3335; for example, n = 3 gives slider 60 and
        // the text "6000".
        EXPECT_EQ(r.Text(Stage("mouse_dpi_value_%d", n)), std::to_string(2000 * n));  // v * 100
        EXPECT_EQ(r.Control(Stage("mouse_dpi_color%d", n))->GetBkColor(),
                  ToSkinColor(p.stageColors[n - 1]));
    }
    // The stored 0x00336699 has red in its lowest byte. `ToSkinColor` reverses the three bytes and
    // adds full alpha, giving 0xFF996633.
    EXPECT_EQ(r.Control("mouse_dpi_color3")->GetBkColor(), 0xFF996633u);
    EXPECT_EQ(r.Slider("mouse_move_speed_slider")->GetValue(), 7);
    EXPECT_EQ(r.Slider("scroll_speed_slider")->GetValue(), 9);
    EXPECT_EQ(r.Slider("double_click_speed_slider")->GetValue(), 4);
    EXPECT_TRUE(r.Selected("enhance_pointer_checkbox"));
    EXPECT_FALSE(r.Selected("one_page_checkbox"));
    EXPECT_EQ(r.Slider("lift_of_distance_slider")->GetValue(), 3);
    EXPECT_TRUE(r.Selected("distance_checkbox"));
    EXPECT_TRUE(r.Visible("distance_slider_ver"));
    EXPECT_EQ(r.Slider("key_response_slider")->GetValue(), 8);
    EXPECT_EQ(r.Text("label_key_respsonse"), "8 ms");
}

TEST_F(PerformancePageTest, StoredValuesNoUserCouldChooseShowAsTheMouseIsSentThem) {
    struct Case {
        int stageCount, currentStage, reportRate;
        int rows, stageButton, rateOption;
    };
    // Each row lists stored count, stage and rate, then the expected rows, stage button and rate
    // option. A count of 0 still shows one row. A count of 200 shows eight. Rates 7 and -1 both
    // select option 3. A stage of 6 with three stages shows button 3.
    const Case cases[] = {
        {0, 0, 7, 1, 1, 3},     // rate 7 is sent as 500 reports per second
        {200, 7, -1, 8, 8, 3},  // more than eight stages
        {3, 6, 3, 3, 3, 4},     // a stage beyond the count shows as the last one kept
    };
    for (const Case& c : cases) {
        PerformanceRig& r = Start();
        // 200 fits the `uint8_t` field, so the over-range count is stored as written.
        r.Profile().stageCount = static_cast<std::uint8_t>(c.stageCount);
        r.Profile().currentStage = c.currentStage;
        r.Profile().reportRate = c.reportRate;
        const ProfileData before = r.Profile();
        r.page.RefreshFromProfile();
        EXPECT_EQ(r.RowsShown(), c.rows) << c.stageCount;
        EXPECT_TRUE(r.Selected(Stage("mouse_dpi_btn_%d", c.stageButton))) << c.stageCount;
        EXPECT_TRUE(r.Selected(Stage("prate_%d_option", c.rateOption))) << c.reportRate;
        // Even these clamped displays must leave every stored byte as it was.
        EXPECT_EQ(std::memcmp(&before, &r.Profile(), sizeof(ProfileData)), 0);
    }
}

TEST_F(PerformancePageTest, FewerStagesMoveTheCurrentStageToTheLastOneKept) {
    struct Case {
        int current;  // currentStage before
        int item;     // chosen in "max_dpi_combo"
        int count, stage;
    };
    // Combo item i keeps i+1 stages. A current stage at or beyond that count moves to count−1:
    // current 6 with item 2 keeps three stages and moves to stage 2, while current 1 stays.
    const Case cases[] = {
        {6, 2, 3, 2},                // stage 6 current, three stages kept: stage 2
        {5, 2, 3, 2}, {1, 2, 3, 1},  // within the count: stays
        {2, 2, 3, 2}, {7, 0, 1, 0}, {0, 7, 8, 0},
    };
    for (const Case& c : cases) {
        PerformanceRig& r = Start();
        ASSERT_TRUE(Click(r.Control(Stage("mouse_dpi_btn_%d", c.current + 1))));
        ASSERT_EQ(r.Profile().currentStage, c.current);
        if (c.item == 7) {  // the combo already shows eight: go there from elsewhere
            ASSERT_TRUE(skin::ui::SelectItem(r.Control("max_dpi_combo"), 3));
        }
        ASSERT_TRUE(skin::ui::SelectItem(r.Control("max_dpi_combo"), c.item));
        EXPECT_EQ(r.Profile().stageCount, c.count) << c.current << "/" << c.item;
        EXPECT_EQ(r.Profile().currentStage, c.stage) << c.current << "/" << c.item;
        EXPECT_TRUE(r.Selected(Stage("mouse_dpi_btn_%d", c.stage + 1)));
        EXPECT_EQ(r.RowsShown(), c.count);
    }
    // A negative stage comes back as stage 0.
    EXPECT_EQ(ChooseStageCount(-3, 4).currentStage, 0) << "a broken stage lands in range";
}

TEST_F(PerformancePageTest, StageSlidersFollowTheConfiguredSensor) {
    struct Case {
        int sensor;
        int min, max;
        const char* minLabel;
        const char* maxLabel;
        int value;
        const char* shown;
    };
    // Each row gives sensor, slider bounds, end labels, a value to slide to and its expected text.
    // For example, 3335 runs 1 to 320, labelled 100 to 32000, and 161 shows as "16100". 6400
    // starts at 4, labelled 200, so 4 shows "200".
    const Case cases[] = {
        {3212, 1, 189, "40", "7560", 189, "7560"},   {3335, 1, 320, "100", "32000", 161, "16100"},
        {3104, 16, 212, "640", "8480", 100, "4000"}, {3050, 1, 12, "250", "4000", 4, "1000"},
        {3050, 1, 12, "250", "4000", 9, "2500"},     {5050, 1, 17, "125", "2750", 11, ""},
        {6400, 4, 248, "200", "12400", 4, "200"},
    };
    for (const Case& c : cases) {
        PerformanceRig& r = Start(Installation(c.sensor));
        for (int n = 1; n <= 8; ++n) {
            skin::CSliderUI* slider = r.Slider(Stage("mouse_dpi%d_slider", n));
            EXPECT_EQ(slider->GetMinValue(), c.min) << c.sensor;
            EXPECT_EQ(slider->GetMaxValue(), c.max) << c.sensor;
            EXPECT_EQ(r.Text(Stage("label_dpi_left_%d", n)), c.minLabel) << c.sensor;
            EXPECT_EQ(r.Text(Stage("label_dpi_right_%d", n)), c.maxLabel) << c.sensor;
        }
        // Sliding writes the raw slider value into `stageDpi[0]`; only the label shows it
        // converted.
        ASSERT_TRUE(skin::ui::SlideTo(r.Control("mouse_dpi1_slider"), c.value));
        EXPECT_EQ(r.Profile().stageDpi[0], c.value) << c.sensor;
        EXPECT_EQ(r.Text("mouse_dpi_value_1"), c.shown) << c.sensor;
        // Ties the table above to `FormatStageDpi`, so the page's text and the function agree for
        // every sensor listed.
        EXPECT_EQ(r.Text("mouse_dpi_value_1"), FormatStageDpi(c.sensor, c.value));
    }
}

TEST_F(PerformancePageTest, ASensorOutsideTheTableKeepsTheLayoutsSlidersAndStillWorks) {
    // 4242 is not in the sensor table.
    PerformanceRig& r = Start(Installation(4242));
    skin::CSliderUI* slider = r.Slider("mouse_dpi3_slider");
    // The slider keeps the layout's 1 to 100, the labels and the DPI text are left empty, and
    // sliding and stage buttons still write the profile.
    EXPECT_EQ(slider->GetMinValue(), 1);  // as performance.xml has it
    EXPECT_EQ(slider->GetMaxValue(), 100);
    EXPECT_EQ(r.Text("label_dpi_left_3"), "");
    EXPECT_EQ(r.Text("label_dpi_right_3"), "");
    EXPECT_EQ(r.Text("mouse_dpi_value_3"), "") << "no DPI text for an unknown sensor";
    ASSERT_TRUE(skin::ui::SlideTo(slider, 60));
    EXPECT_EQ(r.Profile().stageDpi[2], 60);
    ASSERT_TRUE(Click(r.Control("mouse_dpi_btn_3")));
    EXPECT_EQ(r.Profile().currentStage, 2);
}

TEST_F(PerformancePageTest, StagesAndKeyResponseFollowTheThumbTheRestWaitForItsRelease) {
    struct Case {
        const char* slider;
        int value;
        std::function<int(const ProfileData&)> field;
        bool followsDrag;
    };
    // Each case names a slider, a target value, a reader for the field it writes, and whether the
    // field changes during the drag or only on release.
    const Case cases[] = {
        {"mouse_dpi2_slider", 150, [](const ProfileData& p) { return p.stageDpi[1]; }, true},
        {"key_response_slider", 12, [](const ProfileData& p) { return int{p.keyResponse}; }, true},
        {"mouse_move_speed_slider", 9, [](const ProfileData& p) { return p.pointerSpeed; }, false},
        {"scroll_speed_slider", 14, [](const ProfileData& p) { return p.scrollLines; }, false},
        {"double_click_speed_slider", 2, [](const ProfileData& p) { return p.doubleClickSpeed; },
         false},
        {"lift_of_distance_slider", 5, [](const ProfileData& p) { return p.liftOffLevel; }, false},
    };
    PerformanceRig& r = Start();
    // The lift-off slider stays hidden until the option is on, so its case could not be dragged
    // otherwise.
    ASSERT_TRUE(Click(r.Control("distance_checkbox")));  // shows the lift-off slider
    for (const Case& c : cases) {
        const int before = c.field(r.Profile());
        // The target must differ from the starting value; otherwise the drag check below could not
        // tell "written during drag" from "unchanged".
        ASSERT_NE(before, c.value) << c.slider;
        ASSERT_TRUE(skin::ui::DragSlider(r.Control(c.slider), c.value)) << c.slider;
        EXPECT_EQ(c.field(r.Profile()), c.followsDrag ? c.value : before) << c.slider;
        ASSERT_TRUE(skin::ui::ReleaseSlider(r.Control(c.slider)));
        EXPECT_EQ(c.field(r.Profile()), c.value) << c.slider;
    }
    // Stage 2 dragged to 150 on sensor 3335 shows 150·100.
    EXPECT_EQ(r.Text("mouse_dpi_value_2"), "15000");
    EXPECT_EQ(r.Text("label_key_respsonse"), "12 ms");
}

TEST_F(PerformancePageTest, OptionsAndCheckBoxesWriteTheirFields) {
    PerformanceRig& r = Start();
    // Option n writes `reportRate` n−1: the fourth option gives 3 and the first gives 0. Stage
    // button 6 likewise gives stage 5.
    ASSERT_TRUE(Click(r.Control("prate_4_option")));
    EXPECT_EQ(r.Profile().reportRate, 3);
    ASSERT_TRUE(Click(r.Control("prate_1_option")));
    EXPECT_EQ(r.Profile().reportRate, 0);
    ASSERT_TRUE(Click(r.Control("mouse_dpi_btn_6")));
    EXPECT_EQ(r.Profile().currentStage, 5);

    ASSERT_TRUE(Click(r.Control("enhance_pointer_checkbox")));
    EXPECT_EQ(r.Profile().enhancePrecision, 1);
    ASSERT_TRUE(Click(r.Control("enhance_pointer_checkbox")));
    EXPECT_EQ(r.Profile().enhancePrecision, 0);
    ASSERT_TRUE(Click(r.Control("one_page_checkbox")));
    EXPECT_EQ(r.Profile().onePageScroll, 1);

    // Lift-off distance: the slider shows only with the option; a new
    // profile's level (16, beyond the eight values) becomes the level shown.
    ASSERT_EQ(r.Profile().liftOffLevel, 16);
    EXPECT_FALSE(r.Visible("distance_slider_ver"));
    ASSERT_TRUE(Click(r.Control("distance_checkbox")));
    EXPECT_EQ(r.Profile().distanceOption, 1);
    EXPECT_TRUE(r.Visible("distance_slider_ver"));
    // Turning the option on replaces level 16, which is beyond the default range 0 to 7, with that
    // range's top, 7.
    EXPECT_EQ(r.Profile().liftOffLevel, 7);
    EXPECT_EQ(r.Slider("lift_of_distance_slider")->GetValue(), 7);
    ASSERT_TRUE(skin::ui::SlideTo(r.Control("lift_of_distance_slider"), 2));
    ASSERT_TRUE(Click(r.Control("distance_checkbox")));
    EXPECT_EQ(r.Profile().distanceOption, 0);
    EXPECT_FALSE(r.Visible("distance_slider_ver"));
    // Turning the option off and on again keeps level 2, since it lies within the slider's range.
    ASSERT_TRUE(Click(r.Control("distance_checkbox")));
    EXPECT_EQ(r.Profile().liftOffLevel, 2) << "a level the slider shows is kept";
}

TEST_F(PerformancePageTest, TheLiftOffRowFollowsTheInstallation) {
    {
        // Distance 0 hides both the row and the checkbox and leaves the stored level 16 untouched.
        PerformanceRig& r = Start(Installation(3335, 0));
        EXPECT_FALSE(r.Visible("lift_of_distance_ver"));
        EXPECT_FALSE(r.Visible("distance_checkbox"));
        EXPECT_EQ(r.Profile().liftOffLevel, 16) << "the stored level is kept";
    }
    {
        PerformanceRig& r = Start(Installation(3335, 1, 2, 5));
        EXPECT_TRUE(r.Visible("lift_of_distance_ver"));
        EXPECT_EQ(r.Slider("lift_of_distance_slider")->GetMinValue(), 2);
        EXPECT_EQ(r.Slider("lift_of_distance_slider")->GetMaxValue(), 5);
    }
    {
        // Levels beyond the eight distance values would send none.
        PerformanceRig& r = Start(Installation(3335, 1, 0, 0x0F));
        // A range top of 0x0F is capped at 7 on the slider.
        EXPECT_EQ(r.Slider("lift_of_distance_slider")->GetMaxValue(), 7);
    }
}

TEST_F(PerformancePageTest, ADesktopThatTakesNoSuchSettingIsSaidBesideItAndTheControlStillWorks) {
    struct Case {
        const char* desktop;
        sys::PointerCapabilities capabilities;
    };
    // Each row is a desktop and the pointer settings it accepts. "all" and "none" use the
    // library's all-true and all-false sets.
    const Case cases[] = {
        {"all", sys::kAllPointerCapabilities},       {"GNOME", {true, true, true, false, false}},
        {"Plasma", {true, true, true, true, false}}, {"X11", {false, true, true, false, false}},
        {"none", sys::kNoPointerCapabilities},
    };
    for (const Case& c : cases) {
        PerformanceRig& r = Start(Installation(3335), c.capabilities);
        // Each side label shows exactly when its capability is false.
        EXPECT_EQ(r.Visible("pointer_speed_desktop_lbl"), !c.capabilities.speed) << c.desktop;
        EXPECT_EQ(r.Visible("enhance_pointer_desktop_lbl"), !c.capabilities.acceleration)
            << c.desktop;
        EXPECT_EQ(r.Visible("scroll_lines_desktop_lbl"), !c.capabilities.wheelLines) << c.desktop;
        EXPECT_EQ(r.Visible("one_page_desktop_lbl"), !c.capabilities.wheelPage) << c.desktop;
        EXPECT_EQ(r.Visible("double_click_desktop_lbl"), !c.capabilities.doubleClickTime)
            << c.desktop;
        // Kept in the profile all the same.
        ASSERT_TRUE(skin::ui::SlideTo(r.Control("scroll_speed_slider"), 11));
        // Whatever the desktop accepts, the sliders and the checkbox still write their profile
        // fields.
        ASSERT_TRUE(skin::ui::SlideTo(r.Control("double_click_speed_slider"), 10));
        ASSERT_TRUE(Click(r.Control("one_page_checkbox")));
        EXPECT_EQ(r.Profile().scrollLines, 11) << c.desktop;
        EXPECT_EQ(r.Profile().doubleClickSpeed, 10) << c.desktop;
        EXPECT_EQ(r.Profile().onePageScroll, 1) << c.desktop;
    }
}

TEST_F(PerformancePageTest, StageColoursComeFromThePickerOnlyOnOk) {
    PerformanceRig& r = Start();
    const Colour original = r.Profile().stageColors[2];
    bool overlay = false;
    // Runs when the picker opens, modal. It records whether the host's overlay is up and checks
    // that the blue box starts from the colour's third byte.
    skin::ui::WhenModal("SelectColorWnd", [&](skin::CWindowWnd& picker) {
        overlay = r.host->OverlayShown();
        EXPECT_EQ(Find(picker, "b_edit")->GetText(), std::to_string((original >> 16) & 0xFF));
        // Ctrl+A selects the box's text, so the typed digits replace it rather than add to it.
        ASSERT_TRUE(skin::ui::PressKey(Find(picker, "g_edit"), 'A', skin::MK_CONTROL));
        ASSERT_TRUE(skin::ui::TypeText(Find(picker, "g_edit"), "200"));
        // Cancel must leave the stored colour as it was, even after green was edited.
        EXPECT_TRUE(Click(picker, "cancel_btn"));
    });
    ASSERT_TRUE(Click(r.Control("mouse_dpi_color3")));
    EXPECT_TRUE(overlay);
    EXPECT_EQ(r.Profile().stageColors[2], original);

    skin::ui::WhenModal("SelectColorWnd", [&](skin::CWindowWnd& picker) {
        ASSERT_TRUE(skin::ui::PressKey(Find(picker, "r_edit"), 'A', skin::MK_CONTROL));
        ASSERT_TRUE(skin::ui::TypeText(Find(picker, "r_edit"), "18"));
        ASSERT_TRUE(skin::ui::PressKey(Find(picker, "g_edit"), 'A', skin::MK_CONTROL));
        ASSERT_TRUE(skin::ui::TypeText(Find(picker, "g_edit"), "52"));
        ASSERT_TRUE(skin::ui::PressKey(Find(picker, "b_edit"), 'A', skin::MK_CONTROL));
        ASSERT_TRUE(skin::ui::TypeText(Find(picker, "b_edit"), "86"));
        EXPECT_TRUE(Click(picker, "ok_btn"));
    });
    ASSERT_TRUE(Click(r.Control("mouse_dpi_color3")));
    // R 18, G 52, B 86 are 0x12, 0x34, 0x56. They are stored with red lowest as 0x00563412 and
    // shown as ARGB 0xFF123456.
    EXPECT_EQ(r.Profile().stageColors[2], 0x00563412u);  // red in the lowest byte
    EXPECT_EQ(r.Control("mouse_dpi_color3")->GetBkColor(), 0xFF123456u);
    EXPECT_FALSE(r.host->OverlayShown());
    // Each picker opening shows the overlay and hides it again, once for the cancelled pick and
    // once for the accepted one.
    EXPECT_EQ(r.host->overlayCalls, (std::vector<bool>{true, false, true, false}));
}

TEST_F(PerformancePageTest, TheMousesOwnChangesSelectTheirOptionWithoutWriting) {
    PerformanceRig& r = Start();
    const ProfileData before = r.Profile();
    // Zero-based stage 4 selects the fifth button, and rate 3 selects the fourth option, without
    // touching the profile.
    r.page.SelectStageButton(4);
    EXPECT_TRUE(r.Selected("mouse_dpi_btn_5"));
    r.page.SelectReportRateOption(3);
    EXPECT_TRUE(r.Selected("prate_4_option"));
    // Out of range: nothing changes.
    r.page.SelectStageButton(8);
    r.page.SelectStageButton(-1);
    r.page.SelectReportRateOption(4);
    EXPECT_TRUE(r.Selected("mouse_dpi_btn_5"));
    EXPECT_TRUE(r.Selected("prate_4_option"));
    EXPECT_EQ(std::memcmp(&before, &r.Profile(), sizeof(ProfileData)), 0);
}

}  // namespace
}  // namespace quillon::pages
