#pragma once
// The button, macro and recoil upload of an apply: the key map (4 bytes per
// slot), the macros and recoil patterns compiled from the copies held in the
// slots into the mouse's step format, and the recoil colours.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "data/app_config.h"
#include "data/profile_data.h"
#include "device/framing.h"

namespace quillon {

inline constexpr std::size_t kPageSize = 128;
using Page = std::array<std::uint8_t, kPageSize>;

// Room for steps in a macro block, after the two bytes of the repeat count.
inline constexpr std::size_t kMacroStepRoom = kPageSize - 2;

// How a macro's actions fit the mouse's macro block.
struct MacroFit {
    std::size_t bytes = 0;  // the steps of all the actions
    std::size_t sent = 0;   // how many actions the block holds
    bool whole = true;      // all of them
};
// The bytes of one action's step (2, 4, 6 or 8).
std::size_t MacroStepSize(const MacroAction& action);
// A macro that does not fit whole is cut after the last action that fits at
// which every key and mouse button pressed so far is released again, so the
// mouse never plays a press without its release.
MacroFit FitMacro(std::span<const MacroAction> actions);
MacroFit FitMacro(const ButtonFunction& slot);

// The macro block of a select_macro slot: repeat count, then one step per
// action, as many actions as FitMacro sends (none: an empty block).
Page CompileMacroBlock(const ButtonFunction& slot);
// The two recoil pages of a select_gun slot in recoil slot `recoilSlot`.
std::array<Page, 2> CompileRecoilPages(const ButtonFunction& slot, int recoilSlot);

struct NumberedPage {
    std::uint8_t number;
    Page bytes;
};

// Everything one upload sends, in send order: key map pages 1 and 2 (64 bytes
// each), macro pages 1 to 3, recoil pages 2r+5 and 2r+6 of recoil slot r, and
// the recoil colours.
struct ButtonUpload {
    std::array<std::uint8_t, 128> keyMap{};        // slot k at bytes 4k..4k+3
    std::vector<NumberedPage> pages;               // macro pages, then recoil pages
    std::array<std::uint8_t, 12> recoilColours{};  // FF 00 00, then R G B of slots 0-2
};

// Builds the upload of `profile`. At most three macros and three recoil
// patterns are uploaded; a later macro button keeps the table's bytes (no macro
// slot), a later recoil button is sent as 00 00 00 00 (it would select a
// pattern this upload did not write).
ButtonUpload BuildButtonUpload(const ProfileData& profile, const AppConfig& config);

// The button slots whose macro the upload of `profile` sends cut short, in
// slot order.
std::vector<std::size_t> ShortenedMacroButtons(const ProfileData& profile);

// Sends the upload: key map pages 1 and 2, the macro and recoil pages, the
// recoil colours; 10 ms after every header and piece. Returns 1.
int UploadButtons(DeviceContext& device, const ProfileData& profile, const AppConfig& config);

}  // namespace quillon
