#pragma once
// The single settings commands of an apply and the distance option. Builders
// are pure (profile and configuration in, bytes out); the Send functions put
// the bytes on the wire with their waits and return the library's result.

#include <array>
#include <cstdint>

#include "data/app_config.h"
#include "data/profile_data.h"
#include "device/framing.h"

namespace quillon {

// Command codes.
inline constexpr std::uint8_t kCmdReportRate = 0x01;
inline constexpr std::uint8_t kCmdButtonMode = 0x02;
inline constexpr std::uint8_t kCmdDistanceOption = 0x03;
inline constexpr std::uint8_t kCmdLiftOff = 0x04;
inline constexpr std::uint8_t kCmdRangeFlags = 0x07;
inline constexpr std::uint8_t kCmdCurrentStage = 0x0B;
inline constexpr std::uint8_t kCmdLightColor = 0x0C;
inline constexpr std::uint8_t kCmdLightMode = 0x0D;
inline constexpr std::uint8_t kCmdColorTable = 0x10;
inline constexpr std::uint8_t kCmdDpiStages = 0x11;
inline constexpr std::uint8_t kCmdKeyMap = 0x12;
inline constexpr std::uint8_t kCmdPage = 0x13;

// Register 3 read: request 83 ... 7C, reply prototype 8B ... 74.
inline constexpr Command kRegister3Request = {0x83, 0, 0, 0, 0, 0, 0, 0x7C};
inline constexpr Command kRegister3Prototype = {0x8B, 0, 0, 0, 0, 0, 0, 0x74};

inline constexpr int kCycleColorTable = 0;
inline constexpr int kStageColorTable = 1;
inline constexpr int kRecoilColorTable = 3;

// Report interval in ms for a reportRate option (0..3 -> 8, 4, 2, 1; else 2).
std::uint8_t ReportRateCode(std::int32_t reportRate);

Command ReportRateCommand(const ProfileData& profile);
Command ButtonModeCommand(const ProfileData& profile);
Command CurrentStageCommand(const ProfileData& profile);
Command LightColorCommand(const ProfileData& profile);
Command LightModeCommand(const ProfileData& profile);
Command LiftOffCommand(const ProfileData& profile, const AppConfig& config);
// Command 0x03 from the register-3 reply: bytes 1, 2, 5, 6 kept, bit 3 of
// byte 3 from distanceOption, byte 4 = 0x40.
Command DistanceOptionCommand(const Command& register3, std::int32_t distanceOption);
Command ColorTableHeader(int table);
// The eight colours of table 0 (cycleColors) or 1 (stageColors) as R, G, B.
std::array<std::uint8_t, 24> ColorTablePayload(const ProfileData& profile, int table);

int SendReportRate(DeviceContext& device, const ProfileData& profile);
int SendButtonMode(DeviceContext& device, const ProfileData& profile);
int SendCurrentStage(DeviceContext& device, const ProfileData& profile);
int SendLightColor(DeviceContext& device, const ProfileData& profile);
int SendLightMode(DeviceContext& device, const ProfileData& profile);
// Header and payload, 20 ms after each; the result of WriteUSB.
int SendColorTable(DeviceContext& device, const ProfileData& profile, int table);
// Sent only when the mouse has a lift-off setting (distance != 0); the 20 ms
// wait follows either way. 0 when not sent.
int SendLiftOff(DeviceContext& device, const ProfileData& profile, const AppConfig& config);
// Reads register 3 and writes it back with the distance option; the read and
// the write are one exchange no other thread can cut into. When the register
// cannot be read nothing is written (0): its other bytes would be lost.
int SendDistanceOption(DeviceContext& device, std::int32_t distanceOption);

}  // namespace quillon
