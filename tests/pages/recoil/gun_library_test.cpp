// The recoil page's library half through the real layout: folders and
// patterns added, renamed and deleted, the name checks, and the button slots
// that play a deleted pattern.

#include "data/default_functions.h"
#include "data/function_codes.h"
#include "tests/pages/recoil/gun_page_fixture.h"

namespace quillon::test {
namespace {

using Strings = std::vector<std::string>;

// Name queues the text for the next name dialog. Adding a folder then a pattern stores both at
// once. The new pattern has 30 rows of x 0, y 0 and delay 10, matching MakePattern.
TEST_F(GunPageTest, FoldersAndPatternsAreAddedRenamedAndSavedAtOnce) {
    Start();
    Name("Rifles");
    ASSERT_TRUE(Click("btn_add_gun_floder"));
    Name("AK");
    ASSERT_TRUE(Click("btn_add_gun"));
    EXPECT_EQ(dialogTitles, (Strings{"add_gun_dir_text", "add_gun_text"}));
    EXPECT_EQ(Texts("gun_combo"), Strings{"Rifles"});
    EXPECT_EQ(Texts("gun_list"), Strings{"AK"});
    // A new pattern: 30 rows of x 0, y 0, delay 10.
    EXPECT_EQ(Gun().CurrentGun(), 1);
    EXPECT_EQ(Gun().BulletCount(), 30);
    EXPECT_EQ(VisibleRows(), 30);
    EXPECT_EQ(FieldText("edit_zidan_delay_30"), "10");
    EXPECT_EQ(FieldText("edit_zidan_x_30"), "0");
    EXPECT_EQ(Control("zidan_combo")->GetText(), "30");
    EXPECT_EQ(FieldText("edit_gun_name"), "AK");
    auto stored = StoredGuns();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1], MakePattern(u"Rifles", u"AK"));

    // The same name again in the folder (any case) is refused; a rename works.
    Answer("ok_btn");
    // "ak" matches "AK" ignoring case, so OK shows same_macro_text and the dialog stays open until
    // cancel.
    skin::ui::WhenModal("EditMacroName", [](skin::CWindowWnd& w) {
        w.GetPaintManager()->FindControl("edit_name")->SetText("ak");
        EXPECT_TRUE(skin::ui::Click(w, "ok_btn"));  // refused: the dialog stays
        EXPECT_TRUE(skin::ui::Click(w, "cancel_btn"));
    });
    ASSERT_TRUE(Click("btn_add_gun"));
    EXPECT_EQ(boxes, Strings{"same_macro_text"});
    Name("AK-47");
    GunMenu("btn_menu_gun", "rename_gun");
    Name("Assault");
    // Renaming the folder rewrites dirName in both the folder record and its pattern.
    GunMenu("btn_menu_gun_floder", "rename_gun_dir");
    EXPECT_EQ(Texts("gun_list"), Strings{"AK-47"});
    EXPECT_EQ(Texts("gun_combo"), Strings{"Assault"});
    stored = StoredGuns();
    EXPECT_EQ(NameToUtf8(stored[1].itemName), "AK-47");
    EXPECT_EQ(NameToUtf8(stored[1].dirName), "Assault");
    EXPECT_EQ(NameToUtf8(stored[0].dirName), "Assault");
}

// Slot 3 plays One (record 1) and slot 4 plays Two (record 2). Deleting One resets slot 3 to its
// default function and shifts slot 4 from 2 to 1. It posts one library change and rewrites the
// stored profile. Deleting Two then resets slot 4 too.
TEST_F(GunPageTest, DeletingAPatternResetsItsButtonsAndKeepsLaterOnesOnTheirPatterns) {
    SeedGuns({MakeGunFolder(u"A"), Pattern(u"A", u"One", 3), Pattern(u"A", u"Two", 5)});
    ProfileData profile = PlainProfile();
    profile.buttons[3].code = kFunctionSelectGun;
    profile.buttons[3].gunIndex = 1;
    SetName(profile.buttons[3].dirName, u"A");
    SetName(profile.buttons[3].itemName, u"One");
    profile.buttons[4].code = kFunctionSelectGun;
    profile.buttons[4].gunIndex = 2;
    SetName(profile.buttons[4].dirName, u"A");
    SetName(profile.buttons[4].itemName, u"Two");
    SeedProfiles({profile});
    Start();
    ASSERT_TRUE(Select("gun_list", 0));
    Answer("ok_btn");
    ASSERT_TRUE(Click("btn_delete_gun"));
    EXPECT_EQ(boxes, Strings{"delete_gun_text"});
    EXPECT_EQ(Texts("gun_list"), Strings{"Two"});
    EXPECT_EQ(LibraryChangedPosts(), 1);
    const ProfileData& active = Profiles().activeProfile();
    EXPECT_EQ(active.buttons[3].code, kDefaultFunctionTable[3]);
    EXPECT_EQ(active.buttons[4].code, kFunctionSelectGun);
    EXPECT_EQ(active.buttons[4].gunIndex, 1);  // Two moved to 1 and is still played
    EXPECT_EQ(StoredProfiles()[0].buttons[4].gunIndex, 1);
    // The selection moved to the pattern now at that place.
    EXPECT_EQ(Gun().CurrentGun(), 1);
    EXPECT_EQ(Gun().BulletCount(), 5);

    // Deleting the only pattern clears the editor and hides every row.
    Answer("ok_btn");
    ASSERT_TRUE(Click("btn_delete_gun"));
    EXPECT_EQ(Texts("gun_list"), Strings{});
    EXPECT_EQ(VisibleRows(), 0);
    EXPECT_EQ(Control("zidan_combo")->GetText(), "");
    EXPECT_EQ(Profiles().activeProfile().buttons[4].code, kDefaultFunctionTable[4]);
}

// Typing y 40 into bullet 2 of One refreshes slot 6's copy: 3 steps with bullet 2's y 40. The
// slot's colour is kept, and the stored profile is updated the same way.
TEST_F(GunPageTest, SavingAPatternRefreshesTheButtonsThatPlayIt) {
    SeedGuns({MakeGunFolder(u"A"), Pattern(u"A", u"One", 3)});
    ProfileData profile = PlainProfile();
    profile.buttons[6].code = kFunctionSelectGun;
    profile.buttons[6].gunIndex = 1;
    SetName(profile.buttons[6].dirName, u"A");
    SetName(profile.buttons[6].itemName, u"One");
    profile.buttons[6].gunColor = 0x00123456;
    SeedProfiles({profile});
    Start();
    ASSERT_TRUE(Select("gun_list", 0));
    TypeField("edit_zidan_y_2", "40");
    const ButtonFunction& slot = Profiles().activeProfile().buttons[6];
    EXPECT_EQ(slot.stepCount, 3);
    EXPECT_EQ(slot.bullets[1].y, 40);
    EXPECT_EQ(slot.gunColor, 0x00123456u);
    EXPECT_EQ(LibraryChangedPosts(), 1);
    EXPECT_EQ(StoredProfiles()[0].buttons[6].bullets[1].y, 40);
}

// Deleting folder A removes both its records, leaving B with no pattern selected and no rows.
// Deleting B empties the store. The two later clicks find no selected folder or pattern and show
// no box, so only the two confirmations remain.
TEST_F(GunPageTest, DeletingAFolderRemovesItsRecordsAndSelectsANeighbour) {
    SeedGuns({MakeGunFolder(u"A"), Pattern(u"A", u"One", 3), MakeGunFolder(u"B"),
              Pattern(u"B", u"Two", 4)});
    Start();
    Answer("ok_btn");
    ASSERT_TRUE(Click("btn_delete_gun_floder"));
    EXPECT_EQ(boxes, Strings{"delete_gun_dir_text"});
    EXPECT_EQ(Texts("gun_combo"), Strings{"B"});
    EXPECT_EQ(Texts("gun_list"), Strings{"Two"});
    EXPECT_EQ(CurSel("gun_list"), -1);
    EXPECT_EQ(VisibleRows(), 0);
    ASSERT_EQ(StoredGuns().size(), 2u);
    Answer("ok_btn");
    ASSERT_TRUE(Click("btn_delete_gun_floder"));
    EXPECT_EQ(Texts("gun_combo"), Strings{});
    EXPECT_TRUE(StoredGuns().empty());
    // Nothing selected: the pattern commands do nothing.
    ASSERT_TRUE(Click("btn_add_gun"));
    ASSERT_TRUE(Click("btn_delete_gun"));
    EXPECT_EQ(boxes.size(), 2u);
}

}  // namespace
}  // namespace quillon::test
