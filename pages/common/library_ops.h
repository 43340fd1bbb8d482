#pragma once
// Folder and item operations over a library of fixed records (macros or
// recoil patterns), without any window: what the folders are, which items a
// folder holds, appending, renaming and removing, the name checks of the name
// dialog, and keeping the button slots of every profile in step with the
// library. The pages add the controls and the saving around them.
//
// Button slots refer to an item by its library index. A slot plays the item
// when its function code is the library's (macro 22, recoil pattern 121) and
// its index field names the item. When records are removed, the stored
// indexes of later records move down with them, so every slot keeps naming
// the record it was given; a slot whose record went is detached (index -1).

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_files.h"
#include "data/default_functions.h"
#include "data/names.h"
#include "pages/common/library_kind.h"

namespace quillon::pages {

// The name dialog's modes; the numbers are the dialog's.
enum class NameDialogMode { kAddFolder = 0, kAddItem = 1, kRenameFolder = 2, kRenameItem = 3 };

inline bool IsFolderMode(NameDialogMode mode) {
    return mode == NameDialogMode::kAddFolder || mode == NameDialogMode::kRenameFolder;
}

// The folder names of the headers, in library order.
template <typename Record>
std::vector<std::u16string> FolderNames(const RecordList<Record>& list) {
    std::vector<std::u16string> names;
    for (const auto& record : list) {
        if (record->isDir != 0)
            names.emplace_back(NameView(record->dirName));
    }
    return names;
}

// The library indexes of the items (not headers) of `folder`, names compared
// ignoring case, in library order.
template <typename Record>
std::vector<int> ItemsOfFolder(const RecordList<Record>& list, std::u16string_view folder) {
    std::vector<int> indexes;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->isDir == 0 && NamesEqualIgnoreCase(list[i]->dirName, folder))
            indexes.push_back(static_cast<int>(i));
    }
    return indexes;
}

// Every record of `folder` (header and items), in library order.
template <typename Record>
std::vector<const Record*> RecordsOfFolder(const RecordList<Record>& list,
                                           std::u16string_view folder) {
    std::vector<const Record*> records;
    for (const auto& record : list) {
        if (NamesEqualIgnoreCase(record->dirName, folder))
            records.push_back(record.get());
    }
    return records;
}

// Appends a copy of `record`; returns its library index.
template <typename Record>
int AppendRecord(RecordList<Record>& list, const Record& record) {
    list.push_back(std::make_unique<Record>(record));
    return static_cast<int>(list.size()) - 1;
}

// Every record of folder `from` (header and items) moves to folder `to`.
template <typename Record>
void RenameFolderRecords(RecordList<Record>& list, std::u16string_view from,
                         std::u16string_view to) {
    const std::u16string oldName(from);  // `from` may view a record's own field
    for (auto& record : list) {
        if (NamesEqualIgnoreCase(record->dirName, oldName))
            SetName(record->dirName, to);
    }
}

// Removes every record of `folder` (header and items); returns the library
// indexes they had, in ascending order.
template <typename Record>
std::vector<int> RemoveFolderRecords(RecordList<Record>& list, std::u16string_view folder) {
    const std::u16string name(folder);
    std::vector<int> removed;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (NamesEqualIgnoreCase(list[i]->dirName, name))
            removed.push_back(static_cast<int>(i));
    }
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        list.erase(list.begin() + *it);
    return removed;
}

// The name dialog's duplicate check: a folder name is taken when any record
// (header or item) has it as its folder; an item name when an item of
// `folder` has it. Names as they would be stored (at most 49 units).
template <typename Record>
bool NameTaken(const RecordList<Record>& list, NameDialogMode mode, std::u16string_view folder,
               std::u16string_view name) {
    const std::u16string_view stored = TruncateName(name);
    if (IsFolderMode(mode))
        return DirNameExists(list, stored);
    return ItemExists(list, folder, stored);
}

// What a change of the button slots touched.
struct ButtonSyncResult {
    bool activeTouched = false;  // a slot of the active profile changed
    bool anyTouched = false;     // a slot of some profile changed
};

// After item `index` was saved: every slot that plays it gets the item's
// new copy. A slot whose index names no record falls back to its default
// function (and is detached).
template <typename Record>
ButtonSyncResult SyncButtons(ProfileSet& set, const RecordList<Record>& list, int index) {
    using Kind = LibraryKind<Record>;
    ButtonSyncResult result;
    const bool exists = index >= 0 && static_cast<std::size_t>(index) < list.size();
    const ProfileData* active = set.profiles.empty() ? nullptr : &set.activeProfile();
    for (auto& profile : set.profiles) {
        for (std::size_t s = 0; s < kButtonSlots; ++s) {
            ButtonFunction& slot = profile->buttons[s];
            if (slot.code != Kind::kFunctionCode || Kind::SlotIndex(slot) != index)
                continue;
            if (exists) {
                Kind::CopyToSlot(slot, *list[static_cast<std::size_t>(index)]);
            } else {
                slot.code = kDefaultFunctionTable[s];
                Kind::SlotIndex(slot) = -1;
            }
            result.anyTouched = true;
            result.activeTouched = result.activeTouched || profile.get() == active;
        }
    }
    return result;
}

// After the records at `removed` (library indexes before the removal,
// ascending) left the list: slots that referred to them are detached and,
// with `resetButtons`, those that played them fall back to their default
// function; indexes of later records move down so they keep their record.
template <typename Record>
ButtonSyncResult ForgetRemovedRecords(ProfileSet& set, const std::vector<int>& removed,
                                      bool resetButtons) {
    using Kind = LibraryKind<Record>;
    ButtonSyncResult result;
    if (removed.empty())
        return result;
    const ProfileData* active = set.profiles.empty() ? nullptr : &set.activeProfile();
    for (auto& profile : set.profiles) {
        for (std::size_t s = 0; s < kButtonSlots; ++s) {
            ButtonFunction& slot = profile->buttons[s];
            std::int32_t& index = Kind::SlotIndex(slot);
            if (index < 0)
                continue;
            const auto below = std::lower_bound(removed.begin(), removed.end(), index);
            if (below != removed.end() && *below == index) {
                if (resetButtons && slot.code == Kind::kFunctionCode)
                    slot.code = kDefaultFunctionTable[s];
                index = -1;
            } else if (below == removed.begin()) {
                continue;  // before every removed record: it keeps its place
            } else {
                index -= static_cast<std::int32_t>(below - removed.begin());
            }
            result.anyTouched = true;
            result.activeTouched = result.activeTouched || profile.get() == active;
        }
    }
    return result;
}

// After item `index` was saved (`removed` false) or removed from the list
// (`removed` true): the buttons that play it get its new copy, or fall back
// to their defaults, and every profile's indexes keep naming their records.
template <typename Record>
ButtonSyncResult SyncButtonItems(ProfileSet& set, const RecordList<Record>& list, int index,
                                 bool removed) {
    if (removed)
        return ForgetRemovedRecords<Record>(set, {index}, true);
    return SyncButtons(set, list, index);
}

// The two libraries' names for it.
inline ButtonSyncResult SyncButtonMacros(ProfileSet& set, const MacroList& list, int index,
                                         bool removed) {
    return SyncButtonItems<MacroItem>(set, list, index, removed);
}
inline ButtonSyncResult SyncButtonGuns(ProfileSet& set, const GunList& list, int index,
                                       bool removed) {
    return SyncButtonItems<GunItem>(set, list, index, removed);
}

}  // namespace quillon::pages
