// What makes a data file write last: the folder syncs (watched through an
// fsync of this test binary, which stands in front of the C library's and can
// fail folder syncs as a failing disk does), and temporary files a crash left
// behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "data/profile_defaults.h"
#include "tests/data/test_folder.h"

namespace {

// Shared by the fsync below and by FolderSyncs: the folders synced so far, and the errno that
// folder syncs should fail with, where zero means none. The mutex guards both.
std::mutex g_syncMutex;
std::vector<std::filesystem::path> g_syncedFolders;
int g_folderSyncError = 0;

}  // namespace

// A descriptor whose fstat shows a folder is named through its /proc/self/fd link, which gives the
// resolved path, and that path is recorded. If an error is set, the call then fails with it
// without reaching the disk.
extern "C" int fsync(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::error_code ec;
        const auto folder = std::filesystem::read_symlink(
            std::filesystem::path("/proc/self/fd") / std::to_string(fd), ec);
        std::lock_guard lock(g_syncMutex);
        g_syncedFolders.push_back(folder);
        if (g_folderSyncError != 0) {
            errno = g_folderSyncError;
            return -1;
        }
    }
    // Files, and folders when no error is set, go to the kernel through syscall(SYS_fsync), so the
    // real sync still happens without calling back into this function.
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace quillon {
namespace {

namespace fs = std::filesystem;
using quillon::testing::Bytes;
using quillon::testing::TestFolder;

// Gives the base text of default profile names; any other key reads as empty.
const TextLookup kText = [](std::string_view key) {
    return key == "profile_text" ? std::string("Profile") : std::string();
};

// Notes the folders synced in its lifetime; fails their syncs with `error`.
class FolderSyncs {
  public:
    // Clears the record and sets the injected error. Both are process-wide, so two live instances
    // would share them.
    explicit FolderSyncs(int error = 0) {
        std::lock_guard lock(g_syncMutex);
        g_syncedFolders.clear();
        g_folderSyncError = error;
    }
    // Restores successful folder syncs for later tests; the recorded list stays until the next
    // constructor clears it.
    ~FolderSyncs() {
        std::lock_guard lock(g_syncMutex);
        g_folderSyncError = 0;
    }
    std::vector<fs::path> Synced() const {
        std::lock_guard lock(g_syncMutex);
        return g_syncedFolders;
    }
};

// Sorted so that comparisons do not depend on the order of directory iteration.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(AtomicWrites, AFailedFolderSyncIsReported) {
    TestFolder folder;
    // This first save creates the Data folder, so the saves in the loop make no new folders and
    // sync only Data itself.
    ASSERT_TRUE(SaveMacros(MacroList{}, folder.path()));
    MacroList macros;
    macros.push_back(std::make_unique<MacroItem>(MakeMacroFolder("F")));
    // EIO and ENOSPC from the folder sync make SaveMacros return false; EINVAL does not.
    const struct {
        int error;
        bool saved;
    } cases[] = {
        {EIO, false}, {ENOSPC, false}, {EINVAL, true},  // a file system that cannot sync folders
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        FolderSyncs syncs(c.error);
        EXPECT_EQ(SaveMacros(macros, folder.path()), c.saved);
        // Each save syncs exactly one folder, Data. Canonical gives the same resolved form that
        // the /proc link yields.
        EXPECT_EQ(syncs.Synced(), std::vector<fs::path>{fs::canonical(folder.path() / "Data")});
    }
}

TEST(AtomicWrites, NewFoldersAreSyncedIntoTheirParents) {
    TestFolder folder;
    const fs::path base = fs::canonical(folder.path());
    const fs::path program = base / "new" / "deeper";
    {
        FolderSyncs syncs;
        // None of the three levels exists before this save. Each new folder is followed by a sync
        // of the folder that received the entry, from base down to program, and writing gun.bin
        // then syncs Data.
        ASSERT_TRUE(SaveGuns(GunList{}, program));
        // Each folder made is synced into its parent; the file into Data.
        EXPECT_EQ(syncs.Synced(),
                  (std::vector<fs::path>{base, base / "new", program, program / "Data"}));
    }
    {
        FolderSyncs syncs;
        // Once the folders exist, a save creates nothing and syncs only Data.
        ASSERT_TRUE(SaveMacros(MacroList{}, program));
        EXPECT_EQ(syncs.Synced(), std::vector<fs::path>{program / "Data"});
    }
    {
        FolderSyncs syncs(EIO);  // the new folder may not last: the write says so
        // Every folder sync fails here, starting with the one that records the new folder, so the
        // save returns false.
        EXPECT_FALSE(SaveMacros(MacroList{}, base / "other"));
    }
}

TEST(AtomicWrites, LeftoverTemporaryFilesAreRemovedWhenTheFilesAreLoaded) {
    TestFolder folder;
    // Leftovers are known by their name: a dot, one of the data file names in its exact case, a
    // dot and six letters or digits. Each of the other names breaks one part of that: five or
    // seven characters, a hyphen, no leading dot, no separating dot, an unknown file, a different
    // case.
    const std::vector<std::string> ours = {".Data.bin.a1B2c3", ".profile.bin.ZZZZZZ",
                                           ".macro.bin.000000", ".gun.bin.xY9zQ1"};
    const std::vector<std::string> others = {
        ".profile.bin.abcde",  ".profile.bin.abcdefg", ".profile.bin.ab-de1", "profile.bin.abcdef",
        ".profile.binXabcdef", ".notes.txt.abcdef",    ".Profile.bin.abcdef", "keep.txt",
    };
    for (const auto& name : ours) {
        folder.Write(fs::path("Data") / name, std::string_view("torn"));
    }
    for (const auto& name : others) {
        folder.Write(fs::path("Data") / name, std::string_view("not ours"));
    }
    folder.Write(".profile.bin.abcdef", std::string_view("outside Data"));
    // A folder and a symlink that fit the pattern are kept too, and so is the matching file
    // outside Data.
    fs::create_directory(folder.path() / "Data" / ".gun.bin.folder");
    fs::create_symlink("keep.txt", folder.path() / "Data" / ".macro.bin.link00");

    // Tools that only look remove nothing.
    ProfileSet set;
    LoadProfileSet(set, 3335, kText, folder.path(), LoadMode::kReadOnly);
    // The two extra entries are the folder and the link.
    EXPECT_EQ(Entries(folder.path() / "Data").size(), ours.size() + others.size() + 2);

    // After the normal loads all four leftovers are gone. The only new files are Data.bin and
    // profile.bin from the first start; macro.bin and gun.bin are not created.
    LoadProfileSet(set, 3335, kText, folder.path());
    MacroList macros;
    GunList guns;
    LoadMacros(macros, folder.path());
    LoadGuns(guns, folder.path());
    std::vector<std::string> expected = others;
    expected.insert(expected.end(),
                    {".gun.bin.folder", ".macro.bin.link00", "Data.bin", "profile.bin"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(folder.path() / "Data"), expected);
    EXPECT_TRUE(folder.Exists(".profile.bin.abcdef"));
}

}  // namespace
}  // namespace quillon
