// A fault at every transfer of a full apply (two macros and two recoil
// patterns in button slots) on the simulated mouse of the real Pelmont.so:
// that one transfer fails, or the mouse is unplugged right before it. Each
// apply ends and saves the data files, and the next apply (once the mouse is
// back) leaves the mouse exactly as a clean apply does.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "device/apply_sequence.h"
#include "device/presence.h"
#include "platform/system/clock.h"
#include "tests/device/sim_mouse.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::AssignedProfile;
using testing::Fault;
using testing::FaultAt;
using testing::MakeAssignedProfile;
using testing::SettingsDiff;
using testing::SimControls;

AppConfig Config() {
    AppConfig config;
    config.sensor = 3335;
    config.distance = 1;
    config.distanceValues = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto& entry : config.buttonTable) {
        entry = {0, 0, 0, 0, 1};
    }
    return config;
}

class ApplyFaults : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // In memory where there is a tmpfs: some 300 applies each sync their files.
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        folder_ = new fs::path(base / ("quillon_faults_" + std::to_string(::getpid())));
        fs::remove_all(*folder_);
        fs::create_directories(*folder_);
        ::setenv("PELMONT_DEVICE", "sim", 1);
        ::setenv("PELMONT_SIM_STATE", (*folder_ / "sim-mouse.bin").c_str(), 1);
        ::setenv("PELMONT_SIM_PRESENT", "1", 1);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete folder_;
    }

    void SetUp() override {
        ASSERT_TRUE(BindDeviceLibrary(device_.library, QUILLON_PELMONT_DIR));
        sim_ = SimControls::Bind(device_.library.module);
        ASSERT_TRUE(sim_.Complete());
        faults_.emplace(device_.library, sim_);
    }

    // The mouse as a start finds it: the other profile applied, both
    // channels open.
    void StartOnOtherProfile() {
        sim_.reset();
        CallEntry(device_.library.Open_FeatureDevice);
        ASSERT_NE(CallEntry(device_.library.Open_ReportDevice), 0);
        device_.deviceState = kDeviceOpen;
        device_.deviceReady = 1;
        Apply(other_.profile);
    }

    ApplyOutcome Apply(const ProfileData& profile) {
        ApplyRequest request;
        request.snapshot.profiles = {other_.profile, profile};
        request.snapshot.index.currentProfile = 1;
        request.config = Config();
        request.programFolder = *folder_;
        sys::RecordingPointerSettings settings;
        return RunApply(request, applied_, device_, settings);
    }

    // What the program does when the library reports the mouse gone and back:
    // presence messages 0 and 1 (the arrival opens it and sends the distance
    // option).
    void Replug() {
        ProfileData& active = profile_.profile;
        OnPresenceMessage(device_, 0, active);
        EXPECT_EQ(device_.deviceState, kDeviceRemoved);
        ASSERT_EQ(sim_.plug(), 1);
        const DeviceEventResult back = OnPresenceMessage(device_, 1, active);
        EXPECT_TRUE(back.opened);
    }

    std::vector<ProfileData> Saved() {
        const auto bytes = ReadWholeFile(DataFolder(*folder_) / kProfileFileName);
        return bytes ? ParseProfiles(*bytes) : std::vector<ProfileData>{};
    }

    static fs::path* folder_;
    sys::VirtualClock clock_;
    sys::ScopedClock useClock_{clock_};
    DeviceContext device_;
    SimControls sim_;
    std::optional<FaultAt> faults_;
    AssignedProfile profile_ = MakeAssignedProfile(0);
    AssignedProfile other_ = MakeAssignedProfile(1);
    ProfileData applied_{};
};

fs::path* ApplyFaults::folder_ = nullptr;

TEST_F(ApplyFaults, AfterAFaultAtAnyTransferTheNextApplyLeavesTheMouseAsACleanOne) {
    // The clean apply: the state to reach, and the number of transfers.
    StartOnOtherProfile();
    faults_->Arm(Fault::kFail, 0);
    const ApplyOutcome first = Apply(profile_.profile);
    ASSERT_TRUE(first.sent);
    EXPECT_TRUE(first.complete);
    const int transfers = faults_->Count();
    const PelmontSimState clean = sim_.State();
    ASSERT_EQ(clean.rejected, 0u);
    ASSERT_GE(transfers, 54) << "two macro pages and four recoil pages, 5 transfers each";

    for (const Fault fault : {Fault::kFail, Fault::kUnplug}) {
        for (int at = 1; at <= transfers; ++at) {
            SCOPED_TRACE((fault == Fault::kFail ? "transfer fails: " : "unplugged before: ") +
                         std::to_string(at) + " of " + std::to_string(transfers));
            StartOnOtherProfile();
            fs::remove(DataFolder(*folder_) / kProfileFileName);
            faults_->Arm(fault, at);
            const ApplyOutcome outcome = Apply(profile_.profile);
            faults_->Disarm();
            EXPECT_TRUE(outcome.sent);
            EXPECT_FALSE(outcome.complete) << "the mouse holds part of the profile only";
            EXPECT_TRUE(outcome.saved);
            ASSERT_EQ(Saved(), (std::vector<ProfileData>{other_.profile, profile_.profile}));
            EXPECT_EQ(applied_, profile_.profile);
            if (fault == Fault::kUnplug) {
                EXPECT_EQ(sim_.State().plugged, 0);
                Replug();
            }
            const ApplyOutcome again = Apply(profile_.profile);
            ASSERT_TRUE(again.sent);
            EXPECT_TRUE(again.complete);
            EXPECT_EQ(SettingsDiff(sim_.State(), clean), std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace quillon
