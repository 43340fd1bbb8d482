#pragma once
// One apply: the pointer settings to the desktop, the copy of the applied
// profile, every setting to the mouse (while it is open), and the data files.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "data/app_config.h"
#include "data/data_files.h"
#include "data/profile_data.h"
#include "device/device_library.h"
#include "platform/system/pointer_settings.h"

namespace quillon {

// Desktop mouse speed (1-20) of a pointerSpeed level; 10 for an unknown level.
int PointerSpeedFromLevel(std::int32_t level);

// Hands the pointer, wheel and double-click fields that differ between
// `active` and `applied` to the desktop; unchanged ones are not touched.
void ApplyPointerSettings(const ProfileData& active, const ProfileData& applied,
                          sys::PointerSettings& settings);

// Every setting of `profile`, in the mouse's order, with the waits of each
// transfer. Failed transfers are followed by the next one.
void SendProfile(DeviceContext& device, const ProfileData& profile, const AppConfig& config);

// What one apply works on: copies taken on the UI thread when it was asked for.
struct ApplyRequest {
    ProfileSnapshot snapshot;
    AppConfig config;
    std::filesystem::path programFolder;  // where Data/ lives; empty: the program folder
};

struct ApplyOutcome {
    bool sent = false;      // the mouse was open and the settings went out
    bool complete = false;  // ... and every transfer of them succeeded
    bool saved = false;     // Data.bin and profile.bin were written
    SaveReport save;        // which of them, and why not
};

// Runs one apply on `request`; `applied` is the profile of the previous apply
// and becomes a copy of the active one.
ApplyOutcome RunApply(const ApplyRequest& request, ProfileData& applied, DeviceContext& device,
                      sys::PointerSettings& settings);

// The active profile of a snapshot: the current one, or the first when the
// index is out of range; nullptr for an empty list.
const ProfileData* ActiveProfileOf(const ProfileSnapshot& snapshot);

}  // namespace quillon
