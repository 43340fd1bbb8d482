#include "pages/common/library_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "data/function_codes.h"

namespace quillon::pages {
namespace {

// A library given as data: "Folder/" is a header, "Folder/name" an item.
template <typename Record>
RecordList<Record> Library(std::initializer_list<std::u16string_view> entries) {
    RecordList<Record> list;
    for (std::u16string_view entry : entries) {
        const std::size_t slash = entry.find(u'/');
        const std::u16string_view folder = entry.substr(0, slash);
        const std::u16string_view item = entry.substr(slash + 1);
        list.push_back(std::make_unique<Record>(item.empty()
                                                    ? LibraryKind<Record>::NewFolder(folder)
                                                    : LibraryKind<Record>::NewItem(folder, item)));
    }
    return list;
}

template <typename Record>
std::vector<std::string> Names(const RecordList<Record>& list) {
    std::vector<std::string> names;
    for (const auto& r : list)
        names.push_back(NameToUtf8(r->dirName) + "/" + NameToUtf8(r->itemName));
    return names;
}

TEST(LibraryOps, FoldersAndTheirItemsIgnoreLetterCase) {
    auto list = Library<MacroItem>({u"Alpha/", u"Alpha/one", u"Beta/", u"ALPHA/two", u"beta/x"});
    EXPECT_EQ(FolderNames(list), (std::vector<std::u16string>{u"Alpha", u"Beta"}));
    EXPECT_EQ(ItemsOfFolder(list, u"alpha"), (std::vector<int>{1, 3}));
    EXPECT_EQ(ItemsOfFolder(list, u"Beta"), (std::vector<int>{4}));
    EXPECT_EQ(RecordsOfFolder(list, u"BETA").size(), 2u);

    RenameFolderRecords(list, NameView(list[0]->dirName), u"Gamma");
    EXPECT_EQ(Names(list),
              (std::vector<std::string>{"Gamma/", "Gamma/one", "Beta/", "Gamma/two", "beta/x"}));
    EXPECT_EQ(RemoveFolderRecords(list, u"beta"), (std::vector<int>{2, 4}));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Gamma/", "Gamma/one", "Gamma/two"}));
}

TEST(LibraryOps, TheNameDialogsDuplicateChecks) {
    const auto list = Library<GunItem>({u"Alpha/", u"Alpha/Fire", u"Beta/Spray"});
    struct Case {
        NameDialogMode mode;
        std::u16string_view folder;
        std::u16string_view name;
        bool taken;
    };
    const Case cases[] = {
        // A folder name is taken by any record that has it as its folder.
        {NameDialogMode::kAddFolder, u"", u"alpha", true},
        {NameDialogMode::kRenameFolder, u"", u"BETA", true},  // only items name it
        {NameDialogMode::kAddFolder, u"", u"Fire", false},
        // An item name only within its folder.
        {NameDialogMode::kAddItem, u"Alpha", u"FIRE", true},
        {NameDialogMode::kRenameItem, u"alpha", u"fire", true},
        {NameDialogMode::kAddItem, u"Beta", u"Fire", false},
        {NameDialogMode::kAddItem, u"Alpha", u"Spray", false},
        // Compared as stored: the 50th unit is cut.
        {NameDialogMode::kAddItem, u"Alpha", u"Fire", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameTaken(list, c.mode, c.folder, c.name), c.taken)
            << static_cast<int>(c.mode) << " " << Utf16ToUtf8(c.name);
    }
    auto longList = Library<MacroItem>({u"F/"});
    const std::u16string longName(49, u'x');
    longList.push_back(std::make_unique<MacroItem>(MakeMacro(u"F", longName)));
    EXPECT_TRUE(NameTaken(longList, NameDialogMode::kAddItem, u"F", longName + u"yz"));
}

// Three profiles; slot 2 plays macro 1 in every one, slot 5 of profile 1
// plays macro 3, slot 7 once played macro 1 and was given a shortcut since.
class ButtonSyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int p = 0; p < 3; ++p) {
            auto profile = std::make_unique<ProfileData>();
            for (std::size_t s = 0; s < kButtonSlots; ++s) {
                profile->buttons[s].code = kDefaultFunctionTable[s];
                profile->buttons[s].macroIndex = -1;
                profile->buttons[s].gunIndex = -1;
            }
            Play(*profile, 2, 1);
            set.profiles.push_back(std::move(profile));
        }
        Play(*set.profiles[1], 5, 3);
        set.profiles[0]->buttons[7].code = kFunctionShortcut;
        set.profiles[0]->buttons[7].macroIndex = 1;
        set.currentProfile = 2;
    }
    // As the button page assigns it: the index and the macro's names.
    void Play(ProfileData& profile, int slot, int macro) {
        profile.buttons[slot].code = kFunctionSelectMacro;
        profile.buttons[slot].macroIndex = macro;
        std::memcpy(profile.buttons[slot].dirName, list[macro]->dirName, sizeof(NameField));
        std::memcpy(profile.buttons[slot].itemName, list[macro]->itemName, sizeof(NameField));
    }
    ButtonFunction& Slot(int profile, int slot) { return set.profiles[profile]->buttons[slot]; }

    ProfileSet set;
    RecordList<MacroItem> list = Library<MacroItem>({u"A/", u"A/one", u"A/two", u"A/three"});
};

TEST_F(ButtonSyncTest, ASavedMacroRefreshesTheButtonsThatPlayIt) {
    list[1]->actionCount = 2;
    list[1]->actions[1].keyCode = 4;
    list[1]->loopCount = 7;
    SetName(Slot(0, 2).dirName, u"a");  // names match without regard to case
    const ButtonSyncResult result = SyncButtonMacros(set, list, 1, false);
    EXPECT_TRUE(result.activeTouched);
    EXPECT_TRUE(result.anyTouched);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(Slot(p, 2).stepCount, 2);
        EXPECT_EQ(Slot(p, 2).itemParam, 7);
        EXPECT_EQ(Slot(p, 2).actions[1].keyCode, 4);
        EXPECT_EQ(Slot(p, 2).macroIndex, 1);
    }
    // The folder name stays as assigned; a slot with another function is left.
    EXPECT_EQ(NameToUtf8(Slot(0, 2).dirName), "a");
    EXPECT_EQ(Slot(0, 7).code, kFunctionShortcut);
    EXPECT_EQ(Slot(0, 7).stepCount, 0);

    // Macro 3 plays only in profile 1, which is not the active one.
    const ButtonSyncResult other = SyncButtons(set, list, 3);
    EXPECT_FALSE(other.activeTouched);
    EXPECT_TRUE(other.anyTouched);
    EXPECT_FALSE(SyncButtons(set, list, 2).anyTouched);
}

// A slot whose index names a record under other names plays another item
// (its profile came from elsewhere): the library's saves and removals leave
// its function and its copy alone and only unlink it.
TEST_F(ButtonSyncTest, ASlotNamingAnotherItemKeepsItsCopyThroughSavesAndRemovals) {
    struct Case {
        const char* what;
        std::function<ButtonSyncResult(ProfileSet&, RecordList<MacroItem>&)> change;
    };
    const Case cases[] = {
        {"save", [](ProfileSet& s, RecordList<MacroItem>& l) { return SyncButtons(s, l, 1); }},
        {"delete the item",
         [](ProfileSet& s, RecordList<MacroItem>& l) { return SyncButtonMacros(s, l, 1, true); }},
        {"delete its folder",
         [](ProfileSet& s, RecordList<MacroItem>& l) {
             return RemoveRecords(s, l, FolderRecordIndexes(l, u"A"), false);
         }},
    };
    for (const Case& c : cases) {
        list = Library<MacroItem>({u"A/", u"A/one", u"A/two", u"A/three"});
        set.profiles.clear();
        SetUp();
        list[1]->actionCount = 5;
        ButtonFunction& foreign = Slot(1, 9);
        foreign.code = kFunctionSelectMacro;
        foreign.macroIndex = 1;
        SetName(foreign.dirName, u"F");
        SetName(foreign.itemName, u"L");
        foreign.stepCount = 3;
        foreign.actions[0].keyCode = 0x1D;
        const ButtonFunction before = foreign;
        c.change(set, list);
        EXPECT_EQ(foreign.macroIndex, -1) << c.what;
        ButtonFunction rest = foreign;
        rest.macroIndex = before.macroIndex;
        EXPECT_TRUE(rest == before) << c.what << ": the slot's own copy changed";
    }
}

TEST_F(ButtonSyncTest, RenamesCarryTheButtonsThatPlayTheItemAlong) {
    ButtonFunction& foreign = Slot(0, 9);  // index 1, another item's names
    foreign.code = kFunctionSelectMacro;
    foreign.macroIndex = 1;
    SetName(foreign.dirName, u"F");
    SetName(foreign.itemName, u"L");

    EXPECT_TRUE(RenameLinkedButtons(set, list, 1, {}, u"uno").activeTouched);
    SetName(list[1]->itemName, u"uno");
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(NameToUtf8(Slot(p, 2).itemName), "uno") << p;
    EXPECT_EQ(NameToUtf8(foreign.itemName), "L");

    // A folder's new name reaches the buttons of all its items.
    const ButtonSyncResult moved = RenameFolderButtons(set, list, u"a", u"B");
    RenameFolderRecords(list, u"A", u"B");
    EXPECT_TRUE(moved.anyTouched);
    EXPECT_EQ(NameToUtf8(Slot(2, 2).dirName), "B");
    EXPECT_EQ(NameToUtf8(Slot(1, 5).dirName), "B");
    EXPECT_EQ(NameToUtf8(foreign.dirName), "F");
    // Both still follow their items' saves.
    list[3]->loopCount = 9;
    SyncButtons(set, list, 3);
    EXPECT_EQ(Slot(1, 5).itemParam, 9);
    EXPECT_EQ(Slot(1, 5).macroIndex, 3);
}

TEST_F(ButtonSyncTest, ADeletedMacroResetsItsButtonsAndLaterIndexesFollowTheirMacros) {
    const ButtonSyncResult result = SyncButtonMacros(set, list, 1, true);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A/", "A/two", "A/three"}));
    EXPECT_TRUE(result.activeTouched);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(Slot(p, 2).code, kDefaultFunctionTable[2]) << p;
        EXPECT_EQ(Slot(p, 2).macroIndex, -1) << p;
    }
    // Macro 3 ("three") is now at 2, and the button still names it.
    EXPECT_EQ(Slot(1, 5).macroIndex, 2);
    EXPECT_EQ(NameToUtf8(list[2]->itemName), "three");
    EXPECT_EQ(Slot(1, 5).code, kFunctionSelectMacro);
    // The shortcut keeps its function and forgets the macro.
    EXPECT_EQ(Slot(0, 7).code, kFunctionShortcut);
    EXPECT_EQ(Slot(0, 7).macroIndex, -1);
    // Records after every linked one: no slot changes.
    list.push_back(std::make_unique<MacroItem>(MakeMacro(u"A", u"four")));
    EXPECT_FALSE(RemoveRecords(set, list, {3}, true).anyTouched);
    EXPECT_EQ(list.size(), 3u);
}

TEST_F(ButtonSyncTest, ADeletedFolderLeavesItsButtonsPlayingTheirCopies) {
    Play(*set.profiles[2], 9, 0);
    const std::vector<int> removed = {0, 1, 2};  // e.g. a folder's header and two macros
    const ButtonSyncResult result = RemoveRecords(set, list, removed, false);
    EXPECT_TRUE(result.activeTouched);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(Slot(2, 2).code, kFunctionSelectMacro);
    EXPECT_EQ(Slot(2, 2).macroIndex, -1);
    EXPECT_EQ(Slot(2, 9).macroIndex, -1);
    EXPECT_EQ(Slot(1, 5).macroIndex, 0);  // 3 moved down past three removed records
}

TEST_F(ButtonSyncTest, AButtonWhoseMacroIsGoneFallsBackToItsDefault) {
    Play(*set.profiles[2], 4, 3);
    Slot(2, 4).macroIndex = 8;  // past the end of the list
    EXPECT_TRUE(SyncButtons(set, list, 8).activeTouched);
    EXPECT_EQ(Slot(2, 4).code, kDefaultFunctionTable[4]);
    EXPECT_EQ(Slot(2, 4).macroIndex, -1);
}

TEST(LibraryOps, RecoilButtonsUseTheirOwnIndexAndCode) {
    ProfileSet set;
    set.profiles.push_back(std::make_unique<ProfileData>());
    ButtonFunction& slot = set.profiles[0]->buttons[3];
    slot.code = kFunctionSelectGun;
    slot.gunIndex = 1;
    slot.macroIndex = 1;  // a stale macro index must not matter
    slot.gunColor = 0x00112233;
    SetName(slot.dirName, u"G");
    SetName(slot.itemName, u"ak");
    auto guns = Library<GunItem>({u"G/", u"G/ak"});
    guns[1]->bulletCount = 12;
    guns[1]->gunParam = 5;
    guns[1]->bullets[0].y = 9;
    EXPECT_TRUE(SyncButtons(set, guns, 1).activeTouched);
    EXPECT_EQ(slot.stepCount, 12);
    EXPECT_EQ(slot.itemParam, 5);
    EXPECT_EQ(slot.bullets[0].y, 9);
    EXPECT_EQ(slot.gunColor, 0x00112233u);
    // The macro library's sync leaves a recoil button alone.
    auto macros = Library<MacroItem>({u"M/", u"M/m"});
    EXPECT_FALSE(SyncButtons(set, macros, 1).anyTouched);
    EXPECT_EQ(slot.stepCount, 12);
    EXPECT_TRUE(SyncButtonGuns(set, guns, 1, true).activeTouched);
    EXPECT_EQ(slot.code, kDefaultFunctionTable[3]);
}

}  // namespace
}  // namespace quillon::pages
