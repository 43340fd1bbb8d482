/*
 * Handles each library kind's records: it copies an item into the copy a button keeps and makes a
 * record read from a file fit for use. Both kinds cut their names back to a terminated name the
 * same way. Their step counts come from the Valid...Count helpers, and their flags become exactly
 * 0 or 1.
 */
#include "pages/common/library_kind.h"

#include <algorithm>
#include <cstring>

namespace quillon::pages {
namespace {

// The name is copied out before it is written back, because NameView reads the same field that
// SetName then overwrites.
void TerminateName(NameField& field) {
    const std::u16string name(NameView(field));
    SetName(field, name);
}

}  // namespace

void LibraryKind<MacroItem>::CopyToSlot(ButtonFunction& slot, const MacroItem& item) {
    slot.stepCount = static_cast<std::uint16_t>(ValidActionCount(item));
    std::memcpy(slot.actions, item.actions, sizeof slot.actions);
    slot.itemParam = item.loopCount;
    std::memcpy(slot.itemName, item.itemName, sizeof slot.itemName);
}

void LibraryKind<MacroItem>::Sanitize(MacroItem& item) {
    TerminateName(item.dirName);
    TerminateName(item.itemName);
    item.actionCount = static_cast<std::uint16_t>(ValidActionCount(item));
    // A loop count of 0 becomes 1, and one of 300 becomes 255.
    item.loopCount = std::clamp<std::uint16_t>(item.loopCount, 1, 255);
    item.locked = item.locked != 0 ? 1 : 0;
    item.isDir = item.isDir != 0 ? 1 : 0;
}

void LibraryKind<GunItem>::CopyToSlot(ButtonFunction& slot, const GunItem& item) {
    slot.stepCount = static_cast<std::uint16_t>(ValidBulletCount(item));
    slot.itemParam = item.gunParam;
    std::memcpy(slot.bullets, item.bullets, sizeof slot.bullets);
    std::memcpy(slot.itemName, item.itemName, sizeof slot.itemName);
}

void LibraryKind<GunItem>::Sanitize(GunItem& item) {
    TerminateName(item.dirName);
    TerminateName(item.itemName);
    item.bulletCount = static_cast<std::uint8_t>(ValidBulletCount(item));
    item.locked = item.locked != 0 ? 1 : 0;
    item.isDir = item.isDir != 0 ? 1 : 0;
}

}  // namespace quillon::pages
