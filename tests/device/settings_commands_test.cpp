/*
 * Checks the commands built from a profile and the config: their bytes, how out-of-range values
 * fall back, the distance option read-modify-write, lift-off and colour tables. It also checks
 * ApplyPointerSettings, which hands only the changed system pointer settings to a recording sink.
 * Builders are functions from ProfileData to an 8-byte Command, compared as hex made by Cmd, which
 * pads the listed bytes with zeros and adds the checksum. The Send functions go through
 * FakeDevice, whose lines show each transfer with its result and each wait.
 */
#include "device/settings_commands.h"

#include <gtest/gtest.h>

#include "data/profile_defaults.h"
#include "device/apply_sequence.h"
#include "fake_device.h"

namespace quillon {
namespace {

using testing::Cmd;
using testing::FakeDevice;
using Lines = std::vector<std::string>;

// Every case starts from this same default profile and edits only what it tests.
ProfileData NewProfile() {
    return MakeDefaultProfile(3325);
}

TEST(SettingsCommands, SingleCommandBytes) {
    struct Case {
        const char* what;
        void (*edit)(ProfileData&);
        Command (*build)(const ProfileData&);
        std::string expected;
    };
    // Report rate options 0 to 3 become 08, 04, 02 and 01, and anything outside that range falls
    // back to 02, the same byte as option 2. The rate 500 case spells out what Cmd("01 02") gives:
    // 01 02, five zero bytes and checksum 0xFF - 0x03 = 0xFC. Button mode 0 and 1 become 01 and
    // 02, and stage index n becomes n + 1.
    const Case cases[] = {
        {"rate 125", [](ProfileData& p) { p.reportRate = 0; }, ReportRateCommand, Cmd("01 08")},
        {"rate 250", [](ProfileData& p) { p.reportRate = 1; }, ReportRateCommand, Cmd("01 04")},
        {"rate 500", [](ProfileData& p) { p.reportRate = 2; }, ReportRateCommand,
         "01020000000000fc"},
        {"rate 1000", [](ProfileData& p) { p.reportRate = 3; }, ReportRateCommand, Cmd("01 01")},
        {"rate 7", [](ProfileData& p) { p.reportRate = 7; }, ReportRateCommand, Cmd("01 02")},
        {"rate -1", [](ProfileData& p) { p.reportRate = -1; }, ReportRateCommand, Cmd("01 02")},
        {"office set", [](ProfileData& p) { p.buttonMode = 0; }, ButtonModeCommand, Cmd("02 01")},
        {"game set", [](ProfileData& p) { p.buttonMode = 1; }, ButtonModeCommand, Cmd("02 02")},
        {"stage 0", [](ProfileData& p) { p.currentStage = 0; }, CurrentStageCommand, Cmd("0b 01")},
        {"stage 7", [](ProfileData& p) { p.currentStage = 7; }, CurrentStageCommand, Cmd("0b 08")},
        {"colour", [](ProfileData& p) { p.lightColor = 0x00332211; }, LightColorCommand,
         Cmd("0c 11 22 33")},
        // New profile: mode 4, speed 3, brightness 255.
        {"new profile lighting", [](ProfileData&) {}, LightModeCommand, "0d0403ff000000ec"},
        {"mode 0", [](ProfileData& p) { p.lightMode = 0; }, LightModeCommand, Cmd("0d 00")},
        {"mode 1 colour mode 1",
         [](ProfileData& p) {
             p.lightMode = 1;
             p.lightBrightness = 100;
         },
         LightModeCommand, Cmd("0d 01 64 02")},
        {"mode 2 colour mode 0",
         [](ProfileData& p) {
             p.lightMode = 2;
             p.colorMode = 0;
         },
         LightModeCommand, Cmd("0d 02 03 00")},
        {"mode 3 speed 2 brightness 200",
         [](ProfileData& p) {
             p.lightMode = 3;
             p.lightSpeed = 2;
             p.lightBrightness = 200;
         },
         LightModeCommand, Cmd("0d 03 02 c8")},
        {"mode 5", [](ProfileData& p) { p.lightMode = 5; }, LightModeCommand, Cmd("0d 05 ff 02")},
        {"mode 6 length 2", [](ProfileData& p) { p.lightMode = 6; }, LightModeCommand,
         Cmd("0d 06 02 02")},
        {"mode 7 length 5 (negative wraps)",
         [](ProfileData& p) {
             p.lightMode = 7;
             p.lightLength = 5;
         },
         LightModeCommand, Cmd("0d 07 ff 02")},
        {"mode 8 colour mode 0",
         [](ProfileData& p) {
             p.lightMode = 8;
             p.colorMode = 0;
         },
         LightModeCommand, Cmd("0d 08 ff 00")},
        {"mode 8 colour mode 3",
         [](ProfileData& p) {
             p.lightMode = 8;
             p.colorMode = 3;
         },
         LightModeCommand, Cmd("0d 08 ff 01")},
        {"mode 9 speed 1 colour mode 1",
         [](ProfileData& p) {
             p.lightMode = 9;
             p.lightSpeed = 1;
         },
         LightModeCommand, Cmd("0d 09 ff 32")},
        {"mode 10 speed 1",
         [](ProfileData& p) {
             p.lightMode = 10;
             p.lightSpeed = 1;
         },
         LightModeCommand, Cmd("0d 0a ff 03")},
        {"mode 11", [](ProfileData& p) { p.lightMode = 11; }, LightModeCommand, Cmd("0d 0b ff 02")},
        {"mode 12 unknown", [](ProfileData& p) { p.lightMode = 12; }, LightModeCommand,
         Cmd("0d 0c")},
        {"mode 260 low byte", [](ProfileData& p) { p.lightMode = 260; }, LightModeCommand,
         Cmd("0d 04")},
    };
    // Each case edits a fresh profile, so no edit leaks into the next. Colour goes out lowest byte
    // first, so 0x00332211 is sent as 11 22 33 with the top byte dropped. Mode 260 (0x104) keeps
    // only its low byte 04 but gets none of the parameters that mode 4 sends, just as mode 12 gets
    // none.
    for (const Case& c : cases) {
        ProfileData profile = NewProfile();
        c.edit(profile);
        EXPECT_EQ(HexBytes(c.build(profile)), c.expected) << c.what;
    }
}

TEST(SettingsCommands, LiftOffAndDistanceOption) {
    AppConfig config;
    // Eight distances, indexed by lift-off level.
    config.distanceValues = {10, 11, 12, 13, 14, 15, 16, 17};
    ProfileData profile = NewProfile();
    struct LiftCase {
        std::int32_t level;
        std::string expected;
    };
    // Levels 0 to 7 pick distanceValues[level] for byte 1: level 0 gives 10 (0x0a) and level 7
    // gives 17 (0x11). Levels outside that range, such as 8, 16 and -1, give 0. Byte 2 is 04 in
    // every case.
    const LiftCase lifts[] = {{16, Cmd("04 00 04")},
                              {0, Cmd("04 0a 04")},
                              {7, Cmd("04 11 04")},
                              {8, Cmd("04 00 04")},
                              {-1, Cmd("04 00 04")}};
    for (const LiftCase& c : lifts) {
        profile.liftOffLevel = c.level;
        EXPECT_EQ(HexBytes(LiftOffCommand(profile, config)), c.expected) << c.level;
    }

    // Bytes 1, 2, 5, 6 from register 3, bit 3 of byte 3 replaced, byte 4 0x40.
    const Command reg = {0x8B, 0x11, 0x22, 0xF7, 0x33, 0x44, 0x55, 0x00};
    // Option 1 sets bit 3, so 0xF7 | 0x08 = 0xFF; option 0 leaves 0xF7, whose bit is already
    // clear.
    EXPECT_EQ(HexBytes(DistanceOptionCommand(reg, 1)), Cmd("03 11 22 ff 40 44 55"));
    EXPECT_EQ(HexBytes(DistanceOptionCommand(reg, 0)), Cmd("03 11 22 f7 40 44 55"));
    const Command withBit = {0x8B, 0, 0, 0x08, 0, 0, 0, 0};
    // Option 0 clears a set bit, turning 0x08 into 0x00, and option 2 clears it as well.
    EXPECT_EQ(HexBytes(DistanceOptionCommand(withBit, 0)), Cmd("03 00 00 00 40"));
    EXPECT_EQ(HexBytes(DistanceOptionCommand(withBit, 2)), Cmd("03 00 00 00 40"));
}

TEST(SettingsCommands, DistanceOptionExchangeAndSilentMouse) {
    {
        FakeDevice fake;
        auto clock = fake.UseClock();
        // The fake's register has 0x0F in byte 3, with bit 3 already set, so option 1 leaves it at
        // 0F.
        EXPECT_EQ(SendDistanceOption(fake.context, 1), 1);
        EXPECT_EQ(fake.lines, (Lines{"set 830000000000007c 1", "get 8b11220f33445574 1",
                                     "set " + Cmd("03 11 22 0f 40 44 55") + " 1", "wait 20"}));
    }
    // The register not read (the request or the reply fails, or the reply is
    // not the register's): nothing is written over it, and nothing waits.
    struct Silent {
        std::set<int> failing;
        std::uint8_t replyCode;
        Lines lines;
    };
    // With failing {2} the read fails. With {1, 2} the request fails too, yet the read is still
    // tried. With reply code 0x80 instead of 0x8B the read succeeds but is not accepted. No case
    // ends in a write or a wait.
    const Silent silent[] = {
        {{2}, 0x8B, {"set 830000000000007c 1", "get 8b00000000000074 0"}},
        {{1, 2}, 0x8B, {"set 830000000000007c 0", "get 8b00000000000074 0"}},
        {{}, 0x80, {"set 830000000000007c 1", "get 8b11220f33445574 1"}},
    };
    for (const Silent& c : silent) {
        FakeDevice fake;
        fake.failing = c.failing;
        auto clock = fake.UseClock();
        auto get = fake.context.library.GetFeature;
        // The wrapper overwrites the reply's first byte after the fake has recorded the line, so
        // the recorded get still shows 8b.
        fake.context.library.GetFeature = [&](unsigned char* buffer, int length) {
            const int result = get(buffer, length);
            buffer[0] = c.replyCode;
            return result;
        };
        EXPECT_EQ(SendDistanceOption(fake.context, 1), 0);
        EXPECT_EQ(fake.lines, c.lines);
    }
}

TEST(SettingsCommands, LiftOffIsSkippedWithoutADistanceSettingButStillWaits) {
    AppConfig config;
    ProfileData profile = NewProfile();
    // Only distance 0 skips the command; any other value, -1 included, sends it.
    for (const std::int32_t distance : {0, 1, -1}) {
        config.distance = distance;
        FakeDevice fake;
        auto clock = fake.UseClock();
        const int result = SendLiftOff(fake.context, profile, config);
        if (distance == 0) {
            EXPECT_EQ(result, 0);
            // The wait is made even though nothing was sent.
            EXPECT_EQ(fake.lines, Lines{"wait 20"});
        } else {
            EXPECT_EQ(result, 1);
            // With the default config, the default profile's lift-off level gives distance byte
            // 00.
            EXPECT_EQ(fake.lines, (Lines{"set " + Cmd("04 00 04") + " 1", "wait 20"}));
        }
    }
}

TEST(SettingsCommands, ColourTables) {
    ProfileData profile = NewProfile();
    // Stage colours go out lowest byte first, so 0x00010203 is sent as 03 02 01.
    profile.stageColors[7] = 0x00010203;
    const auto cycle = ColorTablePayload(profile, kCycleColorTable);
    const auto stage = ColorTablePayload(profile, kStageColorTable);
    EXPECT_EQ(HexBytes(cycle), "ff000000ff000000ffffff00ff00ff00ffffff8000ffffff");
    // Eight stage colours of three bytes each make 24 bytes; stage 7 is the last three, starting
    // at hex digit 42.
    EXPECT_EQ(HexBytes(stage).substr(42), "030201");
    // 0x18 in table 0's header equals the 24 bytes each table payload holds, and the checksum is
    // 0xD7.
    EXPECT_EQ(HexBytes(ColorTableHeader(0)), "10001800000000d7");
    EXPECT_EQ(HexBytes(ColorTableHeader(1)), Cmd("10 01 18"));
}

TEST(PointerSettings, OnlyChangedSettingsAreHandedOver) {
    using Call = sys::RecordingPointerSettings::Call;
    using Kind = sys::RecordingPointerSettings::Kind;
    struct Case {
        const char* what;
        void (*edit)(ProfileData&);
        std::vector<Call> expected;
    };
    // Double-click speeds 1, 2 and 11 give 830, 760 and 130, which fit 900 - 70 × speed. Any
    // change to pointer speed or precision sends the acceleration triple first and then the speed.
    // The triple is all zero with precision off and {1, 6, 10} with it on, and the re-sent default
    // speed comes out as 10. Speeds 3 and 11 map to 4 and 20, while the unknown speed 12 falls
    // back to 10.
    const Case cases[] = {
        {"nothing changed", [](ProfileData&) {}, {}},
        {"double-click 1",
         [](ProfileData& p) { p.doubleClickSpeed = 1; },
         {{Kind::DoubleClickTime, 830, {}}}},
        {"double-click 11",
         [](ProfileData& p) { p.doubleClickSpeed = 11; },
         {{Kind::DoubleClickTime, 130, {}}}},
        {"precision on re-sends the speed",
         [](ProfileData& p) { p.enhancePrecision = 1; },
         {{Kind::MouseAcceleration, 0, {1, 6, 10}}, {Kind::MouseSpeed, 10, {}}}},
        {"speed 3",
         [](ProfileData& p) { p.pointerSpeed = 3; },
         {{Kind::MouseAcceleration, 0, {0, 0, 0}}, {Kind::MouseSpeed, 4, {}}}},
        {"speed 11",
         [](ProfileData& p) { p.pointerSpeed = 11; },
         {{Kind::MouseAcceleration, 0, {0, 0, 0}}, {Kind::MouseSpeed, 20, {}}}},
        {"speed 12 unknown",
         [](ProfileData& p) { p.pointerSpeed = 12; },
         {{Kind::MouseAcceleration, 0, {0, 0, 0}}, {Kind::MouseSpeed, 10, {}}}},
        {"lines 7", [](ProfileData& p) { p.scrollLines = 7; }, {{Kind::WheelScrollLines, 7, {}}}},
        {"one page",
         [](ProfileData& p) { p.onePageScroll = 1; },
         {{Kind::WheelScrollLines, 0xFFFFFFFF, {}}}},
        {"all three",
         [](ProfileData& p) {
             p.doubleClickSpeed = 2;
             p.pointerSpeed = 1;
             p.scrollLines = 1;
         },
         {{Kind::DoubleClickTime, 760, {}},
          {Kind::MouseAcceleration, 0, {0, 0, 0}},
          {Kind::MouseSpeed, 1, {}},
          {Kind::WheelScrollLines, 1, {}}}},
    };
    // applied is what the system already has; only the fields of active that differ from it are
    // handed over.
    const ProfileData applied = NewProfile();
    for (const Case& c : cases) {
        ProfileData active = applied;
        c.edit(active);
        sys::RecordingPointerSettings settings;
        // Calls are compared in order: double-click time, acceleration, speed, then wheel lines.
        ApplyPointerSettings(active, applied, settings);
        EXPECT_EQ(settings.Calls(), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace quillon
