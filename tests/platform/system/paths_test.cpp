/*
 * Checks that ProgramFolder defaults to the folder of the running executable, found through
 * /proc/self/exe. A relative folder given to SetProgramFolder is fixed against the working folder
 * at the time of the call, an absolute one is kept as given, and an empty path brings back the
 * default.
 */
#include "platform/system/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillon::sys {
namespace {

namespace fs = std::filesystem;

TEST(Paths, ARelativeProgramFolderIsTakenFromTheWorkingFolderWhenChosen) {
    const fs::path executableFolder = ProgramFolder();
    EXPECT_EQ(executableFolder, fs::read_symlink("/proc/self/exe").parent_path());

    const fs::path working = fs::current_path();
    SetProgramFolder("prog");
    EXPECT_EQ(ProgramFolder(), working / "prog");
    // A later change of the working folder does not move it.
    fs::current_path(fs::temp_directory_path());
    EXPECT_EQ(ProgramFolder(), working / "prog");
    fs::current_path(working);

    SetProgramFolder("/opt/quillon");
    EXPECT_EQ(ProgramFolder(), "/opt/quillon");
    // Setting an empty path undoes both earlier choices.
    SetProgramFolder({});
    EXPECT_EQ(ProgramFolder(), executableFolder);
}

}  // namespace
}  // namespace quillon::sys
