/*
 * Checks how binding behaves when the device library file is missing or exports only some entry
 * points. Binding reports failure, or lists the missing entry points. A call through an unbound
 * entry point returns 0, as a failed transfer does, while a forced apply still runs on and saves.
 * Each test gets its own temporary folder, named after the test and emptied before and after it.
 */
#include "device/device_library.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "device/apply_sequence.h"
#include "device/framing.h"
#include "device/presence.h"
#include "platform/system/clock.h"
#include "platform/system/paths.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

class DeviceLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's own name keeps each test's folder apart; remove_all first clears anything
        // left by an earlier run that stopped before TearDown.
        folder_ = fs::temp_directory_path() /
                  ("quillon_bind_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
    // Installed per test through ScopedClock, so the waits that sends make are recorded in
    // TotalSlept for the test to check.
    sys::VirtualClock clock_;
};

TEST_F(DeviceLibraryTest, MissingLibraryLeavesTheMouseNotConnected) {
    DeviceLibrary library;
    // The folder is empty, so no library file is found and nothing binds.
    EXPECT_FALSE(BindDeviceLibrary(library, folder_));
    EXPECT_FALSE(library.Complete());
    // Only the first 22 characters are compared: the list opens with Set_VIDPID and then
    // Open_DevMonitor, cut off here.
    EXPECT_EQ(library.MissingEntryPoints().substr(0, 22), "Set_VIDPID, Open_DevMo");

    // Every call through the unbound library fails like a failed transfer.
    DeviceContext device;
    sys::ScopedClock scoped(clock_);
    const StartupResult startup = StartBoundDevice(device, AppConfig{}, 0, 0, {});
    EXPECT_FALSE(startup.loaded);
    EXPECT_FALSE(startup.opened);
    EXPECT_EQ(SendCommand(device, BuildCommand(1, 2)), 0);
    const Command prototype = {0x80, 0, 0, 0, 0, 0, 0, 0};
    // Starting result at 1 shows that the failed read overwrites it with 0; ReadBack then returns
    // the prototype unchanged.
    int result = 1;
    EXPECT_EQ(ReadBack(device, BuildCommand(0x80), prototype, &result), prototype);
    EXPECT_EQ(result, 0);

    // Even an apply with the state forced open runs to the end and saves.
    device.deviceState = kDeviceOpen;
    ApplyRequest request;
    request.snapshot.profiles.resize(1);
    request.programFolder = folder_;
    ProfileData applied{};
    sys::RecordingPointerSettings settings;
    EXPECT_TRUE(RunApply(request, applied, device, settings).saved);
}

TEST_F(DeviceLibraryTest, MissingEntryPointsStayEmptyAndFail) {
    // The partial library is copied under the expected file name, so binding succeeds but leaves
    // the seven listed entry points empty.
    fs::copy_file(QUILLON_PARTIAL_PELMONT, folder_ / kDeviceLibraryFileName);
    DeviceContext device;
    ASSERT_TRUE(BindDeviceLibrary(device.library, folder_));
    EXPECT_FALSE(device.library.Complete());
    EXPECT_EQ(device.library.MissingEntryPoints(),
              "Open_DevMonitor, Close_DevMonitor, Close_FeatureDevice, GetFeature, "
              "Close_ReportDevice, WriteUSB, ReadUSB");
    // Set_VIDPID is bound, so CallEntry passes on the library's own answer, 1.
    EXPECT_EQ(CallEntry(device.library.Set_VIDPID, 0x04D9u, 0xA09Fu), 1);

    sys::ScopedClock scoped(clock_);
    // The bound SetFeature answers; the missing WriteUSB fails, GetFeature too.
    EXPECT_EQ(SendCommand(device, BuildCommand(1, 2)), 1);
    const std::uint8_t payload[24] = {1};
    // The header goes out, but the 24-byte piece needs the unbound WriteUSB, so SendBlock returns
    // 0.
    EXPECT_EQ(SendBlock(device, BuildCommand(0x10, 0, 0x18), payload, kDpiWaits), 0);
    EXPECT_EQ(clock_.TotalSlept(), 20);  // the header's wait; no piece wait when not sent

    const StartupResult startup = StartBoundDevice(device, AppConfig{}, 0, 0, {});
    EXPECT_TRUE(startup.opened);  // Open_ReportDevice is there and answers
    EXPECT_EQ(device.deviceState, kDeviceOpen);
}

}  // namespace
}  // namespace quillon
