// Data.bin: arbitrary bytes as the index record, then the index used to pick
// the active profile.
#include <cstddef>
#include <cstdint>
#include <span>

#include "data/data_files.h"
#include "data/profile_defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    const IndexRecord record = ParseIndexRecord(std::as_bytes(std::span(data, size)));
    ProfileSet set;
    set.profiles.push_back(std::make_unique<ProfileData>(MakeDefaultProfile(3335, u"a")));
    set.profiles.push_back(std::make_unique<ProfileData>(MakeDefaultProfile(3335, u"b")));
    set.currentProfile = record.currentProfile;
    set.indexReserved = record.reserved;
    const ProfileData& active = set.activeProfile();
    return active.pointerSpeed == 6 ? 0 : 1;
}
