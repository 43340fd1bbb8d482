// Buttons name their macro by folder and name: a profile that comes from
// elsewhere (an import, a profile list whose macro library changed or went
// missing) finds its macros again by name, and a button whose macro is not
// in the library plays its own copy, which no library change touches.

#include <cstring>
#include <functional>

#include "data/function_codes.h"
#include "data/profile_file.h"
#include "tests/pages/macros/macro_page_fixture.h"

namespace quillon::test {
namespace {

MacroItem Macro(std::u16string_view folder, std::u16string_view name, int actions) {
    MacroItem item = MakeMacro(folder, name);
    item.actionCount = static_cast<std::uint16_t>(actions);
    for (int i = 0; i < actions; ++i)
        item.actions[i] = MacroAction{0, static_cast<std::uint8_t>(4 + i), 1, 0, 50, 0, 0, 0};
    return item;
}

ProfileData Profile(std::u16string_view name) {
    ProfileData profile{};
    SetName(profile.name, name);
    for (std::size_t s = 0; s < kButtonSlots; ++s) {
        profile.buttons[s].code = kDefaultFunctionTable[s];
        profile.buttons[s].macroIndex = -1;
        profile.buttons[s].gunIndex = -1;
    }
    return profile;
}

// As the button page gives a button macro `index` of the library.
void Play(ProfileData& profile, int slot, const MacroItem& macro, int index) {
    ButtonFunction& button = profile.buttons[slot];
    CopyMacroToSlot(button, macro);
    button.code = kFunctionSelectMacro;
    button.macroIndex = index;
}

// The slot still holds its copy of `macro`.
void ExpectCopyOf(const ButtonFunction& slot, const MacroItem& macro, const char* where) {
    EXPECT_EQ(slot.code, kFunctionSelectMacro) << where;
    EXPECT_EQ(NameToUtf8(slot.dirName), NameToUtf8(macro.dirName)) << where;
    EXPECT_EQ(NameToUtf8(slot.itemName), NameToUtf8(macro.itemName)) << where;
    EXPECT_EQ(slot.stepCount, macro.actionCount) << where;
    EXPECT_EQ(std::memcmp(slot.actions, macro.actions, sizeof slot.actions), 0) << where;
}

TEST_F(MacroPageTest, AnImportedProfilesButtonFindsItsMacroByNameNotByPosition) {
    const MacroItem l = Macro(u"F", u"L", 3);
    Seed({MakeMacroFolder(u"F"), Macro(u"F", u"M", 2), l});
    ProfileData second = Profile(u"Profile2");
    Play(second, 8, l, 2);
    SeedProfiles({Profile(u"Profile1"), second});
    const std::filesystem::path exported = data.path() / "Profile2.pbin";
    ASSERT_TRUE(WriteProfileFile(exported, second));
    Start();

    // M goes: the live Profile2 follows L to its new place; N takes L's old one.
    ASSERT_TRUE(Select("macro_list", 0));
    Answer("ok_btn");
    ASSERT_TRUE(Click("btn_delete_macro"));
    EXPECT_EQ(Profiles().profiles[1]->buttons[8].macroIndex, 1);
    AddMacro("N");
    ASSERT_EQ(Page().CurrentMacro(), 2);

    dialogs.Answer(sys::FileDialogResult::Chosen(exported));
    wnd->ImportProfile();
    ASSERT_EQ(Profiles().profiles.size(), 3u);
    EXPECT_EQ(Profiles().profiles[2]->buttons[8].macroIndex, 1) << "L is at 1 now";

    // Editing N leaves the imported button on its L.
    ASSERT_EQ(Page().CurrentMacro(), 2);
    Type("edit_loop_time", "5");
    ExpectCopyOf(Profiles().profiles[2]->buttons[8], l, "imported, in memory");
    ExpectCopyOf(StoredProfiles()[2].buttons[8], l, "imported, in profile.bin");
    ExpectCopyOf(StoredProfiles()[1].buttons[8], l, "live Profile2");
    // Editing L reaches both.
    ASSERT_TRUE(Select("macro_list", 0));
    Type("edit_loop_time", "7");
    EXPECT_EQ(StoredProfiles()[1].buttons[8].itemParam, 7);
    EXPECT_EQ(StoredProfiles()[2].buttons[8].itemParam, 7);
}

// The profiles were saved with a library that the start does not find whole.
TEST_F(MacroPageTest, ButtonsWhoseLibraryIsGoneAtStartKeepTheirOwnCopies) {
    const MacroItem l = Macro(u"F", u"L", 3);
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& dataFolder)> library;
    };
    const Case cases[] = {
        {"macro.bin missing", [](const std::filesystem::path&) {}},
        {"macro.bin unreadable (set aside)",
         [](const std::filesystem::path& folder) {
             std::filesystem::create_directories(folder / kMacroFileName);
         }},
    };
    for (const Case& c : cases) {
        wnd.reset();
        skin::ui::PumpPending();
        std::filesystem::remove_all(DataFolder(data.path()));
        ProfileData first = Profile(u"Profile1");
        ProfileData second = Profile(u"Profile2");
        Play(second, 8, l, 1);
        SeedProfiles({first, second});
        c.library(DataFolder(data.path()));
        Start();

        AddFolder("Mine");
        AddMacro("Hello");
        const int hello = Page().CurrentMacro();
        ASSERT_GE(hello, 1) << c.what;
        Type("edit_loop_time", "4");
        ExpectCopyOf(StoredProfiles()[1].buttons[8], l, c.what);
        EXPECT_EQ(Profiles().profiles[1]->buttons[8].macroIndex, -1) << c.what;
        // Deleting the macro now at its old place resets nothing either.
        Answer("ok_btn");
        ASSERT_TRUE(Click("btn_delete_macro"));
        ExpectCopyOf(Profiles().profiles[1]->buttons[8], l, c.what);
        ExpectCopyOf(StoredProfiles()[1].buttons[8], l, c.what);
    }
}

}  // namespace
}  // namespace quillon::test
