// A process saving the data files is killed (SIGKILL) at random moments, many
// times: every file left behind holds the old or the new content, whole, and
// a start loads it. QUILLON_KILL_ROUNDS sets the number of kills.
#ifdef QUILLON_SAVE_LOOP

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "tests/data/save_variants.h"
#include "tests/data/test_folder.h"

extern char** environ;

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::MakeSaveVariant;
using testing::SaveVariant;
using testing::TestFolder;

template <typename Record>
std::vector<std::byte> ListBytes(const std::vector<Record>& records) {
    std::vector<std::byte> out;
    for (const Record& r : records) {
        const auto b = Bytes(r);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

template <typename Record>
std::vector<std::byte> ListBytes(const std::vector<std::unique_ptr<Record>>& list) {
    std::vector<std::byte> out;
    for (const auto& r : list) {
        const auto b = Bytes(*r);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// The two contents each file may hold.
struct Expected {
    std::vector<std::byte> index[2], profiles[2], macros[2], guns[2];
};

Expected ExpectedFiles(const SaveVariant (&v)[2]) {
    Expected e;
    for (int i = 0; i < 2; ++i) {
        e.index[i] = Bytes(v[i].snapshot.index);
        e.profiles[i] = ListBytes(v[i].snapshot.profiles);
        e.macros[i] = ListBytes(v[i].macros);
        e.guns[i] = ListBytes(v[i].guns);
    }
    return e;
}

int Rounds() {
    const char* rounds = std::getenv("QUILLON_KILL_ROUNDS");
    return rounds != nullptr && std::atoi(rounds) > 0 ? std::atoi(rounds) : 100;
}

// Starts the save loop on `folder`; its progress bytes come out of `*out`.
pid_t StartSaveLoop(const fs::path& folder, int* out) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const std::string program = QUILLON_SAVE_LOOP;
    const std::string where = folder.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(where.c_str()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    *out = fds[0];
    return pid;
}

TEST(KillDuringSave, EveryFileIsTheOldOrTheNewContentWholeAndLoads) {
    const SaveVariant variants[] = {MakeSaveVariant(0), MakeSaveVariant(1)};
    const Expected expected = ExpectedFiles(variants);
    // A kill ends a process, not the machine: the files need not reach a
    // disk, and on a tmpfs the saves are quick, so kills land all over them.
    TestFolder folder(fs::is_directory("/dev/shm") ? fs::path("/dev/shm")
                                                   : fs::temp_directory_path());
    ASSERT_TRUE(SaveSnapshot(variants[0].snapshot, folder.path()));
    ASSERT_TRUE(SaveMacros(variants[0].macros, folder.path()));
    ASSERT_TRUE(SaveGuns(variants[0].guns, folder.path()));

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> saves(1, 7);  // a kill during the 1st to 7th save
    int seen[2] = {0, 0};                            // profile.bin found old / new
    const int rounds = Rounds();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int progress = -1;
        const pid_t pid = StartSaveLoop(folder.path(), &progress);
        ASSERT_GT(pid, 0);
        // Let it begin `n` saves, then kill it wherever it is.
        const int n = saves(random);
        char bytes[8];
        int got = 0;
        while (got < n) {
            const ssize_t r = ::read(progress, bytes, static_cast<std::size_t>(n - got));
            if (r <= 0) {
                break;
            }
            got += static_cast<int>(r);
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(progress);
        ASSERT_EQ(got, n) << "the save loop ended by itself";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const auto index = folder.Read("Data/Data.bin");
        const auto profiles = folder.Read("Data/profile.bin");
        const auto macros = folder.Read("Data/macro.bin");
        const auto guns = folder.Read("Data/gun.bin");
        ASSERT_TRUE(index == expected.index[0] || index == expected.index[1]);
        ASSERT_TRUE(profiles == expected.profiles[0] || profiles == expected.profiles[1])
            << profiles.size() << " bytes";
        ASSERT_TRUE(macros == expected.macros[0] || macros == expected.macros[1]);
        ASSERT_TRUE(guns == expected.guns[0] || guns == expected.guns[1]);
        ++seen[profiles == expected.profiles[1] ? 1 : 0];

        // The program starts on what is there, and clears what the kill left.
        ProfileSet set;
        LoadProfileSet(
            set, 3335, [](std::string_view) { return std::string(); }, folder.path());
        MacroList macroList;
        GunList gunList;
        ASSERT_TRUE(LoadMacros(macroList, folder.path()));
        ASSERT_TRUE(LoadGuns(gunList, folder.path()));
        std::vector<ProfileData> loaded;
        for (const auto& p : set.profiles) {
            loaded.push_back(*p);
        }
        ASSERT_EQ(ListBytes(loaded), profiles);
        ASSERT_EQ(ListBytes(macroList), macros);
        ASSERT_EQ(ListBytes(gunList), guns);
        std::vector<std::string> entries;
        for (const auto& e : fs::directory_iterator(DataFolder(folder.path()))) {
            entries.push_back(e.path().filename().string());
        }
        std::sort(entries.begin(), entries.end());
        ASSERT_EQ(entries,
                  (std::vector<std::string>{"Data.bin", "gun.bin", "macro.bin", "profile.bin"}));
    }
    // Both contents were met, so the kills did land between saves of each.
    if (rounds >= 20) {
        EXPECT_GT(seen[0], 0);
        EXPECT_GT(seen[1], 0);
    }
}

}  // namespace
}  // namespace quillon

#endif
