// Profiles from files brought into the ranges the pages can show.

#include <gtest/gtest.h>

#include <cstring>

#include "data/profile_defaults.h"
#include "data/profile_ranges.h"

namespace quillon {
namespace {

ProfileData Filled(std::uint8_t byte) {
    // Setting every byte to the same value makes each int32 field read as that byte repeated four
    // times.
    ProfileData profile;
    std::memset(&profile, byte, sizeof profile);
    return profile;
}

AppConfig Config(int sensor, int distanceMin, int distanceMax) {
    // Only sensor, distance and the lift-off range are set; the ranges derive from these.
    AppConfig config;
    config.sensor = sensor;
    config.distance = 1;
    config.distanceMin = distanceMin;
    config.distanceMax = distanceMax;
    return config;
}

// The fields the pages show, as one comparable row.
struct Shown {
    int stageCount, currentStage, reportRate, buttonMode, lightMode, colorMode;
    int keyResponse, pointerSpeed, scrollLines, doubleClickSpeed;
    int brightness, speed, length, distanceOption, liftOffLevel, firstStage, lastStage;
    // The defaulted == lets one EXPECT_EQ cover all seventeen fields, and operator<< below prints
    // them when it fails.
    friend bool operator==(const Shown&, const Shown&) = default;
};

Shown ShownOf(const ProfileData& p) {
    return {p.stageCount,      p.currentStage,   p.reportRate,     p.buttonMode,
            p.lightMode,       p.colorMode,      p.keyResponse,    p.pointerSpeed,
            p.scrollLines,     p.doubleClickSpeed, p.lightBrightness, p.lightSpeed,
            p.lightLength,     p.distanceOption, p.liftOffLevel,   p.stageDpi[0],
            p.stageDpi[7]};
}

std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << "count " << s.stageCount << " stage " << s.currentStage << " rate "
               << s.reportRate << " set " << s.buttonMode << " light " << s.lightMode << "/"
               << s.colorMode << " key " << s.keyResponse << " pointer " << s.pointerSpeed << "/"
               << s.scrollLines << "/" << s.doubleClickSpeed << " light sliders "
               << s.brightness << "/" << s.speed << "/" << s.length << " lift-off "
               << s.distanceOption << "/" << s.liftOffLevel << " stages " << s.firstStage
               << ".." << s.lastStage;
}

struct FitCase {
    const char* what;
    std::uint8_t fill;
    int sensor;
    Shown expected;
};

// All 0xFF: every int32 is -1, every byte 255. All 0x7F: large positives.
const FitCase kFitCases[] = {
    {"0xFF, sensor 3335", 0xFF, 3335,
     {8, 0, 2, 0, 4, 1, 20, 1, 1, 1, 0, 1, 1, 1, 2, 1, 1}},
    {"0xFF, sensor 3104", 0xFF, 3104,
     {8, 0, 2, 0, 4, 1, 20, 1, 1, 1, 0, 1, 1, 1, 2, 16, 16}},
    {"0x7F, sensor 3335", 0x7F, 3335,
     {8, 7, 2, 0, 4, 1, 20, 11, 20, 11, 255, 4, 4, 1, 5, 320, 320}},
    {"0x00, sensor 3050", 0x00, 3050,
     {1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 1}},
};

// Worked cases with a lift-off range of 2 to 5: 0xFF sets -1 everywhere, so values rise to their
// minimum, lift-off to 2 and stages to 16 on 3104. 0x7F values drop to their maximum: stages go to
// 320, the current stage to 7 (the last of 8) and lift-off to 5. With 0x00 the option byte is 0,
// so a level of 0 is left alone.
TEST(ProfileRangesTest, ImpossibleValuesComeIntoWhatThePagesShow) {
    for (const FitCase& c : kFitCases) {
        ProfileData profile = Filled(c.fill);
        EXPECT_TRUE(FitProfileToRanges(profile, PageRanges(Config(c.sensor, 2, 5)))) << c.what;
        EXPECT_EQ(ShownOf(profile), c.expected) << c.what;
        // The second copy of the stages and other carried fields stay.
        ProfileData carried = Filled(c.fill);
        // stageDpiY and buttons are compared raw, since fitting must leave them exactly as filled.
        EXPECT_EQ(std::memcmp(profile.stageDpiY, carried.stageDpiY, sizeof carried.stageDpiY), 0);
        EXPECT_EQ(std::memcmp(profile.buttons, carried.buttons, sizeof carried.buttons), 0);
        // Fitted once, nothing is left to fit.
        EXPECT_FALSE(FitProfileToRanges(profile, PageRanges(Config(c.sensor, 2, 5)))) << c.what;
    }
}

TEST(ProfileRangesTest, ValuesInRangeAndTheLiftOffOfANewProfileStayAsStored) {
    // 9999 has no sensor row and still passes through unchanged.
    for (const int sensor : {3050, 3104, 3212, 3335, 6400, 9999}) {
        const ProfileData fresh = MakeDefaultProfile(sensor, u"P");
        ProfileData profile = fresh;
        EXPECT_FALSE(FitProfileToRanges(profile, PageRanges(Config(sensor, 0, 7)))) << sensor;
        EXPECT_TRUE(profile == fresh) << sensor;
        // Level 16 of a new profile sends no distance while the option is off.
        EXPECT_EQ(profile.liftOffLevel, 16);
    }
    // With the option on, the level is one the slider shows.
    ProfileData profile = MakeDefaultProfile(3335, u"P");
    profile.distanceOption = 1;
    // With the option on, 16 exceeds the maximum of 7 and is lowered to it.
    EXPECT_TRUE(FitProfileToRanges(profile, PageRanges(Config(3335, 0, 7))));
    EXPECT_EQ(profile.liftOffLevel, 7);
    // A current stage beyond the stages in use moves to the last one.
    profile.stageCount = 3;
    profile.currentStage = 5;
    EXPECT_TRUE(FitProfileToRanges(profile, PageRanges(Config(3335, 0, 7))));
    // A stageCount of 3 means stages 0 to 2, so 5 drops to 2.
    EXPECT_EQ(profile.currentStage, 2);
}

TEST(ProfileRangesTest, ASetIsFittedWholeAppliedCopyAndTemplateIncluded) {
    ProfileSet set;
    set.profiles.push_back(std::make_unique<ProfileData>(Filled(0xFF)));
    set.profiles.push_back(std::make_unique<ProfileData>(MakeDefaultProfile(3335, u"P")));
    set.appliedProfile = Filled(0xFF);
    set.defaultProfile = Filled(0xFF);
    // The applied copy and the default template are fitted like the listed profiles, so the fitted
    // 0xFF profile equals the applied copy, which started the same.
    EXPECT_TRUE(FitProfileSetToRanges(set, PageRanges(Config(3335, 0, 7))));
    for (const ProfileData* p :
         {set.profiles[0].get(), set.profiles[1].get(), &set.appliedProfile, &set.defaultProfile})
        EXPECT_EQ(p->stageCount, 8);
    EXPECT_EQ(set.profiles[0]->lightMode, 4);
    EXPECT_TRUE(*set.profiles[0] == set.appliedProfile);
    // A second call finds nothing left to change.
    EXPECT_FALSE(FitProfileSetToRanges(set, PageRanges(Config(3335, 0, 7))));
}

}  // namespace
}  // namespace quillon
