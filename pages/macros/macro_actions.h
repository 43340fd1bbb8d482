#pragma once
// The macro editor's and the recorder's rules, apart from any control: the
// working copy's operations (insert, swap, remove), where a recorded pause
// goes, the translation of input hook events into key codes, and the bounds
// of typed numbers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/data_files.h"
#include "data/library_records.h"
#include "device/button_upload.h"
#include "pages/common/typed_numbers.h"
#include "platform/system/clock.h"

namespace quillon::sys {
class KeyboardLayout;
}

namespace quillon::pages {

inline constexpr std::uint8_t kMouseButtonFirst = 0xF0;  // left .. forward: 0xF0 .. 0xF4
inline constexpr std::uint8_t kMouseButtonLast = 0xF4;
inline constexpr std::uint8_t kMouseMoveCode = 0xF6;
// A move inserted by hand needs the macro to hold fewer actions than this.
inline constexpr int kMaxActionsForInsertedMove = 36;
inline constexpr std::uint16_t kRecordedDelay = 10;  // of a new action, and of delay mode 0

// How the recorder fills in pauses (the three delay options).
enum class DelayMode { kFixed = 0, kDefault = 1, kMeasured = 2 };

inline bool IsMouseButtonCode(std::uint8_t code) {
    return code >= kMouseButtonFirst && code <= kMouseButtonLast;
}

using ActionArray = MacroAction[kMaxMacroActions];

// Puts `action` at `insertPos` (-1: after the last action) and moves the
// ones from there one place on; a position beyond the end appends. A full
// copy (40) takes nothing and returns false. When `insertPos` is not -1 it
// moves past the new action, so the next insertion follows it.
bool InsertAction(ActionArray& actions, int& count, int& insertPos, const MacroAction& action);
// Swaps actions a and b (both below `count`); false when either is not.
bool SwapActions(ActionArray& actions, int count, int a, int b);
// Removes action i; the later ones move up and the freed entry is zeroed.
bool RemoveAction(ActionArray& actions, int& count, int i);

// The action whose pause a recorded event ends: the last one when
// appending (-1 when there is none), the action at the insertion point for
// the first event of an inserting recording, else the one inserted last.
// -1 when that is outside the 40 entries.
int PendingDelayTarget(int count, int insertStart, int insertPos);

// A measured pause in milliseconds, rounded to the nearest, at most 65535.
std::uint16_t MeasuredDelay(sys::Micros elapsed);

// A hook event as a macro action's key code and kind (press or release);
// nothing for the wheel. Keys without a code of the key table give code 0.
struct HookAction {
    std::uint8_t keyCode = 0;
    std::uint8_t kind = 0;
    friend bool operator==(const HookAction&, const HookAction&) = default;
};
std::optional<HookAction> TranslateHookEvent(std::uintptr_t wParam, std::intptr_t lParam,
                                             const sys::KeyboardLayout& layout);

// The line under the editor for a macro that fits `fit`: the share of the
// mouse's macro memory its steps take ("macro_room_text"), and while it does
// not fit whole how many of its actions play ("macro_room_over_text").
// Placeholders {percent} and {sent}.
std::string MacroRoomText(const MacroFit& fit, const TextLookup& text);

// Typed numbers (ParseDecimal, ClampCoordinate, FilterCoordinateText:
// pages/common/typed_numbers.h).
int ClampTypedDelay(long long value);    // 10 .. 65535
int ClampLoopCount(long long value);     // 1 .. 255
int ClampDefaultDelay(long long value);  // 0 .. 65535

}  // namespace quillon::pages
