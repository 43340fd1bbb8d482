#pragma once
// The records as JSON: every field by its field name, colours as integers
// (0x00BBGGRR), names as UTF-8 strings.

#include <nlohmann/json.hpp>

#include "data/app_config.h"
#include "data/profile_data.h"
#include "platform/device_library/pelmont.h"

namespace quillon::ctl {

using Json = nlohmann::ordered_json;

// vid, pid, sensor, distance, distanceMin, distanceMax, verH, verL,
// updateCheck, buttonTable (32 x 5), distanceValues (8).
Json AppConfigToJson(const AppConfig& config);

// Every header field, then `buttons`: 32 objects with the slot fields, the
// function's menu name (null when no menu item selects the code), and the
// first `stepCount` actions and bullets (the copies that carry meaning).
// Reserved header fields appear under their offset names; the reserved areas
// of the slots, always zero, do not.
Json ProfileToJson(const ProfileData& profile);
Json ButtonToJson(const ButtonFunction& slot);

// Every field of the simulated mouse's state under its own name, in order:
// numbers as numbers, byte arrays as lists of numbers, keyMap and pages as
// lists of hex strings (one per page).
Json SimStateToJson(const PelmontSimState& state);

}  // namespace quillon::ctl
