// gun.bin: arbitrary bytes loaded as the recoil library, then the lookups and
// the copy into a button slot that an apply uploads.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "data/data_files.h"
#include "data/function_codes.h"
#include "data/profile_defaults.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    static const fuzz::Folder folder("gun_file");
    folder.Write("Data/gun.bin", data, size);
    GunList list;
    LoadGuns(list, folder.path());
    // Integer division drops a trailing partial record, so an input of 2 * sizeof(GunItem) + 10
    // bytes must load exactly 2 items.
    if (list.size() != size / sizeof(GunItem)) {
        __builtin_trap();  // every whole record, nothing more
    }
    std::size_t sum = 0;
    ProfileData profile = MakeDefaultProfile(3335, u"g");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const GunItem& item = *list[i];
        sum += NameToUtf8(item.dirName).size() + NameToUtf8(item.itemName).size();
        for (std::size_t b = 0; b < ValidBulletCount(item); ++b) {
            sum += item.bullets[b].delay;
        }
        // Index i lands on slot (i * 7) % kButtonSlots, so items 0, 1 and 2 go to slots 0, 7 and
        // 14 when there are more than 14 slots, and a later item can overwrite a slot an earlier
        // one filled.
        ButtonFunction& slot = profile.buttons[(i * 7) % kButtonSlots];
        CopyPatternToSlot(slot, item);
        // Set after CopyPatternToSlot, so the slot ends up selecting item i whatever the copy
        // wrote into these two fields.
        slot.code = kFunctionSelectGun;
        slot.gunIndex = static_cast<std::int32_t>(i);
        sum += SlotBulletCount(slot);
    }
    // GunAt is called with size() - 1, which would be -1 on an empty list, and an apply only runs
    // once at least one record is in the slots.
    if (!list.empty()) {
        const GunItem* last = GunAt(list, static_cast<int>(list.size()) - 1);
        sum += DirNameExists(list, NameView(last->dirName));
        sum += ItemExists(list, NameView(last->dirName), NameView(last->itemName));
        fuzz::ApplyToCheckingMouse(profile, fuzz::ShippedConfig());
    }
    return sum == 0xFFFFFFFF ? 1 : 0;
}
