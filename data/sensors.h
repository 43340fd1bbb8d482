#pragma once
// The sensor table: for each sensor model of the configuration, the default
// DPI stages of a new profile, how a stage value is shown, and the range and
// end labels of a stage slider.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillon {

enum class DpiDisplay : std::uint8_t {
    kMultiply,   // shown as value * factor
    kStepTable,  // sensor 3050's lookup
    kNone,       // no text
};

struct SensorInfo {
    int id;
    bool hasDefaultStages;  // false: new profiles keep stage values 0
    std::array<std::int32_t, 8> defaultStages;
    DpiDisplay display;
    int factor;  // for kMultiply
    int sliderMin;
    int sliderMax;
    std::string_view minLabel;
    std::string_view maxLabel;
};

// Every sensor of the table, in table order.
std::span<const SensorInfo> Sensors();
// nullptr for a sensor id that is not in the table.
const SensorInfo* FindSensor(int sensor);

// The text shown for a stage value ("%d" digits, no separators); empty for an
// unknown sensor and for sensors whose stages have no text.
std::string FormatStageDpi(int sensor, int value);

struct StageSliderRange {
    int min;
    int max;
    std::string_view minLabel;
    std::string_view maxLabel;
};
// None for an unknown sensor (no range, no labels).
std::optional<StageSliderRange> StageSlider(int sensor);

}  // namespace quillon
