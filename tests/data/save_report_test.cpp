// Saves on a full disk (a fault-injecting writer in front of write(2)): each
// save says which file failed and why, and the file keeps what it held.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "data/data_files.h"
#include "data/profile_defaults.h"
#include "tests/data/failing_writes.h"
#include "tests/data/test_folder.h"

namespace quillon {
namespace {

using testing::FullDisk;
using testing::TestFolder;

// Text lookup passed to the profile loaders: "Profile" for the key profile_text, empty for any
// other key.
const TextLookup kText = [](std::string_view key) {
    return key == "profile_text" ? std::string("Profile") : std::string();
};

TEST(SaveReports, AFailedSaveNamesItsFileAndTheReasonAndKeepsTheOldFile) {
    TestFolder folder;
    ProfileSet set;
    LoadProfileSet(set, 3335, kText, folder.path());
    MacroList macros;
    // Both libraries are saved once first, so each of the four files holds content that a failed
    // save must leave untouched.
    macros.push_back(std::make_unique<MacroItem>(MakeMacroFolder("F")));
    GunList guns;
    guns.push_back(std::make_unique<GunItem>(MakePattern("G", "p")));
    ASSERT_TRUE(SaveMacros(macros, folder.path()));
    ASSERT_TRUE(SaveGuns(guns, folder.path()));
    AppendDefaultProfile(set, 3335, kText);
    set.currentProfile = 1;
    const std::filesystem::path data = DataFolder(folder.path());

    // Each case pairs a file with a different errno, which shows that report.reason carries the
    // error of the failing write rather than a fixed value.
    const struct {
        const char* file;
        int error;
        std::function<bool(SaveReport*)> save;
    } cases[] = {
        {kProfileFileName, ENOSPC,
         [&](SaveReport* r) { return SaveProfiles(set, folder.path(), r); }},
        {kIndexFileName, EDQUOT,
         [&](SaveReport* r) { return SaveSnapshot(BeginApply(set), folder.path(), r); }},
        {kMacroFileName, ENOSPC,
         [&](SaveReport* r) { return SaveMacros(macros, folder.path(), r); }},
        {kGunFileName, EIO, [&](SaveReport* r) { return SaveGuns(guns, folder.path(), r); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::byte> before = folder.Read(std::filesystem::path("Data") / c.file);
        SaveReport report;
        {
            // The scope ends the injected fault before the retry below, which must then succeed.
            FullDisk full(data, c.error);
            EXPECT_FALSE(c.save(&report));
        }
        EXPECT_TRUE(report.Failed());
        EXPECT_EQ(report.failedFile, data / c.file);
        EXPECT_EQ(report.reason, std::error_code(c.error, std::generic_category()));
        // Byte-for-byte equal to the earlier read: the failed save left the existing file as it
        // was.
        EXPECT_EQ(folder.Read(std::filesystem::path("Data") / c.file), before);
        // With room again the same save goes through and says what it wrote.
        SaveReport again;
        EXPECT_TRUE(c.save(&again));
        EXPECT_FALSE(again.Failed());
        // After a successful save, written must list the file's full path inside the data folder.
        EXPECT_NE(std::find(again.written.begin(), again.written.end(), data / c.file),
                  again.written.end());
    }
}

}  // namespace
}  // namespace quillon
