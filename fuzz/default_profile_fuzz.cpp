// Default.pbin: arbitrary bytes (short, long or damaged) as the default
// profile image, then a profile made from it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "data/app_config.h"
#include "data/sensors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    const ProfileData profile = ParseDefaultProfile(std::as_bytes(std::span(data, size)));
    std::size_t sum = NameToUtf8(profile.name).size();
    for (std::size_t i = 0; i < kStageCount; ++i) {
        sum += FormatStageDpi(3050, profile.stageDpi[i]).size();
    }
    for (const ButtonFunction& slot : profile.buttons) {
        sum += SlotActionCount(slot) + SlotBulletCount(slot);
    }
    return sum == 0xFFFFFFFF ? 1 : 0;
}
