// Recoil pattern export and import files through the page's menus: plain and
// protected exports, the names imports take, and files that are not patterns.

#include <cstring>

#include "tests/pages/recoil/gun_page_fixture.h"

namespace quillon::test {
namespace {

using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// Lays records end to end, sizeof(GunItem) bytes each, which is how FileRecords parses an export
// file back. The tests use it to write import files directly.
std::string Bytes(const std::vector<GunItem>& records) {
    std::string bytes(records.size() * sizeof(GunItem), '\0');
    std::memcpy(bytes.data(), records.data(), bytes.size());
    return bytes;
}

class GunFilesTest : public GunPageTest {
  protected:
    // The answer must be queued before the menu command opens the file dialog. The path is
    // returned so a test can keep it.
    fs::path Choose(const fs::path& path) {
        dialogs.Answer(sys::FileDialogResult::Chosen(path));
        return path;
    }
    // A missing file gives an empty vector, so a comparison against expected records fails rather
    // than crashing.
    std::vector<GunItem> FileRecords(const fs::path& path) {
        const auto bytes = ReadWholeFile(path);
        return bytes ? ParseGuns(*bytes) : std::vector<GunItem>{};
    }
    fs::path Exports() { return data.path() / "exports"; }
};

// One pattern is exported to a 1-record file, which is then imported three times into the selected
// folder. Each import takes the file's stem, with _1 and _2 added once the name is taken. That
// brings the store from 2 to 5 records, and the last copy carries AK's 4 bullets.
TEST_F(GunFilesTest, AnExportedPatternImportsIntoTheFolderUnderTheFilesName) {
    const GunItem ak = Pattern(u"A", u"AK", 4);
    SeedGuns({MakeGunFolder(u"A"), ak});
    Start();
    ASSERT_TRUE(Select("gun_list", 0));
    const fs::path file = Choose(Exports() / "Fire.gbin");
    GunMenu("btn_menu_gun", "export_gun");
    const sys::FileDialogRequest& request = dialogs.Requests().at(0);
    EXPECT_EQ(request.mode, sys::FileDialogMode::kSave);
    EXPECT_EQ(request.filter.name, "Gun Data");
    EXPECT_EQ(request.defaultExtension, "gbin");
    EXPECT_EQ(FileRecords(file), std::vector<GunItem>{ak});
    for (const char* expected : {"Fire", "Fire_1", "Fire_2"}) {
        Choose(file);
        GunMenu("btn_menu_gun", "import_gun");
        EXPECT_EQ(Texts("gun_list").back(), expected);
    }
    const auto stored = StoredGuns();
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(NameToUtf8(stored[4].itemName), "Fire_2");
    EXPECT_EQ(std::vector<BulletStep>(stored[4].bullets, stored[4].bullets + 4),
              std::vector<BulletStep>(ak.bullets, ak.bullets + 4));
    EXPECT_EQ(Gun().BulletCount(), 4);
}

// A protected folder export writes the folder record plus its pattern, setting the lock only in
// the file. Importing makes a folder named after the file. Its pattern becomes record 3, after A,
// AK and the new folder header, and it shows no rows and the lock image.
TEST_F(GunFilesTest, AProtectedExportLocksOnlyTheFileAndItsImportHidesTheBullets) {
    SeedGuns({MakeGunFolder(u"A"), Pattern(u"A", u"AK", 4)});
    Start();
    ASSERT_TRUE(Select("gun_list", 0));
    const fs::path file = Choose(Exports() / "Locked.gbins");
    GunMenu("btn_menu_gun_floder", "export_pw_gun_dir");
    const auto written = FileRecords(file);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].locked, 1u);
    EXPECT_EQ(StoredGuns()[1].locked, 0u);  // the library keeps it open
    Choose(file);
    GunMenu("btn_menu_gun_floder", "import_gun_dir");
    EXPECT_EQ(Texts("gun_combo"), (Strings{"A", "Locked"}));
    EXPECT_EQ(Texts("gun_list"), Strings{"AK"});
    ASSERT_TRUE(Select("gun_list", 0));
    EXPECT_EQ(Gun().CurrentGun(), 3);
    EXPECT_EQ(VisibleRows(), 0);
    EXPECT_EQ(ControlAs<skin::CListUI>("gun_list")->GetItemAt(0)->GetBkImage(), pages::kLockImage);
    // The same folder file again: the name is taken.
    Choose(file);
    GunMenu("btn_menu_gun_floder", "import_gun_dir");
    EXPECT_EQ(Texts("gun_combo"), (Strings{"A", "Locked", "Locked_1"}));
}

// With no folders stored, a single-pattern import recreates the folder named in the record itself
// and takes its bullet count.
TEST_F(GunFilesTest, APatternImportedWithNoFolderBringsItsStoredFolder) {
    data.Write("exports/one.gbin", Bytes({Pattern(u"Stored", u"Kept", 2)}));
    Start();
    Choose(Exports() / "one.gbin");
    GunMenu("btn_menu_gun", "import_gun");
    EXPECT_EQ(Texts("gun_combo"), Strings{"Stored"});
    EXPECT_EQ(Texts("gun_list"), Strings{"Kept"});
    EXPECT_EQ(Gun().BulletCount(), 2);
}

// Refused inputs: empty, shorter than one record, one record plus a byte, a cut-off pair, and a
// file that does not exist. Each is tried with both import commands, and each must show the
// failure box once. The record count stays 2 and the stored file stays byte-identical.
TEST_F(GunFilesTest, FilesThatAreNotWholePatternsAreRefusedAndAddNothing) {
    SeedGuns({MakeGunFolder(u"A"), Pattern(u"A", u"p", 1)});
    const std::string one = Bytes({Pattern(u"A", u"x", 1)});
    const std::string two = Bytes({Pattern(u"A", u"x", 1), Pattern(u"A", u"y", 1)});
    data.Write("exports/empty.gbin", "");
    data.Write("exports/short.gbin", one.substr(0, 575));
    data.Write("exports/long.gbin", one + "x");
    data.Write("exports/between.gbins", two.substr(0, 1000));
    Start();
    const auto before = ReadWholeFile(DataFolder(data.path()) / kGunFileName);
    for (const char* name :
         {"empty.gbin", "short.gbin", "long.gbin", "between.gbins", "gone.gbin"}) {
        for (const auto& [button, command] : {std::pair{"btn_menu_gun", "import_gun"},
                                              std::pair{"btn_menu_gun_floder", "import_gun_dir"}}) {
            // Cleared on each pass so a pass sees only its own message box; Answer("ok_btn")
            // closes it.
            boxes.clear();
            Choose(Exports() / name);
            Answer("ok_btn");
            GunMenu(button, command);
            EXPECT_EQ(boxes, Strings{"import_gun_failed_text"}) << name << " " << command;
            EXPECT_EQ(Guns().size(), 2u) << name << " " << command;
        }
    }
    EXPECT_EQ(ReadWholeFile(DataFolder(data.path()) / kGunFileName), before);
}

// resize_file zero-fills the oversized file, one record past kMaxImportRecords, and both commands
// refuse it with the size message. In Zeros.gbins the all-zero records are skipped. The named
// pattern lands in a new folder "Zeros" (not its stored "x"), giving 4 records.
TEST_F(GunFilesTest, FilesBeyondTheBoundAreRefusedWithItAndNamelessRecordsAddNothing) {
    SeedGuns({MakeGunFolder(u"A"), Pattern(u"A", u"m", 1)});
    data.Write("exports/over.gbins", "");
    fs::resize_file(Exports() / "over.gbins", (pages::kMaxImportRecords + 1) * sizeof(GunItem));
    data.Write("exports/Zeros.gbins", Bytes({GunItem{}, Pattern(u"x", u"named", 1), GunItem{}}));
    Start();
    for (const auto& [button, command] : {std::pair{"btn_menu_gun", "import_gun"},
                                          std::pair{"btn_menu_gun_floder", "import_gun_dir"}}) {
        boxes.clear();
        Choose(Exports() / "over.gbins");
        Answer("ok_btn");
        GunMenu(button, command);
        EXPECT_EQ(boxes, Strings{"This file is larger than any export of recoil patterns can be "
                                 "(at most 10000 records, 5.8 MB). Nothing was imported."})
            << command;
        EXPECT_EQ(Guns().size(), 2u) << command;
    }
    Choose(Exports() / "Zeros.gbins");
    GunMenu("btn_menu_gun_floder", "import_gun_dir");
    EXPECT_EQ(Texts("gun_list"), Strings{"named"});
    EXPECT_EQ(Guns().size(), 4u);
}

// Every field of these whole records is bounded on import. Counts of 250 and 200 become 30, and
// lock value 7 becomes 1. A name filling the array with no terminator is cut to 49 characters with
// a 0 at [49]. The unterminated folder name is replaced by the file's stem.
TEST_F(GunFilesTest, WholeButHostileRecordsAreBoundedBeforeUse) {
    GunItem hostile = Pattern(u"A", u"x", 2);
    hostile.bulletCount = 250;
    hostile.locked = 7;
    for (char16_t& u : hostile.itemName)
        u = u'n';  // no terminator
    GunItem open = Pattern(u"A", u"y", 2);
    open.bulletCount = 200;
    GunItem header = MakeGunFolder(u"A");
    for (char16_t& u : header.dirName)
        u = u'd';
    data.Write("exports/hostile.gbins", Bytes({header, hostile, open}));
    Start();
    Choose(Exports() / "hostile.gbins");
    GunMenu("btn_menu_gun_floder", "import_gun_dir");
    EXPECT_EQ(Texts("gun_combo"), Strings{"hostile"});
    EXPECT_EQ(Texts("gun_list"), (Strings{std::string(49, 'n'), "y"}));
    // Row 0 is the imported locked pattern, so row 1 ("y") is the one whose rows can be shown.
    ASSERT_TRUE(Select("gun_list", 1));
    EXPECT_EQ(Gun().BulletCount(), 30);
    EXPECT_EQ(VisibleRows(), 30);
    const auto stored = StoredGuns();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1].bulletCount, 30);
    EXPECT_EQ(stored[1].locked, 1u);
    EXPECT_EQ(stored[1].itemName[49], 0);
}

}  // namespace
}  // namespace quillon::test
