/*
 * Tests the library's record files. ParseRecordFile and ReadRecordFile accept only whole
 * fixed-size records up to kMaxImportRecords, and they clamp or terminate fields read from a file.
 * WriteRecordFile writes records, optionally marking each one locked in the file. ImportFolder,
 * ImportItemIntoFolder and ImportItemAsNewFolder add imported records to a RecordList, adding a
 * numeric suffix to names until they are unique. LibraryFileRequest builds the file dialog request
 * for each command. Bytes and Macro build the raw record images and macros the tests feed in.
 */
#include "pages/common/library_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "pages/common/library_ops.h"
#include "tests/data/test_folder.h"

namespace quillon::pages {
namespace {

// Copies the record's object representation byte for byte, which is the layout ParseRecordFile
// reads.
std::vector<std::byte> Bytes(const MacroItem& item) {
    std::vector<std::byte> bytes(sizeof item);
    std::memcpy(bytes.data(), &item, sizeof item);
    return bytes;
}

// actions must not exceed the size of the actions array, since the loop writes that many entries.
// Each action gets a different key, starting at 4, so the actions can be told apart.
MacroItem Macro(std::u16string_view folder, std::u16string_view name, int actions = 0) {
    MacroItem item = MakeMacro(folder, name);
    item.actionCount = static_cast<std::uint16_t>(actions);
    for (int i = 0; i < actions; ++i)
        item.actions[i] = MacroAction{0, static_cast<std::uint8_t>(4 + i), 1, 0, 50, 0, 0, 0};
    return item;
}

// The cases show one MacroItem is 856 bytes. Fewer bytes than one record give kTooShort, and exact
// multiples (856 and 1712) parse into that many records. Any remainder gives kBadLength with no
// records: 857 is one record plus one byte, and 1711 is one byte short of two.
TEST(LibraryFiles, FilesThatAreNotWholeRecordsAreRefused) {
    const std::vector<std::byte> two = [] {
        auto bytes = Bytes(MakeMacroFolder(u"F"));
        const auto second = Bytes(Macro(u"F", u"m", 2));
        bytes.insert(bytes.end(), second.begin(), second.end());
        return bytes;
    }();
    struct Case {
        std::size_t size;
        RecordFileError error;
        std::size_t records;
    };
    const Case cases[] = {
        {0, RecordFileError::kTooShort, 0},     {855, RecordFileError::kTooShort, 0},
        {856, RecordFileError::kNone, 1},       {857, RecordFileError::kBadLength, 0},
        {1711, RecordFileError::kBadLength, 0}, {1712, RecordFileError::kNone, 2},
    };
    for (const Case& c : cases) {
        // Each size takes a prefix of the two-record image.
        const auto file = ParseRecordFile<MacroItem>(std::span(two).first(c.size));
        EXPECT_EQ(file.error, c.error) << c.size;
        EXPECT_EQ(file.records.size(), c.records) << c.size;
    }
    // A path that cannot be opened gives kUnreadable.
    EXPECT_EQ(ReadRecordFile<MacroItem>("/nonexistent/quillon/x.mbin").error,
              RecordFileError::kUnreadable);
}

// Exactly kMaxImportRecords records are read. One more is refused as kTooLarge, as is a size a
// hundred times the limit, which the existing comment notes is never read.
TEST(LibraryFiles, FilesAreReadUpToABoundOnTheirNumberOfRecords) {
    testing::TestFolder folder;
    const struct {
        std::size_t records;
        RecordFileError error;
    } cases[] = {
        {kMaxImportRecords, RecordFileError::kNone},
        {kMaxImportRecords + 1, RecordFileError::kTooLarge},
        {kMaxImportRecords * 100, RecordFileError::kTooLarge},  // 856 MB, never read
    };
    for (const auto& c : cases) {
        // Sparse files of zeroed records.
        const auto path = folder.path() / ("n" + std::to_string(c.records) + ".mbins");
        // The empty file is then grown by resize_file, which fills it with zeros without writing
        // them.
        folder.Write(path.filename(), "");
        std::filesystem::resize_file(path, c.records * sizeof(MacroItem));
        const auto file = ReadRecordFile<MacroItem>(path);
        EXPECT_EQ(file.error, c.error) << c.records;
        // A refused file yields no records.
        EXPECT_EQ(file.records.size(), c.error == RecordFileError::kNone ? c.records : 0u)
            << c.records;
    }
    // The same bound holds for bytes parsed in memory and for gun records.
    const std::vector<std::byte> over((kMaxImportRecords + 1) * sizeof(GunItem));
    EXPECT_EQ(ParseRecordFile<GunItem>(over).error, RecordFileError::kTooLarge);
    // A pipe is refused, not waited on.
    const auto fifo = folder.path() / "pipe.mbins";
    // A FIFO has no data until a writer opens it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadRecordFile<MacroItem>(fifo).error, RecordFileError::kUnreadable);
}

// Zeroed records and a record with an empty item name are dropped. The folder still gets one
// header of its own even though the file has none, so the list holds the header plus "a".
TEST(LibraryFiles, AFolderImportLeavesOutRecordsWithoutAName) {
    RecordList<MacroItem> list;
    const std::vector<MacroItem> file = {MacroItem{}, Macro(u"F", u"a"), MacroItem{},
                                         Macro(u"F", u"")};
    EXPECT_EQ(ImportFolder(list, file, u"Zeros"), u"Zeros");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->isDir, 1u);
    EXPECT_EQ(NameView(list[1]->itemName), u"a");
}

// Every out-of-range field is clamped. actionCount falls to kMaxMacroActions, a loopCount of 0
// becomes 1, and locked and isDir become 1. Names without a terminator are cut to 49 units with a
// terminator in the last unit, which also drops the cut-off surrogate half.
TEST(LibraryFiles, RecordsFromFilesAreBoundedAndTerminated) {
    MacroItem hostile = Macro(u"F", u"m", 3);
    hostile.actionCount = 65535;
    hostile.loopCount = 0;
    hostile.locked = 7;
    hostile.isDir = 0x100;
    // Both names fill all 50 units with no terminator.
    for (char16_t& u : hostile.dirName)
        u = u'd';
    for (char16_t& u : hostile.itemName)
        u = u'n';
    hostile.itemName[kNameUnits - 1] = 0xD83D;  // the first half of a pair, cut off
    const auto file = ParseRecordFile<MacroItem>(Bytes(hostile));
    ASSERT_EQ(file.error, RecordFileError::kNone);
    const MacroItem& item = file.records[0];
    EXPECT_EQ(item.actionCount, kMaxMacroActions);
    EXPECT_EQ(item.loopCount, 1);
    EXPECT_EQ(item.locked, 1u);
    EXPECT_EQ(item.isDir, 1u);
    EXPECT_EQ(NameView(item.dirName), std::u16string(49, u'd'));
    EXPECT_EQ(item.dirName[49], 0);
    EXPECT_EQ(NameView(item.itemName), std::u16string(49, u'n'));
    // Recoil patterns likewise.
    GunItem gun = MakePattern(u"G", u"p");
    gun.bulletCount = 200;
    gun.locked = 2;
    std::vector<std::byte> bytes(sizeof gun);
    std::memcpy(bytes.data(), &gun, sizeof gun);
    const auto guns = ParseRecordFile<GunItem>(bytes);
    ASSERT_EQ(guns.records.size(), 1u);
    EXPECT_EQ(guns.records[0].bulletCount, kMaxBullets);
    EXPECT_EQ(guns.records[0].locked, 1u);
}

// When protected, every record in the file is written locked while the records in memory keep
// their flags, and the action data is written unchanged. When not protected, the records are
// written as they are in memory.
TEST(LibraryFiles, AProtectedExportLocksTheFileAndNotTheLibrary) {
    testing::TestFolder folder;
    const MacroItem header = MakeMacroFolder(u"F");
    MacroItem open = Macro(u"F", u"open", 2);
    MacroItem locked = Macro(u"F", u"locked", 1);
    locked.locked = 1;
    const MacroItem* records[] = {&header, &open, &locked};
    const auto path = folder.path() / "F.mbins";
    ASSERT_TRUE(WriteRecordFile<MacroItem>(path, records, true));
    EXPECT_EQ(open.locked, 0u);
    const auto file = ReadRecordFile<MacroItem>(path);
    ASSERT_EQ(file.records.size(), 3u);
    for (const MacroItem& r : file.records)
        EXPECT_EQ(r.locked, 1u);
    EXPECT_EQ(file.records[1].actions[1], open.actions[1]);  // actions travel, only hidden
    // Unprotected: as in memory, a locked record stays locked.
    ASSERT_TRUE(WriteRecordFile<MacroItem>(path, records, false));
    const auto plain = ReadRecordFile<MacroItem>(path);
    EXPECT_EQ(plain.records[1], open);
    EXPECT_EQ(plain.records[2].locked, 1u);
    // A folder that cannot be written is reported.
    EXPECT_FALSE(WriteRecordFile<MacroItem>(path / "below_a_file.mbin", records, false));
}

// Folder names collide without regard to letter case. The second "Fire" takes Fire_1, and "fire"
// collides with both Fire and Fire_1, so it takes fire_2, keeping its own spelling. Each import
// adds a new header and the file's two items but not the file's header, giving 2 + 3 + 3 records.
TEST(LibraryFiles, ImportNamesTakeTheFirstFreeSuffix) {
    RecordList<MacroItem> list;
    list.push_back(std::make_unique<MacroItem>(MakeMacroFolder(u"Fire")));
    list.push_back(std::make_unique<MacroItem>(Macro(u"Fire", u"Burst")));
    const std::vector<MacroItem> file = {MakeMacroFolder(u"Whatever"), Macro(u"Whatever", u"a"),
                                         Macro(u"Whatever", u"b")};
    // Fire.mbins twice: Fire_1, then Fire_2; the file's header is not kept.
    EXPECT_EQ(ImportFolder(list, file, u"Fire"), u"Fire_1");
    EXPECT_EQ(ImportFolder(list, file, u"fire"), u"fire_2");
    EXPECT_EQ(FolderNames(list), (std::vector<std::u16string>{u"Fire", u"Fire_1", u"fire_2"}));
    EXPECT_EQ(ItemsOfFolder(list, u"Fire_1").size(), 2u);
    EXPECT_EQ(list.size(), 2u + 3u + 3u);

    // One macro into a folder is named after the file, unique in the folder.
    const int first = ImportItemIntoFolder(list, Macro(u"Elsewhere", u"stored"), u"Fire", u"BURST");
    EXPECT_EQ(NameView(list[first]->itemName), u"BURST_1");
    EXPECT_EQ(NameView(list[first]->dirName), u"Fire");
    const int second = ImportItemIntoFolder(list, Macro(u"x", u"y"), u"Fire", u"Burst");
    EXPECT_EQ(NameView(list[second]->itemName), u"Burst_2");
    EXPECT_EQ(
        NameView(
            list[ImportItemIntoFolder(list, Macro(u"x", u"y"), u"Fire_1", u"Burst")]->itemName),
        u"Burst");

    // Without a folder: the folder the record names, a header of its own.
    const ImportedFolder made = ImportItemAsNewFolder(list, Macro(u"Fire", u"kept", 3), u"file");
    EXPECT_EQ(made.name, u"Fire_3");
    EXPECT_EQ(list[made.itemIndex - 1]->isDir, 1u);
    EXPECT_EQ(NameView(list[made.itemIndex]->itemName), u"kept");
    EXPECT_EQ(list[made.itemIndex]->actionCount, 3);
    // A record that names no folder and no macro is named after the file.
    const ImportedFolder unnamed = ImportItemAsNewFolder(list, MacroItem{}, u"Spray");
    EXPECT_EQ(unnamed.name, u"Spray");
    EXPECT_EQ(NameView(list[unnamed.itemIndex]->itemName), u"Spray");
}

// A header imported as a single item is stored as an item. In a folder file, any headers are
// dropped wherever they appear, and the one folder made gets only the real item.
TEST(LibraryFiles, ImportedHeadersNeverBecomeItemsOrSecondHeaders) {
    RecordList<MacroItem> list;
    const int index = ImportItemIntoFolder(list, MakeMacroFolder(u"X"), u"F", u"m");
    EXPECT_EQ(list[index]->isDir, 0u);
    // A folder file with two headers and none first still makes one folder.
    const std::vector<MacroItem> file = {Macro(u"X", u"a"), MakeMacroFolder(u"X"),
                                         MakeMacroFolder(u"Y")};
    ImportFolder(list, file, u"Two");
    EXPECT_EQ(FolderNames(list), (std::vector<std::u16string>{u"Two"}));
    EXPECT_EQ(ItemsOfFolder(list, u"Two").size(), 1u);
}

// A 49-unit name fills the field. Its first clash would need 51 units with "_1", so the base is
// cut to 47 units to keep the suffix. A longer name is first cut to the same 49 units, clashes
// too, and takes the next suffix. Importing an empty file still adds a folder, so three folders
// result.
TEST(LibraryFiles, NamesMadeLongerByTheSuffixKeepIt) {
    RecordList<MacroItem> list;
    const std::u16string base(49, u'a');
    EXPECT_EQ(ImportFolder(list, {}, base), base);
    const std::u16string second = ImportFolder(list, {}, base);
    EXPECT_EQ(second, std::u16string(47, u'a') + u"_1");
    EXPECT_EQ(ImportFolder(list, {}, base + u"bbb"), std::u16string(47, u'a') + u"_2");
    for (const auto& record : list)
        EXPECT_LE(NameView(record->dirName).size(), kMaxNameUnits);
    EXPECT_EQ(FolderNames(list).size(), 3u);
}

// Exporting an item asks for a save with overwrite confirmation, a default extension and a start
// folder under the given root's Data. Importing a folder opens with no default extension. Each
// filter lists the pattern in both lower and upper case. Gun records use their own filter and
// extension, and FileBaseName returns the file name without folders or extension, as UTF-16.
TEST(LibraryFiles, TheFileDialogsOfEachCommand) {
    const auto save =
        LibraryFileRequest<MacroItem>(LibraryFileCommand::kExportItem, "Export", "/p");
    EXPECT_EQ(save.mode, sys::FileDialogMode::kSave);
    EXPECT_EQ(save.title, "Export");
    EXPECT_EQ(save.filter.name, "Macro Data");
    EXPECT_EQ(save.filter.patterns, (std::vector<std::string>{"*.mbin", "*.MBIN"}));
    EXPECT_EQ(save.defaultExtension, "mbin");
    EXPECT_TRUE(save.confirmOverwrite);
    EXPECT_EQ(save.startFolder, std::filesystem::path("/p/Data"));
    const auto open = LibraryFileRequest<MacroItem>(LibraryFileCommand::kImportFolder, "", "/p");
    EXPECT_EQ(open.mode, sys::FileDialogMode::kOpen);
    EXPECT_EQ(open.filter.patterns, (std::vector<std::string>{"*.mbins", "*.MBINS"}));
    EXPECT_EQ(open.defaultExtension, "");
    const auto gun = LibraryFileRequest<GunItem>(LibraryFileCommand::kExportFolder, "", "/p");
    EXPECT_EQ(gun.filter.name, "Gun Data");
    EXPECT_EQ(gun.defaultExtension, "gbins");
    EXPECT_EQ(FileBaseName("/a/b/Fire.mbins"), u"Fire");
}

}  // namespace
}  // namespace quillon::pages
