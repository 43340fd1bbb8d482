// Default.pbin: arbitrary bytes (short, long or damaged) as the default
// profile image read at start, then a profile made from it and applied.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "data/app_config.h"
#include "data/sensors.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    static const fuzz::Folder folder("default_profile");
    folder.Write("Data/Default.pbin", data, size);
    ProfileData profile = ReadDefaultProfile(folder.path());
    if (std::memcmp(&profile, data, std::min(size, sizeof profile)) != 0) {
        __builtin_trap();  // the image is taken as it is
    }
    std::size_t sum = NameToUtf8(profile.name).size();
    for (std::size_t i = 0; i < kStageCount; ++i) {
        sum += FormatStageDpi(3050, profile.stageDpi[i]).size();
    }
    for (const ButtonFunction& slot : profile.buttons) {
        sum += SlotActionCount(slot) + SlotBulletCount(slot);
    }
    // A new profile is the image under a new name.
    SetName(profile.name, u"Profile2");
    fuzz::ApplyToCheckingMouse(profile, fuzz::ShippedConfig());
    return sum == 0xFFFFFFFF ? 1 : 0;
}
