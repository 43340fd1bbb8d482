/*
 * Turns each DPI stage value into the one-byte code the configured sensor expects, and sends the
 * eight codes as one block after the stage header; it also builds and sends the range flag
 * command. EncodeStages walks the stages in order and passes each code on to the next stage. That
 * lets a disabled stage, on the sensors that read enable flags, reuse the code before it. A sensor
 * not listed here gets 0 for every enabled stage.
 */
#include "device/dpi_encoding.h"

#include <algorithm>

#include "device/settings_commands.h"

namespace quillon {
namespace {

// Sensor 3335: codes of the values 1 to 160 (index 0 is value 1).
constexpr std::array<std::uint8_t, 160> kDpi3335Table = {
    0,   2,   3,   4,   5,   6,   7,   9,   10,  11,  12,  13,  14,  16,  17,  18,  19,  20,
    22,  23,  24,  25,  26,  27,  29,  30,  31,  32,  33,  35,  37,  38,  39,  40,  41,  42,
    44,  45,  46,  47,  48,  50,  51,  52,  53,  54,  56,  57,  58,  59,  60,  62,  63,  64,
    65,  66,  68,  69,  70,  71,  72,  74,  75,  76,  77,  78,  80,  81,  82,  83,  84,  86,
    87,  88,  89,  90,  92,  93,  94,  95,  96,  98,  99,  100, 101, 102, 104, 105, 106, 107,
    108, 110, 111, 112, 113, 114, 116, 117, 118, 119, 120, 122, 123, 124, 125, 126, 128, 129,
    130, 131, 132, 134, 135, 136, 137, 138, 140, 141, 142, 143, 144, 146, 147, 148, 149, 150,
    152, 153, 154, 155, 156, 158, 159, 160, 161, 162, 164, 165, 166, 167, 168, 170, 171, 172,
    173, 174, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189};

// Keeps the low eight bits, so a value of 300 gives 44 (300 - 256).
std::uint8_t Low(std::int64_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

bool LooksAtEnableFlags(int sensor) {
    return sensor == 3325 || sensor == 36 || sensor == 3050 || sensor == 5050;
}

// Two halves: up to `limit` the value less `offset`; above it half the value
// less `halfOffset`, marked with `mark`. Wide arithmetic: no value can overflow.
std::uint8_t Split(std::int64_t v, std::int64_t limit, std::int64_t offset, std::int64_t halfOffset,
                   std::uint8_t mark) {
    // For sensor 37 (limit 60, offsets 1, mark 0x40) a value of 100 gives 100 / 2 - 1 = 49, then
    // 49 | 0x40 = 0x71; a value of 40 gives 39.
    if (v > limit) {
        return static_cast<std::uint8_t>(Low(v / 2 - halfOffset) | mark);
    }
    return Low(v - offset);
}

std::uint8_t EncodeEnabled(int sensor, std::int64_t v) {
    switch (sensor) {
        case 3325:
            return Split(v, 50, 1, 1, 0x40);
        case 36: {
            // Sensor 36 takes one off before the test, so 90 gives w = 89, which is above 40, and
            // 89 / 2 = 44, then 44 | 0x40 = 0x6C.
            const std::int64_t w = v - 1;
            return w > 40 ? static_cast<std::uint8_t>(Low(w / 2) | 0x40) : Low(w);
        }
        case 37:
            return Split(v, 60, 1, 1, 0x40);
        case 38:
            return Split(v, 80, 1, 1, 0x80);
        case 60:
            return Split(v, 120, 1, 1, 0x80);
        case 6400:
            return Split(v, 124, 2, 2, 0x80);
        case 3104:
            return Split(v, 106, 0, 0, 0x80);
        case 3333:
            return Split(v, 80, 0, 0, 0x80);
        case 3330:
            return Low(v - 1);
        case 3212:
            // Three ranges, tested from the top: 200 gives 200 / 3 = 66 | 0xC0 = 0xC2, 100 gives
            // 50 | 0x40 = 0x72, and 50 stays 50.
            if (v >= 127) {
                return static_cast<std::uint8_t>(Low(v / 3) | 0xC0);
            }
            if (v >= 64) {
                return static_cast<std::uint8_t>(Low(v / 2) | 0x40);
            }
            return Low(v);
        case 3327:
            if (v <= 62) {
                return Low(v);
            }
            if (v <= 124) {
                return static_cast<std::uint8_t>(Low(v / 2) | 0x40);
            }
            return static_cast<std::uint8_t>(Low(v / 3) | 0xC0);
        case 3335: {
            // Values outside 1..321 would index past the table: they take the
            // nearest end of it.
            const std::int64_t i = std::clamp<std::int64_t>(v <= 160 ? v : v / 2, 1, 160);
            // Above 160 the value is halved before the lookup, so 300 reads index 149.
            return kDpi3335Table[static_cast<std::size_t>(i - 1)];
        }
        case 3050:
            if (v >= 1 && v <= 8) {
                return Low(v);
            }
            if (v >= 9 && v <= 12) {
                return Low(0x45 + (v - 9));
            }
            return 0x06;
        case 5050:
            if (v >= 1 && v <= 10) {
                return Low(v);
            }
            if (v == 11) {
                return 0x01;
            }
            if (v >= 12 && v <= 17) {
                return Low(0x46 + (v - 12));
            }
            return 0x06;
        default:
            return 0;
    }
}

}  // namespace

std::uint8_t EncodeStage(int sensor, std::int32_t value, bool enabled, std::uint8_t previousCode) {
    // Only the sensors named in LooksAtEnableFlags mark a disabled stage, as the previous code
    // with bit 7 set. After 0x31 a disabled stage sends 0xB1, and a disabled stage 0 sends 0x80.
    // Other sensors encode the value whether the stage is enabled or not.
    if (!enabled && LooksAtEnableFlags(sensor)) {
        return static_cast<std::uint8_t>(previousCode | 0x80);
    }
    return EncodeEnabled(sensor, value);
}

std::array<std::uint8_t, kStageCount> EncodeStages(int sensor, const ProfileData& profile) {
    std::array<std::uint8_t, kStageCount> codes{};
    std::uint8_t previous = 0;
    for (std::size_t i = 0; i < kStageCount; ++i) {
        codes[i] = EncodeStage(sensor, profile.stageDpi[i], profile.stageEnabled[i] != 0, previous);
        // The stored code, not the raw value, carries forward, so a run of disabled stages all
        // repeat the last enabled stage's code with bit 7 set.
        previous = codes[i];
    }
    return codes;
}

Command DpiHeader(const ProfileData& profile) {
    // Byte 2 is the payload length, 8, matching the eight codes SendDpiStages sends after this
    // header.
    return BuildCommand(kCmdDpiStages, profile.stageCount, 0x08);
}

Command DpiRangeFlagsCommand(const ProfileData& profile) {
    std::uint8_t flags = 0;
    for (std::size_t i = 0; i < kStageCount; ++i) {
        // Example: stages 0 and 2 above 160 give flags 0x05.
        if (profile.stageDpi[i] > 160) {
            flags = static_cast<std::uint8_t>(flags | (1u << i));
        }
    }
    return BuildCommand(kCmdRangeFlags, 0, flags);
}

int SendDpiStages(DeviceContext& device, const ProfileData& profile, const AppConfig& config) {
    const auto codes = EncodeStages(config.sensor, profile);
    return SendBlock(device, DpiHeader(profile), codes, kDpiWaits);
}

int SendDpiRangeFlags(DeviceContext& device, const ProfileData& profile, const AppConfig& config) {
    int result = 0;
    // With distance 0 nothing is sent and the result stays 0, the same as a failed transfer, but
    // the 20 ms wait below still runs.
    if (config.distance != 0) {
        result = SendCommand(device, DpiRangeFlagsCommand(profile));
    }
    Wait(waits::kRangeFlags);
    return result;
}

}  // namespace quillon
