/*
 * Fills a profile record with the settings of a new profile. ApplyProfileDefaults expects a record
 * already cleared to zero, since it leaves the name, distanceOption and some reserved fields
 * untouched; MakeDefaultProfile clears one, applies the defaults and stores the name.
 */
#include "data/profile_defaults.h"

#include <cstring>

#include "data/default_functions.h"
#include "data/sensors.h"

namespace quillon {

void ApplyProfileDefaults(ProfileData& profile, int sensor) {
    profile.pointerSpeed = 6;
    profile.scrollLines = 3;
    // Level 5 gives a double-click time of 900 - 70 * 5 = 550 ms.
    profile.doubleClickSpeed = 5;
    profile.enhancePrecision = 0;
    profile.onePageScroll = 0;
    profile.reserved120 = 10;
    profile.reserved124 = 10;
    profile.reportRate = 2;
    profile.currentStage = 0;

    const SensorInfo* info = FindSensor(sensor);
    for (std::size_t i = 0; i < kStageCount; ++i) {
        // An unknown sensor (null) or one without default stages leaves the stage DPI values as
        // the caller left them, zero from MakeDefaultProfile.
        if (info != nullptr && info->hasDefaultStages) {
            profile.stageDpi[i] = info->defaultStages[i];
            profile.stageDpiY[i] = info->defaultStages[i];
        }
        profile.stageEnabled[i] = 1;
        profile.stageColors[i] = kDefaultColours[i];
        profile.cycleColors[i] = kDefaultColours[i];
        profile.reserved264[i] = i < 7 ? 1 : 0;
    }

    profile.lightMode = 4;
    profile.lightBrightness = 255;
    profile.lightSpeed = 3;
    profile.colorMode = 1;
    profile.lightLength = 2;
    profile.lightColor = 0x000000FF;
    profile.liftOffLevel = 16;
    profile.buttonMode = 0;
    profile.keyResponse = 4;
    profile.stageCount = 8;
    std::memset(profile.reserved314, 0, sizeof profile.reserved314);
    profile.reserved328 = 0;

    // Clearing all slots first empties their names and steps; each slot then gets its default
    // function code and -1 indexes, meaning no linked macro or pattern.
    std::memset(profile.buttons, 0, sizeof profile.buttons);
    for (std::size_t k = 0; k < kButtonSlots; ++k) {
        ButtonFunction& slot = profile.buttons[k];
        slot.code = kDefaultFunctionTable[k];
        slot.slotIndex = static_cast<std::uint8_t>(k);
        slot.gunColor = 0x000000FF;
        slot.gunIndex = -1;
        slot.macroIndex = -1;
    }
}

ProfileData MakeDefaultProfile(int sensor, std::u16string_view name) {
    ProfileData profile;
    std::memset(&profile, 0, sizeof profile);
    ApplyProfileDefaults(profile, sensor);
    SetName(profile.name, name);
    return profile;
}

}  // namespace quillon
