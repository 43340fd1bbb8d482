/*
 * Checks the apply sequence and its background worker against a fake mouse: RunApply gets a
 * snapshot of a two-profile set, and the fake's recorded set, get, write and wait lines are
 * compared line for line with traffic that Golden builds from shared parts (SettingsPart,
 * KeyMapPage, TailPart). The fake's clock sums the waits, a recording pointer-settings object
 * catches desktop changes, and the saved profile and index files are read back from a folder made
 * for each test. Failed transfers, removal in mid-sequence and an absent mouse show that the
 * sequence runs on and the files are still written. The worker tests post requests from the test
 * thread, read done messages from its queue, and check numbering, order, one-time outcomes and
 * what Stop does with queued requests.
 */
#include "device/apply_sequence.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

#include "data/data_files.h"
#include "data/function_codes.h"
#include "data/profile_defaults.h"
#include "device/apply_worker.h"
#include "fake_device.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::Cmd;
using testing::FakeDevice;
using testing::PieceHex;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// The expected traffic, written from the mouse's rules.
struct Golden {
    // Each entry mirrors one line the fake records: a transfer with its result, 1 for success and
    // 0 for failure, or a wait in milliseconds.
    Lines lines;
    void Set(const std::string& hex, int r = 1) {
        lines.push_back("set " + Cmd(hex) + " " + std::to_string(r));
    }
    void Write(const Bytes& bytes, int r = 1) {
        lines.push_back("write " + PieceHex(bytes) + " " + std::to_string(r));
    }
    void Wait(int ms) { lines.push_back("wait " + std::to_string(ms)); }
    // A block: header, then pieces of 32 from `payload`.
    void Block(const std::string& header, const Bytes& payload, int headerWait, int pieceWait) {
        Set(header);
        Wait(headerWait);
        // Pieces are 32 bytes and the last may be shorter: a 64-byte key map gives two pieces and
        // the 24 colour bytes one, each followed by pieceWait.
        for (std::size_t i = 0; i < payload.size(); i += 32) {
            Write(Bytes(payload.begin() + i, payload.begin() + std::min(payload.size(), i + 32)));
            Wait(pieceWait);
        }
    }
};

// Sensor 3335 picks the DPI table that SettingsPart expects; every button-table entry gets the
// same value, and with such a table the key map carries each button's function, while a
// default-constructed config gives all-zero entries (see the button upload tests).
AppConfig ShippedConfig() {
    AppConfig config;
    config.sensor = 3335;
    config.distance = 1;
    config.distanceValues = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto& entry : config.buttonTable) {
        entry = {0, 0, 0, 0, 1};
    }
    return config;
}

// The default key map of one button set, first slot given.
Bytes KeyMapPage(Bytes first) {
    // A page is 16 four-byte slots, 64 bytes, which is the 0x40 in the 12 xx 40 headers: the given
    // slot plus six fixed slots make 28 bytes, zeros pad to 56, and the two wheel slots bring it
    // to 64.
    Bytes page = first;
    const Bytes rest[] = {{1, 0, 0xF1, 0}, {1, 0, 0xF2, 0}, {1, 0, 0xF4, 0},
                          {1, 0, 0xF3, 0}, {7, 0, 1, 0},    {7, 0, 2, 0}};
    for (const Bytes& b : rest) {
        page.insert(page.end(), b.begin(), b.end());
    }
    page.resize(56, 0);  // slots 7 to 13: off
    const Bytes wheel = {4, 0, 1, 0, 4, 0, 2, 0};
    page.insert(page.end(), wheel.begin(), wheel.end());
    return page;
}

// Twenty-four bytes, matching the 0x18 length in the 10 00 18 and 10 01 18 headers, so each colour
// block is a single piece.
const Bytes kDefaultColours = {0xFF, 0, 0,    0, 0xFF, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0,
                               0xFF, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0x80, 0,    0xFF, 0xFF, 0xFF};

// Everything up to and including the DPI stages of a new 3335 profile.
void SettingsPart(Golden& g) {
    g.Set("83");
    // The first command is pinned as its full eight literal bytes rather than built through Cmd.
    g.lines.back() = "set 830000000000007c 1";
    // The get line holds the fake's reply; the 03 write after it carries the reply's bytes 11 22
    // and 44 55, and when the read fails, as in the failure test, no 03 write goes out at all.
    g.lines.push_back("get 8b11220f33445574 1");
    g.Set("03 11 22 07 40 44 55");
    g.Wait(20);
    // Each of these settings is followed by 20 ms only when it succeeds; the failure test expects
    // them with no waits.
    for (const char* command : {"02 01", "01 02", "0b 01", "0c ff 00 00", "0d 04 03 ff"}) {
        g.Set(command);
        g.Wait(20);
    }
    g.Block("10 00 18", kDefaultColours, 20, 20);
    g.Block("10 01 18", kDefaultColours, 20, 20);
    // Stages 10 to 80 through the 3335 table: entries 10, 20, ..., 80.
    g.Block("11 08 08", {0x0B, 0x17, 0x23, 0x2F, 0x3B, 0x47, 0x53, 0x5F}, 20, 10);
}

void TailPart(Golden& g) {
    g.Set("04 00 04");  // level 16 is outside the eight distance values
    g.Wait(20);
    g.Set("07 00 00");  // no stage above 160
    g.Wait(20);
}

class ApplyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets its own folder under the temp directory, named after the test; removing
        // it first clears anything left over from an earlier run.
        folder_ = fs::temp_directory_path() /
                  ("quillon_apply_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A snapshot taken as the UI takes it, so its saves are ordered with the
    // UI's own.
    ApplyRequest Request(const ProfileData& active) {
        ProfileSet set;
        // The active profile sits at index 1 behind another one, so the tests can check that the
        // save keeps both profiles and records index 1 as current.
        set.profiles.push_back(std::make_unique<ProfileData>(MakeDefaultProfile(3335, u"other")));
        set.profiles.push_back(std::make_unique<ProfileData>(active));
        set.currentProfile = 1;
        ApplyRequest request;
        request.snapshot = TakeSnapshot(set);
        request.config = ShippedConfig();
        request.programFolder = folder_;
        return request;
    }
    std::vector<ProfileData> SavedProfiles() {
        const auto bytes = ReadWholeFile(DataFolder(folder_) / kProfileFileName);
        return bytes ? ParseProfiles(*bytes) : std::vector<ProfileData>{};
    }
    IndexRecord SavedIndex() {
        const auto bytes = ReadWholeFile(DataFolder(folder_) / kIndexFileName);
        // A missing index file reads as 99, which the two-profile set never uses, so a missing
        // file cannot pass for profile 1.
        return bytes ? ParseIndexRecord(*bytes) : IndexRecord{99, 99};
    }

    fs::path folder_;
};

TEST_F(ApplyTest, DefaultProfileByteForByte) {
    const ProfileData profile = MakeDefaultProfile(3335, u"mine");
    FakeDevice fake;
    auto clock = fake.UseClock();
    // applied already equals the profile, so no desktop setting differs and none is set.
    ProfileData applied = profile;
    sys::RecordingPointerSettings settings;
    const ApplyOutcome outcome = RunApply(Request(profile), applied, fake.context, settings);
    EXPECT_TRUE(outcome.sent);
    EXPECT_TRUE(outcome.saved);

    Golden g;
    SettingsPart(g);
    // Page 1 starts with slot 0's click and page 2 with slot 16's send_gun entry 0C; each is 64
    // bytes sent as two pieces with 10 ms waits.
    g.Block("12 01 40", KeyMapPage({1, 0, 0xF0, 0}), 10, 10);
    g.Block("12 02 40", KeyMapPage({0x0C, 0, 0, 0}), 10, 10);
    // The 0x0c header announces 12 colour bytes; with no recoil pattern only the leading FF 00 00
    // is listed.
    g.Block("10 03 0c", {0xFF, 0, 0}, 10, 10);
    TailPart(g);
    EXPECT_EQ(fake.lines, g.lines);
    // The waits add up as 20 after 03, five times 20, two colour blocks of 20 + 20, DPI 20 + 10,
    // two key maps of 10 + 2 × 10, colours 10 + 10 and the tail's 2 × 20, giving 350.
    EXPECT_EQ(fake.Clock().TotalSlept(), 330 + 20);  // 20 more for the range flags
    EXPECT_TRUE(settings.Calls().empty());           // nothing changed for the desktop
    EXPECT_EQ(applied, profile);

    const auto saved = SavedProfiles();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1], profile);
    // Both profiles are saved, the edited one at index 1, and the index file names it as current.
    EXPECT_EQ(SavedIndex().currentProfile, 1u);
}

TEST_F(ApplyTest, MacroAndRecoilPatternByteForByte) {
    ProfileData profile = MakeDefaultProfile(3335, u"macros");
    // Button 2 becomes a macro with repeat 3 and two steps, and button 17 a 20-bullet recoil
    // pattern; applied stays the plain default, so the new pointer speed also differs for the
    // desktop.
    ButtonFunction& macro = profile.buttons[2];
    macro.code = kFunctionSelectMacro;
    macro.repeatMode = 3;
    macro.itemParam = 2;
    macro.stepCount = 2;
    macro.actions[0] = MacroAction{0, 4, kActionPress, 0, 50, 0, 0, 0};
    macro.actions[1] = MacroAction{0, 4, kActionRelease, 0, 30, 0, 0, 0};
    ButtonFunction& recoil = profile.buttons[17];
    recoil.code = kFunctionSelectGun;
    recoil.gunColor = 0x00336699;
    recoil.stepCount = 20;
    for (std::size_t i = 0; i < 20; ++i) {
        recoil.bullets[i] = BulletStep{i % 2 == 0 ? 1 : 0, i % 2 == 0 ? 2 : 0, 0, 50};
    }
    profile.pointerSpeed = 8;  // the desktop gets this one

    FakeDevice fake;
    auto clock = fake.UseClock();
    ProfileData applied = MakeDefaultProfile(3335, u"macros");
    sys::RecordingPointerSettings settings;
    RunApply(Request(profile), applied, fake.context, settings);

    Golden g;
    SettingsPart(g);
    Bytes office = KeyMapPage({1, 0, 0xF0, 0});
    office[8] = 0x09;  // slot 2: macro, repeat 3, macro slot 1
    office[9] = 0x03;
    office[10] = 0x01;
    office[11] = 0x00;
    Bytes game = KeyMapPage({0x0C, 0, 0, 0});
    game[4] = 0x08;  // slot 17: recoil slot 0 selects pattern 4
    game[5] = 0x00;
    game[6] = 0x04;
    game[7] = 0x00;
    g.Block("12 01 40", office, 10, 10);
    g.Block("12 02 40", game, 10, 10);
    // The macro block holds loop count 00 02 from itemParam, the press of key 4 after 50 ms as 05
    // 04 and the release after 30 ms as 83 04, zero-filled to 128 bytes (0x80).
    Bytes block = {0x00, 0x02, 0x05, 0x04, 0x83, 0x04};
    block.resize(128, 0);
    g.Block("13 01 80", block, 10, 10);
    const Bytes move = {0x05, 0xF0, 0x00, 0xFA, 0x01, 0x02, 0x81, 0xF0};
    const Bytes still = {0x05, 0xF0, 0x81, 0xF0};
    Bytes page5 = {0x00, 0x01}, page6 = {0x00, 0x01};
    // Even bullets move by (1, 2) and odd ones stand still; the first 15 go on page 5, whose bytes
    // 06 FE link it to page 6, and the remaining 5 go on page 6.
    for (std::size_t i = 0; i < 20; ++i) {
        Bytes& page = i < 15 ? page5 : page6;
        const Bytes& step = i % 2 == 0 ? move : still;
        page.insert(page.end(), step.begin(), step.end());
    }
    page5.push_back(0x06);
    page5.push_back(0xFE);
    page5.resize(128, 0);
    page6.resize(128, 0);
    g.Block("13 05 80", page5, 10, 10);
    g.Block("13 06 80", page6, 10, 10);
    // The colour block now also carries recoil slot 0's colour 0x00336699, low byte first, as 99
    // 66 33.
    g.Block("10 03 0c", {0xFF, 0, 0, 0x99, 0x66, 0x33}, 10, 10);
    TailPart(g);
    EXPECT_EQ(fake.lines, g.lines);
    // The macro block adds 10 + 4 × 10 ms and each recoil page the same, so 50 + 100 on top of the
    // default's 350.
    EXPECT_EQ(fake.Clock().TotalSlept(), 350 + 50 + 100);  // one macro, one pattern

    using Kind = sys::RecordingPointerSettings::Kind;
    // Moving pointerSpeed from the applied default to 8 produces an acceleration call with zeros
    // and then a speed call with 14.
    EXPECT_EQ(settings.Calls(),
              (std::vector<sys::RecordingPointerSettings::Call>{
                  {Kind::MouseAcceleration, 0, {0, 0, 0}}, {Kind::MouseSpeed, 14, {}}}));
}

TEST_F(ApplyTest, FailedTransfersKeepTheSequenceGoingWithTheTableWaits) {
    const ProfileData profile = MakeDefaultProfile(3335, u"mine");
    FakeDevice fake;
    fake.failAll = true;
    auto clock = fake.UseClock();
    ProfileData applied = profile;
    sys::RecordingPointerSettings settings;
    const ApplyOutcome outcome = RunApply(Request(profile), applied, fake.context, settings);
    EXPECT_TRUE(outcome.saved);

    // Register 3 unread: nothing is written over it.
    Lines expected = {"set 830000000000007c 0", "get 8b00000000000074 0"};
    // Failed settings commands get no 20 ms wait.
    for (const char* command : {"02 01", "01 02", "0b 01", "0c ff 00 00", "0d 04 03 ff"}) {
        expected.push_back("set " + Cmd(command) + " 0");
    }
    const auto block = [&](const char* header, const Bytes& payload, int headerWait,
                           int pieceWait) {
        expected.push_back("set " + Cmd(header) + " 0");
        expected.push_back("wait " + std::to_string(headerWait));
        for (std::size_t i = 0; i < payload.size(); i += 32) {
            expected.push_back("write " +
                               PieceHex(Bytes(payload.begin() + i,
                                              payload.begin() + std::min(payload.size(), i + 32))) +
                               " 0");
            // Block headers and table pieces keep their waits after a failure; a pieceWait of 0
            // marks the DPI piece, whose 10 ms follows only a successful send.
            if (pieceWait != 0) {
                expected.push_back("wait " + std::to_string(pieceWait));
            }
        }
    };
    block("10 00 18", kDefaultColours, 20, 20);
    block("10 01 18", kDefaultColours, 20, 20);
    block("11 08 08", {0x0B, 0x17, 0x23, 0x2F, 0x3B, 0x47, 0x53, 0x5F}, 20, 0);  // if sent
    block("12 01 40", KeyMapPage({1, 0, 0xF0, 0}), 10, 10);
    block("12 02 40", KeyMapPage({0x0C, 0, 0, 0}), 10, 10);
    block("10 03 0c", {0xFF, 0, 0}, 10, 10);
    expected.insert(expected.end(), {"set " + Cmd("04 00 04") + " 0", "wait 20",
                                     "set " + Cmd("07 00 00") + " 0", "wait 20"});
    EXPECT_EQ(fake.lines, expected);
    // Both profiles are written even though every transfer to the mouse failed.
    EXPECT_EQ(SavedProfiles().size(), 2u);
}

TEST_F(ApplyTest, RemovalInMidApplyEndsTheSequenceSafelyAndStillSaves) {
    const ProfileData profile = MakeDefaultProfile(3335, u"mine");
    FakeDevice fake;
    auto clock = fake.UseClock();
    // The mouse goes away during the DPI piece (the 14th transfer); the UI
    // thread marks it removed meanwhile.
    auto write = fake.context.library.WriteUSB;
    fake.context.library.WriteUSB = [&](unsigned char* b, int n) {
        // The 83 command, the get, the 03 command, the five settings, two colour headers with
        // their pieces and the DPI header make 13 transfers, so the 14th is the DPI piece, the
        // first WriteUSB call seen with transfers at 13.
        if (fake.transfers + 1 == 14) {
            fake.failAll = true;
            fake.context.deviceState = kDeviceRemoved;
        }
        // The saved original WriteUSB still records the transfer, which now fails.
        return write(b, n);
    };
    ProfileData applied = profile;
    sys::RecordingPointerSettings settings;
    const ApplyOutcome outcome = RunApply(Request(profile), applied, fake.context, settings);
    EXPECT_TRUE(outcome.sent);
    EXPECT_TRUE(outcome.saved);
    // Every transfer from the 14th on failed, and the rest of the sequence ran.
    int transfers = 0;
    for (const std::string& line : fake.lines) {
        // Every line that does not start with wait is a transfer; from the 14th on, each must end
        // with result 0.
        if (line.rfind("wait", 0) != 0 && ++transfers >= 14) {
            EXPECT_EQ(line.back(), '0') << line;
        }
    }
    EXPECT_EQ(transfers, 13 + 1 + 6 + 2 + 2);  // + DPI piece, key maps, colours, 0x04, 0x07
    // The failed DPI piece has no wait; the key map header follows at once.
    const auto dpi = std::find_if(fake.lines.begin(), fake.lines.end(), [](const std::string& l) {
        return l.rfind("write 0b17", 0) == 0;
    });
    ASSERT_NE(dpi, fake.lines.end());
    EXPECT_EQ(dpi->back(), '0');
    EXPECT_EQ((dpi + 1)->substr(0, 6), "set 12");
    // The sequence ran to its end: the last line is the tail's final wait.
    EXPECT_EQ(fake.lines.back(), "wait 20");
    EXPECT_EQ(SavedProfiles().size(), 2u);
}

TEST_F(ApplyTest, WithoutAMouseTheFilesAreStillWritten) {
    // With the mouse absent or marked removed before the start, nothing is sent, yet the one
    // changed desktop setting (scrollLines) is made, applied takes the new profile, and the saved
    // file holds scrollLines 9.
    for (const int state : {kDeviceNotFound, kDeviceRemoved}) {
        ProfileData profile = MakeDefaultProfile(3335, u"mine");
        profile.scrollLines = 9;
        FakeDevice fake;
        fake.context.deviceState = state;
        auto clock = fake.UseClock();
        ProfileData applied = MakeDefaultProfile(3335, u"mine");
        sys::RecordingPointerSettings settings;
        const ApplyOutcome outcome = RunApply(Request(profile), applied, fake.context, settings);
        EXPECT_FALSE(outcome.sent);
        EXPECT_TRUE(outcome.saved);
        EXPECT_TRUE(fake.lines.empty());
        EXPECT_EQ(settings.Calls().size(), 1u);
        EXPECT_EQ(applied, profile);
        ASSERT_EQ(SavedProfiles().size(), 2u);
        EXPECT_EQ(SavedProfiles()[1].scrollLines, 9);
    }
}

TEST_F(ApplyTest, WorkerRunsQueuedRequestsInOrderOnTheirSnapshots) {
    FakeDevice fake;
    auto clock = fake.UseClock();
    sys::MessageQueue& ui = sys::ThisThreadQueue();
    const sys::WindowHandle window = sys::RegisterWindowHandle(ui);
    sys::RecordingPointerSettings settings;
    ApplyWorker worker(fake.context, window, &settings);
    // Before Start a request is refused with number 0; once the worker runs, numbering starts at
    // 1.
    EXPECT_EQ(worker.RequestApply(Request(MakeDefaultProfile(3335))), 0u);  // not started
    worker.Start();
    ProfileData editing = MakeDefaultProfile(3335, u"mine");
    // The worker's applied profile starts as editing, so each request is compared with it and then
    // with the apply before it.
    worker.SetAppliedProfile(editing);

    // Noise the worker must ignore: another wParam, another message, a bare request.
    sys::PostThreadMessage(worker.ThreadId(), kApplyRequestMessage, 1, 0);
    sys::PostThreadMessage(worker.ThreadId(), kApplyRequestMessage + 1, 0, 0);
    sys::PostThreadMessage(worker.ThreadId(), kApplyRequestMessage, 0, 0);

    std::vector<std::uint64_t> numbers;
    for (const std::int32_t rate : {0, 1, 3}) {
        editing.reportRate = rate;
        editing.pointerSpeed = 2 + rate;
        numbers.push_back(worker.RequestApply(Request(editing)));
        editing.reportRate = 2;  // the UI goes on editing: the request keeps its copy
    }
    EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 2, 3}));
    std::vector<std::uint64_t> done;
    sys::Message message;
    // Blocks on the test thread's queue until three done messages arrive; each goes to the
    // registered window with the request number in wParam and all three flags in lParam.
    while (done.size() < 3 && ui.Get(message)) {
        if (message.message == kApplyDoneMessage) {
            EXPECT_EQ(message.window, window);
            EXPECT_EQ(message.lParam, kApplyDoneSent | kApplyDoneSaved | kApplyDoneComplete);
            done.push_back(message.wParam);
        }
    }
    worker.Stop();
    EXPECT_EQ(done, numbers);
    // Each outcome is there for the UI to take, once.
    const std::optional<ApplyOutcome> second = worker.TakeOutcome(2);
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->complete);
    // The outcome's save lists two written items, one for each file.
    EXPECT_EQ(second->save.written.size(), 2u);
    EXPECT_FALSE(worker.TakeOutcome(2).has_value());

    Lines rates;
    for (const std::string& line : fake.lines) {
        if (line.rfind("set 01", 0) == 0) {
            // substr(4, 4) keeps 01 and the rate byte: reportRate 0, 1 and 3 go out as 08, 04 and
            // 01, in request order, and the later edit to 2 never goes out.
            rates.push_back(line.substr(4, 4));
        }
    }
    EXPECT_EQ(rates, (Lines{"0108", "0104", "0101"}));
    // The desktop saw each change once, compared with the previous apply.
    using Kind = sys::RecordingPointerSettings::Kind;
    std::vector<std::int64_t> speeds;
    for (const auto& call : settings.Calls()) {
        if (call.kind == Kind::MouseSpeed) {
            speeds.push_back(call.value);
        }
    }
    // pointerSpeed 2, 3 and 5 each differ from the apply before, so there is one speed call each,
    // with 2, 4 and 8.
    EXPECT_EQ(speeds, (std::vector<std::int64_t>{2, 4, 8}));
    // The applied profile and the saved one both end as the last request, with reportRate 3.
    EXPECT_EQ(worker.AppliedProfile().reportRate, 3);
    EXPECT_EQ(SavedProfiles().at(1).reportRate, 3);
    sys::UnregisterWindowHandle(window);
}

TEST_F(ApplyTest, StopFinishesTheRunningApplyAndDropsTheQueuedOnes) {
    FakeDevice fake;
    auto clock = fake.UseClock();
    sys::MessageQueue& ui = sys::ThisThreadQueue();
    const sys::WindowHandle window = sys::RegisterWindowHandle(ui);
    sys::RecordingPointerSettings settings;
    ApplyWorker worker(fake.context, window, &settings);
    worker.Start();

    // The first apply holds at its first transfer until Stop has posted to the
    // worker behind the three requests queued meanwhile.
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    int postsWhileHeld = 0;
    auto setFeature = fake.context.library.SetFeature;
    // This runs inside the apply, so ThisThreadQueue is the worker's queue: the first SetFeature
    // installs a post hook there and holds until four posts have arrived, the three requests made
    // meanwhile and the one from Stop.
    fake.context.library.SetFeature = [&](unsigned char* buffer, int length) {
        std::unique_lock lock(mutex);
        if (!holding) {
            holding = true;
            sys::ThisThreadQueue().SetPostHook([&] {
                std::lock_guard hookLock(mutex);
                ++postsWhileHeld;
                changed.notify_all();
            });
            changed.notify_all();
            // The wait releases the mutex, which the hook takes on each post from the test thread;
            // keeping the mutex locked would stall the posting thread.
            changed.wait(lock, [&] { return postsWhileHeld == 4; });
        }
        lock.unlock();
        return setFeature(buffer, length);
    };

    ProfileData profile = MakeDefaultProfile(3335, u"mine");
    std::vector<std::uint64_t> numbers;
    for (const std::int32_t rate : {0, 1, 2, 3}) {
        profile.reportRate = rate;
        numbers.push_back(worker.RequestApply(Request(profile)));
        if (rate == 0) {
            std::unique_lock lock(mutex);
            // After the first request the test waits until the worker is held, so requests 2 to 4
            // queue up behind the running apply.
            changed.wait(lock, [&] { return holding; });
        }
    }
    EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    // Stop lets apply 1 finish and drops requests 2 to 4; any request made afterwards gets 0.
    worker.Stop();
    EXPECT_EQ(worker.RequestApply(Request(profile)), 0u);

    Lines rates;
    for (const std::string& line : fake.lines) {
        if (line.rfind("set 01", 0) == 0) {
            rates.push_back(line.substr(4, 4));
        }
    }
    // Only apply 1's report rate reached the fake, 08 for reportRate 0.
    EXPECT_EQ(rates, Lines{"0108"});
    std::vector<std::uintptr_t> done;
    // Peek does not block: draining the queue finds only request 1's done message.
    for (sys::Message message; ui.Peek(message);) {
        if (message.message == kApplyDoneMessage) {
            done.push_back(message.wParam);
        }
    }
    EXPECT_EQ(done, std::vector<std::uintptr_t>{1});
    EXPECT_EQ(SavedProfiles().at(1).reportRate, 0);
    sys::UnregisterWindowHandle(window);
}

}  // namespace
}  // namespace quillon
