#pragma once
// Device presence and the mouse's own changes: start-up, arrival and removal
// (message 1326) and device events (message 1325). Events change the active
// profile and report what changed; showing it is the caller's business.

#include <cstdint>
#include <optional>

#include "data/app_config.h"
#include "data/profile_data.h"
#include "device/device_library.h"
#include "device/firmware_check.h"

namespace quillon {

// Posted to the main window when the mouse changed its DPI stage: wParam 0,
// lParam the stage's DPI value (the DPI indicator shows it).
inline constexpr std::uint32_t kDpiIndicatorMessage = 1129;

// Device event kinds (high byte of the low 16 bits of wParam).
inline constexpr std::uint16_t kEventPresence = 0x7F00;
inline constexpr std::uint8_t kEventDpiStage = 0x07;
inline constexpr std::uint8_t kEventReportRate = 0x05;
inline constexpr std::uint8_t kEventButtonMode = 0x08;

struct DeviceEventResult {
    bool arrived = false;              // an arrival was handled (deviceState became 1)
    bool opened = false;               // ... and the mouse opened (deviceReady 1)
    bool removed = false;              // a removal was handled: hide the main window
    std::optional<int> stage;          // new currentStage: select its stage button
    std::intptr_t indicatorValue = 0;  // lParam of 1129 when `stage` is set
    std::optional<int> reportRate;     // new reportRate: select its option
    std::optional<int> buttonMode;     // new buttonMode: show that button set
    bool saveProfiles = false;         // the active profile changed: write profile.bin

    bool Changed() const { return stage || reportRate || buttonMode; }
};

struct StartupResult {
    bool loaded = false;      // the library loaded
    bool opened = false;      // the mouse is open (deviceState 1)
    bool endProgram = false;  // the updater was started: the program ends
};

// The device part of start-up: bind the library from `libraryFolder` (the
// program folder when empty), set the ids, open the monitor towards
// `mainWindow`, open the mouse, send the distance option and, when
// configured, check the firmware. deviceReady becomes 1 whatever the result.
StartupResult OpenDeviceAtStartup(DeviceContext& device, const AppConfig& config,
                                  std::int32_t distanceOption, sys::WindowHandle mainWindow,
                                  const FirmwareCheckHooks& hooks,
                                  const std::filesystem::path& libraryFolder = {});

// The same on an already bound library (start-up steps after the binding).
StartupResult StartBoundDevice(DeviceContext& device, const AppConfig& config,
                               std::int32_t distanceOption, sys::WindowHandle mainWindow,
                               const FirmwareCheckHooks& hooks);

// Message 1326: wParam 1 arrival, 0 removal, anything else nothing.
DeviceEventResult OnPresenceMessage(DeviceContext& device, std::uintptr_t wParam,
                                    ProfileData& activeProfile);
// Message 1325 (and presence as kind 0x7F00). Arrival waits 500 ms on the
// program's clock before opening.
DeviceEventResult OnDeviceEvent(DeviceContext& device, std::uintptr_t wParam, std::intptr_t lParam,
                                ProfileData& activeProfile);

}  // namespace quillon
