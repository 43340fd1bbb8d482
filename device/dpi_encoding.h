#pragma once
// DPI stages in the register format of the configured sensor: one byte per
// stage, sent after the 0x11 header as one data piece; and the range flags of
// sensor 3335.

#include <array>
#include <cstdint>

#include "data/app_config.h"
#include "data/profile_data.h"
#include "device/framing.h"

namespace quillon {

inline constexpr int kRangeFlagSensor = 3335;

// The code of one stage. `previousCode` is the code of the stage before it
// (0 for stage 0); it matters only for a disabled stage of the sensors that
// look at the enable flags (3325, 36, 3050, 5050).
std::uint8_t EncodeStage(int sensor, std::int32_t value, bool enabled, std::uint8_t previousCode);
// The codes of stages 0 to 7.
std::array<std::uint8_t, kStageCount> EncodeStages(int sensor, const ProfileData& profile);
// 11 stageCount 08 00 00 00 00 + checksum.
Command DpiHeader(const ProfileData& profile);
// 07 00 flags: bit i set when stage i is above 160.
Command DpiRangeFlagsCommand(const ProfileData& profile);

// Header (20 ms), then the codes in one piece (10 ms if sent); the WriteUSB
// result.
int SendDpiStages(DeviceContext& device, const ProfileData& profile, const AppConfig& config);
// Sent only when the mouse has a lift-off setting (distance != 0); 20 ms
// follow either way. 0 when not sent.
int SendDpiRangeFlags(DeviceContext& device, const ProfileData& profile, const AppConfig& config);

}  // namespace quillon
