#include "data/profile_ranges.h"

#include <algorithm>

namespace quillon {
namespace {

// What an unknown option falls back to: the value a new profile has (the
// report rate is also what the mouse is sent for one out of range).
constexpr int kFallbackReportRate = 2;
constexpr int kFallbackLightMode = 4;

// Sets `field` to `value` when it differs; `changed` says whether any did.
template <typename Field, typename Value>
void Set(Field& field, Value value, bool& changed) {
    const auto wanted = static_cast<Field>(value);
    if (field != wanted) {
        field = wanted;
        changed = true;
    }
}

template <typename Field>
void Clamp(Field& field, int min, int max, bool& changed) {
    const int high = std::max(min, max);
    Set(field, std::clamp(static_cast<int>(field), min, high), changed);
}

}  // namespace

ProfileRanges PageRanges(const AppConfig& config) {
    ProfileRanges ranges;
    ranges.stages = StageSlider(config.sensor);
    ranges.liftOffMin = std::clamp(config.distanceMin, 0, kMaxLiftOffLevel);
    ranges.liftOffMax = std::clamp(config.distanceMax, 0, kMaxLiftOffLevel);
    return ranges;
}

bool FitProfileToRanges(ProfileData& profile, const ProfileRanges& ranges) {
    bool changed = false;
    Clamp(profile.stageCount, 1, static_cast<int>(kStageCount), changed);
    Clamp(profile.currentStage, 0, profile.stageCount - 1, changed);
    if (profile.reportRate < 0 || profile.reportRate >= kReportRateOptionCount)
        Set(profile.reportRate, kFallbackReportRate, changed);
    if (ranges.stages) {
        for (std::int32_t& value : profile.stageDpi)
            Clamp(value, ranges.stages->min, ranges.stages->max, changed);
    }
    Clamp(profile.pointerSpeed, kMinPointerSpeed, kMaxPointerSpeed, changed);
    Clamp(profile.scrollLines, kMinScrollLines, kMaxScrollLines, changed);
    Clamp(profile.doubleClickSpeed, kMinDoubleClickSpeed, kMaxDoubleClickSpeed, changed);
    Clamp(profile.keyResponse, kMinKeyResponse, kMaxKeyResponse, changed);
    if (profile.distanceOption != 0) {
        Set(profile.distanceOption, 1, changed);
        Clamp(profile.liftOffLevel, ranges.liftOffMin, ranges.liftOffMax, changed);
    }
    // The button page shows the game set for 1 and the office set otherwise.
    if (profile.buttonMode != 1)
        Set(profile.buttonMode, 0, changed);
    if (profile.lightMode < 0 || profile.lightMode >= kLightModeCount)
        Set(profile.lightMode, kFallbackLightMode, changed);
    // The lighting page shows the colour cycle for any colour mode but 0.
    if (profile.colorMode != 0)
        Set(profile.colorMode, 1, changed);
    Clamp(profile.lightBrightness, kMinLightBrightness, kMaxLightBrightness, changed);
    Clamp(profile.lightSpeed, kMinLightSpeed, kMaxLightSpeed, changed);
    Clamp(profile.lightLength, kMinLightLength, kMaxLightLength, changed);
    return changed;
}

bool FitProfileSetToRanges(ProfileSet& set, const ProfileRanges& ranges) {
    bool changed = false;
    for (const auto& profile : set.profiles)
        changed = FitProfileToRanges(*profile, ranges) || changed;
    changed = FitProfileToRanges(set.appliedProfile, ranges) || changed;
    changed = FitProfileToRanges(set.defaultProfile, ranges) || changed;
    return changed;
}

}  // namespace quillon
