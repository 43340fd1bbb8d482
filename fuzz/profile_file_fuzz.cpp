// profile.bin: arbitrary bytes through the profile reader and everything that
// reads counts and names from the records.
#include <cstddef>
#include <cstdint>
#include <span>

#include "data/data_files.h"
#include "data/sensors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    const auto profiles = ParseProfiles(std::as_bytes(std::span(data, size)));
    std::size_t sum = 0;
    for (const ProfileData& p : profiles) {
        sum += NameToUtf8(p.name).size();
        sum +=
            FormatStageDpi(3050, p.stageDpi[0]).size() + FormatStageDpi(3335, p.stageDpi[7]).size();
        for (const ButtonFunction& slot : p.buttons) {
            sum += NameToUtf8(slot.dirName).size() + NameToUtf8(slot.itemName).size();
            for (std::size_t i = 0; i < SlotActionCount(slot); ++i) {
                sum += slot.actions[i].keyCode;
            }
            for (std::size_t i = 0; i < SlotBulletCount(slot); ++i) {
                sum += slot.bullets[i].delay;
            }
        }
    }
    ProfileSet set;
    for (const ProfileData& p : profiles) {
        set.profiles.push_back(std::make_unique<ProfileData>(p));
    }
    if (!set.profiles.empty()) {
        sum += ProfileNameExists(set, NameView(set.activeProfile().name));
        sum += NextDefaultProfileName(set, nullptr).size();
    }
    return sum == 0xFFFFFFFF ? 1 : 0;
}
