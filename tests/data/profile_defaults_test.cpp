// The sensor table and the defaults of a new profile.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "data/default_functions.h"
#include "data/profile_defaults.h"
#include "data/sensors.h"
#include "tests/data/test_folder.h"

namespace quillon {
namespace {

using quillon::testing::Bytes;
using quillon::testing::Zero;
using Stages = std::array<std::int32_t, 8>;

// One sensor as the tests expect it: its default stages, the stage slider's range and end labels,
// and one value with its formatted text.
struct SensorCase {
    int sensor;
    Stages stages;  // expected defaults
    int sliderMin;
    int sliderMax;
    const char* minLabel;
    const char* maxLabel;
    int sampleValue;
    const char* sampleText;  // FormatStageDpi(sensor, sampleValue)
};

const Stages kZero{};
// Stage defaults shared by the sensors whose rows repeat them.
const Stages kTens{10, 20, 30, 40, 50, 60, 70, 80};

// The labels are the slider ends scaled by the sensor's step: 3335 reads 100 per unit (1 to 320
// gives 100 to 32000), and 3104 reads 40 per unit (16 gives 640). 5050 has slider labels but
// formats no value.
const SensorCase kSensorCases[] = {
    {36, kZero, 1, 80, "100", "8000", 80, "8000"},
    {37, kZero, 1, 120, "100", "12000", 3, "300"},
    {38, kZero, 1, 160, "100", "16000", 160, "16000"},
    {60, kZero, 1, 240, "100", "24000", 240, "24000"},
    {3050, {2, 3, 4, 5, 6, 8, 10, 12}, 1, 12, "250", "4000", 12, "4000"},
    {3104, {25, 50, 75, 100, 125, 150, 175, 200}, 16, 212, "640", "8480", 212, "8480"},
    {3212, {13, 26, 52, 78, 86, 189, 70, 80}, 1, 189, "40", "7560", 189, "7560"},
    {3325, kTens, 2, 100, "200", "10000", 100, "10000"},
    {3327, kTens, 2, 180, "200", "18000", 180, "18000"},
    {3330, kTens, 1, 144, "50", "7200", 144, "7200"},
    {3333, kTens, 2, 120, "200", "12000", 120, "12000"},
    {3335, kTens, 1, 320, "100", "32000", 320, "32000"},
    {5050, kZero, 1, 17, "125", "2750", 17, ""},
    {6400, kTens, 4, 248, "200", "12400", 248, "12400"},
};

TEST(SensorTable, EverySensorRow) {
    // The table size must match this list, so a sensor added without a case fails here.
    EXPECT_EQ(Sensors().size(), std::size(kSensorCases));
    for (const SensorCase& c : kSensorCases) {
        SCOPED_TRACE(c.sensor);
        const auto slider = StageSlider(c.sensor);
        ASSERT_TRUE(slider.has_value());
        EXPECT_EQ(slider->min, c.sliderMin);
        EXPECT_EQ(slider->max, c.sliderMax);
        EXPECT_EQ(slider->minLabel, c.minLabel);
        EXPECT_EQ(slider->maxLabel, c.maxLabel);
        EXPECT_EQ(FormatStageDpi(c.sensor, c.sampleValue), c.sampleText);
    }
}

TEST(SensorTable, UnknownSensorHasNothing) {
    // Values below, between and beyond the listed sensors find nothing.
    for (int sensor : {-1, 0, 3336, 9999}) {
        EXPECT_EQ(FindSensor(sensor), nullptr);
        EXPECT_FALSE(StageSlider(sensor).has_value());
        EXPECT_EQ(FormatStageDpi(sensor, 10), "");
    }
}

TEST(SensorTable, FormatStageDpi) {
    struct Case {
        int sensor;
        int value;
        const char* text;
    };
    // On 3050, steps of 250 per unit run up to 8 (2000), then steps of 500: 9 gives 2500 and 12
    // gives 4000. The values 0, -1 and 13, outside 1 to 12, all read 1000. On 3335, 2147483647
    // times 100 is 214748364700, which is only right if the product is formed wider than 32 bits.
    const Case cases[] = {
        {3050, 1, "250"},
        {3050, 2, "500"},
        {3050, 3, "750"},
        {3050, 4, "1000"},
        {3050, 5, "1250"},
        {3050, 6, "1500"},
        {3050, 7, "1750"},
        {3050, 8, "2000"},
        {3050, 9, "2500"},
        {3050, 10, "3000"},
        {3050, 11, "3500"},
        {3050, 12, "4000"},
        {3050, 13, "1000"},
        {3050, 0, "1000"},
        {3050, -1, "1000"},
        {3104, 16, "640"},
        {3212, 1, "40"},
        {3330, 3, "150"},
        {6400, 4, "200"},
        {3335, 0, "0"},
        {3335, -2, "-200"},                  // stored values are not trusted to be positive
        {3335, 2147483647, "214748364700"},  // no overflow on a damaged value
        {5050, 5, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatStageDpi(c.sensor, c.value), c.text) << c.sensor << " " << c.value;
    }
}

// Every field of a new profile, for every sensor of the table and one unknown.
TEST(ProfileDefaults, EverySensor) {
    std::vector<SensorCase> cases(std::begin(kSensorCases), std::end(kSensorCases));
    // 4242 has no table row, so its stages stay zero; the slider fields of this row are never read
    // in this test.
    cases.push_back({4242, kZero, 0, 0, "", "", 0, ""});
    for (const SensorCase& c : cases) {
        SCOPED_TRACE(c.sensor);
        // Starting from zero bytes makes any field the defaults skip show up as zero.
        ProfileData p = Zero<ProfileData>();
        ApplyProfileDefaults(p, c.sensor);

        EXPECT_EQ(p.name[0], u'\0');
        EXPECT_EQ(p.pointerSpeed, 6);
        EXPECT_EQ(p.scrollLines, 3);
        EXPECT_EQ(p.doubleClickSpeed, 5);
        EXPECT_EQ(p.enhancePrecision, 0);
        EXPECT_EQ(p.onePageScroll, 0);
        EXPECT_EQ(p.reserved120, 10);
        EXPECT_EQ(p.reserved124, 10);
        EXPECT_EQ(p.reportRate, 2);
        EXPECT_EQ(p.currentStage, 0);
        // The same eight colours serve both the stage colours and the cycle colours.
        const std::array<Colour, 8> colours{0x000000FF, 0x0000FF00, 0x00FF0000, 0x0000FFFF,
                                            0x00FF00FF, 0x00FFFF00, 0x000080FF, 0x00FFFFFF};
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(p.stageDpi[i], c.stages[i]) << i;
            EXPECT_EQ(p.stageDpiY[i], c.stages[i]) << i;
            EXPECT_EQ(p.stageEnabled[i], 1);
            EXPECT_EQ(p.stageColors[i], colours[i]);
            EXPECT_EQ(p.cycleColors[i], colours[i]);
            // reserved264 is 1 for the first seven entries and 0 for the last.
            EXPECT_EQ(p.reserved264[i], i < 7 ? 1 : 0);
        }
        EXPECT_EQ(p.lightMode, 4);
        EXPECT_EQ(p.lightBrightness, 255);
        EXPECT_EQ(p.lightSpeed, 3);
        EXPECT_EQ(p.colorMode, 1);
        EXPECT_EQ(p.lightLength, 2);
        EXPECT_EQ(p.lightColor, 0x000000FFu);
        EXPECT_EQ(p.liftOffLevel, 16);
        EXPECT_EQ(p.distanceOption, 0);
        EXPECT_EQ(p.keyResponse, 4);
        EXPECT_EQ(p.stageCount, 8);
        EXPECT_EQ(p.reserved328, 0);
        EXPECT_EQ(p.buttonMode, 0);
        for (std::size_t k = 0; k < 32; ++k) {
            SCOPED_TRACE(k);
            const ButtonFunction& slot = p.buttons[k];
            // Each slot is compared byte by byte against a zeroed slot that carries only its
            // index, its default code, gunColor and two -1 indices, so any other nonzero byte
            // fails.
            ButtonFunction expected = Zero<ButtonFunction>();
            expected.slotIndex = static_cast<std::uint8_t>(k);
            expected.code = kDefaultFunctionTable[k];
            expected.gunColor = 0x000000FF;
            expected.gunIndex = -1;
            expected.macroIndex = -1;
            EXPECT_EQ(Bytes(slot), Bytes(expected));
        }
    }
}

TEST(ProfileDefaults, FunctionTableOfSlots) {
    const ProfileData p = MakeDefaultProfile(3335);
    // Slots 16 to 31 repeat slots 0 to 15 except at the first position, where 25 replaces 1.
    const int expected[32] = {1,  2, 3, 4, 5, 7, 8, 0, 0, 0, 0, 0, 0, 0, 11, 12,
                              25, 2, 3, 4, 5, 7, 8, 0, 0, 0, 0, 0, 0, 0, 11, 12};
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(p.buttons[k].code, expected[k]) << k;
        EXPECT_EQ(p.buttons[k].slotIndex, k);
    }
}

TEST(ProfileDefaults, OverwritesEverythingItOwnsAndKeepsTheRest) {
    // Applied over garbage, only name, distanceOption and the untouched
    // reserved areas keep their bytes.
    ProfileData p;
    // 0xAB in every byte shows which bytes ApplyProfileDefaults leaves alone.
    std::memset(&p, 0xAB, sizeof p);
    ApplyProfileDefaults(p, 3212);
    ProfileData clean = Zero<ProfileData>();
    ApplyProfileDefaults(clean, 3212);
    // After name and distanceOption are copied across, the two profiles match byte for byte only
    // if no other byte was left at 0xAB.
    std::memcpy(clean.name, p.name, sizeof p.name);
    clean.distanceOption = p.distanceOption;
    EXPECT_EQ(Bytes(p), Bytes(clean));
    // Sensor 3212's sixth default stage is 189, which formats as 7560 at 40 per unit.
    EXPECT_EQ(p.stageDpi[5], 189);
    EXPECT_EQ(FormatStageDpi(3212, p.stageDpi[5]), "7560");

    const ProfileData named = MakeDefaultProfile(-1, std::u16string(60, u'n'));
    // A 60-unit name is cut to the 49-unit limit.
    EXPECT_EQ(NameView(named.name), std::u16string(49, u'n'));
}

}  // namespace
}  // namespace quillon
