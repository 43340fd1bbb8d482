// Where the user's Data/ lives.

#include "data/user_data.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_files.h"
#include "tests/data/test_folder.h"

namespace quillon {
namespace {

// UserDataRoot appends quillon to an absolute xdgDataHome, otherwise uses home plus
// .local/share/quillon, and gives an empty path when both are empty; the two fields are given as
// xdgDataHome, then home.
TEST(UserData, TheUsersFolderFollowsXdgThenHome) {
    struct Case {
        UserDataEnvironment env;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {{"/x/data", "/home/u"}, "/x/data/quillon"},
        // A relative XDG_DATA_HOME is invalid and ignored.
        {{"relative", "/home/u"}, "/home/u/.local/share/quillon"},
        {{"", "/home/u"}, "/home/u/.local/share/quillon"},
        {{"", ""}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserDataRoot(c.env), c.expected) << c.env.xdgDataHome << "|" << c.env.home;
}

TEST(UserData, AWritableProgramFolderKeepsTheData) {
    testing::TestFolder program;
    // Even with a home given in the environment, a writable program folder is the root and is not
    // read-only.
    const DataRootChoice choice = ChooseDataRoot(program.path(), {"/nonexistent", ""});
    EXPECT_EQ(choice.root, program.path());
    EXPECT_FALSE(choice.readOnly);
}

// Where the data is found, and that finding it writes nothing.
TEST(UserData, WhereTheUsersDataIsWinsAndFindingItWritesNothing) {
    // programWritable false strips owner write from Data/; userDataMade creates home/quillon/Data
    // beforehand; toPrepare expects the user root still to need making and seeding.
    struct Case {
        const char* name;
        std::vector<const char*> programFiles;  // in the program's Data/
        bool programWritable;
        bool userDataMade;
        const char* root;  // "program" or "user"
        bool readOnly;
        bool toPrepare;
    };
    const bool root = ::geteuid() == 0;  // permissions do not bind root
    std::vector<Case> cases = {
        {"a first start", {}, true, false, "program", false, false},
        {"shipped default only", {"Default.pbin"}, true, false, "program", false, false},
        {"profiles", {"Default.pbin", "profile.bin"}, true, true, "program", false, false},
        {"only a library", {"macro.bin"}, true, true, "program", false, false},
    };
    // A read-only program folder holding the user's own files (profile.bin, rules.json) stays the
    // root, flagged readOnly; one holding only the shipped Default.pbin yields to home/quillon,
    // with toPrepare set only when that folder's Data/ does not exist yet.
    if (!root) {
        cases.push_back({"read-only profiles", {"Data.bin", "profile.bin"}, false, true, "program",
                         true, false});
        cases.push_back({"read-only rules", {"rules.json"}, false, false, "program", true, false});
        cases.push_back({"read-only, shipped only", {"Default.pbin"}, false, false, "user", false,
                         true});
        cases.push_back({"read-only, user folder made", {"Default.pbin"}, false, true, "user",
                         false, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestFolder program;
        testing::TestFolder home;
        // Data/ exists in every case, even with no files in it, as on a first start.
        std::filesystem::create_directories(DataFolder(program.path()));
        for (const char* file : c.programFiles)
            program.Write(std::filesystem::path("Data") / file, std::string("x"));
        if (c.userDataMade)
            std::filesystem::create_directories(DataFolder(home.path() / "quillon"));
        if (!c.programWritable)
            std::filesystem::permissions(DataFolder(program.path()),
                                         std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        // FindDataRoot must only look: home's emptiness is compared before and after, so making or
        // seeding the user folder here would fail the case.
        const bool homeWasEmpty = std::filesystem::is_empty(home.path());
        // xdgDataHome is the test's home folder and home is empty, so the user root is
        // home/quillon.
        const DataRootChoice choice = FindDataRoot(program.path(), {home.path().string(), ""});
        EXPECT_EQ(choice.root,
                  std::string(c.root) == "user" ? home.path() / "quillon" : program.path());
        EXPECT_EQ(choice.readOnly, c.readOnly);
        EXPECT_EQ(choice.toPrepare, c.toPrepare);
        EXPECT_EQ(std::filesystem::is_empty(home.path()), homeWasEmpty);
        // Owner write is given back in every case, which changes nothing for writable ones, so the
        // read-only Data/ does not block the next case or removing the folder.
        std::filesystem::permissions(DataFolder(program.path()),
                                     std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
}

TEST(UserData, TheUsersFolderIsMadeAndSeededOnceWithTheShippedDefault) {
    testing::TestFolder program;
    testing::TestFolder home;
    program.Write("Data/Default.pbin", std::string("shipped"));
    const auto root = home.path() / "share" / "quillon";
    // Neither share nor share/quillon exists yet; preparing makes them and copies the program's
    // Default.pbin into root/Data.
    ASSERT_TRUE(PrepareUserDataRoot(root, program.path()));
    EXPECT_EQ(*ReadWholeFile(DataFolder(root) / "Default.pbin"),
              *ReadWholeFile(DataFolder(program.path()) / "Default.pbin"));
    // The user's own copy is never replaced.
    home.Write("share/quillon/Data/Default.pbin", std::string("mine"));
    // A second prepare on an existing root must leave the user's own Default.pbin, holding mine,
    // in place.
    ASSERT_TRUE(PrepareUserDataRoot(root, program.path()));
    const auto kept = *ReadWholeFile(DataFolder(root) / "Default.pbin");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.data()), kept.size()), "mine");
    // A folder that cannot be made (a file stands in the way).
    home.Write("blocked", std::string("x"));
    // Making a folder where a plain file stands returns false.
    EXPECT_FALSE(PrepareUserDataRoot(home.path() / "blocked", program.path()));
}

}  // namespace
}  // namespace quillon
