/*
 * Tests the per-sensor encoding of DPI stage values into one-byte codes, and the commands that
 * send them. The value table tries each sensor at the edges of its steps, where the code jumps. It
 * also covers the clamping at the table's ends for 3335, and the low 8 bits for extreme values.
 * Sensors 3325, 36, 3050 and 5050 give a disabled stage the previous code with bit 7 set; the
 * other listed sensors ignore the flag. The send tests run against a FakeDevice and compare its
 * recorded lines of set, write and wait.
 */
#include "device/dpi_encoding.h"

#include <gtest/gtest.h>

#include <climits>

#include "data/profile_defaults.h"
#include "fake_device.h"

namespace quillon {
namespace {

using testing::Cmd;
using testing::FakeDevice;
using testing::PieceHex;
using Lines = std::vector<std::string>;

TEST(DpiEncoding, EnabledStageOfEverySensor) {
    struct Case {
        int sensor;
        std::int32_t value;
        std::uint8_t code;
    };
    // Unknown sensors, here 9999 and -1, encode every value as 0.
    const Case cases[] = {
        {3325, 10, 0x09},
        {3325, 50, 0x31},
        {3325, 51, 0x58},
        {3325, 100, 0x71},
        {36, 1, 0x00},
        {36, 41, 0x28},
        {36, 42, 0x54},
        {36, 80, 0x67},
        {37, 60, 0x3B},
        {37, 61, 0x5D},
        {37, 120, 0x7B},
        {38, 80, 0x4F},
        {38, 81, 0xA7},
        {38, 160, 0xCF},
        {60, 120, 0x77},
        {60, 121, 0xBB},
        {60, 240, 0xF7},
        {6400, 4, 0x02},
        {6400, 124, 0x7A},
        {6400, 125, 0xBC},
        {6400, 248, 0xFA},
        {3104, 106, 0x6A},
        {3104, 107, 0xB5},
        {3104, 212, 0xEA},
        {3333, 80, 0x50},
        {3333, 81, 0xA8},
        {3333, 120, 0xBC},
        {3330, 1, 0x00},
        {3330, 144, 0x8F},
        {3212, 63, 0x3F},
        {3212, 64, 0x60},
        {3212, 126, 0x7F},
        {3212, 127, 0xEA},
        {3212, 189, 0xFF},
        {3327, 62, 0x3E},
        {3327, 63, 0x5F},
        {3327, 124, 0x7E},
        {3327, 125, 0xE9},
        {3327, 180, 0xFC},
        {3335, 1, 0},
        {3335, 160, 189},
        {3335, 161, 95},
        {3335, 320, 189},
        {3335, 321, 189},
        {3335, 20, 23},
        {3335, 100, 119},
        // Beyond the table's ends: the nearest end, never outside it.
        {3335, 322, 189},
        {3335, 100000, 189},
        {3335, 0, 0},
        {3335, -5, 0},
        {3050, 0, 0x06},
        {3050, 1, 0x01},
        {3050, 8, 0x08},
        {3050, 9, 0x45},
        {3050, 12, 0x48},
        {3050, 13, 0x06},
        {5050, 1, 0x01},
        {5050, 10, 0x0A},
        {5050, 11, 0x01},
        {5050, 12, 0x46},
        {5050, 17, 0x4B},
        {5050, 18, 0x06},
        {5050, 0, 0x06},
        {9999, 50, 0x00},
        {-1, 50, 0x00},
        // Arithmetic on any stored value stays defined: the low 8 bits.
        {3330, INT_MIN, 0xFF},
        {3104, INT_MAX, 0xFF},
        {3325, -3, 0xFC},
    };
    for (const Case& c : cases) {
        // The last argument, the previous code, only matters for disabled stages, so 0 is passed.
        EXPECT_EQ(EncodeStage(c.sensor, c.value, true, 0), c.code)
            << "sensor " << c.sensor << " value " << c.value;
    }
}

TEST(DpiEncoding, DisabledStagesTakeThePreviousCodeWithBit7) {
    struct Case {
        int sensor;
        std::uint8_t previous;
        std::uint8_t code;
    };
    const Case looking[] = {{3325, 0x13, 0x93},
                            {3325, 0, 0x80},
                            {36, 0x28, 0xA8},
                            {3050, 0x45, 0xC5},
                            {5050, 0x80, 0x80}};
    for (const Case& c : looking) {
        EXPECT_EQ(EncodeStage(c.sensor, 30, false, c.previous), c.code) << c.sensor;
    }
    // The other sensors ignore the flag.
    for (const int sensor : {37, 38, 60, 6400, 3104, 3333, 3330, 3212, 3327, 3335}) {
        // Comparing against the enabled result, with a nonzero previous code, shows that both the
        // flag and the previous code are ignored.
        EXPECT_EQ(EncodeStage(sensor, 30, false, 0x13), EncodeStage(sensor, 30, true, 0)) << sensor;
    }

    ProfileData profile = MakeDefaultProfile(3325);
    profile.stageEnabled[2] = 0;
    // Only the third byte changes from the defaults: stage 2 takes stage 1's code 0x13 with bit 7,
    // giving 0x93.
    EXPECT_EQ(HexBytes(EncodeStages(3325, profile)), "09139327315d6267");
    profile = MakeDefaultProfile(3325);
    profile.stageEnabled[0] = 0;
    profile.stageEnabled[1] = 0;
    const auto codes = EncodeStages(3325, profile);
    // Stage 0 has no earlier stage and gets 0x80; stage 1 then takes stage 0's output 0x80, which
    // stays 0x80, so the previous code is the encoded output, not the raw value.
    EXPECT_EQ(codes[0], 0x80);
    EXPECT_EQ(codes[1], 0x80);
    EXPECT_EQ(codes[2], 0x1D);
}

TEST(DpiEncoding, NewProfileGoesOutAsHeaderAndOnePiece) {
    AppConfig config;
    config.sensor = 3325;
    const ProfileData profile = MakeDefaultProfile(3325);
    FakeDevice fake;
    auto clock = fake.UseClock();
    EXPECT_EQ(SendDpiStages(fake.context, profile, config), 1);
    // The header is a set command followed by a 20 wait; the eight codes then go as one 32-byte
    // write followed by a 10 wait.
    EXPECT_EQ(fake.lines,
              (Lines{"set 11080800000000de 1", "wait 20",
                     "write " + PieceHex({0x09, 0x13, 0x1D, 0x27, 0x31, 0x5D, 0x62, 0x67}) + " 1",
                     "wait 10"}));
}

TEST(DpiEncoding, UnknownSensorSendsZeroCodesWithTheStageCount) {
    AppConfig config;
    config.sensor = 4242;
    ProfileData profile = MakeDefaultProfile(3325);
    profile.stageCount = 3;
    FakeDevice fake;
    auto clock = fake.UseClock();
    SendDpiStages(fake.context, profile, config);
    // The header's second byte follows stageCount, 03 here against 08 above; the piece is all
    // zeros for the unknown sensor.
    EXPECT_EQ(fake.lines, (Lines{"set " + Cmd("11 03 08") + " 1", "wait 20",
                                 "write " + PieceHex({}) + " 1", "wait 10"}));
}

TEST(DpiEncoding, RangeFlagsOfSensor3335) {
    ProfileData profile = MakeDefaultProfile(3335);
    profile.stageDpi[0] = 160;
    profile.stageDpi[1] = 161;
    profile.stageDpi[7] = 320;
    // Stage 1 (161) and stage 7 (320) set bits 1 and 7, giving 0x82, while stage 0 at 160 sets
    // none.
    EXPECT_EQ(HexBytes(DpiRangeFlagsCommand(profile)), Cmd("07 00 82"));

    AppConfig config;
    config.sensor = 3335;
    for (const std::int32_t distance : {1, 0}) {
        config.distance = distance;
        FakeDevice fake;
        auto clock = fake.UseClock();
        SendDpiRangeFlags(fake.context, profile, config);
        const Lines expected =
            distance != 0 ? Lines{"set " + Cmd("07 00 82") + " 1", "wait 20"} : Lines{"wait 20"};
        EXPECT_EQ(fake.lines, expected);
    }
}

}  // namespace
}  // namespace quillon
