// Applies from the real window (headless) against the simulated mouse of the
// real Pelmont.so, with a fault at chosen transfers: that transfer fails, or
// the mouse is unplugged right before it. The busy indicator goes away, the
// data files are written, and the next apply leaves the mouse exactly as a
// clean apply does. (Every transfer is covered at the device level, in
// tests/device/faults.)

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

#include "app/main_wnd.h"
#include "platform/system/single_instance.h"
#include "tests/app/ask_running_program.h"
#include "tests/data/test_folder.h"
#include "tests/device/sim_mouse.h"
#include "tests/pages/common/program_ui_fixture.h"

namespace quillon::app {
namespace {

using skin::ui::Click;
using skin::ui::Find;
using testing::Fault;
using testing::SettingsDiff;

class ApplyFaultWndTest : public test::ProgramUiTest {
  protected:
    // In memory where there is a tmpfs: each apply syncs its files.
    static std::filesystem::path Base() {
        return std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                         : std::filesystem::temp_directory_path();
    }
    static void SetUpTestSuite() {
        state_ = new testing::TestFolder(Base());
        ::setenv("PELMONT_DEVICE", "sim", 1);
        ::setenv("PELMONT_SIM_STATE", (state_->path() / "sim-mouse.bin").c_str(), 1);
        ::setenv("PELMONT_SIM_PRESENT", "1", 1);
    }
    static void TearDownTestSuite() { delete state_; }

    void SetUp() override {
        ProgramUiTest::SetUp();
        services.bindDevice = [this](DeviceLibrary& library) {
            if (!BindDeviceLibrary(library, QUILLON_TEST_PROGRAM_DIR))
                return false;
            sim = testing::SimControls::Bind(library.module);
            faults.emplace(library, sim);
            // Each start finds the mouse as it leaves the factory.
            sim.reset();
            return true;
        };
        services.pointerSettings = &pointer;
        services.launchUpdater = [](const std::filesystem::path&) {
            return sys::LaunchResult{false, 0, {}};
        };
        services.openUrl = [](const std::string&) {};
        services.fileDialogs = &dialogs;
    }

    void TearDown() override {
        wnd.reset();
        ProgramUiTest::TearDown();
    }

    void Start() {
        wnd = std::make_unique<CMainWnd>(MainWndPaths{QUILLON_TEST_PROGRAM_DIR, data.path()},
                                         device, services);
        ASSERT_NE(
            wnd->Create(0, "", kMainWindowStyle, 0, 0, 0, kMainWindowWidth, kMainWindowHeight), 0u);
        skin::ui::PumpPending();
        ASSERT_TRUE(sim.Complete());
        ASSERT_EQ(device.deviceState, kDeviceOpen);
    }

    // Puts `assigned` in force as the pages would (its libraries too).
    void Edit(testing::AssignedProfile& assigned) {
        pages::ProgramData& d = wnd->Data();
        d.ActiveProfile() = assigned.profile;
        d.macros = std::move(assigned.macros);
        d.guns = std::move(assigned.guns);
    }

    // Clicks Apply (showing the window first when a removal hid it) and waits
    // until the window is idle again.
    void ApplyAndWait() {
        if (!wnd->IsVisible())
            wnd->ShowMainWindow();
        ASSERT_TRUE(Click(*wnd, "btn_apply"));
        WaitUntilIdle();
    }
    void WaitUntilIdle() {
        while (wnd->IsBusy()) {
            sys::ThisThreadQueue().WaitForMessage(sys::kNoDeadline);
            skin::ui::PumpPending();
        }
        EXPECT_FALSE(Find(*wnd, "ring_ver")->IsVisible());
    }

    std::vector<ProfileData> StoredProfiles() {
        const auto bytes = ReadWholeFile(DataFolder(data.path()) / kProfileFileName);
        return bytes ? ParseProfiles(*bytes) : std::vector<ProfileData>{};
    }

    static testing::TestFolder* state_;
    testing::TestFolder data{Base()};
    DeviceContext device;
    testing::SimControls sim;
    std::optional<testing::FaultAt> faults;
    sys::RecordingPointerSettings pointer;
    sys::ScriptedFileDialog dialogs;
    MainWndServices services;
    std::unique_ptr<CMainWnd> wnd;
};

testing::TestFolder* ApplyFaultWndTest::state_ = nullptr;

TEST_F(ApplyFaultWndTest, TheWindowComesBackToIdleAndTheNextApplyPutsTheProfileInTheMouse) {
    Start();
    testing::AssignedProfile other = testing::MakeAssignedProfile(1);
    Edit(other);
    ApplyAndWait();
    testing::AssignedProfile profile = testing::MakeAssignedProfile(0);
    const ProfileData wanted = profile.profile;
    Edit(profile);
    faults->Arm(Fault::kFail, 0);
    ApplyAndWait();
    const int transfers = faults->Count();
    const PelmontSimState clean = sim.State();
    ASSERT_EQ(clean.rejected, 0u);

    // The register read and its reply, the first command, a colour table, the
    // DPI piece, the key maps, a macro page, a recoil page, the last one.
    const int chosen[] = {1, 2, 3, 9, 13, 15, 22, transfers / 2, transfers - 8, transfers};
    for (const Fault fault : {Fault::kFail, Fault::kUnplug}) {
        for (const int at : chosen) {
            SCOPED_TRACE((fault == Fault::kFail ? "transfer fails: " : "unplugged before: ") +
                         std::to_string(at) + " of " + std::to_string(transfers));
            wnd.reset();
            skin::ui::PumpPending();
            std::filesystem::remove_all(DataFolder(data.path()));
            Start();
            testing::AssignedProfile before = testing::MakeAssignedProfile(1);
            Edit(before);
            ApplyAndWait();

            testing::AssignedProfile again = testing::MakeAssignedProfile(0);
            Edit(again);
            EXPECT_FALSE(wnd->NotWritten());
            faults->Arm(fault, at);
            ApplyAndWait();
            faults->Disarm();
            skin::ui::PumpPending();
            EXPECT_EQ(StoredProfiles(), std::vector<ProfileData>{wanted});
            // Cut short, the apply says so until one reaches the mouse whole.
            EXPECT_TRUE(wnd->NotWritten());
            EXPECT_TRUE(Find(*wnd, "apply_state_label")->IsVisible());
            if (fault == Fault::kUnplug) {
                // The removal reached the window: hidden, mouse gone. Plugged
                // in again, the arrival opens it and writes the profile again
                // by itself: what the mouse kept is not known.
                EXPECT_FALSE(wnd->IsVisible());
                EXPECT_EQ(device.deviceState, kDeviceRemoved);
                ASSERT_EQ(sim.plug(), 1);
                skin::ui::PumpPending();
                ASSERT_EQ(device.deviceState, kDeviceOpen);
                WaitUntilIdle();
                EXPECT_EQ(SettingsDiff(sim.State(), clean), std::vector<std::string>{});
                EXPECT_FALSE(wnd->NotWritten());
            }
            ApplyAndWait();
            EXPECT_FALSE(wnd->NotWritten());
            EXPECT_FALSE(Find(*wnd, "apply_state_label")->IsVisible());
            EXPECT_EQ(SettingsDiff(sim.State(), clean), std::vector<std::string>{});
        }
    }
}

TEST_F(ApplyFaultWndTest, UseFromTheCommandLineFailsWhenItsApplyIsCutShort) {
    testing::TestFolder run;
    const std::filesystem::path folder = run.path() / "instance";
    sys::SingleInstance instance(folder);
    ASSERT_EQ(instance.GetRole(), sys::SingleInstance::Role::First);
    services.commands = &instance;
    Start();
    ASSERT_TRUE(instance.Listen(wnd->GetHWND(), kShowWindowMessage, kInstanceCommandMessage));
    const auto ask = [&](const std::string& verb, const std::string& argument) {
        return testing::AskRunningProgram(folder, wnd->GetHWND(), verb, argument);
    };

    EXPECT_EQ(ask("use", "0"), std::make_pair(true, std::string("0 Profile1")));
    const PelmontSimState clean = sim.State();
    // The answer waits for the apply: unplugged part way, it is a failure.
    faults->Arm(Fault::kUnplug, 12);
    const auto [ok, text] = ask("use", "0");
    faults->Disarm();
    EXPECT_FALSE(ok);
    EXPECT_EQ(text,
              "profile 0 (Profile1) was not written to the mouse whole (unplugged or refused)");
    WaitUntilIdle();
    EXPECT_TRUE(wnd->NotWritten());
    ASSERT_EQ(sim.plug(), 1);
    skin::ui::PumpPending();
    WaitUntilIdle();
    EXPECT_FALSE(wnd->NotWritten());
    EXPECT_EQ(SettingsDiff(sim.State(), clean), std::vector<std::string>{});
    EXPECT_EQ(ask("use", "Profile1"), std::make_pair(true, std::string("0 Profile1")));
}

}  // namespace
}  // namespace quillon::app
