#pragma once
// The ranges the pages can show for the settings of a profile, and the
// mending of a record that came from a file (a profile list read at start,
// an imported .pbin) into them. A damaged or foreign file may hold values no
// control can show; mended, what the pages show is what is sent to the mouse
// and to the desktop. Values already in range are never changed.

#include <optional>

#include "data/app_config.h"
#include "data/data_files.h"
#include "data/profile_data.h"
#include "data/sensors.h"

namespace quillon {

// Slider ranges of the layouts (performance.xml, light.xml); the page tests
// hold the layouts to them.
inline constexpr int kMinPointerSpeed = 1;
inline constexpr int kMaxPointerSpeed = 11;
inline constexpr int kMinScrollLines = 1;
inline constexpr int kMaxScrollLines = 20;
inline constexpr int kMinDoubleClickSpeed = 1;
inline constexpr int kMaxDoubleClickSpeed = 11;
inline constexpr int kMinKeyResponse = 1;
inline constexpr int kMaxKeyResponse = 20;
inline constexpr int kMinLightBrightness = 0;
inline constexpr int kMaxLightBrightness = 255;
inline constexpr int kMinLightSpeed = 1;
inline constexpr int kMaxLightSpeed = 4;
inline constexpr int kMinLightLength = 1;
inline constexpr int kMaxLightLength = 4;

// Options and modes the pages offer.
inline constexpr int kReportRateOptionCount = 4;
inline constexpr int kLightModeCount = 12;
// liftOffLevel indexes the eight configured distance values.
inline constexpr int kMaxLiftOffLevel = 7;

// What depends on the installation: the sensor's stage slider (none for a
// sensor the program does not know) and the lift-off slider.
struct ProfileRanges {
    std::optional<StageSliderRange> stages;
    int liftOffMin = 0;
    int liftOffMax = kMaxLiftOffLevel;
};
ProfileRanges PageRanges(const AppConfig& config);

// Brings every shown and sent setting into its range: stage count 1-8, the
// current stage within the count, report rate 0-3 (else 500 reports per
// second, as the mouse would be sent), button set 0 or 1, lighting mode 0-11
// (else the default mode), colour mode 0 or 1, the sliders' values clamped
// (stage values to the sensor's slider, key response, pointer, wheel,
// double-click, brightness, speed, length), the distance option 0 or 1 and,
// while it is on, the lift-off level within the slider. A lift-off level with
// the option off is left as stored (the slider is hidden; a new profile's 16
// sends no distance). True when something changed.
bool FitProfileToRanges(ProfileData& profile, const ProfileRanges& ranges);
// Every record of a loaded set (the list, the applied copy and the template
// of new profiles). True when something changed.
bool FitProfileSetToRanges(ProfileSet& set, const ProfileRanges& ranges);

}  // namespace quillon
