#pragma once
// The firmware version check at start-up and the hand-off to the updater
// (<program folder>/Update/Quendrix, the updater's name on this platform).

#include <cstdint>
#include <filesystem>
#include <functional>

#include "data/app_config.h"
#include "device/framing.h"
#include "platform/system/launch.h"

namespace quillon {

inline constexpr Command kVersionRequest = {0x80, 0, 0, 0, 0, 0, 0, 0x7F};
inline constexpr Command kVersionPrototype = {0x80, 0, 0, 0, 0, 0, 0, 0};

struct FirmwareCheckHooks {
    // Asks the user whether to update ("warning_title_text", "update_fw_text");
    // 1 means yes. Unset: the answer is no.
    std::function<int()> askUpdate;
    // Starts the updater. Unset: sys::LaunchDetached.
    std::function<sys::LaunchResult(const std::filesystem::path&)> launch;
    // The folder whose Update/ holds the updater; empty: the program folder.
    std::filesystem::path programFolder;
};

std::filesystem::path UpdaterPath(const std::filesystem::path& programFolder = {});

struct FirmwareVersion {
    bool answered = false;
    std::uint8_t high = 0;
    std::uint8_t low = 0;
};
// The version exchange: request, 30 ms, reply.
FirmwareVersion ReadFirmwareVersion(DeviceContext& device);

// 1: the program goes on; 0: the updater was started and the program must
// end. When the updater cannot be started the program goes on (and says so in
// the debug output) rather than ending with nothing to update the mouse.
int CheckFirmwareVersion(DeviceContext& device, const AppConfig& config,
                         const FirmwareCheckHooks& hooks);

}  // namespace quillon
