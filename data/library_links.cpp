/*
 * Finds the library item of each button slot again by folder and own name. RelinkLibraryItems
 * passes each slot's macro and pattern index through Relinked, which keeps an index whose item
 * still matches, else takes the first matching item, else gives -1.
 */
#include "data/library_links.h"

#include <cstdint>

#include "data/function_codes.h"

namespace quillon {
namespace {

template <typename Record>
bool NamesItem(const ButtonFunction& slot, const Record& item) {
    return item.isDir == 0 && NamesEqualIgnoreCase(slot.dirName, item.dirName) &&
           NamesEqualIgnoreCase(slot.itemName, item.itemName);
}

// The index the slot's link takes in `list`.
template <typename Record>
std::int32_t Relinked(const ButtonFunction& slot, std::int32_t index, std::uint8_t code,
                      const std::vector<std::unique_ptr<Record>>& list) {
    // An unlinked slot stays unlinked, and a slot whose function code is not this list's loses its
    // index: a pattern slot's macroIndex becomes -1.
    if (index < 0 || slot.code != code)
        return -1;
    if (static_cast<std::size_t>(index) < list.size() &&
        NamesItem(slot, *list[static_cast<std::size_t>(index)]))
        return index;
    // Example: index 7 now holds another item while the first item with the slot's names sits at
    // 2; the search returns 2.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (NamesItem(slot, *list[i]))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

}  // namespace

bool SlotNamesItem(const ButtonFunction& slot, const MacroItem& item) {
    return NamesItem(slot, item);
}

bool SlotNamesItem(const ButtonFunction& slot, const GunItem& item) {
    return NamesItem(slot, item);
}

bool RelinkLibraryItems(ProfileData& profile, const MacroList& macros, const GunList& guns) {
    bool changed = false;
    for (ButtonFunction& slot : profile.buttons) {
        const std::int32_t macro = Relinked(slot, slot.macroIndex, kFunctionSelectMacro, macros);
        const std::int32_t gun = Relinked(slot, slot.gunIndex, kFunctionSelectGun, guns);
        changed = changed || macro != slot.macroIndex || gun != slot.gunIndex;
        slot.macroIndex = macro;
        slot.gunIndex = gun;
    }
    return changed;
}

bool RelinkLibraryItems(ProfileSet& set, const MacroList& macros, const GunList& guns) {
    bool changed = false;
    for (auto& profile : set.profiles)
        changed = RelinkLibraryItems(*profile, macros, guns) || changed;
    return changed;
}

}  // namespace quillon
