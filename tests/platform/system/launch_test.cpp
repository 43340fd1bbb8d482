/*
 * Checks that LaunchDetached starts a program with its arguments or reports why it could not, and
 * that FindProgramOnPath picks an executable from a search string. Each test writes small shell
 * scripts into its own temporary folder and removes the folder at the end. The start test passes a
 * fifo path as the last argument, so the test's read blocks until the detached child has written
 * its line. The search test mixes non-executable files, folders, empty entries and relative
 * entries to show which candidates are skipped.
 */
#include "platform/system/launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace quillon::sys {
namespace {

namespace fs = std::filesystem;

// Adds the test's name and gtest's random seed to the folder name, and removes any leftover from
// an earlier run, so each test starts from an empty folder.
fs::path TempFolder(const char* name) {
    const fs::path folder = fs::temp_directory_path() /
                            (std::string("quillon_launch_") + name + "_" +
                             std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(LaunchTest, StartsProgramWithArguments) {
    const fs::path folder = TempFolder("start");
    const fs::path fifo = folder / "fifo";
    // Mode 0600 keeps the fifo to the owner; if it cannot be made, the rest of the test has
    // nothing to wait on.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path script = folder / "Quendrix";
    {
        std::ofstream out(script);
        // The script writes "$1 $2" to the path given as $3, so the arguments hello, world and the
        // fifo path give the line "hello world".
        out << "#!/bin/sh\necho \"$1 $2\" > \"$3\"\n";
    }
    // Without the execute bit the launch would fail with EACCES, as the next test shows.
    fs::permissions(script, fs::perms::owner_all);

    const LaunchResult result = LaunchDetached(script, {"hello", "world", fifo.string()});
    ASSERT_TRUE(result.started) << result.message;
    // Opening the fifo blocks until the child opens it for writing: proof it ran.
    std::ifstream in(fifo);
    std::string line;
    // One getline is enough: the script writes a single line, then exits and closes its end.
    std::getline(in, line);
    EXPECT_EQ(line, "hello world");
    fs::remove_all(folder);
}

TEST(LaunchTest, MissingOrNonExecutableProgramIsReported) {
    const fs::path folder = TempFolder("missing");
    struct Case {
        fs::path program;
        int error;
    };
    const fs::path plain = folder / "plain";
    std::ofstream(plain) << "#!/bin/sh\n";
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    // The first program sits in an "Update" folder that was never made, so ENOENT is expected;
    // "plain" exists but cannot be executed, so EACCES is expected.
    const Case cases[] = {{folder / "Update" / "Quendrix", ENOENT}, {plain, EACCES}};
    for (const Case& c : cases) {
        const LaunchResult result = LaunchDetached(c.program);
        EXPECT_FALSE(result.started) << c.program;
        EXPECT_EQ(result.error, c.error) << c.program;
        // The message must name the program that failed, not only the error.
        EXPECT_NE(result.message.find(c.program.string()), std::string::npos) << result.message;
    }
    fs::remove_all(folder);
}

TEST(LaunchTest, ProgramsAreFoundOnlyInAbsoluteSearchFolders) {
    const fs::path folder = TempFolder("path");
    const auto make = [&](const fs::path& file, fs::perms perms) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "#!/bin/sh\n";
        fs::permissions(file, perms);
    };
    make(folder / "plain" / "opener", fs::perms::owner_read | fs::perms::owner_write);
    make(folder / "exec" / "opener", fs::perms::owner_all);
    fs::create_directories(folder / "dir" / "opener");
    const std::string plain = (folder / "plain").string();
    const std::string exec = (folder / "exec").string();
    const std::string dir = (folder / "dir").string();

    struct Case {
        std::string name;
        std::string path;
        fs::path found;
    };
    // In the first case "plain" holds a non-executable opener, "dir" holds a folder named opener,
    // and the empty entry between "::" is skipped, so only "exec" matches; in the second, "exec"
    // comes first and wins.
    const Case cases[] = {
        {"opener", plain + ":" + dir + "::" + exec, folder / "exec" / "opener"},
        {"opener", exec + ":" + plain, folder / "exec" / "opener"},
        {"opener", plain + ":" + dir, {}},
        {"opener", "", {}},
        {"missing", exec, {}},
        {"exec/opener", folder.string(), {}},  // names only, never paths
        {"", exec, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindProgramOnPath(c.name, c.path), c.found) << c.name << " in " << c.path;
    }
    // A relative entry would mean the current folder: never searched.
    const fs::path previous = fs::current_path();
    // From inside the test folder, "exec" and "." would both reach real folders, so an empty
    // result shows that relative entries are skipped rather than simply not found.
    fs::current_path(folder);
    EXPECT_EQ(FindProgramOnPath("opener", "exec:.:"), fs::path());
    // The working folder is put back before the folder is removed, so later tests do not run from
    // a deleted folder.
    fs::current_path(previous);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace quillon::sys
