// What the mouse answers and reports, arbitrary: the register-3 reply the
// distance option is built from, the version reply of the firmware check, and
// the input reports, presence and device event messages that change the
// profile in force. The command built from a reply is always well formed, and
// events leave the profile's fields in their ranges. Input: device_replies.h.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "data/profile_defaults.h"
#include "device/firmware_check.h"
#include "device/presence.h"
#include "device/settings_commands.h"
#include "fuzz/device_replies.h"
#include "fuzz/fuzz_support.h"
#include "platform/device_library/backend.h"

namespace {

using namespace quillon;

struct Mouse {
    const std::uint8_t* data;
    std::size_t size;
    int reads = 0;
    int sent = 0;
};

void Check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static sys::VirtualClock clock;
    sys::ScopedClock useClock(clock);
    Mouse mouse{data, size};
    DeviceContext device;
    DeviceLibrary& lib = device.library;
    lib.Set_VIDPID = [](std::uint32_t, std::uint32_t) { return 1; };
    lib.Open_DevMonitor = [](sys::WindowHandle, std::uint32_t, std::uint32_t) { return 1; };
    lib.Open_FeatureDevice = [] { return 1; };
    lib.Open_ReportDevice = [] { return 1; };
    lib.Close_FeatureDevice = [] { return 1; };
    lib.Close_ReportDevice = [] { return 1; };
    lib.SetFeature = [&mouse](unsigned char* bytes, int length) {
        Check(length == 8);
        unsigned sum = 0;
        for (int i = 0; i < 8; ++i) {
            sum += bytes[i];
        }
        Check((sum & 0xFF) == 0xFF);
        if (bytes[0] == kCmdDistanceOption) {
            Check(bytes[4] == 0x40);
            ++mouse.sent;
        }
        return 1;
    };
    // The first read gets bytes 0-7, the second 8-15; the reply replaces the
    // buffer as a mouse's would.
    lib.GetFeature = [&mouse](unsigned char* buffer, int length) {
        const std::size_t at = fuzz::kReplySize * static_cast<std::size_t>(mouse.reads++ % 2);
        if (length != 8 || mouse.size < at + fuzz::kReplySize) {
            return 0;
        }
        std::memcpy(buffer, mouse.data + at, fuzz::kReplySize);
        return 1;
    };

    AppConfig config = fuzz::ShippedConfig();
    config.m_iVer_H = 1;
    config.m_iVer_L = 0;
    config.updateCheck = true;
    FirmwareCheckHooks hooks;
    hooks.askUpdate = [] { return 1; };
    hooks.launch = [](const std::filesystem::path&) { return sys::LaunchResult{false, 2, "no"}; };
    ProfileData profile = MakeDefaultProfile(3335, u"p");
    profile.distanceOption = size > 0 ? data[0] & 1 : 0;
    const StartupResult start = StartBoundDevice(device, config, profile.distanceOption, 0, hooks);
    Check(start.opened && !start.endProgram);

    for (std::size_t at = 2 * fuzz::kReplySize; at + 3 <= size; at += 3) {
        const std::uint8_t* e = data + at;
        DeviceEventResult result;
        if (e[0] == fuzz::kEventInputReport) {
            pelmont::MouseEvent event;
            if (pelmont::DecodeInputReport(e + 1, 2, event)) {
                result = OnDeviceEvent(device, event.kind, event.value, profile);
            }
        } else if (e[0] == fuzz::kEventPresence) {
            result = OnPresenceMessage(device, e[1], profile);
        } else if (e[0] == fuzz::kEventMessage) {
            result = OnDeviceEvent(device, static_cast<std::uintptr_t>(e[1]) << 8, e[2], profile);
        }
        Check(profile.currentStage >= 0 && profile.currentStage < 8);
        Check(profile.reportRate >= 0 && profile.reportRate <= 3);
        Check(profile.buttonMode == 0 || profile.buttonMode == 1);
        if (result.stage) {
            Check(result.indicatorValue == profile.stageDpi[*result.stage]);
        }
    }
    return 0;
}
