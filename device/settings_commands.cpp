/*
 * Builds the eight-byte settings commands from profile and configuration fields and sends them
 * through the framing layer. The builders only translate: 0-based profile values become the
 * device's 1-based codes, and colours are split into red, green and blue bytes from the low end.
 * Out-of-range inputs fall back to fixed codes or to zero. Each Send function pairs one builder
 * with its wait. The distance option alone is a read-modify-write of register 3, done under the
 * device's transfer mutex.
 */
#include "device/settings_commands.h"

#include <mutex>

#include "platform/system/debug_output.h"

namespace quillon {
namespace {

// Keeps the low byte only, e.g. 0x1234 gives 0x34.
std::uint8_t Low(std::int64_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
// Colour holds red in its lowest byte, green in the next and blue in the third: 0x00336699 splits
// into red 0x99, green 0x66 and blue 0x33.
std::uint8_t Red(Colour c) {
    return static_cast<std::uint8_t>(c & 0xFF);
}
std::uint8_t Green(Colour c) {
    return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
std::uint8_t Blue(Colour c) {
    return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

}  // namespace

std::uint8_t ReportRateCode(std::int32_t reportRate) {
    switch (reportRate) {
        case 0:
            return 8;
        case 1:
            return 4;
        case 2:
            return 2;
        case 3:
            return 1;
        default:
            // An unknown option falls back to the 2 ms code, the same as option 2.
            return 2;
    }
}

Command ReportRateCommand(const ProfileData& profile) {
    return BuildCommand(kCmdReportRate, ReportRateCode(profile.reportRate));
}

Command ButtonModeCommand(const ProfileData& profile) {
    // Widened before the +1 so a large value cannot overflow. The device counts modes from 1, so
    // buttonMode 1 is sent as 2.
    return BuildCommand(kCmdButtonMode, Low(std::int64_t{profile.buttonMode} + 1));
}

Command CurrentStageCommand(const ProfileData& profile) {
    // currentStage 0 is sent as stage 1, matching the 1-based stages that OnDeviceEvent reads
    // back.
    return BuildCommand(kCmdCurrentStage, Low(std::int64_t{profile.currentStage} + 1));
}

Command LightColorCommand(const ProfileData& profile) {
    const Colour c = profile.lightColor;
    return BuildCommand(kCmdLightColor, Red(c), Green(c), Blue(c));
}

Command LightModeCommand(const ProfileData& profile) {
    // Speed and length are inverted against 4, so lightSpeed 1 gives s = 3. colorMode 1 is sent as
    // 2, and the other colour modes are unchanged.
    const std::int64_t s = 4 - std::int64_t{profile.lightSpeed};
    const std::int64_t l = 4 - std::int64_t{profile.lightLength};
    const std::int64_t c = profile.colorMode == 1 ? 2 : profile.colorMode;
    const std::int64_t brightness = profile.lightBrightness;
    const std::int64_t speed = profile.lightSpeed;
    std::int64_t b2 = 0;
    std::int64_t b3 = 0;
    // Each mode fills bytes 2 and 3 with its own pair of parameters; modes not listed send both as
    // 0.
    switch (profile.lightMode) {
        case 1:
        case 5:
        case 11:
            b2 = brightness;
            b3 = c;
            break;
        case 2:
            b2 = speed;
            b3 = c;
            break;
        case 3:
        case 4:
            b2 = speed;
            b3 = brightness;
            break;
        case 6:
        case 7:
            b2 = l;
            b3 = c;
            break;
        case 8:
            b2 = brightness;
            b3 = c != 0 ? 1 : 0;
            break;
        case 9:
            b2 = brightness;
            // Mode 9 packs s into the high nibble and the colour mode into the low one: lightSpeed
            // 1 and colorMode 1 give s = 3 and c = 2, so byte 3 is 0x32.
            b3 = ((s * 16) & 0xFF) | (c & 0xFF);
            break;
        case 10:
            b2 = brightness;
            b3 = s;
            break;
        default:  // 0 and unknown modes
            break;
    }
    return BuildCommand(kCmdLightMode, Low(profile.lightMode), Low(b2), Low(b3));
}

Command LiftOffCommand(const ProfileData& profile, const AppConfig& config) {
    const std::int32_t level = profile.liftOffLevel;
    const std::uint8_t distance =
        level >= 0 && level <= 7 ? config.distanceValues[static_cast<std::size_t>(level)] : 0;
    return BuildCommand(kCmdLiftOff, distance, profile.keyResponse);
}

Command DistanceOptionCommand(const Command& register3, std::int32_t distanceOption) {
    // Starts from the register-3 reply, so the mouse's other bytes are written back as they were
    // read.
    Command command = register3;
    command[0] = kCmdDistanceOption;
    // Only bit 3 of byte 3 changes: it is set for option 1 and cleared for any other value, so
    // 0x0D becomes 0x05 for option 0.
    command[3] = static_cast<std::uint8_t>((command[3] & ~0x08) | (distanceOption == 1 ? 0x08 : 0));
    command[4] = 0x40;
    // Sealed last, once every byte is final.
    Seal(command);
    return command;
}

Command ColorTableHeader(int table) {
    return BuildCommand(kCmdColorTable, Low(table), 0x18);
}

std::array<std::uint8_t, 24> ColorTablePayload(const ProfileData& profile, int table) {
    // Any table other than kStageColorTable, kRecoilColorTable included, takes cycleColors.
    const Colour* colours = table == kStageColorTable ? profile.stageColors : profile.cycleColors;
    std::array<std::uint8_t, 24> payload{};
    // Colour i fills bytes 3i to 3i+2, so colour 2 lands in bytes 6, 7 and 8.
    for (std::size_t i = 0; i < kStageCount; ++i) {
        payload[3 * i] = Red(colours[i]);
        payload[3 * i + 1] = Green(colours[i]);
        payload[3 * i + 2] = Blue(colours[i]);
    }
    return payload;
}

int SendReportRate(DeviceContext& device, const ProfileData& profile) {
    return SendCommandAndWait(device, ReportRateCommand(profile), waits::kSettingsCommand);
}

int SendButtonMode(DeviceContext& device, const ProfileData& profile) {
    return SendCommandAndWait(device, ButtonModeCommand(profile), waits::kSettingsCommand);
}

int SendCurrentStage(DeviceContext& device, const ProfileData& profile) {
    return SendCommandAndWait(device, CurrentStageCommand(profile), waits::kSettingsCommand);
}

int SendLightColor(DeviceContext& device, const ProfileData& profile) {
    return SendCommandAndWait(device, LightColorCommand(profile), waits::kSettingsCommand);
}

int SendLightMode(DeviceContext& device, const ProfileData& profile) {
    return SendCommandAndWait(device, LightModeCommand(profile), waits::kSettingsCommand);
}

int SendColorTable(DeviceContext& device, const ProfileData& profile, int table) {
    const auto payload = ColorTablePayload(profile, table);
    return SendBlock(device, ColorTableHeader(table), payload, kColorTableWaits);
}

int SendLiftOff(DeviceContext& device, const ProfileData& profile, const AppConfig& config) {
    int result = 0;
    // With distance 0 nothing is sent and 0 is returned; the wait below runs on both paths.
    if (config.distance != 0) {
        result = SendCommand(device, LiftOffCommand(profile, config));
    }
    Wait(waits::kLiftOff);
    return result;
}

int SendDistanceOption(DeviceContext& device, std::int32_t distanceOption) {
    int result = 0;
    {
        // Held across the read and the write so no other transfer can land between reading the
        // register and writing it back; the return below releases it too.
        std::lock_guard lock(device.transferMutex);
        int read = 0;
        const Command register3 = ReadBack(device, kRegister3Request, kRegister3Prototype, &read);
        // The command writes the whole register back. Without its bytes it
        // would put zeros over the mouse's own settings in it, so a failed
        // read writes nothing; the next exchange sets the option.
        if (read == 0 || register3[0] != kRegister3Prototype[0]) {
            sys::DebugTrace("register 3 was not read; the distance option is not sent\r\n");
            return 0;
        }
        result = SendCommand(device, DistanceOptionCommand(register3, distanceOption));
    }
    // The settings wait runs only after a successful write, and outside the lock, so other threads
    // can transfer meanwhile.
    if (result != 0) {
        Wait(waits::kSettingsCommand);
    }
    return result;
}

}  // namespace quillon
