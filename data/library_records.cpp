/*
 * Builds fresh macro and pattern records and copies library items into button slots. Every
 * constructor starts from Zeroed, so reserved areas and the unused tail of each name field hold
 * zeros, then fills only the fields that differ; the UTF-8 overloads convert and go the same way.
 */
#include "data/library_records.h"

#include <cstring>

#include "data/profile_data.h"

namespace quillon {
namespace {

template <typename Record>
Record Zeroed() {
    Record record;
    std::memset(&record, 0, sizeof record);
    return record;
}

// A folder header: only its name and the folder flag are set.
template <typename Record>
Record NewFolder(std::u16string_view name) {
    auto item = Zeroed<Record>();
    SetName(item.dirName, name);
    item.isDir = 1;
    return item;
}

MacroItem NewMacro(std::u16string_view folder, std::u16string_view name) {
    auto item = Zeroed<MacroItem>();
    SetName(item.dirName, folder);
    SetName(item.itemName, name);
    // A new macro plays once; a folder header, built by NewFolder, keeps loopCount 0.
    item.loopCount = 1;
    return item;
}

GunItem NewPattern(std::u16string_view folder, std::u16string_view name) {
    auto item = Zeroed<GunItem>();
    SetName(item.dirName, folder);
    SetName(item.itemName, name);
    // A new pattern has all 30 bullets valid, each with zero offsets and a 10 ms delay.
    item.bulletCount = kMaxBullets;
    for (BulletStep& step : item.bullets) {
        step.delay = kNewPatternDelay;
    }
    return item;
}

}  // namespace

MacroItem MakeMacroFolder(std::u16string_view name) {
    return NewFolder<MacroItem>(name);
}
MacroItem MakeMacroFolder(std::string_view utf8Name) {
    return NewFolder<MacroItem>(Utf8ToUtf16(utf8Name));
}
MacroItem MakeMacro(std::u16string_view folder, std::u16string_view name) {
    return NewMacro(folder, name);
}
MacroItem MakeMacro(std::string_view utf8Folder, std::string_view utf8Name) {
    return NewMacro(Utf8ToUtf16(utf8Folder), Utf8ToUtf16(utf8Name));
}
GunItem MakeGunFolder(std::u16string_view name) {
    return NewFolder<GunItem>(name);
}
GunItem MakeGunFolder(std::string_view utf8Name) {
    return NewFolder<GunItem>(Utf8ToUtf16(utf8Name));
}
GunItem MakePattern(std::u16string_view folder, std::u16string_view name) {
    return NewPattern(folder, name);
}
GunItem MakePattern(std::string_view utf8Folder, std::string_view utf8Name) {
    return NewPattern(Utf8ToUtf16(utf8Folder), Utf8ToUtf16(utf8Name));
}

// Whole name fields are copied, so the slot gets the item's names exactly, terminator included.
void CopyMacroToSlot(ButtonFunction& slot, const MacroItem& macro) {
    std::memcpy(slot.dirName, macro.dirName, sizeof slot.dirName);
    std::memcpy(slot.itemName, macro.itemName, sizeof slot.itemName);
    // The count is capped: a damaged actionCount of 200 is stored as 40.
    slot.stepCount = static_cast<std::uint16_t>(ValidActionCount(macro));
    slot.itemParam = macro.loopCount;
    // All 40 actions are copied, not just the counted ones, so no step of the slot's previous
    // macro survives past the count.
    std::memcpy(slot.actions, macro.actions, sizeof slot.actions);
}

void CopyPatternToSlot(ButtonFunction& slot, const GunItem& pattern) {
    std::memcpy(slot.dirName, pattern.dirName, sizeof slot.dirName);
    std::memcpy(slot.itemName, pattern.itemName, sizeof slot.itemName);
    slot.stepCount = static_cast<std::uint16_t>(ValidBulletCount(pattern));
    slot.itemParam = pattern.gunParam;
    std::memcpy(slot.bullets, pattern.bullets, sizeof slot.bullets);
}

}  // namespace quillon
