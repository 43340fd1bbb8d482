// Data.bin: arbitrary bytes as the index record beside two stored profiles,
// loaded as a start loads them: the profile in force is always one of them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "data/data_files.h"
#include "data/profile_defaults.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    static const fuzz::Folder folder("index_file");
    static const bool stored = [] {
        const ProfileData two[] = {MakeDefaultProfile(3335, u"a"), MakeDefaultProfile(3335, u"b")};
        return SaveProfiles(std::span(two), folder.path());
    }();
    if (!stored) {
        __builtin_trap();
    }
    folder.Write("Data/Data.bin", data, size);
    ProfileSet set;
    LoadProfileSet(
        set, 3335, [](std::string_view) { return std::string(); }, folder.path(),
        LoadMode::kReadOnly);
    const IndexRecord record = ParseIndexRecord(std::as_bytes(std::span(data, size)));
    if (set.profiles.size() != 2 || set.currentProfile > 1 ||
        (size >= 4 && record.currentProfile <= 1 && set.currentProfile != record.currentProfile) ||
        (size >= 8 && set.indexReserved != record.reserved)) {
        __builtin_trap();
    }
    const ProfileData& active = set.activeProfile();
    return active.pointerSpeed == 6 ? 0 : 1;
}
