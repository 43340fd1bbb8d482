#pragma once
// Defaults of a new profile.

#include <array>

#include "data/profile_data.h"

namespace quillon {

// Red, green, blue, yellow, magenta, cyan, orange, white (0x00BBGGRR).
inline constexpr std::array<Colour, kStageCount> kDefaultColours = {
    0x000000FF, 0x0000FF00, 0x00FF0000, 0x0000FFFF, 0x00FF00FF, 0x00FFFF00, 0x000080FF, 0x00FFFFFF,
};

// Fills a record the caller has cleared to zero with the defaults for
// `sensor`. Leaves `name`, `distanceOption` and the zero reserved areas alone.
void ApplyProfileDefaults(ProfileData& profile, int sensor);

// A zero record with the defaults applied and `name` stored (at most 49 units).
ProfileData MakeDefaultProfile(int sensor, std::u16string_view name = {});

}  // namespace quillon
