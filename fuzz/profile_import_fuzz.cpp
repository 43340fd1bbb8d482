// A profile file (.pbin) a user imports: arbitrary bytes read as the import
// reads them, named as the import names it, then applied.
#include <cstddef>
#include <cstdint>

#include "data/data_files.h"
#include "data/profile_defaults.h"
#include "data/profile_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    static const fuzz::Folder folder("profile_import");
    const std::filesystem::path file = folder.Write("import.pbin", data, size);
    std::optional<ProfileData> record = ReadProfileFile(file);
    if (!record) {
        return 0;
    }
    // A list that already holds the imported name, so the name is made unique.
    ProfileSet set;
    set.profiles.push_back(std::make_unique<ProfileData>(MakeDefaultProfile(3335, u"Profile1")));
    set.profiles.push_back(std::make_unique<ProfileData>(*record));
    std::u16string base(NameView(record->name));
    if (base.empty()) {
        base = NextDefaultProfileName(set, [](std::string_view) { return std::string("P"); });
    }
    const std::u16string name = UniqueName(
        base, [&set](std::u16string_view candidate) { return ProfileNameExists(set, candidate); });
    if (name.empty() || name.size() > kMaxNameUnits || ProfileNameExists(set, name)) {
        __builtin_trap();  // the imported profile gets a free, storable name
    }
    SetName(record->name, name);
    fuzz::ApplyToCheckingMouse(*record, fuzz::ShippedConfig());
    return 0;
}
