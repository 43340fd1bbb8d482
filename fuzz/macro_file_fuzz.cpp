// macro.bin: arbitrary bytes through the macro library reader, the lookups and
// the copy into a button slot.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "data/data_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    MacroList list;
    for (const MacroItem& item : ParseMacros(std::as_bytes(std::span(data, size)))) {
        list.push_back(std::make_unique<MacroItem>(item));
    }
    std::size_t sum = 0;
    ButtonFunction slot;
    std::memset(&slot, 0, sizeof slot);
    for (const auto& item : list) {
        sum += NameToUtf8(item->dirName).size() + NameToUtf8(item->itemName).size();
        for (std::size_t i = 0; i < ValidActionCount(*item); ++i) {
            sum += item->actions[i].delay;
        }
        CopyMacroToSlot(slot, *item);
        sum += SlotActionCount(slot);
    }
    if (!list.empty()) {
        const MacroItem* first = MacroAt(list, 0);
        sum += DirNameExists(list, NameView(first->dirName));
        sum += ItemExists(list, NameView(first->dirName), NameView(first->itemName));
    }
    return sum == 0xFFFFFFFF ? 1 : 0;
}
