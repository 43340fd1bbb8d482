#pragma once
// Folder and item operations over a library of fixed records (macros or
// recoil patterns), without any window: what the folders are, which items a
// folder holds, appending, renaming and removing, the name checks of the name
// dialog, and keeping the button slots of every profile in step with the
// library. The pages add the controls and the saving around them.
//
// Button slots refer to an item by its library index. A slot plays the item
// when its function code is the library's (macro 22, recoil pattern 121), its
// index field names the item and its folder and item names are the item's
// (data/library_links.h); only such slots follow the item's saves, renames
// and removal. When records are removed, the stored indexes of later records
// move down with them, so every slot keeps naming the record it was given; a
// slot whose record went is detached (index -1).

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_files.h"
#include "data/default_functions.h"
#include "data/library_links.h"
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

// The library indexes of every record of `folder` (header and items), in
// ascending order.
template <typename Record>
std::vector<int> FolderRecordIndexes(const RecordList<Record>& list, std::u16string_view folder) {
    std::vector<int> indexes;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (NamesEqualIgnoreCase(list[i]->dirName, folder))
            indexes.push_back(static_cast<int>(i));
    }
    return indexes;
}

// Removes every record of `folder` (header and items); returns the library
// indexes they had, in ascending order.
template <typename Record>
std::vector<int> RemoveFolderRecords(RecordList<Record>& list, std::u16string_view folder) {
    const std::vector<int> removed = FolderRecordIndexes(list, folder);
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

    void Add(const ProfileSet& set, const ProfileData& profile) {
        anyTouched = true;
        activeTouched =
            activeTouched || (!set.profiles.empty() && &profile == &set.activeProfile());
    }
    ButtonSyncResult& operator|=(const ButtonSyncResult& other) {
        activeTouched = activeTouched || other.activeTouched;
        anyTouched = anyTouched || other.anyTouched;
        return *this;
    }
};

// Calls visit(profile, slot number, slot) for every slot linked to library
// record `index`: its function plays the library's items and its index is
// `index`.
template <typename Record, typename Visit>
void ForEachLinkedSlot(ProfileSet& set, int index, Visit visit) {
    using Kind = LibraryKind<Record>;
    for (auto& profile : set.profiles) {
        for (std::size_t s = 0; s < kButtonSlots; ++s) {
            ButtonFunction& slot = profile->buttons[s];
            if (slot.code == Kind::kFunctionCode && Kind::SlotIndex(slot) == index)
                visit(*profile, s, slot);
        }
    }
}

// After item `index` was saved: every slot that plays it, by index and by
// name, gets the item's new copy. A slot whose index names another item now
// is unlinked and plays its own copy on; one whose index names no record
// falls back to its default function (and is unlinked).
template <typename Record>
ButtonSyncResult SyncButtons(ProfileSet& set, const RecordList<Record>& list, int index) {
    using Kind = LibraryKind<Record>;
    ButtonSyncResult result;
    const Record* item = index >= 0 && static_cast<std::size_t>(index) < list.size()
                             ? list[static_cast<std::size_t>(index)].get()
                             : nullptr;
    auto refresh = [&](ProfileData& profile, std::size_t s, ButtonFunction& slot) {
        if (item != nullptr && SlotNamesItem(slot, *item)) {
            Kind::CopyToSlot(slot, *item);
        } else {
            if (item == nullptr)
                slot.code = kDefaultFunctionTable[s];
            Kind::SlotIndex(slot) = -1;
        }
        result.Add(set, profile);
    };
    ForEachLinkedSlot<Record>(set, index, refresh);
    return result;
}

// Before item `index` takes the names `folder` and `name`: the slots that
// play it (by index and by name) take the new names with it, so that they
// still name it afterwards. An empty view keeps that name as it is.
template <typename Record>
ButtonSyncResult RenameLinkedButtons(ProfileSet& set, const RecordList<Record>& list, int index,
                                     std::u16string_view folder, std::u16string_view name) {
    ButtonSyncResult result;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return result;
    const Record& item = *list[static_cast<std::size_t>(index)];
    const std::u16string newFolder(folder);  // the views may name the record's fields
    const std::u16string newName(name);
    auto rename = [&](ProfileData& profile, std::size_t, ButtonFunction& slot) {
        if (!SlotNamesItem(slot, item))
            return;
        if (!newFolder.empty())
            SetName(slot.dirName, newFolder);
        if (!newName.empty())
            SetName(slot.itemName, newName);
        result.Add(set, profile);
    };
    ForEachLinkedSlot<Record>(set, index, rename);
    return result;
}

// Before folder `from` is renamed `to`: the buttons that play its items
// follow them into the new folder.
template <typename Record>
ButtonSyncResult RenameFolderButtons(ProfileSet& set, const RecordList<Record>& list,
                                     std::u16string_view from, std::u16string_view to) {
    ButtonSyncResult result;
    for (int index : ItemsOfFolder(list, from))
        result |= RenameLinkedButtons(set, list, index, to, {});
    return result;
}

// Removes the records at `removed` (library indexes, ascending) from the
// list. Slots that played them (by index and by name) are unlinked and, with
// `resetButtons`, fall back to their default function; a slot whose index
// named one of them under another name is only unlinked. The indexes of later
// records move down, so every slot keeps naming the record it was given.
template <typename Record>
ButtonSyncResult RemoveRecords(ProfileSet& set, RecordList<Record>& list,
                               const std::vector<int>& removed, bool resetButtons) {
    using Kind = LibraryKind<Record>;
    ButtonSyncResult result;
    if (removed.empty())
        return result;
    for (auto& profile : set.profiles) {
        for (std::size_t s = 0; s < kButtonSlots; ++s) {
            ButtonFunction& slot = profile->buttons[s];
            std::int32_t& index = Kind::SlotIndex(slot);
            if (index < 0)
                continue;
            const auto below = std::lower_bound(removed.begin(), removed.end(), index);
            if (below != removed.end() && *below == index) {
                const bool played = slot.code == Kind::kFunctionCode &&
                                    static_cast<std::size_t>(index) < list.size() &&
                                    SlotNamesItem(slot, *list[static_cast<std::size_t>(index)]);
                if (resetButtons && played)
                    slot.code = kDefaultFunctionTable[s];
                index = -1;
            } else if (below == removed.begin()) {
                continue;  // before every removed record: it keeps its place
            } else {
                index -= static_cast<std::int32_t>(below - removed.begin());
            }
            result.Add(set, *profile);
        }
    }
    // From the highest index down, so the others stay valid.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        if (*it >= 0 && static_cast<std::size_t>(*it) < list.size())
            list.erase(list.begin() + *it);
    }
    return result;
}

// After item `index` was saved (`remove` false), or to remove it (`remove`
// true): the buttons that play it get its new copy, or fall back to their
// defaults, and every profile's indexes keep naming their records.
template <typename Record>
ButtonSyncResult SyncButtonItems(ProfileSet& set, RecordList<Record>& list, int index,
                                 bool remove) {
    if (remove)
        return RemoveRecords(set, list, {index}, true);
    return SyncButtons(set, list, index);
}

// The two libraries' names for it.
inline ButtonSyncResult SyncButtonMacros(ProfileSet& set, MacroList& list, int index, bool remove) {
    return SyncButtonItems<MacroItem>(set, list, index, remove);
}
inline ButtonSyncResult SyncButtonGuns(ProfileSet& set, GunList& list, int index, bool remove) {
    return SyncButtonItems<GunItem>(set, list, index, remove);
}

}  // namespace quillon::pages
