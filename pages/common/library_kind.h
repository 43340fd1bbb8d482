#pragma once
// The macro library and the recoil library are both ordered lists of fixed
// records (folder headers and items side by side, referred to by their
// position). LibraryKind<Record> holds what differs between the two for the
// operations they share (pages/common/library_ops.h, library_files.h,
// library_pane.h): the function code of the buttons that play an item and
// the slot field naming it, the copy a button keeps, record makers, the
// library file, and the export files' filter and extensions.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "data/data_files.h"
#include "data/function_codes.h"
#include "data/library_records.h"
#include "data/profile_data.h"

namespace quillon::pages {

template <typename Record>
using RecordList = std::vector<std::unique_ptr<Record>>;

template <typename Record>
struct LibraryKind;

template <>
struct LibraryKind<MacroItem> {
    static constexpr std::uint8_t kFunctionCode = kFunctionSelectMacro;
    // The stem of the page's control, menu and text names ("macro_combo").
    static constexpr std::string_view kStem = "macro";
    static constexpr std::string_view kFilterName = "Macro Data";
    static constexpr std::string_view kItemExtension = "mbin";
    static constexpr std::string_view kFolderExtension = "mbins";

    static std::int32_t& SlotIndex(ButtonFunction& slot) { return slot.macroIndex; }
    // Refreshes the copy a button keeps: the actions and their count, the
    // loop count and the name. The slot's folder name stays as assigned.
    static void CopyToSlot(ButtonFunction& slot, const MacroItem& item);
    static MacroItem NewFolder(std::u16string_view name) { return MakeMacroFolder(name); }
    static MacroItem NewItem(std::u16string_view folder, std::u16string_view name) {
        return MakeMacro(folder, name);
    }
    static bool Save(const MacroList& list, const std::filesystem::path& dataRoot,
                     SaveReport* report) {
        return SaveMacros(list, dataRoot, report);
    }
    // A record from a file made fit for use: both names terminated within
    // 49 units, the action count at most 40, the loop count 1 to 255, the
    // flags 0 or 1 (any other non-zero `locked` stays protected).
    static void Sanitize(MacroItem& item);
};

template <>
struct LibraryKind<GunItem> {
    static constexpr std::uint8_t kFunctionCode = kFunctionSelectGun;
    static constexpr std::string_view kStem = "gun";
    static constexpr std::string_view kFilterName = "Gun Data";
    static constexpr std::string_view kItemExtension = "gbin";
    static constexpr std::string_view kFolderExtension = "gbins";

    static std::int32_t& SlotIndex(ButtonFunction& slot) { return slot.gunIndex; }
    // The bullets and their count, gunParam and the name; the slot's folder
    // name and colour stay.
    static void CopyToSlot(ButtonFunction& slot, const GunItem& item);
    static GunItem NewFolder(std::u16string_view name) { return MakeGunFolder(name); }
    static GunItem NewItem(std::u16string_view folder, std::u16string_view name) {
        return MakePattern(folder, name);
    }
    static bool Save(const GunList& list, const std::filesystem::path& dataRoot,
                     SaveReport* report) {
        return SaveGuns(list, dataRoot, report);
    }
    // Names terminated, the bullet count at most 30, the flags 0 or 1.
    static void Sanitize(GunItem& item);
};

// Whether a record is protected (its steps are neither shown nor changed).
template <typename Record>
bool IsLocked(const Record& record) {
    return record.locked != 0;
}

// The background image of a protected item in the library lists.
inline constexpr std::string_view kLockImage = "res='skins/lock.png' dest='250,0,280,30'";

}  // namespace quillon::pages
