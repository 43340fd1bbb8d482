// Data files are the user's own: written only as regular files in their own
// folder (never through a link, never over another user's file), private
// (0600 in a 0700 folder) whatever the umask.

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "data/app_rules.h"
#include "data/data_files.h"
#include "data/profile_defaults.h"
#include "data/user_data.h"
#include "tests/data/other_user.h"
#include "tests/data/test_folder.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using quillon::testing::OtherUser;
using quillon::testing::TestFolder;

const TextLookup kText = [](std::string_view key) {
    return key == "profile_text" ? std::string("Profile") : std::string();
};

std::string Text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

unsigned Mode(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The program's start (every file loaded) and one save of each file.
void StartAndSaveAll(const fs::path& root) {
    ProfileSet set;
    LoadProfileSet(set, 3335, kText, root);
    MacroList macros;
    GunList guns;
    LoadMacros(macros, root);
    LoadGuns(guns, root);
    AppRules rules = LoadRules(root);
    macros.push_back(std::make_unique<MacroItem>(MakeMacroFolder("F")));
    EXPECT_TRUE(SaveCurrentProfileIndex(set, root));
    EXPECT_TRUE(SaveProfiles(set, root));
    EXPECT_TRUE(SaveMacros(macros, root));
    EXPECT_TRUE(SaveGuns(guns, root));
    ASSERT_TRUE(SetRule(rules, "blender", "Profile1"));
    EXPECT_TRUE(SaveRules(rules, root));
}

// Sets the umask for its lifetime.
class Umask {
  public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

  private:
    mode_t old_;
};

const char* const kDataFiles[] = {kIndexFileName, kProfileFileName, kMacroFileName, kGunFileName,
                                  "rules.json"};

TEST(DataFileSafety, ALinkInADataFilesPlaceIsSetAsideAndNeverWrittenThrough) {
    struct Case {
        const char* name;
        bool loadFirst;  // the start meets the link, or it appears before a save
        bool dangling;
    };
    const Case cases[] = {
        {"met at the start", true, false},
        {"made after the start", false, false},
        {"dangling", true, true},
    };
    for (const char* file : kDataFiles) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(file) + ", " + c.name);
            TestFolder folder;
            const fs::path target = folder.path() / "elsewhere" / "secret";
            fs::create_directories(target.parent_path());
            if (!c.dangling) {
                folder.Write("elsewhere/secret", std::string_view("secret"));
                fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
            }
            const fs::path link = DataFolder(folder.path()) / file;
            fs::create_directories(link.parent_path());
            if (c.loadFirst) {
                fs::create_symlink(target, link);
                StartAndSaveAll(folder.path());
            } else {
                StartAndSaveAll(folder.path());
                fs::remove(link);
                fs::create_symlink(target, link);
                StartAndSaveAll(folder.path());
            }
            // What the link led to is as it was, or still not there.
            if (c.dangling) {
                EXPECT_FALSE(fs::exists(target));
            } else {
                EXPECT_EQ(Text(target), "secret");
                EXPECT_EQ(Mode(target), 0600u);
            }
            // The link is kept aside; a regular file of ours is in its place.
            const fs::path aside = link.string() + ".unreadable";
            ASSERT_TRUE(fs::is_symlink(aside));
            EXPECT_EQ(fs::read_symlink(aside), target);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
            EXPECT_EQ(Mode(link), 0600u);
        }
    }
}

TEST(DataFileSafety, OtherFilesAreNeitherReplacedNorWrittenThroughALink) {
    TestFolder folder;
    folder.Write("secret", std::string_view("secret"));
    fs::create_symlink(folder.path() / "secret", folder.path() / "export.pbin");
    const std::vector<std::byte> bytes(8, std::byte{1});
    EXPECT_FALSE(WriteFileAtomically(folder.path() / "export.pbin", bytes));
    EXPECT_TRUE(fs::is_symlink(folder.path() / "export.pbin"));
    EXPECT_EQ(Text(folder.path() / "secret"), "secret");
    // A fifo in the way is left as well, without blocking.
    ASSERT_EQ(::mkfifo((folder.path() / "fifo.pbin").c_str(), 0600), 0);
    EXPECT_FALSE(WriteFileAtomically(folder.path() / "fifo.pbin", bytes));
    EXPECT_TRUE(fs::is_fifo(folder.path() / "fifo.pbin"));
    // A file of ours is replaced, keeping its permissions.
    folder.Write("mine.pbin", std::string_view("old"));
    fs::permissions(folder.path() / "mine.pbin", fs::perms::owner_read | fs::perms::owner_write |
                                                     fs::perms::group_read);
    EXPECT_TRUE(WriteFileAtomically(folder.path() / "mine.pbin", bytes));
    EXPECT_EQ(folder.Read("mine.pbin"), bytes);
    EXPECT_EQ(Mode(folder.path() / "mine.pbin"), 0640u);
}

TEST(DataFileSafety, DataFilesAre0600InA0700FolderWhateverTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        Umask umask(mask);
        TestFolder folder;
        const fs::path root = folder.path() / "program";
        StartAndSaveAll(root);
        EXPECT_EQ(Mode(DataFolder(root)), 0700u);
        for (const char* file : kDataFiles) {
            EXPECT_EQ(Mode(DataFolder(root) / file), 0600u) << file;
        }
        // A data file left readable by an earlier version becomes private
        // with its next save.
        fs::permissions(DataFolder(root) / kMacroFileName, fs::perms::owner_read |
                                                               fs::perms::owner_write |
                                                               fs::perms::group_read |
                                                               fs::perms::others_read);
        EXPECT_TRUE(SaveMacros(MacroList{}, root));
        EXPECT_EQ(Mode(DataFolder(root) / kMacroFileName), 0600u);
        // The user's own data folder, made and seeded, is private as well.
        folder.Write("program/Data/Default.pbin", std::string_view("shipped"));
        const fs::path user = folder.path() / "share" / "quillon";
        ASSERT_TRUE(PrepareUserDataRoot(user, root));
        EXPECT_EQ(Mode(user), 0700u);
        EXPECT_EQ(Mode(DataFolder(user)), 0700u);
        EXPECT_EQ(Mode(DataFolder(user) / "Default.pbin"), 0600u);
    }
}


// Root works on a user's folder (quillonctl --dir THAT_FOLDER use 1): the
// user's links lead nowhere, a third user's file is not taken as the user's,
// and the user's own files are read and replaced as theirs.
TEST(DataFileSafety, RootOnAUsersFolderWritesOnlyThatUsersOwnFiles) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to add a second user";
    }
    OtherUser user("qdf");
    ASSERT_TRUE(user.Made());
    TestFolder folder;
    TestFolder rootOnly;
    rootOnly.Write("shadow", std::string_view("root's own"));
    const fs::path shadow = rootOnly.path() / "shadow";
    fs::permissions(shadow, fs::perms::owner_read | fs::perms::owner_write);

    const fs::path data = DataFolder(folder.path());
    fs::create_directories(data);
    ProfileSet set;
    set.profiles.push_back(std::make_unique<ProfileData>(MakeDefaultProfile(3335, u"Mine")));
    ASSERT_TRUE(SaveProfiles(set, folder.path()));
    fs::remove(data / kIndexFileName);  // the list's save wrote one
    fs::create_symlink(shadow, data / kIndexFileName);
    folder.Write("Data/macro.bin", std::string_view("a third user's"));
    for (const fs::path& p : {folder.path(), data, data / kProfileFileName, data / kIndexFileName}) {
        ASSERT_EQ(::lchown(p.c_str(), user.Uid(), user.Gid()), 0) << p;
    }
    ASSERT_EQ(::chown((data / kMacroFileName).c_str(), user.Uid() + 1, user.Gid()), 0);

    ProfileSet loaded;
    LoadProfileSet(loaded, 3335, kText, folder.path());
    MacroList macros;
    EXPECT_FALSE(LoadMacros(macros, folder.path()));
    ASSERT_EQ(loaded.profiles.size(), 1u);
    EXPECT_EQ(NameToUtf8(loaded.profiles[0]->name), "Mine") << "the user's own file is read";
    loaded.currentProfile = 0;
    EXPECT_TRUE(SaveCurrentProfileIndex(loaded, folder.path()));
    EXPECT_TRUE(SaveMacros(macros, folder.path()));

    EXPECT_EQ(Text(shadow), "root's own");
    EXPECT_TRUE(fs::is_symlink(data / (std::string(kIndexFileName) + ".unreadable")));
    EXPECT_EQ(Text(data / (std::string(kMacroFileName) + ".unreadable")), "a third user's");
    for (const char* file : {kIndexFileName, kProfileFileName, kMacroFileName}) {
        struct stat st {};
        ASSERT_EQ(::lstat((data / file).c_str(), &st), 0) << file;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << file;
        EXPECT_EQ(st.st_uid, user.Uid()) << file;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
    }

    // Data/ itself a link into a folder only root may write: nothing there is
    // read, set aside or written, and the saves say so.
    TestFolder linked;
    ASSERT_EQ(::chown(linked.path().c_str(), user.Uid(), user.Gid()), 0);
    rootOnly.Write("Data.bin", std::string_view("root's index"));
    fs::create_directory_symlink(rootOnly.path(), DataFolder(linked.path()));
    ASSERT_EQ(::lchown(DataFolder(linked.path()).c_str(), user.Uid(), user.Gid()), 0);
    ProfileSet other;
    LoadProfileSet(other, 3335, kText, linked.path());
    EXPECT_EQ(other.profiles.size(), 1u);
    EXPECT_FALSE(SaveProfiles(other, linked.path()));
    EXPECT_FALSE(SaveMacros(MacroList{}, linked.path()));
    EXPECT_EQ(Text(rootOnly.path() / "Data.bin"), "root's index");
    EXPECT_EQ(Text(shadow), "root's own");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(rootOnly.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Data.bin", "shadow"}));
}

}  // namespace
}  // namespace quillon
