#pragma once
// The profile record: every setting of one profile, including a copy of the
// macro or recoil pattern assigned to each button slot. The record is an exact
// little-endian byte image, copied, compared and written byte for byte; it is
// the in-memory form the pages edit and the record of profile.bin and .pbin.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "data/library_records.h"
#include "data/names.h"

namespace quillon {

inline constexpr std::size_t kStageCount = 8;
inline constexpr std::size_t kButtonSlots = 32;

// Colours are 0x00BBGGRR (red in the lowest byte).
using Colour = std::uint32_t;

struct ButtonFunction {
    NameField dirName;   // folder of the macro or pattern copied into the slot
    NameField itemName;  // its own name
    std::uint8_t slotIndex;
    std::uint8_t code;  // function code
    std::uint8_t reserved202;
    std::uint8_t reserved203;
    std::int32_t gunIndex;    // library index of the assigned pattern, -1 none
    std::int32_t macroIndex;  // library index of the assigned macro, -1 none
    std::int32_t repeatMode;
    std::uint8_t reserved216[4];
    std::uint8_t modifiers;  // key-combination modifier bits
    std::uint8_t keyCode;    // key table code of the key combination
    std::uint8_t reserved222[4];
    std::uint16_t stepCount;  // actions or bullets copied; read through SlotActionCount/...
    std::int32_t itemParam;   // macro loopCount or pattern gunParam
    std::uint8_t reserved232[520];
    BulletStep bullets[kMaxBullets];
    Colour gunColor;
    MacroAction actions[kMaxMacroActions];

    friend bool operator==(const ButtonFunction&, const ButtonFunction&) = default;
};

struct ProfileData {
    NameField name;
    std::int32_t pointerSpeed;      // 1..11
    std::int32_t scrollLines;       // lines per wheel notch
    std::int32_t doubleClickSpeed;  // double-click time = 900 - 70 * level ms
    std::int32_t enhancePrecision;  // 1 = pointer acceleration on
    std::int32_t onePageScroll;     // 1 = a notch scrolls a page
    std::int32_t reserved120;
    std::int32_t reserved124;
    std::int32_t reportRate;             // 0..3: 125, 250, 500, 1000 reports per second
    std::int32_t currentStage;           // 0..7
    std::int32_t stageDpi[kStageCount];  // sensor units
    std::int32_t stageDpiY[kStageCount];
    std::uint8_t stageEnabled[kStageCount];
    Colour stageColors[kStageCount];
    std::int32_t lightMode;  // 0..11
    std::int32_t lightBrightness;
    std::int32_t lightSpeed;
    std::int32_t colorMode;  // 0 or 1
    std::int32_t lightLength;
    Colour lightColor;
    std::uint8_t reserved264[8];
    Colour cycleColors[kStageCount];
    std::int32_t liftOffLevel;    // index into the configured distance values
    std::int32_t distanceOption;  // 1 = on
    std::uint8_t keyResponse;     // ms
    std::uint8_t stageCount;      // 1..8
    std::uint8_t reserved314[14];
    std::int32_t reserved328;
    std::int32_t buttonMode;  // 0 office set (slots 0-15), 1 game set (slots 16-31)
    ButtonFunction buttons[kButtonSlots];

    friend bool operator==(const ProfileData&, const ProfileData&) = default;
};

static_assert(std::is_trivially_copyable_v<ButtonFunction> &&
              std::is_standard_layout_v<ButtonFunction>);
static_assert(sizeof(ButtonFunction) == 1756);
QUILLON_RECORD_FIELD(ButtonFunction, dirName, 0);
QUILLON_RECORD_FIELD(ButtonFunction, itemName, 100);
QUILLON_RECORD_FIELD(ButtonFunction, slotIndex, 200);
QUILLON_RECORD_FIELD(ButtonFunction, code, 201);
QUILLON_RECORD_FIELD(ButtonFunction, reserved202, 202);
QUILLON_RECORD_FIELD(ButtonFunction, reserved203, 203);
QUILLON_RECORD_FIELD(ButtonFunction, gunIndex, 204);
QUILLON_RECORD_FIELD(ButtonFunction, macroIndex, 208);
QUILLON_RECORD_FIELD(ButtonFunction, repeatMode, 212);
QUILLON_RECORD_FIELD(ButtonFunction, reserved216, 216);
QUILLON_RECORD_FIELD(ButtonFunction, modifiers, 220);
QUILLON_RECORD_FIELD(ButtonFunction, keyCode, 221);
QUILLON_RECORD_FIELD(ButtonFunction, reserved222, 222);
QUILLON_RECORD_FIELD(ButtonFunction, stepCount, 226);
QUILLON_RECORD_FIELD(ButtonFunction, itemParam, 228);
QUILLON_RECORD_FIELD(ButtonFunction, reserved232, 232);
QUILLON_RECORD_FIELD(ButtonFunction, bullets, 752);
QUILLON_RECORD_FIELD(ButtonFunction, gunColor, 1112);
QUILLON_RECORD_FIELD(ButtonFunction, actions, 1116);

static_assert(std::is_trivially_copyable_v<ProfileData> && std::is_standard_layout_v<ProfileData>);
static_assert(sizeof(ProfileData) == 56528);
QUILLON_RECORD_FIELD(ProfileData, name, 0);
QUILLON_RECORD_FIELD(ProfileData, pointerSpeed, 100);
QUILLON_RECORD_FIELD(ProfileData, scrollLines, 104);
QUILLON_RECORD_FIELD(ProfileData, doubleClickSpeed, 108);
QUILLON_RECORD_FIELD(ProfileData, enhancePrecision, 112);
QUILLON_RECORD_FIELD(ProfileData, onePageScroll, 116);
QUILLON_RECORD_FIELD(ProfileData, reserved120, 120);
QUILLON_RECORD_FIELD(ProfileData, reserved124, 124);
QUILLON_RECORD_FIELD(ProfileData, reportRate, 128);
QUILLON_RECORD_FIELD(ProfileData, currentStage, 132);
QUILLON_RECORD_FIELD(ProfileData, stageDpi, 136);
QUILLON_RECORD_FIELD(ProfileData, stageDpiY, 168);
QUILLON_RECORD_FIELD(ProfileData, stageEnabled, 200);
QUILLON_RECORD_FIELD(ProfileData, stageColors, 208);
QUILLON_RECORD_FIELD(ProfileData, lightMode, 240);
QUILLON_RECORD_FIELD(ProfileData, lightBrightness, 244);
QUILLON_RECORD_FIELD(ProfileData, lightSpeed, 248);
QUILLON_RECORD_FIELD(ProfileData, colorMode, 252);
QUILLON_RECORD_FIELD(ProfileData, lightLength, 256);
QUILLON_RECORD_FIELD(ProfileData, lightColor, 260);
QUILLON_RECORD_FIELD(ProfileData, reserved264, 264);
QUILLON_RECORD_FIELD(ProfileData, cycleColors, 272);
QUILLON_RECORD_FIELD(ProfileData, liftOffLevel, 304);
QUILLON_RECORD_FIELD(ProfileData, distanceOption, 308);
QUILLON_RECORD_FIELD(ProfileData, keyResponse, 312);
QUILLON_RECORD_FIELD(ProfileData, stageCount, 313);
QUILLON_RECORD_FIELD(ProfileData, reserved314, 314);
QUILLON_RECORD_FIELD(ProfileData, reserved328, 328);
QUILLON_RECORD_FIELD(ProfileData, buttonMode, 332);
QUILLON_RECORD_FIELD(ProfileData, buttons, 336);

// stepCount comes from files: bounded to what the slot can hold.
inline std::size_t SlotActionCount(const ButtonFunction& slot) {
    return std::min<std::size_t>(slot.stepCount, kMaxMacroActions);
}
inline std::size_t SlotBulletCount(const ButtonFunction& slot) {
    return std::min<std::size_t>(slot.stepCount, kMaxBullets);
}

// Copies a library item into a slot: names, step count, parameter and the
// steps; the other fields of the slot are left as they are.
void CopyMacroToSlot(ButtonFunction& slot, const MacroItem& macro);
void CopyPatternToSlot(ButtonFunction& slot, const GunItem& pattern);

}  // namespace quillon
