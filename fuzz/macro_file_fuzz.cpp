// macro.bin: arbitrary bytes loaded as the macro library, then the lookups
// and the copy into a button slot that an apply uploads.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "data/data_files.h"
#include "data/function_codes.h"
#include "data/library_links.h"
#include "data/profile_defaults.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    static const fuzz::Folder folder("macro_file");
    folder.Write("Data/macro.bin", data, size);
    MacroList list;
    LoadMacros(list, folder.path());
    if (list.size() != size / sizeof(MacroItem)) {
        __builtin_trap();  // every whole record, nothing more
    }
    std::size_t sum = 0;
    ProfileData profile = MakeDefaultProfile(3335, u"m");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const MacroItem& item = *list[i];
        sum += NameToUtf8(item.dirName).size() + NameToUtf8(item.itemName).size();
        for (std::size_t a = 0; a < ValidActionCount(item); ++a) {
            sum += item.actions[a].delay;
        }
        ButtonFunction& slot = profile.buttons[i % kButtonSlots];
        CopyMacroToSlot(slot, item);
        slot.code = kFunctionSelectMacro;
        slot.macroIndex = static_cast<std::int32_t>(i);
        sum += SlotActionCount(slot);
    }
    // The buttons find their macros again by name, as at start.
    RelinkLibraryItems(profile, list, GunList{});
    for (const ButtonFunction& slot : profile.buttons) {
        const auto at = static_cast<std::size_t>(slot.macroIndex);
        if (slot.macroIndex >= 0 && (at >= list.size() || !SlotNamesItem(slot, *list[at]))) {
            __builtin_trap();  // a link always names its item
        }
    }
    if (!list.empty()) {
        const MacroItem* first = MacroAt(list, 0);
        sum += DirNameExists(list, NameView(first->dirName));
        sum += ItemExists(list, NameView(first->dirName), NameView(first->itemName));
        fuzz::ApplyToCheckingMouse(profile, fuzz::ShippedConfig());
    }
    return sum == 0xFFFFFFFF ? 1 : 0;
}
