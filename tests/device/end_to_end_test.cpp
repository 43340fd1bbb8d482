// quillonctl apply --trace and status against the simulated mouse of the real
// Pelmont.so, on a temporary program folder. The mouse's state is read back
// through the library's own Sim_GetState.
#if defined(QUILLON_CTL) && defined(QUILLON_PELMONT)

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/data_files.h"
#include "data/function_codes.h"
#include "data/profile_defaults.h"
#include "device/apply_sequence.h"
#include "device/button_upload.h"
#include "device/dpi_encoding.h"
#include "device/settings_commands.h"
#include "fake_device.h"
#include "platform/device_library/pelmont.h"
#include "platform/system/dynamic_library.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// exitCode stays -1 unless the process exited normally; stdout is split into lines, while stderr
// is kept as raw text.
struct CtlRun {
    int exitCode = -1;
    Lines out;
    std::string err;
};

// getline drops each newline, so text ending in a newline gives no empty last line.
Lines SplitLines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The simulated mouse as a test reads it: the same library and state file
// the tool uses.
struct Sim {
    // Bind looks up the entry by name on each call.
    sys::DynamicLibrary lib;
    PelmontSimState State() const {
        PelmontSimState state{};
        // The library fills the zeroed state; a return other than 1 fails the current test, but
        // the state is still returned.
        EXPECT_EQ(lib.Bind<Sim_GetState_t>("Sim_GetState")(&state), 1);
        return state;
    }
    void Do(const char* name) const { lib.Bind<Sim_Control_t>(name)(); }
};

class EndToEnd : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Folder and Sim are kept on the heap so they last the whole suite and are freed in
        // TearDownTestSuite. The process id keeps parallel runs apart.
        folder_ =
            new fs::path(fs::temp_directory_path() / ("quillon_e2e_" + std::to_string(::getpid())));
        fs::remove_all(*folder_);
        fs::create_directories(*folder_ / "Data");
        ::setenv("PELMONT_DEVICE", "sim", 1);
        ::setenv("PELMONT_SIM_STATE", (*folder_ / "sim-mouse.bin").c_str(), 1);
        // The variables are set before the load and before any tool run, which inherits them
        // through popen. The test and the tool thus share one simulated mouse through its state
        // file.
        sim_ = new Sim{sys::DynamicLibrary::FromPath(QUILLON_PELMONT)};
        ASSERT_TRUE(sim_->lib.Loaded()) << sim_->lib.LoadError();
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete folder_;
        delete sim_;
    }

    void SetUp() override {
        ::setenv("PELMONT_SIM_PRESENT", "1", 1);
        sim_->Do("Sim_Reset");  // factory settings, written to the state file
        // Removing Data each test means no profile or index file survives from an earlier test.
        // Data.ini is then rewritten with the ids, sensor 3335, version 1.0, and 32 button lines.
        fs::remove_all(*folder_ / "Data");
        std::ofstream ini(*folder_ / "Data.ini");
        ini << "[Default]\nVID=04d9\nPID=a09f\nSensor=3335\nDistance=1\nDistance_Min=00\n"
               "Distance_Max=07\nDistance_Value=1,2,3,4,5,6,7,8\n"
               "Ver_H=1\nVer_L=0\nUpdate=1\n[BUTTON]\n";
        for (int k = 1; k <= 32; ++k) {
            ini << k << "=00,00,00,00,01\n";
        }
    }

    CtlRun Ctl(const std::string& arguments) {
        const fs::path err = *folder_ / "stderr.txt";
        const std::string command = std::string(QUILLON_CTL) + " --dir " + folder_->string() + " " +
                                    arguments + " 2>" + err.string();
        CtlRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[4096];
        // Reads until fread returns 0 at end of output.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, n);
        }
        const int status = ::pclose(pipe);
        // pclose gives a wait status; only a normal exit yields a code.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = SplitLines(out);
        run.err = Slurp(err);
        return run;
    }

    static fs::path* folder_;
    static Sim* sim_;
};

fs::path* EndToEnd::folder_ = nullptr;
Sim* EndToEnd::sim_ = nullptr;

// Differs from the default profile: a three-step macro in button slot 4, and an 18-step recoil
// pattern in slot 18 whose first values run from -9 (i=0) to 8 (i=17).
ProfileData MacroProfile() {
    ProfileData p = MakeDefaultProfile(3335, u"e2e");
    p.reportRate = 3;
    p.currentStage = 2;
    p.stageDpi[6] = 200;
    p.distanceOption = 1;
    p.liftOffLevel = 3;
    p.lightMode = 9;
    ButtonFunction& macro = p.buttons[4];
    macro.code = kFunctionSelectMacro;
    macro.itemParam = 2;
    macro.stepCount = 3;
    macro.actions[0] = MacroAction{0, 4, kActionPress, 0, 50, 0, 0, 0};
    macro.actions[1] = MacroAction{0, 0xF6, kActionMove, 0, 2000, 0, -3, 7};
    macro.actions[2] = MacroAction{0, 4, kActionRelease, 0, 30, 0, 0, 0};
    ButtonFunction& recoil = p.buttons[18];
    recoil.code = kFunctionSelectGun;
    recoil.gunColor = 0x00123456;
    recoil.stepCount = 18;
    for (std::size_t i = 0; i < 18; ++i) {
        recoil.bullets[i] = BulletStep{static_cast<std::int32_t>(i) - 9, 4, 0, 60};
    }
    return p;
}

TEST_F(EndToEnd, ApplyTraceMatchesTheSequenceAndTheMouseHoldsTheProfile) {
    const ProfileData profile = MacroProfile();
    // The profile named e2e sits at index 1, which is what the tool selects by name and what the
    // in-process run sets as currentProfile.
    const std::vector<ProfileData> stored = {MakeDefaultProfile(3335, u"first"), profile};
    ASSERT_TRUE(SaveProfiles(stored, *folder_));
    // Read before the tool runs, so the fake can copy the register 3 the mouse started with.
    const PelmontSimState factory = sim_->State();

    const CtlRun run = Ctl("apply e2e --device sim --trace --no-wait");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // The same apply in-process against a fake with the mouse's register 3.
    testing::FakeDevice fake;
    fake.sealReplies = true;
    // The fake answers bytes 1 to 6 of a register read from register3[1..6], so the six sim bytes
    // are copied from index 1.
    std::memcpy(fake.register3 + 1, factory.register3, 6);
    {
        auto clock = fake.UseClock();
        ApplyRequest request;
        request.snapshot.profiles = stored;
        request.snapshot.index.currentProfile = 1;
        request.config = ReadAppConfig(*folder_);
        // A separate subfolder keeps this run from overwriting the data files that the tool wrote
        // and the end of the test checks.
        request.programFolder = *folder_ / "inprocess";
        ProfileData applied = stored[0];
        sys::RecordingPointerSettings settings;
        RunApply(request, applied, fake.context, settings);
    }
    // The tool's trace must match the fake's recorded transfers and waits line for line.
    EXPECT_EQ(run.out, fake.lines);
    EXPECT_EQ(run.out.size(), 76u);  // 46 for the profile, 10 for the macro, 20 for the pattern

    // The mouse's flash now holds the profile.
    sim_->Do("Sim_Reload");
    const PelmontSimState s = sim_->State();
    const AppConfig config = ReadAppConfig(*folder_);
    EXPECT_EQ(s.rejected, 0u);
    // The mouse holds its own encoding, not the profile's numbers: currentStage 2 reads back as 3,
    // and liftOffLevel 3 as 4.
    EXPECT_EQ(s.reportRate, 1);
    EXPECT_EQ(s.buttonSet, 1);
    EXPECT_EQ(s.currentStage, 3);
    EXPECT_EQ(s.register3[2] & 0x08, 0x08);
    EXPECT_EQ(s.register3[3], 0x40);
    EXPECT_EQ(s.liftOff, 4);
    EXPECT_EQ(s.keyResponse, 4);
    EXPECT_EQ(s.rangeFlags, 0x40);
    EXPECT_EQ(s.stageCount, 8);
    // Expected bytes come from the same encoders the apply uses, not from literals.
    const auto codes = EncodeStages(3335, profile);
    EXPECT_TRUE(std::equal(codes.begin(), codes.end(), s.dpiCodes));
    const Command lighting = LightModeCommand(profile);
    EXPECT_TRUE(std::equal(lighting.begin() + 1, lighting.begin() + 4, s.lighting));
    const auto cycle = ColorTablePayload(profile, kCycleColorTable);
    EXPECT_TRUE(std::equal(cycle.begin(), cycle.end(), s.cycleColors));
    const ButtonUpload upload = BuildButtonUpload(profile, config);
    // The key map is checked in two halves: the first 64 bytes against keyMap[0], the rest against
    // keyMap[1].
    EXPECT_TRUE(std::equal(upload.keyMap.begin(), upload.keyMap.begin() + 64, s.keyMap[0]));
    EXPECT_TRUE(std::equal(upload.keyMap.begin() + 64, upload.keyMap.end(), s.keyMap[1]));
    ASSERT_EQ(upload.pages.size(), 3u);
    for (const NumberedPage& page : upload.pages) {
        // Page numbers start at 1, so page n is stored at index n-1.
        EXPECT_TRUE(std::equal(page.bytes.begin(), page.bytes.end(), s.pages[page.number - 1]))
            << "page " << int{page.number};
    }
    EXPECT_TRUE(
        std::equal(upload.recoilColours.begin(), upload.recoilColours.end(), s.recoilColors));

    // The data files: the profiles as stored, the applied one now current.
    const auto bytes = ReadWholeFile(DataFolder(*folder_) / kIndexFileName);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(ParseIndexRecord(*bytes).currentProfile, 1u);
    const auto profiles = ReadWholeFile(DataFolder(*folder_) / kProfileFileName);
    ASSERT_TRUE(profiles.has_value());
    EXPECT_EQ(ParseProfiles(*profiles), stored);
}

TEST_F(EndToEnd, WithoutAMouseApplyExitsTwoWithOneLine) {
    ::setenv("PELMONT_SIM_PRESENT", "0", 1);
    const CtlRun run = Ctl("apply --device sim --trace --no-wait");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.empty());
    const Lines err = SplitLines(run.err);
    ASSERT_EQ(err.size(), 1u) << run.err;
    // The ids in the message come from VID and PID in Data.ini.
    EXPECT_NE(err[0].find("no mouse 04d9:a09f"), std::string::npos) << err[0];
    // SetUp removed Data, so a missing index file shows that this failed apply saved nothing.
    EXPECT_FALSE(fs::exists(DataFolder(*folder_) / kIndexFileName));

    // Status still succeeds with no mouse and reports it as absent.
    const CtlRun status = Ctl("status --device sim");
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(std::find(status.out.begin(), status.out.end(), "mouse: absent"), status.out.end());
}

TEST_F(EndToEnd, StatusTellsTheFirmwareVersion) {
    CtlRun run = Ctl("status --device sim");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The expected firmware follows Ver_H and Ver_L in Data.ini.
    EXPECT_EQ(run.out, (Lines{"backend: sim", "ids: 04d9:a09f", "mouse: open", "firmware: 1.0",
                              "expected firmware: 1.0"}));

    // A mouse that answers another version.
    sim_->lib.Bind<Sim_SetVersion_t>("Sim_SetVersion")(2, 3);
    // The tool is a separate process that shares only the state file, so the new version is
    // flushed before status runs.
    sim_->Do("Sim_Flush");
    run = Ctl("status --device sim");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.out.size(), 5u);
    EXPECT_EQ(run.out[3], "firmware: 2.3");
}

}  // namespace
}  // namespace quillon

#endif
