/*
 * Holds a fixed table of sensor models and answers lookups by id. FindSensor scans the table in
 * order and returns the first row whose id matches. Both FormatStageDpi and StageSlider go through
 * FindSensor, so an id that is not in the table gives empty text and no slider range. Each row is
 * a plain constant in SensorInfo's field order, so adding a sensor means adding one row.
 */
#include "data/sensors.h"

#include <algorithm>

namespace quillon {
namespace {

constexpr std::array<std::int32_t, 8> kNone{};
constexpr std::array<std::int32_t, 8> kTens{10, 20, 30, 40, 50, 60, 70, 80};

// Each row holds, in order: the id, whether there are default stages, the eight default stages,
// the display kind, the factor, the slider minimum and maximum, and the two end labels. In the
// kMultiply rows each label equals its slider end times the factor. For example, sensor 3104 gives
// 16 × 40 = 640 and 212 × 40 = 8480.
constexpr SensorInfo kSensors[] = {
    {36, false, kNone, DpiDisplay::kMultiply, 100, 1, 80, "100", "8000"},
    {37, false, kNone, DpiDisplay::kMultiply, 100, 1, 120, "100", "12000"},
    {38, false, kNone, DpiDisplay::kMultiply, 100, 1, 160, "100", "16000"},
    {60, false, kNone, DpiDisplay::kMultiply, 100, 1, 240, "100", "24000"},
    {3050, true, {2, 3, 4, 5, 6, 8, 10, 12}, DpiDisplay::kStepTable, 0, 1, 12, "250", "4000"},
    {3104,
     true,
     {25, 50, 75, 100, 125, 150, 175, 200},
     DpiDisplay::kMultiply,
     40,
     16,
     212,
     "640",
     "8480"},
    {3212,
     true,
     {13, 26, 52, 78, 86, 189, 70, 80},
     DpiDisplay::kMultiply,
     40,
     1,
     189,
     "40",
     "7560"},
    {3325, true, kTens, DpiDisplay::kMultiply, 100, 2, 100, "200", "10000"},
    {3327, true, kTens, DpiDisplay::kMultiply, 100, 2, 180, "200", "18000"},
    {3330, true, kTens, DpiDisplay::kMultiply, 50, 1, 144, "50", "7200"},
    {3333, true, kTens, DpiDisplay::kMultiply, 100, 2, 120, "200", "12000"},
    {3335, true, kTens, DpiDisplay::kMultiply, 100, 1, 320, "100", "32000"},
    {5050, false, kNone, DpiDisplay::kNone, 0, 1, 17, "125", "2750"},
    {6400, true, kTens, DpiDisplay::kMultiply, 50, 4, 248, "200", "12400"},
};

// Sensor 3050: shown DPI of values 1-12; 4 and anything else show 1000.
int StepTableDpi(int value) {
    // Every other value falls to the default branch. So 4, and also 0, 13 or a negative value read
    // from a file, all show 1000. For example, 9 shows 2500.
    switch (value) {
        case 1:
            return 250;
        case 2:
            return 500;
        case 3:
            return 750;
        case 5:
            return 1250;
        case 6:
            return 1500;
        case 7:
            return 1750;
        case 8:
            return 2000;
        case 9:
            return 2500;
        case 10:
            return 3000;
        case 11:
            return 3500;
        case 12:
            return 4000;
        default:
            return 1000;
    }
}

}  // namespace

std::span<const SensorInfo> Sensors() {
    return kSensors;
}

const SensorInfo* FindSensor(int sensor) {
    const auto* it = std::find_if(std::begin(kSensors), std::end(kSensors),
                                  [sensor](const SensorInfo& s) { return s.id == sensor; });
    // find_if returns the end iterator when no row matches, and this line turns that into nullptr,
    // so callers only test for one value.
    return it == std::end(kSensors) ? nullptr : it;
}

std::string FormatStageDpi(int sensor, int value) {
    const SensorInfo* info = FindSensor(sensor);
    if (info == nullptr) {
        return {};
    }
    // For kMultiply the stored value is multiplied by the row's factor. For example, sensor 3330
    // has factor 50, so a stored 144 shows as "7200".
    switch (info->display) {
        case DpiDisplay::kMultiply:
            // Stored values come from files; widen so no value overflows.
            return std::to_string(static_cast<long long>(value) * info->factor);
        case DpiDisplay::kStepTable:
            return std::to_string(StepTableDpi(value));
        // kNone gives the empty string, the same result as an unknown sensor.
        case DpiDisplay::kNone:
            break;
    }
    return {};
}

std::optional<StageSliderRange> StageSlider(int sensor) {
    const SensorInfo* info = FindSensor(sensor);
    if (info == nullptr) {
        return std::nullopt;
    }
    // The labels are views of string literals in the static table, so the returned range stays
    // valid for the whole run.
    return StageSliderRange{info->sliderMin, info->sliderMax, info->minLabel, info->maxLabel};
}

}  // namespace quillon
