/*
 * Covers device presence handling. StartBoundDevice and OpenDeviceAtStartup open the mouse at
 * start-up, OnPresenceMessage follows arrival and removal messages, and OnDeviceEvent turns events
 * reported by the mouse into changes of the active profile. DeviceContext keeps deviceState and
 * deviceReady between calls, so the tests check those fields after each step, along with the
 * library calls and transfers the fake records. A successful open ends with the distance option
 * exchange: a register read, then a write back carrying the option bit.
 */
#include "device/presence.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/profile_defaults.h"
#include "fake_device.h"
#include "platform/system/paths.h"

namespace quillon {
namespace {

using testing::Cmd;
using testing::FakeDevice;
using Lines = std::vector<std::string>;

// The fake answers the register read with 8b11220f33445574. The write copies bytes 1, 2, 5 and 6,
// keeps bit 3 of byte 3 set and puts 0x40 in byte 4, and a 20 wait follows.
const Lines kDistanceOption = {"set 830000000000007c 1", "get 8b11220f33445574 1",
                               "set " + Cmd("03 11 22 07 40 44 55") + " 1", "wait 20"};

TEST(Presence, StartupOpensTheMouseAndSendsTheDistanceOption) {
    FakeDevice fake;
    fake.context.deviceState = kDeviceNotFound;
    auto clock = fake.UseClock();
    AppConfig config;
    // The update check is off, so the only transfers are those of the distance option.
    config.updateCheck = false;
    const StartupResult result = StartBoundDevice(fake.context, config, 0, 0x42, {});
    EXPECT_TRUE(result.opened);
    EXPECT_FALSE(result.endProgram);
    EXPECT_EQ(fake.context.deviceState, kDeviceOpen);
    EXPECT_EQ(fake.context.deviceReady, 1);
    // The library calls in the order start-up makes them, with their arguments as passed.
    EXPECT_EQ(fake.calls, (Lines{"Set_VIDPID 1241 41119", "Open_DevMonitor 1325 1326",
                                 "Open_FeatureDevice", "Open_ReportDevice"}));
    EXPECT_EQ(fake.lines, kDistanceOption);
}

TEST(Presence, StartupWithoutAMouseOrWithoutTheLibrary) {
    FakeDevice fake;
    fake.present = false;
    auto clock = fake.UseClock();
    // The default config is used here, yet no transfer at all is made when the mouse is absent.
    const StartupResult result = StartBoundDevice(fake.context, AppConfig{}, 0, 0x42, {});
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(fake.context.deviceState, kDeviceNotFound);
    EXPECT_EQ(fake.context.deviceReady, 1);  // ready whatever the result
    EXPECT_TRUE(fake.lines.empty());

    // No Pelmont.so at all: not connected, no crash.
    const auto folder = std::filesystem::temp_directory_path() / "quillon_no_library";
    std::filesystem::create_directories(folder);
    DeviceContext device;
    // The folder holds no library, so nothing loads and the fresh DeviceContext stays not found.
    const StartupResult none = OpenDeviceAtStartup(device, AppConfig{}, 0, 0x42, {}, folder);
    EXPECT_FALSE(none.loaded);
    EXPECT_FALSE(none.opened);
    EXPECT_EQ(device.deviceState, kDeviceNotFound);
}

TEST(Presence, ArrivalAndRemovalTransitions) {
    FakeDevice fake;
    fake.context.deviceState = kDeviceNotFound;
    auto clock = fake.UseClock();
    ProfileData profile = MakeDefaultProfile(3325);

    // Presence value 1 is an arrival: it waits 500, opens both channels and sends the distance
    // option.
    DeviceEventResult r = OnPresenceMessage(fake.context, 1, profile);
    EXPECT_TRUE(r.arrived && r.opened);
    EXPECT_EQ(fake.context.deviceState, kDeviceOpen);
    EXPECT_EQ(fake.context.deviceReady, 1);
    Lines expected = {"wait 500"};
    expected.insert(expected.end(), kDistanceOption.begin(), kDistanceOption.end());
    EXPECT_EQ(fake.lines, expected);
    EXPECT_EQ(fake.calls, (Lines{"Open_FeatureDevice", "Open_ReportDevice"}));

    // A second arrival is ignored: the mouse is opened once.
    r = OnPresenceMessage(fake.context, 1, profile);
    EXPECT_FALSE(r.arrived);
    EXPECT_EQ(fake.calls.size(), 2u);

    // Removal closes both channels and hides the window; a repeat is ignored.
    fake.calls.clear();
    r = OnPresenceMessage(fake.context, 0, profile);
    EXPECT_TRUE(r.removed);
    EXPECT_EQ(fake.context.deviceState, kDeviceRemoved);
    EXPECT_EQ(fake.context.deviceReady, 0);
    EXPECT_EQ(fake.calls, (Lines{"Close_FeatureDevice", "Close_ReportDevice"}));
    EXPECT_FALSE(OnPresenceMessage(fake.context, 0, profile).removed);
    EXPECT_EQ(fake.calls.size(), 2u);

    // Any other presence value does nothing.
    r = OnPresenceMessage(fake.context, 7, profile);
    EXPECT_FALSE(r.arrived || r.removed);
    EXPECT_EQ(fake.context.deviceState, kDeviceRemoved);

    // An arrival whose open fails: state 1, ready stays as it was, nothing sent.
    fake.present = false;
    fake.lines.clear();
    r = OnPresenceMessage(fake.context, 1, profile);
    EXPECT_TRUE(r.arrived);
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(fake.context.deviceState, kDeviceOpen);
    EXPECT_EQ(fake.context.deviceReady, 0);
    // The arrival wait is made even though the open then fails.
    EXPECT_EQ(fake.lines, Lines{"wait 500"});
}

TEST(Presence, DeviceEventsChangeTheActiveProfileAndSayWhat) {
    struct Case {
        const char* what;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        std::optional<int> stage, rate, mode;
        std::intptr_t indicator;
    };
    // Bits 8 to 15 of wParam pick the kind: 0x07 stage, 0x05 report rate, 0x08 button mode; lParam
    // carries the value. Stages 1 to 8 become indices 0 to 7 with indicator lParam × 10; 0x10008
    // drops its upper bit to 8, giving stage 7 and 80. Rates 1, 2, 4 and 8 ms map to options 3, 2,
    // 1 and 0. Mode values 1 and 2 set modes 0 and 1. Any other value leaves the profile
    // unchanged.
    const Case cases[] = {
        {"stage 5, low byte of kind ignored", 0x0703, 5, 4, {}, {}, 50},
        {"stage 1", 0x0700, 1, 0, {}, {}, 10},
        {"stage 8, high bits ignored", 0xABCD0700, 0x10008, 7, {}, {}, 80},
        {"stage 0", 0x0700, 0, {}, {}, {}, 0},
        {"stage 9", 0x0700, 9, {}, {}, {}, 0},
        {"rate 1 ms", 0x0500, 1, {}, 3, {}, 0},
        {"rate 2 ms", 0x0500, 2, {}, 2, {}, 0},
        {"rate 4 ms", 0x0500, 4, {}, 1, {}, 0},
        {"rate 8 ms", 0x0500, 8, {}, 0, {}, 0},
        {"rate 9 ms", 0x0500, 9, {}, {}, {}, 0},
        {"rate 3 ms has no option", 0x0500, 3, {}, {}, {}, 0},
        {"rate 6 ms has no option", 0x0500, 6, {}, {}, {}, 0},
        {"game set", 0x0800, 2, {}, {}, 1, 0},
        {"office set", 0x08FF, 1, {}, {}, 0, 0},
        {"mode 3", 0x0800, 3, {}, {}, {}, 0},
        {"unknown kind", 0x0600, 1, {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        FakeDevice fake;
        auto clock = fake.UseClock();
        ProfileData profile = MakeDefaultProfile(3325);
        // Known starting values let value_or compare the untouched fields against before.
        profile.currentStage = 2;
        profile.reportRate = 2;
        profile.buttonMode = 0;
        const ProfileData before = profile;
        const DeviceEventResult r = OnDeviceEvent(fake.context, c.wParam, c.lParam, profile);
        EXPECT_EQ(r.stage, c.stage) << c.what;
        EXPECT_EQ(r.reportRate, c.rate) << c.what;
        EXPECT_EQ(r.buttonMode, c.mode) << c.what;
        // The save flag is raised exactly when the result reports a change.
        EXPECT_EQ(r.saveProfiles, r.Changed()) << c.what;
        EXPECT_EQ(profile.currentStage, c.stage.value_or(before.currentStage)) << c.what;
        EXPECT_EQ(profile.reportRate, c.rate.value_or(before.reportRate)) << c.what;
        EXPECT_EQ(profile.buttonMode, c.mode.value_or(before.buttonMode)) << c.what;
        if (c.stage) {
            EXPECT_EQ(r.indicatorValue, c.indicator) << c.what;
        }
        EXPECT_TRUE(fake.lines.empty()) << c.what;  // nothing goes to the mouse
    }
}

}  // namespace
}  // namespace quillon
