// gun.bin: arbitrary bytes through the recoil library reader, the lookups and
// the copy into a button slot.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "data/data_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    GunList list;
    for (const GunItem& item : ParseGuns(std::as_bytes(std::span(data, size)))) {
        list.push_back(std::make_unique<GunItem>(item));
    }
    std::size_t sum = 0;
    ButtonFunction slot;
    std::memset(&slot, 0, sizeof slot);
    for (const auto& item : list) {
        sum += NameToUtf8(item->dirName).size() + NameToUtf8(item->itemName).size();
        for (std::size_t i = 0; i < ValidBulletCount(*item); ++i) {
            sum += item->bullets[i].delay;
        }
        CopyPatternToSlot(slot, *item);
        sum += SlotBulletCount(slot);
    }
    if (!list.empty()) {
        const GunItem* last = GunAt(list, static_cast<int>(list.size()) - 1);
        sum += DirNameExists(list, NameView(last->dirName));
        sum += ItemExists(list, NameView(last->dirName), NameView(last->itemName));
    }
    return sum == 0xFFFFFFFF ? 1 : 0;
}
