#pragma once
// Records of the macro and recoil libraries. Each is an exact little-endian
// byte image: the same bytes are the in-memory record, the record of
// macro.bin / gun.bin and of the export files, and (for the steps) the copy
// kept in a button slot. Every byte is a named field or a reservedNNN area.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "data/names.h"

namespace quillon {

static_assert(std::endian::native == std::endian::little,
              "records are stored as little-endian memory images");

inline constexpr std::size_t kMaxMacroActions = 40;
inline constexpr std::size_t kMaxBullets = 30;

// Values of MacroAction::kind.
inline constexpr std::uint8_t kActionMove = 0;
inline constexpr std::uint8_t kActionPress = 1;
inline constexpr std::uint8_t kActionRelease = 2;

struct MacroAction {
    std::uint8_t reserved0;
    std::uint8_t keyCode;  // key table code; 0xF0-0xF4 mouse buttons, 0xF6 mouse move
    std::uint8_t kind;     // kActionPress, kActionRelease or kActionMove
    std::uint8_t reserved3;
    std::uint16_t delay;  // ms to wait after this action
    std::uint16_t reserved6;
    std::int32_t x;  // mouse-move steps, -127..127; 0 otherwise
    std::int32_t y;

    friend bool operator==(const MacroAction&, const MacroAction&) = default;
};

struct BulletStep {
    std::int32_t x;
    std::int32_t y;
    std::uint16_t reserved8;
    std::uint16_t delay;  // ms for this bullet

    friend bool operator==(const BulletStep&, const BulletStep&) = default;
};

// A macro (isDir 0) or a macro folder header (isDir 1).
struct MacroItem {
    NameField dirName;
    NameField itemName;
    std::uint16_t loopCount;  // 1..255
    std::uint16_t reserved202;
    std::uint16_t actionCount;  // valid entries of `actions`; read it through ValidActionCount
    std::uint16_t reserved206;
    std::uint32_t locked;  // 1 = protected: actions neither shown nor changed
    std::uint32_t isDir;
    MacroAction actions[kMaxMacroActions];

    friend bool operator==(const MacroItem&, const MacroItem&) = default;
};

// A recoil pattern (isDir 0) or a pattern folder header (isDir 1). Note the
// order of `locked` and `isDir` differs from MacroItem.
struct GunItem {
    NameField dirName;
    NameField itemName;
    std::uint8_t bulletCount;  // valid entries of `bullets`; read it through ValidBulletCount
    std::uint8_t reserved201;
    std::uint8_t gunParam;  // carried from imports, copied to button slots
    std::uint8_t reserved203;
    std::uint32_t locked;
    std::uint32_t isDir;
    std::uint32_t reserved212;
    BulletStep bullets[kMaxBullets];

    friend bool operator==(const GunItem&, const GunItem&) = default;
};

#define QUILLON_RECORD_FIELD(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "::" #field " offset")

static_assert(std::is_trivially_copyable_v<MacroAction> && std::is_standard_layout_v<MacroAction>);
static_assert(sizeof(MacroAction) == 16);
QUILLON_RECORD_FIELD(MacroAction, reserved0, 0);
QUILLON_RECORD_FIELD(MacroAction, keyCode, 1);
QUILLON_RECORD_FIELD(MacroAction, kind, 2);
QUILLON_RECORD_FIELD(MacroAction, reserved3, 3);
QUILLON_RECORD_FIELD(MacroAction, delay, 4);
QUILLON_RECORD_FIELD(MacroAction, reserved6, 6);
QUILLON_RECORD_FIELD(MacroAction, x, 8);
QUILLON_RECORD_FIELD(MacroAction, y, 12);

static_assert(std::is_trivially_copyable_v<BulletStep> && std::is_standard_layout_v<BulletStep>);
static_assert(sizeof(BulletStep) == 12);
QUILLON_RECORD_FIELD(BulletStep, x, 0);
QUILLON_RECORD_FIELD(BulletStep, y, 4);
QUILLON_RECORD_FIELD(BulletStep, reserved8, 8);
QUILLON_RECORD_FIELD(BulletStep, delay, 10);

static_assert(std::is_trivially_copyable_v<MacroItem> && std::is_standard_layout_v<MacroItem>);
static_assert(sizeof(MacroItem) == 856);
QUILLON_RECORD_FIELD(MacroItem, dirName, 0);
QUILLON_RECORD_FIELD(MacroItem, itemName, 100);
QUILLON_RECORD_FIELD(MacroItem, loopCount, 200);
QUILLON_RECORD_FIELD(MacroItem, reserved202, 202);
QUILLON_RECORD_FIELD(MacroItem, actionCount, 204);
QUILLON_RECORD_FIELD(MacroItem, reserved206, 206);
QUILLON_RECORD_FIELD(MacroItem, locked, 208);
QUILLON_RECORD_FIELD(MacroItem, isDir, 212);
QUILLON_RECORD_FIELD(MacroItem, actions, 216);

static_assert(std::is_trivially_copyable_v<GunItem> && std::is_standard_layout_v<GunItem>);
static_assert(sizeof(GunItem) == 576);
QUILLON_RECORD_FIELD(GunItem, dirName, 0);
QUILLON_RECORD_FIELD(GunItem, itemName, 100);
QUILLON_RECORD_FIELD(GunItem, bulletCount, 200);
QUILLON_RECORD_FIELD(GunItem, reserved201, 201);
QUILLON_RECORD_FIELD(GunItem, gunParam, 202);
QUILLON_RECORD_FIELD(GunItem, reserved203, 203);
QUILLON_RECORD_FIELD(GunItem, locked, 204);
QUILLON_RECORD_FIELD(GunItem, isDir, 208);
QUILLON_RECORD_FIELD(GunItem, reserved212, 212);
QUILLON_RECORD_FIELD(GunItem, bullets, 216);

// Counts come from files and imports: read them only through these.
inline std::size_t ValidActionCount(const MacroItem& item) {
    return std::min<std::size_t>(item.actionCount, kMaxMacroActions);
}
inline std::size_t ValidBulletCount(const GunItem& item) {
    return std::min<std::size_t>(item.bulletCount, kMaxBullets);
}

// Record constructors: zero records with the given fields filled. Names longer
// than 49 units are shortened (never splitting a surrogate pair).
MacroItem MakeMacroFolder(std::u16string_view name);
MacroItem MakeMacroFolder(std::string_view utf8Name);
MacroItem MakeMacro(std::u16string_view folder, std::u16string_view name);
MacroItem MakeMacro(std::string_view utf8Folder, std::string_view utf8Name);
GunItem MakeGunFolder(std::u16string_view name);
GunItem MakeGunFolder(std::string_view utf8Name);
GunItem MakePattern(std::u16string_view folder, std::u16string_view name);
GunItem MakePattern(std::string_view utf8Folder, std::string_view utf8Name);

inline constexpr std::uint16_t kNewPatternDelay = 10;

}  // namespace quillon
