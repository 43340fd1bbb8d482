#pragma once
// The installation configuration, read once from Data.ini beside the program,
// and the default profile image Data/Default.pbin.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "data/profile_data.h"
#include "platform/system/ini.h"
#include "platform/system/paths.h"

namespace quillon {

struct AppConfig {
    std::uint32_t vid = 0x04D9;
    std::uint32_t pid = 0xA09F;
    std::int32_t sensor = -1;
    std::int32_t distance = -1;  // 0: the mouse has no lift-off setting
    std::int32_t distanceMin = 0;
    std::int32_t distanceMax = 0;
    std::int32_t m_iVer_H = -1;  // expected firmware version
    std::int32_t m_iVer_L = -1;
    bool updateCheck = true;
    // Entry i from [BUTTON] key i+1; byte 4 == 1 sends the profile's own
    // function, otherwise bytes 0-3 are sent instead.
    std::array<std::array<std::uint8_t, 5>, 32> buttonTable{};
    std::array<std::uint8_t, 8> distanceValues{};  // indexed by liftOffLevel

    friend bool operator==(const AppConfig&, const AppConfig&) = default;
};

// Paths beside the program.
std::filesystem::path AppConfigPath(const std::filesystem::path& programFolder);
std::filesystem::path DefaultProfilePath(const std::filesystem::path& programFolder);

// Reads Data.ini from `programFolder`; never fails (missing file, section or
// key keep the defaults). When `defaultProfile` is given, the default profile
// image is read into it at its place in the order (after the button table).
AppConfig ReadAppConfig(const std::filesystem::path& programFolder = sys::ProgramFolder(),
                        ProfileData* defaultProfile = nullptr);
// The same from an already parsed file (no default profile, no trace).
AppConfig ParseAppConfig(const sys::IniFile& ini);

// The first 56528 bytes of Data/Default.pbin; zero where the file is missing or
// shorter. Never fails.
ProfileData ReadDefaultProfile(const std::filesystem::path& programFolder = sys::ProgramFolder());
ProfileData ParseDefaultProfile(std::span<const std::byte> bytes);

}  // namespace quillon
