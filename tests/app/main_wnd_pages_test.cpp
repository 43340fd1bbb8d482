// The performance and lighting pages inside the real main window: profile
// switches show the new profile, the mouse's own changes reach the options,
// the colour picker runs over the window's overlay, and the pointer settings
// reach the desktop's backend at the next apply.

#include <cstring>

#include "app/main_wnd.h"
#include "pages/common/select_color_wnd.h"
#include "tests/data/test_folder.h"
#include "tests/device/fake_device.h"
#include "tests/pages/common/program_ui_fixture.h"

namespace quillon::app {
namespace {

using skin::ui::Click;
using skin::ui::Find;

// The fixture gives the fake mouse the firmware version the installation expects, so start-up
// opens no firmware box. The services stub binding, the updater and links. Unlike the main window
// tests, the pointer backend is chosen for each test by Start.
class MainWndPagesTest : public test::ProgramUiTest {
  protected:
    void SetUp() override {
        ProgramUiTest::SetUp();
        // With the version copied from the app config, the firmware check at start-up matches, so
        // no modal box blocks the tests.
        const AppConfig config = ReadAppConfig(QUILLON_TEST_PROGRAM_DIR);
        mouse.versionHigh = static_cast<std::uint8_t>(config.m_iVer_H);
        mouse.versionLow = static_cast<std::uint8_t>(config.m_iVer_L);
        services.bindDevice = [](DeviceLibrary&) { return true; };
        services.launchUpdater = [](const std::filesystem::path&) {
            return sys::LaunchResult{true, 0, {}};
        };
        services.openUrl = [](const std::string&) {};
        // services keeps only a pointer to dialogs, so dialogs must live as long as the window.
        // TearDown therefore destroys wnd first.
        services.fileDialogs = &dialogs;
    }
    void TearDown() override {
        // The window is destroyed while the base UI fixture is still set up.
        wnd.reset();
        ProgramUiTest::TearDown();
    }

    void Start(sys::PointerSettings& pointer) {
        // Must be set before the window is constructed, because the services are handed to the
        // constructor.
        services.pointerSettings = &pointer;
        wnd = std::make_unique<CMainWnd>(MainWndPaths{QUILLON_TEST_PROGRAM_DIR, data.path()},
                                         mouse.context, services);
        ASSERT_NE(
            wnd->Create(0, "", kMainWindowStyle, 0, 0, 0, kMainWindowWidth, kMainWindowHeight), 0u);
        wnd->CenterWindow();
        // Delivers the messages queued during creation, so the window has finished starting when
        // Start returns.
        skin::ui::PumpPending();
    }
    skin::CControlUI* Control(std::string_view name) { return Find(*wnd, name); }
    bool Selected(std::string_view name) {
        return dynamic_cast<skin::COptionUI*>(Control(name))->IsSelected();
    }
    int SliderValue(std::string_view name) {
        return dynamic_cast<skin::CSliderUI*>(Control(name))->GetValue();
    }
    bool Overlay() { return Control("disable_window_ver")->IsVisible(); }
    // Posts and then pumps, so the message has been handled when Post returns.
    void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
        sys::PostMessage(wnd->GetHWND(), message, wParam, lParam);
        skin::ui::PumpPending();
    }
    void Apply() {
        ASSERT_TRUE(Click(*wnd, "btn_apply"));
        // The apply runs on a worker thread. WaitForMessage blocks until the worker posts, and
        // pumping hands those posts to the window, until it is no longer busy.
        while (wnd->IsBusy()) {
            sys::ThisThreadQueue().WaitForMessage(sys::kNoDeadline);
            skin::ui::PumpPending();
        }
    }

    testing::TestFolder data;
    testing::FakeDevice mouse;
    // A recording backend built with kAllPointerCapabilities, so every pointer setting is reported
    // as taken.
    sys::RecordingPointerSettings allTaken{sys::kAllPointerCapabilities};
    sys::ScriptedFileDialog dialogs;
    MainWndServices services;
    std::unique_ptr<CMainWnd> wnd;
};

TEST_F(MainWndPagesTest, SwitchingProfilesShowsEachProfilesPerformanceAndLighting) {
    Start(allTaken);
    ASSERT_TRUE(Click(*wnd, "btn_add_profile"));  // the new profile is selected
    ASSERT_TRUE(Click(*wnd, "performance_btn"));
    // Options and combo items are numbered from 1 on the page and from 0 in the data:
    // prate_4_option gives reportRate 3, item 3 gives stageCount 4, and light_mode_option_7 gives
    // lightMode 6.
    ASSERT_TRUE(Click(*wnd, "prate_4_option"));
    ASSERT_TRUE(skin::ui::SelectItem(*wnd, "max_dpi_combo", 3));
    ASSERT_TRUE(skin::ui::SlideTo(*wnd, "key_response_slider", 9));
    ASSERT_TRUE(Click(*wnd, "light_btn"));
    ASSERT_TRUE(Click(*wnd, "light_mode_option_7"));
    ASSERT_TRUE(skin::ui::SlideTo(*wnd, "length_slider", 4));
    // Copied by value, because ActiveProfile will refer to another profile after the switch.
    const ProfileData second = wnd->Data().ActiveProfile();
    ASSERT_EQ(second.reportRate, 3);
    ASSERT_EQ(second.stageCount, 4);
    ASSERT_EQ(second.lightMode, 6);

    ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", 0));
    const ProfileData& first = wnd->Data().ActiveProfile();
    EXPECT_TRUE(Selected("light_mode_option_" + std::to_string(first.lightMode + 1)));
    // The length row is hidden for the first profile's light mode and shown for the second
    // profile's mode option 7.
    EXPECT_FALSE(Control("length_ver")->IsVisible());
    EXPECT_EQ(SliderValue("length_slider"), first.lightLength);
    EXPECT_TRUE(Selected("prate_" + std::to_string(first.reportRate + 1) + "_option"));
    EXPECT_TRUE(Control("dpi_setting_ver_8")->IsVisible());
    EXPECT_EQ(Control("label_key_respsonse")->GetText(), std::to_string(first.keyResponse) + " ms");

    ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", 1));
    EXPECT_TRUE(Selected("light_mode_option_7"));
    EXPECT_TRUE(Control("length_ver")->IsVisible());
    EXPECT_EQ(SliderValue("length_slider"), 4);
    EXPECT_TRUE(Selected("prate_4_option"));
    // With a stage count of 4 the fifth stage row is hidden, while the first profile shows its
    // eighth.
    EXPECT_FALSE(Control("dpi_setting_ver_5")->IsVisible());
    EXPECT_EQ(Control("label_key_respsonse")->GetText(), "9 ms");
    // A byte comparison catches any field that reloading the pages on the switch back would have
    // written.
    EXPECT_EQ(std::memcmp(&second, &wnd->Data().ActiveProfile(), sizeof(ProfileData)), 0)
        << "switching back wrote the profile";
}

TEST_F(MainWndPagesTest, TheMousesOwnStageAndRateChangesSelectTheirOptions) {
    Start(allTaken);
    Post(kDeviceEventMessage, 0x0700, 6);  // DPI stage 6
    EXPECT_TRUE(Selected("mouse_dpi_btn_6"));
    // The 1-based stage 6 from the mouse selects button 6 and is stored 0-based as 5.
    EXPECT_EQ(wnd->Data().ActiveProfile().currentStage, 5);
    Post(kDeviceEventMessage, 0x0500, 4);  // report interval 4 ms: 250 per second
    EXPECT_TRUE(Selected("prate_2_option"));
    EXPECT_EQ(wnd->Data().ActiveProfile().reportRate, 1);
}

TEST_F(MainWndPagesTest, ThePickerRunsOverTheWindowsOverlay) {
    Start(allTaken);
    ASSERT_TRUE(Click(*wnd, "performance_btn"));
    int opened = 0;
    // The handler runs while the picker's modal loop is running, so the overlay and the disabled
    // state are checked from inside it.
    skin::ui::WhenModal("SelectColorWnd", [&](skin::CWindowWnd& picker) {
        ++opened;
        EXPECT_TRUE(Overlay());
        EXPECT_FALSE(wnd->IsEnabled());
        // The two windows are compared on their horizontal centres: the picker's centre must equal
        // the main window's centre.
        EXPECT_EQ(picker.GetWindowRect().left + picker.GetWindowRect().Width() / 2,
                  wnd->GetWindowRect().left + wnd->GetWindowRect().Width() / 2)
            << "centred on the window";
        EXPECT_TRUE(skin::ui::CloseWindow(picker));
    });
    ASSERT_TRUE(Click(*wnd, "mouse_dpi_color2"));
    EXPECT_EQ(opened, 1);
    // Closing the picker alone hides the overlay and enables the window again.
    EXPECT_FALSE(Overlay());
    EXPECT_TRUE(wnd->IsEnabled());

    // A picker opened from another dialog of the window keeps the overlay
    // until the outer dialog is done too.
    wnd->ShowOverlay(true);
    skin::ui::WhenModal("SelectColorWnd", [&](skin::CWindowWnd& picker) {
        EXPECT_TRUE(Overlay());
        EXPECT_TRUE(Click(picker, "ok_btn"));
    });
    // The initial colour only gives Show something to edit; confirming with ok_btn makes Show
    // return true.
    Colour colour = 0x00112233;
    EXPECT_TRUE(pages::CSelectColorWnd::Show(*wnd, colour));
    // The overlay was turned on by ShowOverlay(true) before the picker opened, so closing the
    // picker leaves it shown.
    EXPECT_TRUE(Overlay()) << "the outer dialog still runs";
    wnd->ShowOverlay(false);
    EXPECT_FALSE(Overlay());
}

TEST_F(MainWndPagesTest, PointerSettingsReachTheDesktopAtTheNextApplyAndGapsAreSaid) {
    // A desktop like GNOME: no wheel lines and no page per notch.
    sys::RecordingPointerSettings gnome({true, true, true, false, false});
    Start(gnome);
    ASSERT_TRUE(Click(*wnd, "performance_btn"));
    // Desktop labels stay hidden for the settings the backend takes and show the not-taken text
    // for the two it lacks.
    EXPECT_FALSE(Control("pointer_speed_desktop_lbl")->IsVisible());
    EXPECT_FALSE(Control("double_click_desktop_lbl")->IsVisible());
    EXPECT_TRUE(Control("scroll_lines_desktop_lbl")->IsVisible());
    EXPECT_TRUE(Control("one_page_desktop_lbl")->IsVisible());
    EXPECT_EQ(Control("scroll_lines_desktop_lbl")->GetText(), "desktop_not_taken_text");

    ASSERT_TRUE(skin::ui::SlideTo(*wnd, "mouse_move_speed_slider", 11));
    ASSERT_TRUE(skin::ui::SlideTo(*wnd, "scroll_speed_slider", 7));
    ASSERT_TRUE(skin::ui::SlideTo(*wnd, "double_click_speed_slider", 1));
    // Moving sliders changes only the profile. The backend sees calls only when an apply runs.
    EXPECT_TRUE(gnome.Calls().empty()) << "nothing reaches the desktop before an apply";
    Apply();
    using Call = sys::RecordingPointerSettings::Call;
    using Kind = sys::RecordingPointerSettings::Kind;
    EXPECT_EQ(gnome.Calls(), (std::vector<Call>{{Kind::DoubleClickTime, 830, {}},
                                                {Kind::MouseAcceleration, 0, {0, 0, 0}},
                                                {Kind::MouseSpeed, 20, {}},
                                                {Kind::WheelScrollLines, 7, {}}}))
        << "the wheel is handed over too; the backend says it skips it";
    EXPECT_EQ(wnd->Data().ActiveProfile().scrollLines, 7);
}

}  // namespace
}  // namespace quillon::app
