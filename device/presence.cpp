/*
 * Turns device-library notifications into state changes on DeviceContext and the active profile,
 * and returns a DeviceEventResult for the caller to act on. Start-up binds or reuses the library,
 * opens the monitor and the mouse, then sends the distance option. Presence messages are
 * translated into the device-event form, so arrival and removal go through the same dispatcher as
 * the mouse's own changes. deviceState makes a repeated arrival or removal do nothing. Changes of
 * stage, report rate and button mode are range-checked and stored 0-based.
 */
#include "device/presence.h"

#include "device/framing.h"
#include "device/settings_commands.h"

namespace quillon {
namespace {

DeviceEventResult Arrive(DeviceContext& device, const ProfileData& activeProfile) {
    DeviceEventResult result;
    // An arrival while the state is already open changes nothing and reports nothing.
    if (device.deviceState.load() == kDeviceOpen) {
        return result;  // a repeated arrival
    }
    Wait(waits::kArrival);
    // The state turns open before the report device is tried, so `arrived` is true even when
    // opening fails, and deviceReady is then left as it was.
    device.deviceState = kDeviceOpen;
    result.arrived = true;
    CallEntry(device.library.Open_FeatureDevice);
    // Only the report device's result decides whether the mouse counts as opened; the feature
    // device's result is ignored.
    if (CallEntry(device.library.Open_ReportDevice) != 0) {
        device.deviceReady = 1;
        result.opened = true;
        SendDistanceOption(device, activeProfile.distanceOption);
    }
    return result;
}

DeviceEventResult Remove(DeviceContext& device) {
    DeviceEventResult result;
    if (device.deviceState.load() == kDeviceRemoved) {
        return result;  // a repeated removal
    }
    // The feature device is closed before the state change and the report device after it; neither
    // result is checked.
    CallEntry(device.library.Close_FeatureDevice);
    device.deviceState = kDeviceRemoved;
    CallEntry(device.library.Close_ReportDevice);
    device.deviceReady = 0;
    result.removed = true;
    return result;
}

// Report interval in ms -> reportRate option; -1 for an interval without one.
int ReportRateFromInterval(int interval) {
    // The inverse of ReportRateCode for its four codes: an event of 4 ms gives option 1, which
    // ReportRateCode turns back into 4.
    switch (interval) {
        case 1:
            return 3;
        case 2:
            return 2;
        case 4:
            return 1;
        case 8:
            return 0;
        default:
            return -1;
    }
}

}  // namespace

StartupResult OpenDeviceAtStartup(DeviceContext& device, const AppConfig& config,
                                  std::int32_t distanceOption, sys::WindowHandle mainWindow,
                                  const FirmwareCheckHooks& hooks,
                                  const std::filesystem::path& libraryFolder) {
    const bool loaded = BindDeviceLibrary(device.library, libraryFolder);
    StartupResult result = StartBoundDevice(device, config, distanceOption, mainWindow, hooks);
    // Replaces the Loaded() test made inside StartBoundDevice with the binding's own result.
    result.loaded = loaded;
    return result;
}

StartupResult StartBoundDevice(DeviceContext& device, const AppConfig& config,
                               std::int32_t distanceOption, sys::WindowHandle mainWindow,
                               const FirmwareCheckHooks& hooks) {
    StartupResult result;
    result.loaded = device.library.module.Loaded();
    DeviceLibrary& lib = device.library;
    CallEntry(lib.Set_VIDPID, config.vid, config.pid);
    CallEntry(lib.Open_DevMonitor, mainWindow, kDeviceEventMessage, kPresenceMessage);
    CallEntry(lib.Open_FeatureDevice);
    const int opened = CallEntry(lib.Open_ReportDevice);
    // Set before the open result is checked, so deviceReady is 1 on both paths.
    device.deviceReady = 1;
    if (opened == 0) {
        device.deviceState = kDeviceNotFound;
        return result;
    }
    device.deviceState = kDeviceOpen;
    result.opened = true;
    SendDistanceOption(device, distanceOption);
    // A firmware check returning 0 ends the program; without updateCheck the check is not made at
    // all.
    if (config.updateCheck && CheckFirmwareVersion(device, config, hooks) == 0) {
        result.endProgram = true;
    }
    return result;
}

DeviceEventResult OnPresenceMessage(DeviceContext& device, std::uintptr_t wParam,
                                    ProfileData& activeProfile) {
    // Maps wParam 1 to the arrival value 1 and 0 to the removal value 2; anything else becomes 0,
    // which OnDeviceEvent ignores.
    const std::intptr_t value = wParam == 1 ? 1 : wParam == 0 ? 2 : 0;
    return OnDeviceEvent(device, kEventPresence, value, activeProfile);
}

DeviceEventResult OnDeviceEvent(DeviceContext& device, std::uintptr_t wParam, std::intptr_t lParam,
                                ProfileData& activeProfile) {
    // Only the low 16 bits of each word count. Presence is matched on the whole kind, other events
    // on its high byte: wParam 0x0705 is event 0x07.
    const auto kind = static_cast<std::uint16_t>(wParam & 0xFFFF);
    const auto value = static_cast<int>(static_cast<std::uintptr_t>(lParam) & 0xFFFF);
    if (kind == kEventPresence) {
        if (value == 1) {
            return Arrive(device, activeProfile);
        }
        if (value == 2) {
            return Remove(device);
        }
        return {};
    }
    DeviceEventResult result;
    switch (static_cast<std::uint8_t>(kind >> 8)) {
        case kEventDpiStage:
            // The mouse reports stages 1..8 and they are stored 0-based, so value 3 sets
            // currentStage 2 and indicatorValue stageDpi[2].
            if (value >= 1 && value <= 8) {
                activeProfile.currentStage = value - 1;
                result.stage = value - 1;
                result.indicatorValue = activeProfile.stageDpi[value - 1];
                result.saveProfiles = true;
            }
            break;
        case kEventReportRate:
            // Intervals without a report-rate option (3, 5, 6, 7 ms) are
            // ignored: storing them would make the next apply send another rate.
            if (const int rate = ReportRateFromInterval(value); rate >= 0) {
                activeProfile.reportRate = rate;
                result.reportRate = rate;
                result.saveProfiles = true;
            }
            break;
        case kEventButtonMode:
            // Value 1 or 2 becomes buttonMode 0 or 1; anything else leaves the profile untouched
            // and saveProfiles false.
            if (value == 1 || value == 2) {
                activeProfile.buttonMode = value - 1;
                result.buttonMode = value - 1;
                result.saveProfiles = true;
            }
            break;
        default:
            break;
    }
    return result;
}

}  // namespace quillon
