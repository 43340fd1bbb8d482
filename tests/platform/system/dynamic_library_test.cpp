/*
 * Checks that DynamicLibrary loads a module copied into a per-test program folder, resolves
 * exported functions by name and calls them, and reports a missing file, a non-ELF file or a
 * default-constructed object as not loaded, with every lookup returning null.
 */
#include "platform/system/dynamic_library.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system/paths.h"

namespace quillon::sys {
namespace {

namespace fs = std::filesystem;

class DynamicLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random seed and the test's name make the folder unique, so repeated or parallel runs
        // of different tests never share or delete each other's folder.
        folder_ =
            fs::temp_directory_path() /
            ("quillon_dl_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        // FromProgramFolder resolves names against this folder, so each test sees only the files
        // it put there; TearDown resets it to empty before removing the folder.
        SetProgramFolder(folder_);
    }
    void TearDown() override {
        SetProgramFolder({});
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

TEST_F(DynamicLibraryTest, LoadsFromProgramFolderAndBindsByName) {
    // QUILLON_TEST_MODULE names the prebuilt module; copying it in makes the program-folder lookup
    // find it under the name "Module.so".
    fs::copy_file(QUILLON_TEST_MODULE, folder_ / "Module.so");
    const DynamicLibrary library = DynamicLibrary::FromProgramFolder("Module.so");
    ASSERT_TRUE(library.Loaded()) << library.LoadError();
    EXPECT_EQ(library.Path(), folder_ / "Module.so");

    using AnswerFn = int (*)(int);
    const auto answer = library.Bind<AnswerFn>("quillon_test_answer");
    ASSERT_NE(answer, nullptr);
    // A non-null pointer alone could be any symbol; 20 giving 41 shows the call reaches the
    // module's own function.
    EXPECT_EQ(answer(20), 41);
    // A name the library does not export stays null.
    EXPECT_EQ(library.Find("quillon_no_such_export"), nullptr);
    // Bind follows Find: a name the module does not export gives a null function pointer rather
    // than an error.
    EXPECT_EQ(library.Bind<AnswerFn>("Set_VIDPID"), nullptr);
}

TEST_F(DynamicLibraryTest, MissingOrBrokenLibraryIsReportedNotLoaded) {
    const DynamicLibrary missing = DynamicLibrary::FromProgramFolder("Absent.so");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_FALSE(missing.LoadError().empty());
    EXPECT_EQ(missing.Find("quillon_test_answer"), nullptr);

    {
        std::FILE* f = std::fopen((folder_ / "Broken.so").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not an ELF file", f);
        std::fclose(f);
    }
    const DynamicLibrary broken = DynamicLibrary::FromProgramFolder("Broken.so");
    EXPECT_FALSE(broken.Loaded());
    EXPECT_FALSE(broken.LoadError().empty());

    // A default-constructed library has no handle; Loaded is false and Find answers null without
    // touching the loader.
    const DynamicLibrary empty;
    EXPECT_FALSE(empty.Loaded());
    EXPECT_EQ(empty.Find("anything"), nullptr);
}

}  // namespace
}  // namespace quillon::sys
