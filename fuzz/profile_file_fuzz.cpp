// profile.bin: arbitrary bytes as the stored profiles, loaded as a start loads
// them; then what reads counts and names from the records, and an apply of
// the profile in force.
#include <cstddef>
#include <cstdint>
#include <span>

#include "data/data_files.h"
#include "data/sensors.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace quillon;

std::size_t ReadSlots(const ProfileData& p) {
    std::size_t sum = NameToUtf8(p.name).size();
    sum += FormatStageDpi(3050, p.stageDpi[0]).size() + FormatStageDpi(3335, p.stageDpi[7]).size();
    for (const ButtonFunction& slot : p.buttons) {
        sum += NameToUtf8(slot.dirName).size() + NameToUtf8(slot.itemName).size();
        for (std::size_t i = 0; i < SlotActionCount(slot); ++i) {
            sum += slot.actions[i].keyCode;
        }
        for (std::size_t i = 0; i < SlotBulletCount(slot); ++i) {
            sum += slot.bullets[i].delay;
        }
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Folder folder("profile_file");
    folder.Write("Data/profile.bin", data, size);
    ProfileSet set;
    LoadProfileSet(
        set, 3335, [](std::string_view) { return std::string("Profile"); }, folder.path(),
        LoadMode::kReadOnly);
    if (set.profiles.empty() || set.currentProfile >= set.profiles.size()) {
        __builtin_trap();  // a start always has a profile in force
    }
    std::size_t sum = 0;
    for (const auto& p : set.profiles) {
        sum += ReadSlots(*p);
    }
    sum += ProfileNameExists(set, NameView(set.activeProfile().name));
    sum += NextDefaultProfileName(set, nullptr).size();
    const ProfileSnapshot snapshot = TakeSnapshot(set);
    fuzz::ApplyToCheckingMouse(snapshot.profiles[snapshot.index.currentProfile],
                               fuzz::ShippedConfig());
    return sum == 0xFFFFFFFF ? 1 : 0;
}
