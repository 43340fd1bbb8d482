// Buttons name their recoil pattern by folder and name: an imported profile
// finds its patterns again by name, and a button whose pattern is not in the
// library (gun.bin missing at start) plays its own copy, which no library
// change touches.

#include <cstring>

#include "data/function_codes.h"
#include "data/profile_file.h"
#include "tests/pages/recoil/gun_page_fixture.h"

namespace quillon::test {
namespace {

ProfileData Named(std::u16string_view name) {
    ProfileData profile = PlainProfile();
    SetName(profile.name, name);
    return profile;
}

// As the button page gives a button pattern `index` of the library.
void Play(ProfileData& profile, int slot, const GunItem& pattern, int index) {
    ButtonFunction& button = profile.buttons[slot];
    CopyPatternToSlot(button, pattern);
    button.code = kFunctionSelectGun;
    button.gunIndex = index;
}

void ExpectCopyOf(const ButtonFunction& slot, const GunItem& pattern, const char* where) {
    EXPECT_EQ(slot.code, kFunctionSelectGun) << where;
    EXPECT_EQ(NameToUtf8(slot.itemName), NameToUtf8(pattern.itemName)) << where;
    EXPECT_EQ(slot.stepCount, pattern.bulletCount) << where;
    EXPECT_EQ(std::memcmp(slot.bullets, pattern.bullets, sizeof slot.bullets), 0) << where;
}

TEST_F(GunPageTest, AnImportedProfilesButtonFindsItsPatternByNameNotByPosition) {
    const GunItem l = Pattern(u"R", u"L", 5);
    SeedGuns({MakeGunFolder(u"R"), Pattern(u"R", u"M", 3), l});
    ProfileData second = Named(u"Profile2");
    Play(second, 8, l, 2);
    SeedProfiles({Named(u"Profile1"), second});
    const std::filesystem::path exported = data.path() / "Profile2.pbin";
    ASSERT_TRUE(WriteProfileFile(exported, second));
    Start();

    ASSERT_TRUE(Select("gun_list", 0));
    Answer("ok_btn");
    ASSERT_TRUE(Click("btn_delete_gun"));
    EXPECT_EQ(Profiles().profiles[1]->buttons[8].gunIndex, 1);
    Name("N");
    ASSERT_TRUE(Click("btn_add_gun"));
    ASSERT_EQ(Gun().CurrentGun(), 2);

    dialogs.Answer(sys::FileDialogResult::Chosen(exported));
    wnd->ImportProfile();
    ASSERT_EQ(Profiles().profiles.size(), 3u);
    EXPECT_EQ(Profiles().profiles[2]->buttons[8].gunIndex, 1);
    ASSERT_EQ(Gun().CurrentGun(), 2);
    TypeField("edit_zidan_y_2", "40");
    ExpectCopyOf(StoredProfiles()[2].buttons[8], l, "imported");
    ExpectCopyOf(StoredProfiles()[1].buttons[8], l, "live Profile2");
    // Editing L reaches both.
    ASSERT_TRUE(Select("gun_list", 0));
    TypeField("edit_zidan_y_1", "33");
    EXPECT_EQ(StoredProfiles()[1].buttons[8].bullets[0].y, 33);
    EXPECT_EQ(StoredProfiles()[2].buttons[8].bullets[0].y, 33);
}

TEST_F(GunPageTest, ButtonsWhosePatternFileIsMissingAtStartKeepTheirOwnCopies) {
    const GunItem l = Pattern(u"R", u"L", 5);
    ProfileData profile = Named(u"Profile1");
    Play(profile, 8, l, 1);
    SeedProfiles({profile});
    Start();
    Name("Mine");
    ASSERT_TRUE(Click("btn_add_gun_floder"));
    Name("Hello");
    ASSERT_TRUE(Click("btn_add_gun"));
    ASSERT_EQ(Gun().CurrentGun(), 1);
    TypeField("edit_zidan_y_2", "40");
    ExpectCopyOf(StoredProfiles()[0].buttons[8], l, "after a save");
    Answer("ok_btn");
    ASSERT_TRUE(Click("btn_delete_gun"));
    ExpectCopyOf(Profiles().profiles[0]->buttons[8], l, "after a delete");
    ExpectCopyOf(StoredProfiles()[0].buttons[8], l, "after a delete, stored");
}

}  // namespace
}  // namespace quillon::test
