// Data files that cannot be read whole are never written over; large files
// are read into their records; files made as root belong to the user whose
// folder they are in.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "data/app_rules.h"
#include "data/data_files.h"
#include "data/profile_defaults.h"
#include "tests/data/test_folder.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using quillon::testing::Bytes;
using quillon::testing::TestFolder;

const TextLookup kText = [](std::string_view key) {
    return key == "profile_text" ? std::string("Profile") : std::string();
};

// A sparse file of `size` bytes: no disk space, reads as zeros.
void MakeSparse(const fs::path& path, std::uint64_t size) {
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

std::uint64_t MoreThanTheMemory() {
    return static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
               static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) +
           sizeof(ProfileData);
}

// Loads every data file as the program does at start-up.
void LoadAll(const fs::path& folder, LoadMode mode = LoadMode::kCreateMissing) {
    ProfileSet set;
    LoadProfileSet(set, 3335, kText, folder, mode);
    EXPECT_EQ(set.profiles.size(), 1u);  // a default, as if the file were missing
    MacroList macros;
    GunList guns;
    if (mode == LoadMode::kCreateMissing) {
        EXPECT_FALSE(LoadMacros(macros, folder));
        EXPECT_FALSE(LoadGuns(guns, folder));
    }
}

// Ways a data file can be there and still not be read whole, made at `path`.
struct Damage {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::function<void(const fs::path&)> check;  // on the set-aside file
};

std::vector<Damage> Damages() {
    std::vector<Damage> damages = {
        {"larger than the memory", [](const fs::path& p) { MakeSparse(p, MoreThanTheMemory()); },
         [](const fs::path& p) { EXPECT_EQ(fs::file_size(p), MoreThanTheMemory()); }},
        {"a folder",
         [](const fs::path& p) {
             fs::create_directories(p);
             std::ofstream(p / "inside") << "kept";
         },
         [](const fs::path& p) { EXPECT_TRUE(fs::exists(p / "inside")); }},
        {"a fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         [](const fs::path& p) { EXPECT_TRUE(fs::is_fifo(p)); }},
    };
    if (::geteuid() != 0) {  // permissions do not bind root
        damages.push_back({"without read permission",
                           [](const fs::path& p) {
                               std::ofstream(p) << "secret";
                               fs::permissions(p, fs::perms::owner_write);
                           },
                           [](const fs::path& p) {
                               fs::permissions(p, fs::perms::owner_read, fs::perm_options::add);
                               std::ifstream in(p);
                               std::string text;
                               in >> text;
                               EXPECT_EQ(text, "secret");
                           }});
    }
    return damages;
}

TEST(UnreadableDataFiles, AreSetAsideWholeAndTheProgramStartsOnDefaults) {
    for (const char* file : {kProfileFileName, kIndexFileName, kMacroFileName, kGunFileName}) {
        for (const Damage& damage : Damages()) {
            SCOPED_TRACE(std::string(file) + ", " + damage.name);
            TestFolder folder;
            const fs::path path = DataFolder(folder.path()) / file;
            fs::create_directories(path.parent_path());
            damage.make(path);
            LoadAll(folder.path());
            const fs::path aside = path.string() + ".unreadable";
            ASSERT_TRUE(fs::exists(fs::symlink_status(aside)));
            damage.check(aside);
            // The start went on as on a first start: index and one profile.
            EXPECT_EQ(folder.Read("Data/Data.bin").size(), sizeof(IndexRecord));
            EXPECT_EQ(folder.Read("Data/profile.bin").size(), sizeof(ProfileData));
            // A library's new file comes with its first save.
            EXPECT_FALSE(folder.Exists("Data/macro.bin"));
            EXPECT_FALSE(folder.Exists("Data/gun.bin"));
            MacroList macros;
            macros.push_back(std::make_unique<MacroItem>(MakeMacroFolder("F")));
            EXPECT_TRUE(SaveMacros(macros, folder.path()));
            damage.check(aside);
        }
    }
}

TEST(UnreadableDataFiles, AnEarlierSetAsideFileIsNeverReplaced) {
    TestFolder folder;
    const fs::path path = DataFolder(folder.path()) / kProfileFileName;
    MakeSparse(path, MoreThanTheMemory());
    LoadAll(folder.path());
    MakeSparse(path, MoreThanTheMemory() + 1);
    LoadAll(folder.path());
    EXPECT_EQ(fs::file_size(path.string() + ".unreadable"), MoreThanTheMemory());
    EXPECT_EQ(fs::file_size(path.string() + ".unreadable.1"), MoreThanTheMemory() + 1);
}

TEST(UnreadableDataFiles, AReadOnlyLoadLeavesThemAloneAndSaysSo) {
    for (const char* file : {kProfileFileName, kIndexFileName}) {
        SCOPED_TRACE(file);
        TestFolder folder;
        const fs::path path = DataFolder(folder.path()) / file;
        MakeSparse(path, MoreThanTheMemory());
        ProfileSet set;
        LoadProfileSet(set, 3335, kText, folder.path(), LoadMode::kReadOnly);
        EXPECT_TRUE(set.unreadableFile);
        EXPECT_EQ(set.profiles.size(), 1u);
        EXPECT_EQ(fs::file_size(path), MoreThanTheMemory());
        EXPECT_FALSE(fs::exists(path.string() + ".unreadable"));
        EXPECT_EQ(std::distance(fs::directory_iterator(DataFolder(folder.path())),
                                fs::directory_iterator()),
                  1);
        // Once the file is readable, the flag goes.
        fs::remove(path);
        LoadProfileSet(set, 3335, kText, folder.path(), LoadMode::kReadOnly);
        EXPECT_FALSE(set.unreadableFile);
    }
}

TEST(UnreadableDataFiles, ARulesFileThatHoldsNoRulesIsSetAsideNotWrittenOver) {
    std::vector<Damage> damages = Damages();
    for (const char* text :
         {"{\"automatic\": false, \"rules\": [{\"app\": \"cs2\",", "not json", "[1, 2]"}) {
        damages.push_back({text, [text](const fs::path& p) { std::ofstream(p) << text; },
                           [text](const fs::path& p) {
                               std::ifstream in(p);
                               const std::string kept((std::istreambuf_iterator<char>(in)),
                                                      std::istreambuf_iterator<char>());
                               EXPECT_EQ(kept, text);
                           }});
    }
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        TestFolder folder;
        const fs::path path = RulesFilePath(folder.path());
        fs::create_directories(path.parent_path());
        damage.make(path);
        // A listing leaves it; a start sets it aside; saves write a new file.
        EXPECT_EQ(LoadRules(folder.path(), LoadMode::kReadOnly), AppRules{});
        EXPECT_FALSE(fs::exists(fs::symlink_status(path.string() + ".unreadable")));
        EXPECT_EQ(LoadRules(folder.path()), AppRules{});
        const fs::path aside = path.string() + ".unreadable";
        ASSERT_TRUE(fs::exists(fs::symlink_status(aside)));
        AppRules rules;
        ASSERT_TRUE(SetRule(rules, "blender", "Work"));
        ASSERT_TRUE(SaveRules(rules, folder.path()));
        EXPECT_EQ(LoadRules(folder.path()), rules);
        damage.check(aside);
    }
    // An empty file has nothing to keep.
    TestFolder folder;
    fs::create_directories(DataFolder(folder.path()));
    std::ofstream(RulesFilePath(folder.path())).close();
    EXPECT_EQ(LoadRules(folder.path()), AppRules{});
    EXPECT_FALSE(fs::exists(RulesFilePath(folder.path()).string() + ".unreadable"));
}

TEST(LargeDataFiles, ZerosLoadAsEmptyRecordsAndTheRestIsDropped) {
    TestFolder folder;
    // 300 records of zeros and half a record.
    const std::uint64_t size = 300 * sizeof(ProfileData) + sizeof(ProfileData) / 2;
    MakeSparse(DataFolder(folder.path()) / kProfileFileName, size);
    MakeSparse(DataFolder(folder.path()) / kMacroFileName, 1000 * sizeof(MacroItem) + 1);
    ProfileSet set;
    EXPECT_TRUE(LoadProfiles(set, 3335, kText, folder.path(), LoadMode::kReadOnly));
    ASSERT_EQ(set.profiles.size(), 300u);
    EXPECT_EQ(Bytes(*set.profiles[299]), Bytes(testing::Zero<ProfileData>()));
    MacroList macros;
    EXPECT_TRUE(LoadMacros(macros, folder.path()));
    EXPECT_EQ(macros.size(), 1000u);
    // Read whole: nothing was set aside, the file is as it was.
    EXPECT_EQ(fs::file_size(DataFolder(folder.path()) / kProfileFileName), size);
    EXPECT_FALSE(folder.Exists("Data/macro.bin.unreadable"));
}

TEST(FilesMadeAsRoot, BelongToTheOwnerOfTheirFolder) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give files away";
    }
    TestFolder folder;
    constexpr uid_t kUser = 4321;
    constexpr gid_t kGroup = 4322;
    ASSERT_EQ(::chown(folder.path().c_str(), kUser, kGroup), 0);
    ProfileSet set;
    LoadProfileSet(set, 3335, kText, folder.path());
    MacroList macros;
    ASSERT_TRUE(SaveMacros(macros, folder.path()));
    for (const char* made : {"Data", "Data/Data.bin", "Data/profile.bin", "Data/macro.bin"}) {
        struct stat st {};
        ASSERT_EQ(::stat((folder.path() / made).c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_uid, kUser) << made;
        EXPECT_EQ(st.st_gid, kGroup) << made;
    }
    // A replaced file keeps its owner.
    const fs::path profiles = DataFolder(folder.path()) / kProfileFileName;
    ASSERT_TRUE(SaveProfiles(set, folder.path()));
    struct stat st {};
    ASSERT_EQ(::stat(profiles.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_gid, kGroup);
    // In a Data/ of root's own, new files stay root's and the user's files
    // stay theirs.
    ASSERT_EQ(::chown(DataFolder(folder.path()).c_str(), 0, 0), 0);
    ASSERT_TRUE(SaveMacros(macros, folder.path()));
    ASSERT_EQ(::stat((DataFolder(folder.path()) / kMacroFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    ASSERT_TRUE(SaveGuns(GunList{}, folder.path()));
    ASSERT_EQ(::stat((DataFolder(folder.path()) / kGunFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    // A third user's file is not the user's: it is set aside, not replaced.
    ASSERT_EQ(::chown(profiles.c_str(), kUser + 10, kGroup + 10), 0);
    ASSERT_TRUE(SaveProfiles(set, folder.path()));
    ASSERT_EQ(::stat((profiles.string() + ".unreadable").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser + 10);
    ASSERT_EQ(::stat(profiles.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

}  // namespace
}  // namespace quillon
