// Where the user's Data/ lives.

#include "data/user_data.h"

#include <gtest/gtest.h>

#include "data/data_files.h"
#include "tests/data/test_folder.h"

namespace quillon {
namespace {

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
    EXPECT_EQ(ChooseDataRoot(program.path(), {"/nonexistent", ""}), program.path());
}

TEST(UserData, TheUsersFolderIsMadeAndSeededOnceWithTheShippedDefault) {
    testing::TestFolder program;
    testing::TestFolder home;
    program.Write("Data/Default.pbin", std::string("shipped"));
    const auto root = home.path() / "share" / "quillon";
    ASSERT_TRUE(PrepareUserDataRoot(root, program.path()));
    EXPECT_EQ(*ReadWholeFile(DataFolder(root) / "Default.pbin"),
              *ReadWholeFile(DataFolder(program.path()) / "Default.pbin"));
    // The user's own copy is never replaced.
    home.Write("share/quillon/Data/Default.pbin", std::string("mine"));
    ASSERT_TRUE(PrepareUserDataRoot(root, program.path()));
    const auto kept = *ReadWholeFile(DataFolder(root) / "Default.pbin");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.data()), kept.size()), "mine");
    // A folder that cannot be made (a file stands in the way).
    home.Write("blocked", std::string("x"));
    EXPECT_FALSE(PrepareUserDataRoot(home.path() / "blocked", program.path()));
}

}  // namespace
}  // namespace quillon
