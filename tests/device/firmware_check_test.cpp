/*
 * Runs CheckFirmwareVersion against a fake mouse and compares the version bytes the fake reports
 * with the version in AppConfig. The question to the user and the updater launch go through
 * injected hooks, which count the questions and record the paths instead of showing a dialog or
 * starting a process. The fake records each transfer and each wait as a text line, so the tests
 * check the exact exchange: a query, a wait, the reply carrying the version, and a second wait. A
 * result of 1 lets the program go on and 0 ends it; the last test follows that ending through
 * StartBoundDevice.
 */
#include "device/firmware_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "device/presence.h"
#include "fake_device.h"
#include "platform/system/paths.h"

namespace quillon {
namespace {

using testing::FakeDevice;
using Lines = std::vector<std::string>;

// The lambdas capture this, so a Hooks object must outlive every FirmwareCheckHooks taken from it;
// each test keeps it on the stack across the call.
struct Hooks {
    int answer = 0;
    bool launchWorks = true;
    int asked = 0;
    std::vector<std::filesystem::path> launched;
    FirmwareCheckHooks Get() {
        return {[this] {
                    ++asked;
                    return answer;
                },
                [this](const std::filesystem::path& path) {
                    launched.push_back(path);
                    sys::LaunchResult r;
                    // With launchWorks false the launch reports that nothing started, and the
                    // check then answers 1 so the program goes on.
                    r.started = launchWorks;
                    return r;
                },
                {}};
    }
};

TEST(FirmwareCheck, VersionsAndAnswers) {
    struct Case {
        const char* what;
        std::uint8_t high, low;
        int answer;
        bool launchWorks;
        // Expected return value, number of questions and number of launches, in that order.
        int result, asked, launched;
    };
    const Case cases[] = {
        {"same version", 1, 5, 1, true, 1, 0, 0},
        {"other version, confirmed", 1, 6, 1, true, 0, 1, 1},
        {"other version, declined", 1, 6, 0, true, 1, 1, 0},
        {"other high byte, confirmed", 2, 5, 1, true, 0, 1, 1},
        {"confirmed but updater missing: go on", 1, 6, 1, false, 1, 1, 1},
    };
    // The updater path is built from this folder, so a launch is expected at
    // /opt/quillon/Update/Quendrix; the folder is cleared after the loop so later tests see none.
    sys::SetProgramFolder("/opt/quillon");
    for (const Case& c : cases) {
        FakeDevice fake;
        fake.versionHigh = c.high;
        fake.versionLow = c.low;
        auto clock = fake.UseClock();
        AppConfig config;
        config.m_iVer_H = 1;
        config.m_iVer_L = 5;
        Hooks hooks;
        hooks.answer = c.answer;
        hooks.launchWorks = c.launchWorks;
        EXPECT_EQ(CheckFirmwareVersion(fake.context, config, hooks.Get()), c.result) << c.what;
        EXPECT_EQ(hooks.asked, c.asked) << c.what;
        ASSERT_EQ(static_cast<int>(hooks.launched.size()), c.launched) << c.what;
        if (c.launched != 0) {
            EXPECT_EQ(hooks.launched[0], std::filesystem::path("/opt/quillon/Update/Quendrix"));
        }
        // The fake answers with the version in bytes 1 and 2, so high 1 and low 6 give "get
        // 8001060000000000 1".
        const std::string reply =
            "get 80" + HexBytes(std::vector<std::uint8_t>{c.high, c.low}) + "0000000000 1";
        EXPECT_EQ(fake.lines, (Lines{"set 800000000000007f 1", "wait 30", reply, "wait 30"}))
            << c.what;
    }
    sys::SetProgramFolder({});
}

TEST(FirmwareCheck, NoReplyGoesOnSilently) {
    FakeDevice fake;
    // Only the second transfer, the version read, fails: the set still succeeds, no second wait
    // follows the failed read, and with no version to compare nothing is asked.
    fake.failing = {2};
    auto clock = fake.UseClock();
    AppConfig config;  // expected -1, -1: would differ from any answer
    Hooks hooks;
    hooks.answer = 1;
    EXPECT_EQ(CheckFirmwareVersion(fake.context, config, hooks.Get()), 1);
    EXPECT_EQ(hooks.asked, 0);
    EXPECT_EQ(fake.lines, (Lines{"set 800000000000007f 1", "wait 30", "get 8000000000000000 0"}));
}

TEST(FirmwareCheck, MissingUpdaterKeepsTheProgramRunning) {
    const auto folder = std::filesystem::temp_directory_path() / "quillon_fw_no_updater";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    sys::SetProgramFolder(folder);
    FakeDevice fake;
    fake.versionLow = 9;
    auto clock = fake.UseClock();
    AppConfig config;
    config.m_iVer_H = 1;
    config.m_iVer_L = 5;
    // askUpdate is the only hook set, so the launch is left to the default, which runs inside this
    // empty folder.
    FirmwareCheckHooks hooks;
    hooks.askUpdate = [] { return 1; };  // the real launcher: nothing there to start
    EXPECT_EQ(CheckFirmwareVersion(fake.context, config, hooks), 1);

    // At start-up an accepted update with a working updater ends the program.
    Hooks working;
    working.answer = 1;
    // Start-up is entered with the device marked not found, as the presence tests also do before
    // StartBoundDevice.
    fake.context.deviceState = kDeviceNotFound;
    const StartupResult started = StartBoundDevice(fake.context, config, 0, 0x42, working.Get());
    EXPECT_TRUE(started.opened);
    EXPECT_TRUE(started.endProgram);
    // ... and with updateCheck off no check is made.
    config.updateCheck = false;
    // Reset so that the count shows whether this second start-up asked at all.
    working.asked = 0;
    EXPECT_FALSE(StartBoundDevice(fake.context, config, 0, 0x42, working.Get()).endProgram);
    EXPECT_EQ(working.asked, 0);
    sys::SetProgramFolder({});
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quillon
