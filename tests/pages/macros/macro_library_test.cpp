// The macro page's library: folders and macros, the name dialog, deletions
// and what they do to the buttons, the menus.

#include "data/function_codes.h"
#include "tests/pages/macros/macro_page_fixture.h"

namespace quillon::test {
namespace {

using Strings = std::vector<std::string>;

// Actions default to none. Each action gets a key code of 4 plus its index.
MacroItem Macro(std::u16string_view folder, std::u16string_view name, int actions = 0) {
    MacroItem item = MakeMacro(folder, name);
    item.actionCount = static_cast<std::uint16_t>(actions);
    for (int i = 0; i < actions; ++i)
        item.actions[i] = MacroAction{0, static_cast<std::uint8_t>(4 + i), 1, 0, 50, 0, 0, 0};
    return item;
}

// Every slot starts with its default function from the table, and with -1 macro and gun indexes.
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

// As the button page assigns a macro: its index and its names.
void Play(ProfileData& profile, int slot, int macro, std::u16string_view folder,
          std::u16string_view name) {
    // Unlike the helper of the same name in the links tests, this one copies no actions, only the
    // index and the names that a library change is matched against.
    profile.buttons[slot].code = kFunctionSelectMacro;
    profile.buttons[slot].macroIndex = macro;
    SetName(profile.buttons[slot].dirName, folder);
    SetName(profile.buttons[slot].itemName, name);
}

// Folder headers have an empty macro name, so they read as "Alpha/".
std::vector<std::string> StoredNames(const std::vector<MacroItem>& records) {
    std::vector<std::string> names;
    for (const MacroItem& r : records)
        names.push_back(NameToUtf8(r.dirName) + "/" + NameToUtf8(r.itemName));
    return names;
}

TEST_F(MacroPageTest, FoldersAndMacrosAreAddedSelectedAndSavedAtOnce) {
    Start();
    EXPECT_TRUE(Texts("macro_combo").empty());
    EXPECT_EQ(Page().CurrentFolder(), -1);

    AddFolder("Alpha");
    EXPECT_EQ(Texts("macro_combo"), Strings{"Alpha"});
    EXPECT_EQ(CurSel("macro_combo"), 0);
    AddMacro("One");
    AddMacro("Two");
    EXPECT_EQ(dialogTitles, (Strings{"add_macro_dir_text", "add_macro_text", "add_macro_text"}));
    EXPECT_EQ(Texts("macro_list"), (Strings{"One", "Two"}));
    EXPECT_EQ(CurSel("macro_list"), 1);
    // CurrentMacro is a library index. The header is at 0, so Two is 2, while its list row is 1.
    EXPECT_EQ(Page().CurrentMacro(), 2);
    EXPECT_EQ(Control("edit_macro_name")->GetText(), "Two");
    // A new macro starts with a loop count of 1, which is also saved.
    EXPECT_EQ(Control("edit_loop_time")->GetText(), "1");
    const auto stored = StoredMacros();
    EXPECT_EQ(StoredNames(stored), (Strings{"Alpha/", "Alpha/One", "Alpha/Two"}));
    EXPECT_EQ(stored[0].isDir, 1u);
    EXPECT_EQ(stored[2].loopCount, 1);
    EXPECT_EQ(stored[2].isDir, 0u);

    // A new folder is selected and empty; going back lists its macros, none chosen.
    AddFolder("Beta");
    EXPECT_EQ(CurSel("macro_combo"), 1);
    EXPECT_TRUE(Texts("macro_list").empty());
    EXPECT_EQ(Page().CurrentMacro(), -1);
    // Going back lists the folder's macros without choosing one, and the name field empties.
    ASSERT_TRUE(Select("macro_combo", 0));
    EXPECT_EQ(Texts("macro_list"), (Strings{"One", "Two"}));
    EXPECT_EQ(CurSel("macro_list"), -1);
    EXPECT_EQ(Page().CurrentMacro(), -1);
    EXPECT_EQ(Control("edit_macro_name")->GetText(), "");

    // The next start finds them all, the first folder chosen.
    wnd.reset();
    skin::ui::PumpPending();
    Start();
    EXPECT_EQ(Texts("macro_combo"), (Strings{"Alpha", "Beta"}));
    EXPECT_EQ(CurSel("macro_combo"), 0);
    EXPECT_EQ(Texts("macro_list"), (Strings{"One", "Two"}));
}

TEST_F(MacroPageTest, TheNameDialogRefusesNamesInUseAndAnEmptyAddCancels) {
    Seed({MakeMacroFolder(u"Alpha"), Macro(u"Alpha", u"Burst"), Macro(u"Stray", u"x")});
    Start();
    // In the name dialog, burst and BURST are both refused because the check ignores letter case.
    // Each refusal shows a box, whose OK answer is queued before the click. An empty name then
    // closes the dialog as a cancel.
    skin::ui::WhenModal("EditMacroName", [this](skin::CWindowWnd& w) {
        for (const char* name : {"burst", "BURST"}) {
            Answer("ok_btn");
            w.GetPaintManager()->FindControl("edit_name")->SetText(name);
            EXPECT_TRUE(skin::ui::Click(w, "ok_btn"));
        }
        w.GetPaintManager()->FindControl("edit_name")->SetText("");
        EXPECT_TRUE(skin::ui::Click(w, "ok_btn"));  // nothing given: closes as cancelled
    });
    ASSERT_TRUE(Click("btn_add_macro"));
    // A folder name used by any record, even a macro without a header.
    Answer("ok_btn");
    skin::ui::WhenModal("EditMacroName", [this](skin::CWindowWnd& w) {
        w.GetPaintManager()->FindControl("edit_name")->SetText("stray");
        EXPECT_TRUE(skin::ui::Click(w, "ok_btn"));
        EXPECT_TRUE(skin::ui::Click(w, "cancel_btn"));
    });
    ASSERT_TRUE(Click("btn_add_macro_floder"));
    EXPECT_EQ(boxes, (Strings{"same_macro_text", "same_macro_text", "same_macro_dir_text"}));
    // Nothing was added: still the header and the two macros.
    EXPECT_EQ(Macros().size(), 3u);
    // The same name in another folder is fine.
    AddFolder("Beta");
    AddMacro("Burst");
    EXPECT_EQ(Texts("macro_list"), Strings{"Burst"});
}

TEST_F(MacroPageTest, RenamingAFolderMovesItsMacrosAndTheirButtonsAlong) {
    // Two names its folder ALPHA, so the rename carries it along too, because folders match
    // regardless of letter case.
    Seed({MakeMacroFolder(u"Alpha"), Macro(u"Alpha", u"One"), Macro(u"ALPHA", u"Two"),
          MakeMacroFolder(u"Beta")});
    ProfileData profile = Profile(u"P");
    Play(profile, 3, 1, u"Alpha", u"One");
    SeedProfiles({profile});
    Start();
    Name("Gamma");
    Menu("btn_menu_macro_floder", "rename_macro_dir");
    EXPECT_EQ(dialogTitles, Strings{"rename_macro_dir_text"});
    // The rename dialog opens filled with the current folder name.
    EXPECT_EQ(dialogTexts, Strings{"Alpha"});
    EXPECT_EQ(Texts("macro_combo"), (Strings{"Gamma", "Beta"}));
    EXPECT_EQ(StoredNames(StoredMacros()), (Strings{"Gamma/", "Gamma/One", "Gamma/Two", "Beta/"}));
    // The button still names its macro, on disk too, and follows its saves.
    EXPECT_EQ(NameToUtf8(Profiles().activeProfile().buttons[3].dirName), "Gamma");
    EXPECT_EQ(NameToUtf8(StoredProfiles()[0].buttons[3].dirName), "Gamma");
    // An edit to One is pushed into the button that plays it. The loop count becomes the button's
    // itemParam, and the button keeps library index 1.
    ASSERT_TRUE(Select("macro_list", 0));
    Type("edit_loop_time", "6");
    EXPECT_EQ(Profiles().activeProfile().buttons[3].itemParam, 6);
    EXPECT_EQ(Profiles().activeProfile().buttons[3].macroIndex, 1);
}

TEST_F(MacroPageTest, RenamingAMacroRenamesItInItsButtons) {
    Seed({MakeMacroFolder(u"Alpha"), Macro(u"Alpha", u"One", 2)});
    ProfileData other = Profile(u"Other");
    Play(other, 3, 1, u"Alpha", u"One");
    ProfileData active = Profile(u"Active");
    Play(active, 5, 1, u"Alpha", u"One");
    SeedProfiles({active, other});
    Start();
    ASSERT_TRUE(Select("macro_list", 0));
    // Read once here so that the later check counts only the rename's post.
    LibraryChangedPosts();

    // From the menu, the dialog showing the name.
    Name("Two");
    Menu("btn_menu_macro", "rename_macro");
    EXPECT_EQ(dialogTitles, Strings{"rename_macro_text"});
    EXPECT_EQ(dialogTexts, Strings{"One"});
    EXPECT_EQ(Texts("macro_list"), Strings{"Two"});
    EXPECT_EQ(Control("edit_macro_name")->GetText(), "Two");
    EXPECT_EQ(NameToUtf8(StoredMacros()[1].itemName), "Two");
    for (const ProfileData& p : StoredProfiles()) {
        // The active profile plays One from slot 5, the other profile from slot 3. Both are
        // renamed on disk.
        const int slot = NameToUtf8(p.name) == "Active" ? 5 : 3;
        EXPECT_EQ(NameToUtf8(p.buttons[slot].itemName), "Two");
    }
    EXPECT_EQ(LibraryChangedPosts(), 1);

    // From the name field: leaving it with a new name asks with that name;
    // leaving it unchanged (letter case aside) asks nothing.
    Name("");
    // Leaving the field with a new name opens the dialog with that name.
    Type("edit_macro_name", "Three");
    EXPECT_EQ(dialogTexts.back(), "Three");
    EXPECT_EQ(Texts("macro_list"), Strings{"Three"});
    // A change of letter case alone opens no dialog, and the stored name stays Three.
    Type("edit_macro_name", "THREE");
    EXPECT_EQ(dialogTexts.size(), 2u);
    EXPECT_EQ(Control("edit_macro_name")->GetText(), "Three");
    EXPECT_EQ(NameToUtf8(Macros()[1]->itemName), "Three");
}

TEST_F(MacroPageTest, DeletingAMacroResetsItsButtonsInEveryProfile) {
    Seed({MakeMacroFolder(u"A"), Macro(u"A", u"m1"), Macro(u"A", u"m2"), Macro(u"A", u"m3")});
    ProfileData active = Profile(u"Active");
    Play(active, 3, 2, u"A", u"m2");
    Play(active, 4, 3, u"A", u"m3");
    ProfileData other = Profile(u"Other");
    Play(other, 17, 2, u"A", u"m2");
    SeedProfiles({active, other});
    Start();
    ASSERT_TRUE(Select("macro_list", 1));
    LibraryChangedPosts();

    // A cancelled confirmation deletes nothing.
    Answer("cancel_btn");
    ASSERT_TRUE(Click("btn_delete_macro"));
    EXPECT_EQ(Macros().size(), 4u);

    Answer("ok_btn");
    ASSERT_TRUE(Click("btn_delete_macro"));
    EXPECT_EQ(boxes, (Strings{"delete_macro_text", "delete_macro_text"}));
    EXPECT_EQ(StoredNames(StoredMacros()), (Strings{"A/", "A/m1", "A/m3"}));
    // The selection moves to the macro now in its place.
    EXPECT_EQ(Texts("macro_list"), (Strings{"m1", "m3"}));
    // Deleting m2 at row 1 selects m3, now at row 1 and library index 2.
    EXPECT_EQ(CurSel("macro_list"), 1);
    EXPECT_EQ(Page().CurrentMacro(), 2);
    // Every profile's buttons that played it are back to their defaults, on
    // disk too; the button that plays m3 still names m3.
    EXPECT_EQ(Profiles().profiles[0]->buttons[3].code, kDefaultFunctionTable[3]);
    EXPECT_EQ(Profiles().profiles[1]->buttons[17].code, kDefaultFunctionTable[17]);
    // The button that played m3 follows it from index 3 to 2 and keeps its function.
    EXPECT_EQ(Profiles().profiles[0]->buttons[4].macroIndex, 2);
    const auto stored = StoredProfiles();
    EXPECT_EQ(stored[0].buttons[3].code, kDefaultFunctionTable[3]);
    EXPECT_EQ(stored[1].buttons[17].code, kDefaultFunctionTable[17]);
    EXPECT_EQ(stored[0].buttons[4].macroIndex, 2);
    EXPECT_EQ(stored[0].buttons[4].code, kFunctionSelectMacro);
    EXPECT_EQ(LibraryChangedPosts(), 1);

    // The last one: the new last is chosen; the only one: the editor empties.
    Answer("ok_btn");
    // Deleting the last row selects the new last. Deleting the only one clears the editor back to
    // a loop count of 1 and hides the delay control.
    ASSERT_TRUE(Click("btn_delete_macro"));
    EXPECT_EQ(Texts("macro_list"), Strings{"m1"});
    EXPECT_EQ(CurSel("macro_list"), 0);
    EXPECT_EQ(Page().CurrentMacro(), 1);
    Answer("ok_btn");
    ASSERT_TRUE(Click("btn_delete_macro"));
    EXPECT_TRUE(Texts("macro_list").empty());
    EXPECT_EQ(Page().CurrentMacro(), -1);
    EXPECT_EQ(Control("edit_loop_time")->GetText(), "1");
    EXPECT_FALSE(Control("macro_delay_hor")->IsVisible());
    // Nothing selected: nothing to delete, nothing asked.
    ASSERT_TRUE(Click("btn_delete_macro"));
    EXPECT_EQ(boxes.size(), 4u);
}

TEST_F(MacroPageTest, DeletingAFolderKeepsItsButtonsAndTheOthersFollow) {
    // The macro named b/x is removed with folder B, because the folder name matches regardless of
    // letter case.
    Seed({MakeMacroFolder(u"A"), Macro(u"A", u"a"), MakeMacroFolder(u"B"), Macro(u"b", u"x"),
          Macro(u"B", u"y"), MakeMacroFolder(u"C"), Macro(u"C", u"c")});
    ProfileData active = Profile(u"Active");
    Play(active, 2, 4, u"B", u"y");
    Play(active, 6, 6, u"C", u"c");
    SeedProfiles({active});
    Start();
    ASSERT_TRUE(Select("macro_combo", 1));
    Answer("ok_btn");
    ASSERT_TRUE(Click("btn_delete_macro_floder"));
    EXPECT_EQ(boxes, Strings{"delete_macro_dir_text"});
    EXPECT_EQ(StoredNames(StoredMacros()), (Strings{"A/", "A/a", "C/", "C/c"}));
    // The folder now in its place is chosen.
    EXPECT_EQ(Texts("macro_combo"), (Strings{"A", "C"}));
    EXPECT_EQ(CurSel("macro_combo"), 1);
    EXPECT_EQ(Texts("macro_list"), Strings{"c"});
    // B/y's button plays its copy on; C/c's names C/c at its new place.
    const ButtonFunction& kept = Profiles().activeProfile().buttons[2];
    EXPECT_EQ(kept.code, kFunctionSelectMacro);
    // The button that played B/y keeps its function and its own copy, but its index becomes -1, no
    // longer pointing into the library.
    EXPECT_EQ(kept.macroIndex, -1);
    // C/c moves from index 6 to 3 after three records go.
    EXPECT_EQ(Profiles().activeProfile().buttons[6].macroIndex, 3);
    EXPECT_EQ(StoredProfiles()[0].buttons[6].macroIndex, 3);

    // The last folder: the new last; the only one: nothing is left.
    Answer("ok_btn");
    // Deleting the last folder selects the new last. Deleting the only one empties everything and
    // leaves no current folder.
    ASSERT_TRUE(Click("btn_delete_macro_floder"));
    EXPECT_EQ(CurSel("macro_combo"), 0);
    EXPECT_EQ(Texts("macro_list"), Strings{"a"});
    Answer("ok_btn");
    ASSERT_TRUE(Click("btn_delete_macro_floder"));
    EXPECT_TRUE(Texts("macro_combo").empty());
    EXPECT_TRUE(Texts("macro_list").empty());
    EXPECT_TRUE(StoredMacros().empty());
    EXPECT_EQ(Page().CurrentFolder(), -1);
    // With no folder, neither deleting a folder nor adding a macro asks anything, so the boxes
    // stay at three.
    ASSERT_TRUE(Click("btn_delete_macro_floder"));
    ASSERT_TRUE(Click("btn_add_macro"));
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(MacroPageTest, AProtectedMacroIsListedWithTheLockAndNeverShowsOrChangesItsActions) {
    MacroItem locked = Macro(u"A", u"Secret", 3);
    locked.locked = 1;
    Seed({MakeMacroFolder(u"A"), Macro(u"A", u"Open", 1), locked});
    Start();
    auto* list = ControlAs<skin::CListUI>("macro_list");
    EXPECT_EQ(list->GetItemAt(0)->GetBkImage(), "");
    EXPECT_EQ(list->GetItemAt(1)->GetBkImage(), "res='skins/lock.png' dest='250,0,280,30'");
    ASSERT_TRUE(Select("macro_list", 1));
    EXPECT_EQ(Page().CurrentMacro(), 2);
    EXPECT_EQ(Page().ActionCount(), 0);
    EXPECT_TRUE(Texts("macro_action_list").empty());
    // The editing buttons and the loop field leave the locked record exactly as seeded.
    for (const char* button : {"btn_macro_clear_all", "btn_insert_move", "btn_macro_move_up"})
        ASSERT_TRUE(Click(button));
    Type("edit_loop_time", "9");
    EXPECT_EQ(*Macros()[2], locked);
    // It can be renamed, and the name is saved at once.
    Name("Hidden");
    Menu("btn_menu_macro", "rename_macro");
    // Renaming is still allowed. The new name is saved, and the hidden three actions are kept.
    EXPECT_EQ(Texts("macro_list"), (Strings{"Open", "Hidden"}));
    EXPECT_EQ(NameToUtf8(StoredMacros()[2].itemName), "Hidden");
    EXPECT_EQ(StoredMacros()[2].actionCount, 3);
}

TEST_F(MacroPageTest, TheMenusOpenOneAtATimeUnderTheirButtons) {
    Seed({MakeMacroFolder(u"A")});
    Start();
    // Each menu opens at its button's bottom-left corner in screen coordinates, taken from the
    // window origin plus the button's position.
    for (const auto& [button, xml] : {std::pair{"btn_menu_macro", "macromenu.xml"},
                                      std::pair{"btn_menu_macro_floder", "macrodirmenu.xml"}}) {
        ASSERT_TRUE(Click(button));
        skin::CMenuWnd* menu = Page().Menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->GetSkinFile(), xml);
        const skin::Rect pos = Control(button)->GetPos();
        EXPECT_EQ(menu->GetWindowRect().left, wnd->GetWindowRect().left + pos.left);
        EXPECT_EQ(menu->GetWindowRect().top, wnd->GetWindowRect().top + pos.bottom);
    }
    // Opening the second menu closed the first, so only one menu window remains.
    int menus = 0;
    for (skin::CWindowWnd* w : skin::CWindowWnd::AllWindows())
        menus += w->GetWindowClassName() == "MenuWnd" && w->IsWindow() ? 1 : 0;
    EXPECT_EQ(menus, 1);
    // An item of the page's menu reaches the page through the main window.
    Name("Renamed");
    // The menu item's command is posted and only reaches the page once pending messages are
    // pumped.
    ASSERT_TRUE(skin::ui::ChooseMenuItem(*Page().Menu(), "rename_macro_dir"));
    skin::ui::PumpPending();
    EXPECT_EQ(Texts("macro_combo"), Strings{"Renamed"});
    // Once the menus are done, no paint manager records are left outstanding.
    EXPECT_EQ(skin::CPaintManagerUI::OutstandingRecords(), 0u);
}

}  // namespace
}  // namespace quillon::test
