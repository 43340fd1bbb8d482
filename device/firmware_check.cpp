/*
 * Reads the mouse's firmware version and compares it with the configured one. When they differ and
 * the user agrees, it starts the updater and tells the caller to end. Every other path returns 1,
 * so start-up goes on.
 */
#include "device/firmware_check.h"

#include "platform/system/debug_output.h"
#include "platform/system/paths.h"

namespace quillon {

std::filesystem::path UpdaterPath(const std::filesystem::path& programFolder) {
    const std::filesystem::path base = programFolder.empty() ? sys::ProgramFolder() : programFolder;
    return base / "Update" / "Quendrix";
}

FirmwareVersion ReadFirmwareVersion(DeviceContext& device) {
    FirmwareVersion version;
    int result = 0;
    const Command reply =
        ReadBack(device, kVersionRequest, kVersionPrototype, &result, waits::kVersionRequest);
    // On a failed read the version stays unanswered, with both bytes 0.
    if (result == 0) {
        return version;
    }
    version.answered = true;
    // The version sits in bytes 1 and 2 of the reply.
    version.high = reply[1];
    version.low = reply[2];
    return version;
}

int CheckFirmwareVersion(DeviceContext& device, const AppConfig& config,
                         const FirmwareCheckHooks& hooks) {
    const FirmwareVersion version = ReadFirmwareVersion(device);
    if (!version.answered) {
        return 1;
    }
    sys::DebugTrace("m_iVer_H: %02x, m_iVer_L: %02x, iVer_H: %02x, iVer_L: %02x\r\n",
                    static_cast<unsigned>(config.m_iVer_H), static_cast<unsigned>(config.m_iVer_L),
                    version.high, version.low);
    // This 30 ms wait runs only after a reply, since the unanswered case has already returned.
    Wait(waits::kVersionReply);
    if (config.m_iVer_H == version.high && config.m_iVer_L == version.low) {
        return 1;
    }
    if (!hooks.askUpdate || hooks.askUpdate() != 1) {
        return 1;
    }
    const std::filesystem::path updater = UpdaterPath(hooks.programFolder);
    const sys::LaunchResult launched =
        hooks.launch ? hooks.launch(updater) : sys::LaunchDetached(updater);
    if (!launched.started) {
        sys::DebugTrace("updater not started, going on: %s\r\n", launched.message.c_str());
        return 1;
    }
    return 0;
}

}  // namespace quillon
