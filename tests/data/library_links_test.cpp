/*
 * Checks RelinkLibraryItems, which points a button slot's macro or gun index back at the library
 * item whose folder and item name match the names stored in the slot, ignoring letter case. Macros
 * and Guns build libraries from short strings, and Link fills a slot as a saved profile would.
 * Each case then compares the index after relinking and whether the call reported a change. A slot
 * whose item is gone, which was unlinked, or whose function selects neither a macro nor a gun ends
 * at -1. Every field other than the index stays as it was.
 */
#include "data/library_links.h"

#include <gtest/gtest.h>

#include "data/function_codes.h"
#include "data/profile_defaults.h"

namespace quillon {
namespace {

// A macro library given as data: "Folder/" is a header, "Folder/name" a macro.
MacroList Macros(std::initializer_list<std::u16string_view> entries) {
    MacroList list;
    for (std::u16string_view entry : entries) {
        // Each entry passed in holds a slash: the text before it is the folder and the text after
        // it is the name.
        const std::size_t slash = entry.find(u'/');
        const std::u16string_view folder = entry.substr(0, slash);
        const std::u16string_view name = entry.substr(slash + 1);
        // Folder headers are list entries too, so they take up indices just as macros do.
        list.push_back(std::make_unique<MacroItem>(name.empty() ? MakeMacroFolder(folder)
                                                                : MakeMacro(folder, name)));
    }
    return list;
}

GunList Guns(std::initializer_list<std::u16string_view> entries) {
    GunList list;
    for (std::u16string_view entry : entries) {
        const std::size_t slash = entry.find(u'/');
        const std::u16string_view folder = entry.substr(0, slash);
        const std::u16string_view name = entry.substr(slash + 1);
        // Same layout as Macros, with gun folders and patterns.
        list.push_back(std::make_unique<GunItem>(name.empty() ? MakeGunFolder(folder)
                                                              : MakePattern(folder, name)));
    }
    return list;
}

// Writes the index into the gun field when the code selects a gun and into the macro field
// otherwise, then stores the folder and item names used for matching.
void Link(ButtonFunction& slot, std::uint8_t code, std::int32_t index, std::u16string_view folder,
          std::u16string_view name) {
    slot.code = code;
    (code == kFunctionSelectGun ? slot.gunIndex : slot.macroIndex) = index;
    SetName(slot.dirName, folder);
    SetName(slot.itemName, name);
    slot.stepCount = 3;  // the slot's own copy, which relinking never touches
}

TEST(LibraryLinks, SlotsFindTheirItemsAgainByFolderAndName) {
    // Macro indices: 0 F/, 1 F/L, 2 G/, 3 G/L, 4 f/N, 5 Old/. Gun indices: 0 R/, 1 R/ak, 2 R/m4.
    const MacroList macros = Macros({u"F/", u"F/L", u"G/", u"G/L", u"f/N", u"Old/"});
    const GunList guns = Guns({u"R/", u"R/ak", u"R/m4"});
    struct Case {
        const char* what;
        std::uint8_t code;
        std::int32_t index;
        std::u16string_view folder;
        std::u16string_view name;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"index names its item", kFunctionSelectMacro, 1, u"F", u"L", 1},
        {"index names another item", kFunctionSelectMacro, 4, u"F", u"L", 1},
        {"same name, other folder", kFunctionSelectMacro, 1, u"G", u"L", 3},
        {"letter case aside", kFunctionSelectMacro, 0, u"F", u"n", 4},
        {"index past the end", kFunctionSelectMacro, 40, u"G", u"L", 3},
        {"item gone", kFunctionSelectMacro, 1, u"F", u"M", -1},
        {"a folder header is no item", kFunctionSelectMacro, 5, u"Old", u"", -1},
        {"unlinked stays unlinked", kFunctionSelectMacro, -1, u"F", u"L", -1},
        {"another function keeps no index", kFunctionShortcut, 1, u"F", u"L", -1},
        {"pattern found again", kFunctionSelectGun, 1, u"R", u"m4", 2},
        {"pattern gone", kFunctionSelectGun, 2, u"R", u"x", -1},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh default profile, so no case sees another case's relinked slot.
        ProfileData profile = MakeDefaultProfile(3335);
        ButtonFunction& slot = profile.buttons[8];
        Link(slot, c.code, c.index, c.folder, c.name);
        const ButtonFunction before = slot;
        const bool changed = RelinkLibraryItems(profile, macros, guns);
        const std::int32_t got = c.code == kFunctionSelectGun ? slot.gunIndex : slot.macroIndex;
        EXPECT_EQ(got, c.expected) << c.what;
        // A change is reported exactly when the index moved. For example, index 4 stored with F/L
        // becomes 1 and reports true, while index 1 with F/L stays 1 and reports false.
        EXPECT_EQ(changed, c.expected != c.index) << c.what;
        // Only the index changes: the function and the copy stay.
        ButtonFunction rest = slot;
        // Putting the old indices back lets one struct comparison cover every other field,
        // including the stepCount set by Link.
        rest.macroIndex = before.macroIndex;
        rest.gunIndex = before.gunIndex;
        EXPECT_TRUE(rest == before) << c.what;
    }
}

TEST(LibraryLinks, AMissingLibraryUnlinksEveryButtonOfEveryProfile) {
    ProfileSet set;
    // Two profiles, each with one linked macro button and one linked gun button.
    for (int p = 0; p < 2; ++p) {
        set.profiles.push_back(std::make_unique<ProfileData>(MakeDefaultProfile(3335)));
        Link(set.profiles.back()->buttons[3], kFunctionSelectMacro, 2, u"F", u"L");
        Link(set.profiles.back()->buttons[4], kFunctionSelectGun, 1, u"R", u"ak");
    }
    // Empty libraries leave nothing to match, so every linked index drops to -1 while the function
    // codes stay.
    EXPECT_TRUE(RelinkLibraryItems(set, MacroList{}, GunList{}));
    for (const auto& profile : set.profiles) {
        EXPECT_EQ(profile->buttons[3].macroIndex, -1);
        EXPECT_EQ(profile->buttons[3].code, kFunctionSelectMacro);
        EXPECT_EQ(profile->buttons[4].gunIndex, -1);
        EXPECT_EQ(profile->buttons[4].code, kFunctionSelectGun);
    }
    // With everything already unlinked, a second pass changes nothing and reports false.
    EXPECT_FALSE(RelinkLibraryItems(set, MacroList{}, GunList{}));
}

}  // namespace
}  // namespace quillon
