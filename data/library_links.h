#pragma once
// Which library item a button slot plays. A slot that plays a macro (code 22)
// or a recoil pattern (code 121) keeps a copy of the item with its folder and
// own name, and the item's library index as a shortcut to it. The names say
// which item it is; the index only finds it fast, and it is right only for the
// library it was taken from.
//
// A profile that comes from elsewhere (an import, a profile list read at start
// while the libraries changed or are missing) has its links found again by the
// names. A slot whose item is not in the library is unlinked (index -1): it
// plays its own copy, and no later change of the library touches it.

#include "data/data_files.h"
#include "data/library_records.h"
#include "data/profile_data.h"

namespace quillon {

// The slot names this item: an item (no folder header) with the slot's folder
// and own name, each compared ignoring case.
bool SlotNamesItem(const ButtonFunction& slot, const MacroItem& item);
bool SlotNamesItem(const ButtonFunction& slot, const GunItem& item);

// Finds the item of every linked slot again by its names: a slot whose index
// names its item keeps it, else it takes the first item of that name, else it
// is unlinked. An index kept by a slot that plays no such item (another
// function) is dropped. Unlinked slots stay unlinked. True when an index
// changed.
bool RelinkLibraryItems(ProfileData& profile, const MacroList& macros, const GunList& guns);
bool RelinkLibraryItems(ProfileSet& set, const MacroList& macros, const GunList& guns);

}  // namespace quillon
