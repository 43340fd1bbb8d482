// Loading and saving the data files, damaged files, and the library helpers.

#include "data/data_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "data/profile_defaults.h"
#include "tests/data/test_folder.h"

namespace quillon {
namespace {

using quillon::testing::Bytes;
using quillon::testing::TestFolder;

// Only profile_text has a value, so default profile names start with Profile; any other key reads
// as empty.
const TextLookup kText = [](std::string_view key) {
    return key == "profile_text" ? std::string("Profile") : std::string();
};

// Joins record images end to end, the layout that the list files are compared against.
std::vector<std::byte> Concat(const std::vector<std::vector<std::byte>>& parts) {
    std::vector<std::byte> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The index file is one IndexRecord image: the current profile, then a reserved value, eight bytes
// in all.
std::vector<std::byte> IndexBytes(std::uint32_t current, std::uint32_t reserved) {
    return Bytes(IndexRecord{current, reserved});
}

// Profile names are stored as UTF-16; NameToUtf8 turns them into strings that print readably when
// a check fails.
std::vector<std::string> Names(const ProfileSet& set) {
    std::vector<std::string> names;
    for (const auto& p : set.profiles) {
        names.push_back(NameToUtf8(p->name));
    }
    return names;
}

// Library records are listed as folder/item, and a folder header has an empty item name, so it
// shows as a folder followed by a slash.
template <typename List>
std::vector<std::string> Names(const List& list) {
    std::vector<std::string> names;
    for (const auto& r : list) {
        names.push_back(NameToUtf8(r->dirName) + "/" + NameToUtf8(r->itemName));
    }
    return names;
}

// On an empty folder the profile set loads as a first start, and eight zero bytes of index plus
// one default profile named Profile1 are written. The macro and gun loads report false and write
// nothing.
TEST(DataFiles, FirstStartCreatesIndexAndOneProfile) {
    TestFolder folder;
    ProfileSet set;
    LoadProfileSet(set, 3335, kText, folder.path());
    MacroList macros;
    GunList guns;
    EXPECT_FALSE(LoadMacros(macros, folder.path()));
    EXPECT_FALSE(LoadGuns(guns, folder.path()));

    EXPECT_EQ(folder.Read("Data/Data.bin"), std::vector<std::byte>(8));
    ASSERT_EQ(set.profiles.size(), 1u);
    EXPECT_EQ(Names(set), std::vector<std::string>{"Profile1"});
    EXPECT_EQ(folder.Read("Data/profile.bin"), Bytes(*set.profiles[0]));
    EXPECT_EQ(set.profiles[0]->stageDpi[7], 80);
    EXPECT_EQ(set.currentProfile, 0u);
    // activeProfile is the record at currentProfile, and appliedProfile starts as a byte copy of
    // it.
    EXPECT_EQ(&set.activeProfile(), set.profiles[0].get());
    EXPECT_EQ(Bytes(set.appliedProfile), Bytes(set.activeProfile()));
    EXPECT_TRUE(macros.empty());
    EXPECT_TRUE(guns.empty());
    EXPECT_FALSE(folder.Exists("Data/macro.bin"));
    EXPECT_FALSE(folder.Exists("Data/gun.bin"));
}

TEST(DataFiles, ReadOnlyLoadWritesNothing) {
    TestFolder folder;
    ProfileSet set;
    LoadProfileSet(set, 3335, kText, folder.path(), LoadMode::kReadOnly);
    EXPECT_EQ(Names(set), std::vector<std::string>{"Profile1"});
    // kReadOnly still builds the default set in memory, but it does not even create the Data
    // folder.
    EXPECT_FALSE(folder.Exists("Data"));
}

// Damaged or unusual files met at start-up.
TEST(DataFiles, DamagedProfileFiles) {
    ProfileData a = MakeDefaultProfile(3335, u"A");
    ProfileData b = MakeDefaultProfile(3212, u"B");
    struct Case {
        const char* name;
        std::vector<std::byte> index;  // empty: no Data.bin
        std::vector<std::byte> profiles;
        bool writeProfiles;
        std::vector<std::string> names;
        std::uint32_t current;
        std::uint32_t reserved;
        std::size_t profileFileSize;  // after loading
    };
    // Cuts a record image down to n bytes, as a write stopped partway would leave it.
    auto prefix = [](std::vector<std::byte> v, std::size_t n) {
        v.resize(n);
        return v;
    };
    // One profile record is 56528 bytes, so 113056 is two. A trailing partial record is dropped
    // from the set but left on disk, so 56528 + 100 stays 56628. When no whole record is read, a
    // default Profile1 is created and written, which gives 56528. A current index out of range
    // falls back to 0, while the reserved value is kept as read. The one-byte index loads as
    // current 1.
    const Case cases[] = {
        {"two profiles in order",
         IndexBytes(1, 0),
         Concat({Bytes(a), Bytes(b)}),
         true,
         {"A", "B"},
         1,
         0,
         113056},
        {"partial record dropped",
         IndexBytes(0, 0),
         Concat({Bytes(a), prefix(Bytes(b), 100)}),
         true,
         {"A"},
         0,
         0,
         56628},
        {"only a partial record",
         IndexBytes(0, 0),
         prefix(Bytes(a), 56527),
         true,
         {"Profile1"},
         0,
         0,
         56528},
        {"empty profile file", IndexBytes(0, 0), {}, true, {"Profile1"}, 0, 0, 56528},
        {"missing profile file", IndexBytes(0, 0), {}, false, {"Profile1"}, 0, 0, 56528},
        {"index out of range",
         IndexBytes(2, 0),
         Concat({Bytes(a), Bytes(b)}),
         true,
         {"A", "B"},
         0,
         0,
         113056},
        {"index huge", IndexBytes(0xFFFFFFFF, 7), Bytes(a), true, {"A"}, 0, 7, 56528},
        {"reserved carried",
         IndexBytes(1, 0xABCD),
         Concat({Bytes(a), Bytes(b)}),
         true,
         {"A", "B"},
         1,
         0xABCD,
         113056},
        {"short index",
         {std::byte{1}},
         Concat({Bytes(a), Bytes(b)}),
         true,
         {"A", "B"},
         1,
         0,
         113056},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        if (!c.index.empty()) {
            folder.Write("Data/Data.bin", c.index);
        }
        if (c.writeProfiles) {
            folder.Write("Data/profile.bin", c.profiles);
        }
        ProfileSet set;
        LoadProfileSet(set, 3335, kText, folder.path());
        EXPECT_EQ(Names(set), c.names);
        EXPECT_EQ(set.currentProfile, c.current);
        EXPECT_EQ(set.indexReserved, c.reserved);
        // In each case appliedProfile starts as a copy of the record at the expected current
        // index.
        EXPECT_EQ(Bytes(set.appliedProfile), Bytes(*set.profiles[c.current]));
        EXPECT_EQ(folder.Read("Data/profile.bin").size(), c.profileFileSize);
        // The index file is not rewritten by loading.
        EXPECT_EQ(folder.Read("Data/Data.bin"), c.index);
    }
}

TEST(DataFiles, ProfileRoundTripAndSnapshot) {
    TestFolder folder;
    ProfileSet set;
    LoadProfileSet(set, 3050, kText, folder.path());
    AppendDefaultProfile(set, 3050, kText).pointerSpeed = 11;
    set.profiles[0]->buttons[3].actions[39].y = -127;
    set.currentProfile = 1;
    set.indexReserved = 9;

    // The snapshot freezes the list, the current index and the reserved value. SaveSnapshot writes
    // those, so the edits made after it are absent on reload.
    const ProfileSnapshot snapshot = TakeSnapshot(set);
    set.profiles[1]->pointerSpeed = 1;  // an edit after the snapshot is not saved
    set.currentProfile = 0;
    ASSERT_TRUE(SaveSnapshot(snapshot, folder.path()));

    ProfileSet loaded;
    LoadProfileSet(loaded, 3050, kText, folder.path());
    ASSERT_EQ(loaded.profiles.size(), 2u);
    EXPECT_EQ(loaded.currentProfile, 1u);
    EXPECT_EQ(loaded.indexReserved, 9u);
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{"Profile1", "Profile2"}));
    EXPECT_EQ(loaded.profiles[1]->pointerSpeed, 11);
    // The first profile's edited button action survives the round trip byte for byte.
    EXPECT_EQ(Bytes(*loaded.profiles[0]), Bytes(snapshot.profiles[0]));

    // These save the live set: index 0 with the reserved 9 carried over, and both records in list
    // order.
    ASSERT_TRUE(SaveProfiles(set, folder.path()));
    ASSERT_TRUE(SaveCurrentProfileIndex(set, folder.path()));
    EXPECT_EQ(folder.Read("Data/Data.bin"), IndexBytes(0, 9));
    EXPECT_EQ(folder.Read("Data/profile.bin"),
              Concat({Bytes(*set.profiles[0]), Bytes(*set.profiles[1])}));
}

TEST(DataFiles, AnOlderSnapshotNeverOverwritesALaterSaveOfTheList) {
    TestFolder folder;
    ProfileSet set;
    LoadProfileSet(set, 3335, kText, folder.path());
    // An apply is asked for; before its worker saves, the UI adds a profile,
    // selects it and saves the list and the index.
    const ProfileSnapshot applying = TakeSnapshot(set);
    AppendDefaultProfile(set, 3335, kText);
    set.currentProfile = 1;
    ASSERT_TRUE(SaveProfiles(set, folder.path()));
    ASSERT_TRUE(SaveCurrentProfileIndex(set, folder.path()));
    // The stale snapshot still reports success, but profile.bin keeps the two-profile list that
    // was saved after the snapshot was taken.
    EXPECT_TRUE(SaveSnapshot(applying, folder.path()));
    EXPECT_EQ(folder.Read("Data/profile.bin"),
              Concat({Bytes(*set.profiles[0]), Bytes(*set.profiles[1])}));
    // The index is the last apply's: a profile only selected is not stored.
    EXPECT_EQ(folder.Read("Data/Data.bin"), IndexBytes(0, 0));

    // A snapshot taken after that save is written as usual.
    set.profiles.pop_back();
    set.currentProfile = 0;
    // A snapshot newer than every save replaces the list, even though it shrinks the list back to
    // one record.
    ASSERT_TRUE(SaveSnapshot(TakeSnapshot(set), folder.path()));
    EXPECT_EQ(folder.Read("Data/profile.bin"), Bytes(*set.profiles[0]));
    EXPECT_EQ(folder.Read("Data/Data.bin"), IndexBytes(0, 0));
}

TEST(DataFiles, AnOlderSnapshotNeverBringsBackAnOlderCurrentProfile) {
    TestFolder folder;
    ProfileSet set;
    LoadProfileSet(set, 3335, kText, folder.path());
    AppendDefaultProfile(set, 3335, kText);
    AppendDefaultProfile(set, 3335, kText);
    set.currentProfile = 2;
    // Applying the third profile and saving that snapshot stores index 2.
    ASSERT_TRUE(SaveSnapshot(BeginApply(set), folder.path()));

    // While an apply of the third profile waits, the UI deletes it, selects
    // the second and saves.
    const ProfileSnapshot applying = BeginApply(set);
    // Removing the profile under apply returns true. The applied index moves as the removal cases
    // below show, so the index saved next is 1.
    EXPECT_TRUE(RemoveProfileAt(set, 2));
    set.currentProfile = 1;
    ASSERT_TRUE(SaveProfiles(set, folder.path()));
    ASSERT_TRUE(SaveCurrentProfileIndex(set, folder.path()));
    // The stale snapshot writes neither its index 2 nor, as the reload shows, its three-profile
    // list.
    EXPECT_TRUE(SaveSnapshot(applying, folder.path()));
    EXPECT_EQ(folder.Read("Data/Data.bin"), IndexBytes(1, 0));

    ProfileSet restarted;
    // A restart sees what the UI saved.
    LoadProfileSet(restarted, 3335, kText, folder.path());
    EXPECT_EQ(Names(restarted), (std::vector<std::string>{"Profile1", "Profile2"}));
    EXPECT_EQ(restarted.currentProfile, 1u);
    EXPECT_EQ(NameToUtf8(restarted.activeProfile().name), "Profile2");

    // The UI saves only another index: an older snapshot still saves its
    // list (nothing later is on disk), but not its index.
    ProfileSnapshot edited = TakeSnapshot(set);
    // The edit goes into the snapshot's copy, not into the set.
    edited.profiles[1].pointerSpeed = 3;
    set.currentProfile = 0;
    set.appliedIndex = 0;
    ASSERT_TRUE(SaveCurrentProfileIndex(set, folder.path()));
    // SaveCurrentProfileIndex has just written index 0, and the older snapshot does not replace it
    // with its own index. Its list, edit included, is written, because no later list save exists.
    EXPECT_TRUE(SaveSnapshot(edited, folder.path()));
    EXPECT_EQ(folder.Read("Data/Data.bin"), IndexBytes(0, 0));
    EXPECT_EQ(folder.Read("Data/profile.bin"),
              Concat({Bytes(edited.profiles[0]), Bytes(edited.profiles[1])}));
}

TEST(DataFiles, SavesOfTheListDuringAnApplyKeepTheAppliedIndex) {
    TestFolder folder;
    ProfileSet set;
    LoadProfileSet(set, 3335, kText, folder.path());
    AppendDefaultProfile(set, 3335, kText);
    AppendDefaultProfile(set, 3335, kText);
    ASSERT_TRUE(SaveProfiles(set, folder.path()));
    set.currentProfile = 2;
    // The snapshot for applying profile 2 is taken here, and two list saves come before it is
    // saved.
    const ProfileSnapshot applying = BeginApply(set);
    // Before the apply's own save: the mouse's DPI button changes the
    // profile, then another one is chosen and edited.
    set.profiles[2]->currentStage = 1;
    ASSERT_TRUE(SaveProfiles(set, folder.path()));
    set.currentProfile = 0;
    set.profiles[0]->currentStage = 3;
    ASSERT_TRUE(SaveProfiles(set, folder.path()));
    // List saves do not stand in for the apply, so its index 2 is still written. The list on disk
    // stays the latest one, with both currentStage edits.
    EXPECT_TRUE(SaveSnapshot(applying, folder.path()));
    EXPECT_EQ(folder.Read("Data/Data.bin"), IndexBytes(2, 0));
    EXPECT_EQ(folder.Read("Data/profile.bin"),
              Concat({Bytes(*set.profiles[0]), Bytes(*set.profiles[1]), Bytes(*set.profiles[2])}));
}

TEST(DataFiles, RemovingAProfileKeepsTheAppliedIndexOnItsRecord) {
    // Each case holds three profiles and removes one. An index past the removed record shifts down
    // by one. An index on the removed record stays put, so it now names the next record, unless
    // that index was the last, in which case it moves to the new last. The result is true only
    // when the applied profile was removed.
    const struct {
        std::uint32_t applied;
        std::uint32_t shown;
        std::size_t removed;
        std::uint32_t appliedAfter;
        std::uint32_t shownAfter;
        bool appliedRemoved;
    } cases[] = {
        {2, 0, 0, 1, 0, false}, {0, 2, 2, 0, 1, false}, {1, 1, 1, 1, 1, true},
        {2, 2, 2, 1, 1, true},  {1, 0, 2, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        ProfileSet set;
        for (int i = 0; i < 3; ++i)
            AppendDefaultProfile(set, 3335, kText);
        set.appliedIndex = c.applied;
        set.currentProfile = c.shown;
        EXPECT_EQ(RemoveProfileAt(set, c.removed), c.appliedRemoved);
        EXPECT_EQ(set.profiles.size(), 2u);
        EXPECT_EQ(set.appliedIndex, c.appliedAfter);
        EXPECT_EQ(set.currentProfile, c.shownAfter);
    }
    // A set of one refuses removal and keeps its record.
    ProfileSet one;
    AppendDefaultProfile(one, 3335, kText);
    EXPECT_FALSE(RemoveProfileAt(one, 0));
    EXPECT_EQ(one.profiles.size(), 1u);
}

TEST(DataFiles, DefaultProfileNames) {
    struct Case {
        const char* name;
        std::vector<std::u16string> existing;
        std::u16string expected;
    };
    // The number is one more than the profile count. A taken name, compared ignoring case, gets
    // _1, _2 and so on, always on the base number, and a free base number is used even when a
    // suffixed form exists. The text is cut so the whole name is 49 characters and keeps its
    // number and suffix: 48 L plus 1, or 46 L plus 2_1.
    const Case cases[] = {
        {"first", {}, u"Profile1"},
        {"next number", {u"x", u"y"}, u"Profile3"},
        {"taken", {u"a", u"b", u"PROFILE4"}, u"Profile4_1"},
        {"suffixes do not accumulate", {u"Profile4", u"profile4_1", u"b"}, u"Profile4_2"},
        {"gap", {u"Profile2_1"}, u"Profile2"},
        {"long text keeps the number", {}, std::u16string(48, u'L') + u"1"},
        {"long text keeps the suffix",
         {std::u16string(48, u'L') + u"2"},
         std::u16string(46, u'L') + u"2_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileSet set;
        for (const auto& n : c.existing) {
            set.profiles.push_back(std::make_unique<ProfileData>(MakeDefaultProfile(0, n)));
        }
        // The long cases use a lookup that returns 60 letters whatever the key.
        const bool longText = std::string(c.name).starts_with("long");
        const TextLookup text =
            longText ? TextLookup([](std::string_view) { return std::string(60, 'L'); }) : kText;
        EXPECT_EQ(NextDefaultProfileName(set, text), c.expected);
    }
    ProfileSet set;
    // With no lookup the base text is empty, and the name is just the number.
    EXPECT_EQ(NextDefaultProfileName(set, nullptr), u"1");
}

TEST(DataFiles, CreateDefaultProfileAppendsAndSaves) {
    TestFolder folder;
    ProfileSet set;
    LoadProfileSet(set, 5050, kText, folder.path());
    set.currentProfile = 0;
    // CreateDefaultProfile appends a record, saves the whole list of two records and returns the
    // new one, without selecting it.
    ProfileData& created = CreateDefaultProfile(set, 5050, kText, folder.path());
    EXPECT_EQ(&created, set.profiles.back().get());
    EXPECT_EQ(NameToUtf8(created.name), "Profile2");
    EXPECT_EQ(created.stageDpi[0], 0);
    EXPECT_EQ(set.currentProfile, 0u);
    EXPECT_EQ(folder.Read("Data/profile.bin").size(), 2 * sizeof(ProfileData));
    // ProfileNameExists compares ignoring case.
    EXPECT_TRUE(ProfileNameExists(set, u"PROFILE2"));
    EXPECT_FALSE(ProfileNameExists(set, u"Profile3"));
}

TEST(DataFiles, LibraryRoundTripAndPartialRecords) {
    TestFolder folder;
    MacroList macros;
    macros.push_back(std::make_unique<MacroItem>(MakeMacroFolder("F")));
    macros.push_back(std::make_unique<MacroItem>(MakeMacro("F", "m")));
    macros[1]->actionCount = 2;
    macros[1]->actions[1].delay = 300;
    GunList guns;
    guns.push_back(std::make_unique<GunItem>(MakeGunFolder("G")));
    guns.push_back(std::make_unique<GunItem>(MakePattern("G", "p")));
    ASSERT_TRUE(SaveMacros(macros, folder.path()));
    ASSERT_TRUE(SaveGuns(guns, folder.path()));
    // Each library record has a fixed size, 856 bytes for macros and 576 for guns, and the files
    // hold the records end to end.
    EXPECT_EQ(folder.Read("Data/macro.bin").size(), 2 * 856u);
    EXPECT_EQ(folder.Read("Data/gun.bin").size(), 2 * 576u);

    MacroList macrosIn;
    GunList gunsIn;
    ASSERT_TRUE(LoadMacros(macrosIn, folder.path()));
    ASSERT_TRUE(LoadGuns(gunsIn, folder.path()));
    ASSERT_EQ(macrosIn.size(), 2u);
    ASSERT_EQ(gunsIn.size(), 2u);
    // Compared as whole records, so the action count and the delay set above survive.
    EXPECT_EQ(*macrosIn[1], *macros[1]);
    EXPECT_EQ(*gunsIn[1], *guns[1]);

    // A trailing partial record is dropped.
    auto bytes = folder.Read("Data/macro.bin");
    // The 855 extra bytes fall one short of a macro record, so two records still load. The gun
    // file, cut by one byte, leaves only its first record whole.
    bytes.resize(bytes.size() + 855, std::byte{0x7F});
    folder.Write("Data/macro.bin", bytes);
    auto gunBytes = folder.Read("Data/gun.bin");
    gunBytes.resize(gunBytes.size() - 1);
    folder.Write("Data/gun.bin", gunBytes);
    // Loading into the same lists replaces their contents instead of appending to them.
    ASSERT_TRUE(LoadMacros(macrosIn, folder.path()));
    ASSERT_TRUE(LoadGuns(gunsIn, folder.path()));
    EXPECT_EQ(macrosIn.size(), 2u);
    EXPECT_EQ(gunsIn.size(), 1u);

    // An empty list writes an empty file.
    ASSERT_TRUE(SaveGuns(GunList{}, folder.path()));
    EXPECT_TRUE(folder.Exists("Data/gun.bin"));
    EXPECT_TRUE(folder.Read("Data/gun.bin").empty());
}

TEST(Libraries, LookupsIgnoreCase) {
    MacroList macros;
    // MacroAt and GunAt return nullptr for any index outside the list, negative ones included.
    EXPECT_EQ(MacroAt(macros, 0), nullptr);
    macros.push_back(std::make_unique<MacroItem>(MakeMacroFolder("Alpha")));
    macros.push_back(std::make_unique<MacroItem>(MakeMacro("ALPHA", "Straße")));
    EXPECT_EQ(MacroAt(macros, 1), macros[1].get());
    EXPECT_EQ(MacroAt(macros, -1), nullptr);
    EXPECT_EQ(MacroAt(macros, 2), nullptr);
    EXPECT_TRUE(DirNameExists(macros, u"alpha"));
    EXPECT_FALSE(DirNameExists(macros, u"alph"));
    // Case is compared letter by letter: ß and ẞ are one letter in two cases and match, but ß does
    // not match the two letters SS.
    EXPECT_FALSE(ItemExists(macros, u"Alpha", u"STRASSE"));
    EXPECT_TRUE(ItemExists(macros, u"alpha", u"STRAẞE"));
    EXPECT_FALSE(ItemExists(macros, u"beta", u"straße"));

    GunList guns;
    EXPECT_EQ(GunAt(guns, 0), nullptr);
    guns.push_back(std::make_unique<GunItem>(MakePattern("Ωmega", "Ak")));
    EXPECT_EQ(GunAt(guns, 0), guns[0].get());
    // Greek capital and small omega match the same way.
    EXPECT_TRUE(DirNameExists(guns, u"ωMEGA"));
    EXPECT_TRUE(ItemExists(guns, u"ΩMEGA", u"aK"));
}

// Builds five records over two folders in mixed case, removes the folder Abc, then checks both the
// list and the rewritten file. The make function gives a folder header when the item name is
// empty.
template <typename List, typename Make, typename Remove>
void CheckFolderRemoval(Make make, Remove remove, const char* file) {
    TestFolder folder;
    List list;
    using Record = typename List::value_type::element_type;
    list.push_back(std::make_unique<Record>(make("abc", "")));
    list.push_back(std::make_unique<Record>(make("abc", "one")));
    list.push_back(std::make_unique<Record>(make("Other", "")));
    list.push_back(std::make_unique<Record>(make("ABC", "two")));
    list.push_back(std::make_unique<Record>(make("other", "three")));
    Record* kept = list[4].get();
    // Every record under abc in any case goes, the header and the items alike, and the survivors
    // keep their order.
    ASSERT_TRUE(remove(list, u"Abc", folder.path()));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Other/", "other/three"}));
    EXPECT_EQ(list[1].get(), kept);  // surviving records keep their storage
    // The file is rewritten with only the survivors.
    EXPECT_EQ(folder.Read(std::string("Data/") + file), Concat({Bytes(*list[0]), Bytes(*list[1])}));
    // Items are named, folder headers are not. No match: nothing changes.
    ASSERT_TRUE(remove(list, u"none", folder.path()));
    EXPECT_EQ(list.size(), 2u);
}

TEST(Libraries, RemoveFolderIgnoresCase) {
    // Runs once for each library, with that library's record maker, removal function and file
    // name.
    CheckFolderRemoval<MacroList>(
        [](const char* dir, const char* item) {
            return *item ? MakeMacro(dir, item) : MakeMacroFolder(dir);
        },
        [](MacroList& l, std::u16string_view n, const std::filesystem::path& f) {
            return RemoveMacroFolder(l, n, f);
        },
        "macro.bin");
    CheckFolderRemoval<GunList>(
        [](const char* dir, const char* item) {
            return *item ? MakePattern(dir, item) : MakeGunFolder(dir);
        },
        [](GunList& l, std::u16string_view n, const std::filesystem::path& f) {
            return RemoveGunFolder(l, n, f);
        },
        "gun.bin");
}

TEST(Libraries, RemovalShiftsLaterIndexes) {
    TestFolder folder;
    MacroList list;
    for (const char* dir : {"a", "b", "c", "d", "e"}) {
        list.push_back(std::make_unique<MacroItem>(MakeMacroFolder(dir)));
    }
    // Removal closes the gap, so the later records move down and the old last index is now out of
    // range.
    ASSERT_TRUE(RemoveMacroFolder(list, u"C", folder.path()));
    EXPECT_EQ(NameToUtf8(MacroAt(list, 2)->dirName), "d");
    EXPECT_EQ(NameToUtf8(MacroAt(list, 3)->dirName), "e");
    EXPECT_EQ(MacroAt(list, 4), nullptr);
}

// ---- failed and concurrent writes ----------------------------------------------

// Limits the size of files this process may write, as a full disk would.
class FileSizeLimit {
  public:
    // Lowers the soft RLIMIT_FSIZE to the given size and ignores SIGXFSZ, so a write past the
    // limit fails with an error instead of the signal ending the process. The destructor puts back
    // both the old limit and the old handler.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }

  private:
    // The limits and the SIGXFSZ handler that were in force before the constructor ran.
    rlimit old_{};
    sighandler_t oldHandler_;
};

// The same listing as a sorted vector of paths, for comparison with path literals.
std::vector<std::filesystem::path> Entries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        out.push_back(e.path().filename());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(AtomicWrites, FailedWriteKeepsOldFile) {
    TestFolder folder;
    ProfileSet set;
    LoadProfileSet(set, 3335, kText, folder.path());
    const auto before = folder.Read("Data/profile.bin");
    AppendDefaultProfile(set, 3335, kText);
    {
        FileSizeLimit full(4096);  // a profile needs 56528 bytes
        // The direct save and the snapshot save both report the failure.
        EXPECT_FALSE(SaveProfiles(set, folder.path()));
        EXPECT_FALSE(SaveSnapshot(TakeSnapshot(set), folder.path()));
    }
    EXPECT_EQ(folder.Read("Data/profile.bin"), before);
    EXPECT_EQ(Entries(folder.path() / "Data"),
              (std::vector<std::filesystem::path>{"Data.bin", "profile.bin"}));  // no temp left
    // With the limit lifted at scope exit, the same save succeeds and writes both records.
    EXPECT_TRUE(SaveProfiles(set, folder.path()));
    EXPECT_EQ(folder.Read("Data/profile.bin").size(), 2 * sizeof(ProfileData));
}

TEST(AtomicWrites, UnwritableFolderReportsFailure) {
    TestFolder folder;
    // A regular file named Data blocks the folder, so saving fails, while loading still falls back
    // to a default set in memory.
    folder.Write("Data", std::string_view("not a folder"));
    EXPECT_FALSE(SaveMacros(MacroList{}, folder.path()));
    ProfileSet set;
    LoadProfileSet(set, 3335, kText, folder.path());  // still gives a usable set
    EXPECT_EQ(set.profiles.size(), 1u);

    // With owner read and execute only, the folder can be listed and read, but no entry can be
    // created or renamed in it. The save therefore fails, and the empty gun.bin from before stays
    // unchanged.
    if (geteuid() != 0) {  // permissions do not bind root
        TestFolder locked;
        ASSERT_TRUE(SaveGuns(GunList{}, locked.path()));
        std::filesystem::permissions(
            locked.path() / "Data",
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        GunList guns;
        guns.push_back(std::make_unique<GunItem>(MakeGunFolder("x")));
        EXPECT_FALSE(SaveGuns(guns, locked.path()));
        EXPECT_TRUE(locked.Read("Data/gun.bin").empty());
    }
}

TEST(AtomicWrites, ConcurrentWritersNeverTearAFile) {
    TestFolder folder;
    // Two lists that differ in length and content, so each complete file is plainly one of the
    // two.
    std::vector<ProfileData> first(1, MakeDefaultProfile(3335, u"first"));
    std::vector<ProfileData> second(2, MakeDefaultProfile(3212, u"second"));
    ASSERT_TRUE(SaveProfiles(std::span(first), folder.path()));
    const auto a = folder.Read("Data/profile.bin");
    ASSERT_TRUE(SaveProfiles(std::span(second), folder.path()));
    const auto b = folder.Read("Data/profile.bin");

    std::atomic<bool> failed{false};
    // Each writer saves its list ten times; a failed save only sets the flag, which is checked
    // after the join.
    auto writer = [&](const std::vector<ProfileData>& profiles) {
        for (int i = 0; i < 10; ++i) {
            if (!SaveProfiles(std::span(profiles), folder.path())) {
                failed = true;
            }
        }
    };
    std::thread t1(writer, std::cref(first));
    std::thread t2(writer, std::cref(second));
    // Meanwhile every read of profile.bin must equal one of the two complete images, never a mix
    // or a partial file.
    for (int i = 0; i < 20; ++i) {
        const auto now = folder.Read("Data/profile.bin");
        ASSERT_TRUE(now == a || now == b) << "torn file of " << now.size() << " bytes";
    }
    t1.join();
    t2.join();
    EXPECT_FALSE(failed);
    // Afterwards only profile.bin remains: saving a list through a span writes no index, and no
    // temporary file is left.
    EXPECT_EQ(Entries(folder.path() / "Data"), std::vector<std::filesystem::path>{"profile.bin"});
}

}  // namespace
}  // namespace quillon
