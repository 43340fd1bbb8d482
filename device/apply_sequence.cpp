/*
 * Carries out one apply. RunApply picks the active profile from the snapshot and hands the changed
 * pointer, wheel and double-click fields to the desktop settings. It then records that profile as
 * the applied one, sends every setting to the mouse when the mouse is open, and saves the
 * snapshot. Unchanged desktop settings stay untouched only because of the comparison against the
 * previously applied profile. That comparison must therefore run before the applied profile is
 * overwritten.
 */
#include "device/apply_sequence.h"

#include "device/button_upload.h"
#include "device/dpi_encoding.h"
#include "device/settings_commands.h"

namespace quillon {

int PointerSpeedFromLevel(std::int32_t level) {
    // Levels 1 to 11 index this table; for example, level 6 gives 10. Level 0, level 12 or a
    // negative level falls back to 10.
    constexpr int kSpeeds[] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20};
    if (level >= 1 && level <= 11) {
        return kSpeeds[level - 1];
    }
    return 10;
}

void ApplyPointerSettings(const ProfileData& active, const ProfileData& applied,
                          sys::PointerSettings& settings) {
    if (active.doubleClickSpeed != applied.doubleClickSpeed) {
        // The value is computed in 64 bits so that a value read from a file cannot overflow. For
        // example, speed 6 gives 900 - 420 = 480, and speed 11 gives 130.
        const std::int64_t t = 900 - 70 * std::int64_t{active.doubleClickSpeed};
        settings.SetDoubleClickTime(static_cast<std::uint32_t>(t));
    }
    if (active.pointerSpeed != applied.pointerSpeed ||
        active.enhancePrecision != applied.enhancePrecision) {
        // A change to either field resends both acceleration and speed. With enhance off, the
        // acceleration sent is all zeros.
        settings.SetMouseAcceleration(active.enhancePrecision != 0 ? std::array<int, 3>{1, 6, 10}
                                                                   : std::array<int, 3>{0, 0, 0});
        settings.SetMouseSpeed(PointerSpeedFromLevel(active.pointerSpeed));
    }
    if (active.scrollLines != applied.scrollLines ||
        active.onePageScroll != applied.onePageScroll) {
        // With one-page scrolling on, kWheelScrollPage replaces the line count; otherwise the line
        // count is passed as it is.
        settings.SetWheelScrollLines(active.onePageScroll != 0
                                         ? sys::kWheelScrollPage
                                         : static_cast<std::uint32_t>(active.scrollLines));
    }
}

void SendProfile(DeviceContext& device, const ProfileData& profile, const AppConfig& config) {
    SendDistanceOption(device, profile.distanceOption);
    SendButtonMode(device, profile);
    SendReportRate(device, profile);
    SendCurrentStage(device, profile);
    SendLightColor(device, profile);
    SendLightMode(device, profile);
    SendColorTable(device, profile, kCycleColorTable);
    SendColorTable(device, profile, kStageColorTable);
    SendDpiStages(device, profile, config);
    UploadButtons(device, profile, config);
    SendLiftOff(device, profile, config);
    // Only the sensor equal to kRangeFlagSensor gets the range flags, and they are sent after
    // every other transfer.
    if (config.sensor == kRangeFlagSensor) {
        SendDpiRangeFlags(device, profile, config);
    }
}

const ProfileData* ActiveProfileOf(const ProfileSnapshot& snapshot) {
    if (snapshot.profiles.empty()) {
        return nullptr;
    }
    // An index past the end of the list falls back to the first profile instead of failing.
    const std::size_t index = snapshot.index.currentProfile < snapshot.profiles.size()
                                  ? snapshot.index.currentProfile
                                  : 0;
    return &snapshot.profiles[index];
}

ApplyOutcome RunApply(const ApplyRequest& request, ProfileData& applied, DeviceContext& device,
                      sys::PointerSettings& settings) {
    ApplyOutcome outcome;
    const ProfileData* active = ActiveProfileOf(request.snapshot);
    if (active == nullptr) {
        return outcome;  // nothing to apply, and an empty profile.bin must not be written
    }
    // This call must come before the copy below, because it compares against the profile of the
    // previous apply.
    ApplyPointerSettings(*active, applied, settings);
    applied = *active;
    if (device.deviceState.load() == kDeviceOpen) {
        // A mouse unplugged (or failing) part way holds some of the old
        // profile and some of the new: every transfer must have gone through.
        const std::uint64_t failedBefore = device.failedTransfers.load();
        SendProfile(device, *active, request.config);
        outcome.sent = true;
        // The apply counts as complete only when no transfer failed during this send and the mouse
        // is still open. An unplug part way through is therefore reported as incomplete.
        outcome.complete = device.failedTransfers.load() == failedBefore &&
                           device.deviceState.load() == kDeviceOpen;
    }
    // The snapshot is saved whether or not the mouse was open. An empty programFolder means
    // sys::ProgramFolder().
    outcome.saved = request.programFolder.empty()
                        ? SaveSnapshot(request.snapshot, sys::ProgramFolder(), &outcome.save)
                        : SaveSnapshot(request.snapshot, request.programFolder, &outcome.save);
    return outcome;
}

}  // namespace quillon
