/*
 * Window-free rules for the button page, computed only from their arguments. They map slots
 * between the two sets, enforce the left-click rule and the per-code limits before an assignment,
 * convert between modifier bits and the four checkbox flags, and place the button menu.
 */
#include "pages/buttons/button_rules.h"

#include "data/function_codes.h"

namespace quillon::pages {
namespace {

// The bound is exclusive: the office scan covers slots 0-13.
constexpr int kOfficeClickSlots = 14;  // slots 14 and 15 are the wheel

bool IsLeftClick(std::uint8_t code) {
    return code == kFunctionClick || code == kFunctionSendGun;
}

}  // namespace

// Swaps sets at the same position: 3 maps to 19, and 19 maps to 3.
int MirrorSlot(int slot) {
    return slot < kSlotsPerSet ? slot + kSlotsPerSet : slot - kSlotsPerSet;
}

// Both sets share pictures: slots 0 and 16 give 1, slots 15 and 31 give 16.
int HighlightPicture(int slot) {
    return slot % kSlotsPerSet + 1;
}

// buttonMode 1 picks the game set; any other value picks the office set.
bool KeepsLeftClick(const ProfileData& profile, int slot, std::uint8_t code) {
    const bool game = profile.buttonMode == 1;
    const int first = game ? kSlotsPerSet : 0;
    const int end = game ? 2 * kSlotsPerSet : kOfficeClickSlots;
    for (int s = first; s < end; ++s) {
        // The candidate code replaces the slot's current one. If only slot 0 clicks in the office
        // set and slot 0 takes another code, the result is false.
        if (IsLeftClick(s == slot ? code : profile.buttons[s].code))
            return true;
    }
    return false;
}

int CountSlotsWithCode(const ProfileData& profile, std::uint8_t code) {
    int count = 0;
    for (const ButtonFunction& slot : profile.buttons) {
        if (slot.code == code)
            ++count;
    }
    return count;
}

bool RoomForAnother(const ProfileData& profile, int slot, std::uint8_t code) {
    if (profile.buttons[slot].code == code)
        return true;
    // Any code other than select_macro is held to the recoil limit.
    const int limit = code == kFunctionSelectMacro ? kMaxMacroButtons : kMaxRecoilButtons;
    // With three slots already holding the code, 3 < 3 fails and the slot is refused.
    return CountSlotsWithCode(profile, code) < limit;
}

ModifierFlags FlagsFromModifiers(std::uint8_t modifiers) {
    return {(modifiers & kModifierCtrl) != 0, (modifiers & kModifierShift) != 0,
            (modifiers & kModifierAlt) != 0, (modifiers & kModifierWin) != 0};
}

std::uint8_t ModifiersFromFlags(const ModifierFlags& flags) {
    // Bit order matches FlagsFromModifiers, so converting one way and back restores the four
    // modifier bits.
    constexpr std::array<std::uint8_t, 4> kBits = {kModifierCtrl, kModifierShift, kModifierAlt,
                                                   kModifierWin};
    std::uint8_t modifiers = 0;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i])
            modifiers |= kBits[i];
    }
    return modifiers;
}

skin::Point ButtonMenuPosition(const skin::Rect& window, const skin::Rect& control, int menuHeight,
                               int screenBottom) {
    const skin::Point below{window.left + control.left, window.top + control.bottom};
    // The test is strict: with below.y 900, height 180 and bottom 1080, 1080 is not below 1080, so
    // the menu opens above.
    if (below.y + menuHeight < screenBottom)
        return below;
    return skin::Point{below.x, window.top + control.top - menuHeight - kMenuGapAbove};
}

}  // namespace quillon::pages
