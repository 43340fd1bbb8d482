#pragma once
// The rules of the button page that touch no window: which slots form the set
// in force, the left click that set must keep, the limit of three macro and
// three recoil buttons, the slot that shares a position in the other set, the
// key combination's modifier boxes, and where the button menu opens.

#include <array>
#include <cstdint>

#include "data/profile_data.h"
#include "platform/skin/ui_base.h"

namespace quillon::pages {

inline constexpr int kSlotsPerSet = 16;
// The button set switch: both sets carry it at the same position.
inline constexpr std::uint8_t kFunctionModeSwitch = 26;
// Buttons of both sets together that may run a macro, and a recoil pattern.
inline constexpr int kMaxMacroButtons = 3;
inline constexpr int kMaxRecoilButtons = 3;
// Gap between a button and a menu that opens above it.
inline constexpr int kMenuGapAbove = 4;

// The slot at the same position in the other set.
int MirrorSlot(int slot);
// The highlight picture (1-16) that shows where slot `slot` sits on the mouse.
int HighlightPicture(int slot);

// Whether the set in force still has a left click (click or send_gun) when
// slot `slot` takes `code`. The office set counts slots 0-13 (its wheel slots
// 14 and 15 cannot click), the game set all of 16-31.
bool KeepsLeftClick(const ProfileData& profile, int slot, std::uint8_t code);

// Slots of both sets that hold `code`.
int CountSlotsWithCode(const ProfileData& profile, std::uint8_t code);

// Whether one more button may take `code` (select_macro or select_gun) when
// slot `slot` is to get it: a slot that already has it may always choose again.
bool RoomForAnother(const ProfileData& profile, int slot, std::uint8_t code);

// The key combination's boxes in the order Ctrl, Shift, Alt, Win.
using ModifierFlags = std::array<bool, 4>;
ModifierFlags FlagsFromModifiers(std::uint8_t modifiers);
std::uint8_t ModifiersFromFlags(const ModifierFlags& flags);

// Where the button menu opens (screen coordinates): its top-left corner at the
// control's bottom-left; when a menu of `menuHeight` would reach `screenBottom`,
// above the control instead, kMenuGapAbove clear of its top edge.
// `window` is the main window's screen rectangle, `control` the button's
// rectangle in the window.
skin::Point ButtonMenuPosition(const skin::Rect& window, const skin::Rect& control, int menuHeight,
                               int screenBottom);

}  // namespace quillon::pages
