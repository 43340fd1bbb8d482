// Macro export and import files through the page's menus: plain and
// protected exports, imports into a folder or as a new folder, folder files,
// and files that are not macros.

#include <cstring>

#include "data/function_codes.h"
#include "tests/pages/macros/macro_page_fixture.h"

namespace quillon::test {
namespace {

using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

MacroItem Macro(std::u16string_view folder, std::u16string_view name, int actions) {
    MacroItem item = MakeMacro(folder, name);
    item.actionCount = static_cast<std::uint16_t>(actions);
    item.loopCount = 3;
    for (int i = 0; i < actions; ++i)
        item.actions[i] = MacroAction{0, static_cast<std::uint8_t>(4 + i), 1, 0, 70, 0, 0, 0};
    return item;
}

// Concatenates the records' raw bytes with no header, the same layout that FileRecords parses
// back, so a test can write a file with exact record boundaries, such as one byte short or one
// byte over.
std::string Bytes(const std::vector<MacroItem>& records) {
    std::string bytes(records.size() * sizeof(MacroItem), '\0');
    std::memcpy(bytes.data(), records.data(), bytes.size());
    return bytes;
}

class MacroFilesTest : public MacroPageTest {
  protected:
    // Queues the path as the answer to the next file dialog the page opens, and returns it so the
    // test can read the file afterwards; it must be called before the menu command that asks.
    fs::path Choose(const fs::path& path) {
        dialogs.Answer(sys::FileDialogResult::Chosen(path));
        return path;
    }
    // A missing or unreadable file gives an empty vector, so a failed export shows up as a failed
    // comparison rather than a crash.
    std::vector<MacroItem> FileRecords(const fs::path& path) {
        const auto bytes = ReadWholeFile(path);
        return bytes ? ParseMacros(*bytes) : std::vector<MacroItem>{};
    }
    fs::path Exports() { return data.path() / "exports"; }
};

TEST_F(MacroFilesTest, AnExportedMacroImportsIntoTheFolderUnderTheFilesName) {
    // Two actions with key codes 4 and 5 and a loop count of 3, so that the import can be checked
    // for carrying actions and loop count across.
    const MacroItem burst = Macro(u"A", u"Burst", 2);
    Seed({MakeMacroFolder(u"A"), burst});
    Start();
    ASSERT_TRUE(Select("macro_list", 0));
    const fs::path file = Choose(Exports() / "Burst.mbin");
    Menu("btn_menu_macro", "export_macro");
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    const sys::FileDialogRequest& request = dialogs.Requests()[0];
    EXPECT_EQ(request.mode, sys::FileDialogMode::kSave);
    EXPECT_EQ(request.title, "Export macro");
    EXPECT_EQ(request.filter.name, "Macro Data");
    EXPECT_EQ(request.defaultExtension, "mbin");
    EXPECT_EQ(request.startFolder, DataFolder(data.path()));
    // The export holds exactly the one record, unchanged, with no folder header added.
    EXPECT_EQ(FileRecords(file), std::vector<MacroItem>{burst});

    // The file is named Burst, and that name is taken in folder A, so the first import becomes
    // Burst_1 and the second Burst_2. Each import is appended to the list and selected.
    for (const char* expected : {"Burst_1", "Burst_2"}) {
        Choose(file);
        Menu("btn_menu_macro", "import_macro");
        EXPECT_EQ(Texts("macro_list").back(), expected);
        EXPECT_EQ(CurSel("macro_list"), static_cast<int>(Texts("macro_list").size()) - 1);
    }
    // Request 0 was the export's save dialog, so request 1 is the first import's open dialog,
    // which suggests no extension.
    EXPECT_EQ(dialogs.Requests()[1].mode, sys::FileDialogMode::kOpen);
    EXPECT_EQ(dialogs.Requests()[1].defaultExtension, "");
    const auto stored = StoredMacros();
    // Folder A, Burst, Burst_1 and Burst_2; the last one imported sits at index 3 in folder A.
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(NameToUtf8(stored[3].itemName), "Burst_2");
    EXPECT_EQ(NameToUtf8(stored[3].dirName), "A");
    EXPECT_EQ(std::vector<MacroAction>(stored[3].actions, stored[3].actions + 2),
              std::vector<MacroAction>(burst.actions, burst.actions + 2));
    // The last import is selected, so the editor shows its two actions and its loop count of 3.
    EXPECT_EQ(Page().ActionCount(), 2);
    EXPECT_EQ(Page().LoopCount(), 3);
}

TEST_F(MacroFilesTest, AProtectedExportLocksOnlyTheFileAndTheImportHidesTheActions) {
    Seed({MakeMacroFolder(u"A"), Macro(u"A", u"Burst", 2)});
    Start();
    ASSERT_TRUE(Select("macro_list", 0));
    // A snapshot of the library file, used to prove that a protected export writes only the chosen
    // file.
    const auto libraryBefore = ReadWholeFile(DataFolder(data.path()) / kMacroFileName);
    const fs::path file = Choose(Exports() / "Secret.mbin");
    Menu("btn_menu_macro", "export_pw_macro");
    EXPECT_EQ(FileRecords(file).at(0).locked, 1u);
    // Index 0 is folder A, so index 1 is the library's Burst, which stays unlocked.
    EXPECT_EQ(Macros()[1]->locked, 0u);
    EXPECT_EQ(ReadWholeFile(DataFolder(data.path()) / kMacroFileName), libraryBefore);

    Choose(file);
    Menu("btn_menu_macro", "import_macro");
    auto* list = ControlAs<skin::CListUI>("macro_list");
    // The imported copy is the second list row and carries the lock background.
    EXPECT_EQ(list->GetItemAt(1)->GetBkImage(), "res='skins/lock.png' dest='250,0,280,30'");
    EXPECT_EQ(Page().CurrentMacro(), 2);
    // A locked macro shows no actions in the editor, even though its record keeps them.
    EXPECT_EQ(Page().ActionCount(), 0);
    EXPECT_TRUE(Texts("macro_action_list").empty());
    // A button given it (as the button page does) gets all its actions.
    ButtonFunction& played = Profiles().activeProfile().buttons[3];
    played.code = kFunctionSelectMacro;
    played.macroIndex = 2;
    std::memcpy(played.dirName, Macros()[2]->dirName, sizeof(NameField));
    std::memcpy(played.itemName, Macros()[2]->itemName, sizeof(NameField));
    Name("Renamed");
    Menu("btn_menu_macro", "rename_macro");
    const ButtonFunction& slot = Profiles().activeProfile().buttons[3];
    // The button gets both hidden actions; 5 is the second action's key code (4 + 1) from Macro.
    EXPECT_EQ(slot.stepCount, 2);
    EXPECT_EQ(slot.actions[1].keyCode, 5);
    // Exported again without protection, it stays protected.
    const fs::path again = Choose(Exports() / "Again.mbin");
    Menu("btn_menu_macro", "export_macro");
    EXPECT_EQ(FileRecords(again).at(0).locked, 1u);
}

TEST_F(MacroFilesTest, FolderFilesBecomeNewFoldersWithTheFilesName) {
    // The second macro names its folder FIRE yet sits after the Other header. The folder export
    // still includes it, so folders are matched by name regardless of letter case and not by
    // position.
    Seed({MakeMacroFolder(u"Fire"), Macro(u"Fire", u"one", 1), MakeMacroFolder(u"Other"),
          Macro(u"FIRE", u"two", 2)});
    Start();
    const fs::path file = Choose(Exports() / "Fire.mbins");
    Menu("btn_menu_macro_floder", "export_macro_dir");
    EXPECT_EQ(dialogs.Requests()[0].defaultExtension, "mbins");
    const auto written = FileRecords(file);
    // The folder header followed by its two macros.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].isDir, 1u);
    EXPECT_EQ(NameToUtf8(written[2].itemName), "two");

    // Each folder import creates a new folder named after the file, with a suffix because Fire is
    // taken, then selects it and lists both of its macros.
    for (const char* expected : {"Fire_1", "Fire_2"}) {
        Choose(file);
        Menu("btn_menu_macro_floder", "import_macro_dir");
        EXPECT_EQ(Texts("macro_combo").back(), expected);
        EXPECT_EQ(CurSel("macro_combo"), static_cast<int>(Texts("macro_combo").size()) - 1);
        EXPECT_EQ(Texts("macro_list"), (Strings{"one", "two"}));
    }
    // Protected, every record is locked; the library is not.
    const fs::path locked = Choose(Exports() / "Locked.mbins");
    Menu("btn_menu_macro_floder", "export_pw_macro_dir");
    // Every record in the protected folder file, header included, is locked.
    for (const MacroItem& r : FileRecords(locked))
        EXPECT_EQ(r.locked, 1u);
    for (const auto& r : Macros())
        EXPECT_EQ(r->locked, 0u);
    // After a restart the imported folders are still there.
    wnd.reset();
    skin::ui::PumpPending();
    Start();
    EXPECT_EQ(Texts("macro_combo"), (Strings{"Fire", "Other", "Fire_1", "Fire_2"}));
}

TEST_F(MacroFilesTest, AMacroImportedWithNoFolderBringsItsFolder) {
    Start();
    const fs::path file = Exports() / "file.mbin";
    // The library starts empty, so the only folder the import can use is the one named in the
    // record itself.
    data.Write("exports/file.mbin", Bytes({Macro(u"Stored", u"Kept", 1)}));
    Choose(file);
    Menu("btn_menu_macro", "import_macro");
    EXPECT_EQ(Texts("macro_combo"), Strings{"Stored"});
    EXPECT_EQ(Texts("macro_list"), Strings{"Kept"});
    EXPECT_EQ(CurSel("macro_list"), 0);
    EXPECT_EQ(Page().ActionCount(), 1);
    const auto stored = StoredMacros();
    ASSERT_EQ(stored.size(), 2u);
    // The import writes a folder header for Stored ahead of the macro.
    EXPECT_EQ(stored[0].isDir, 1u);
    EXPECT_EQ(NameToUtf8(stored[0].dirName), "Stored");
}

TEST_F(MacroFilesTest, FilesThatAreNotWholeMacrosAreRefusedAndAddNothing) {
    Seed({MakeMacroFolder(u"A"), Macro(u"A", u"m", 1)});
    const std::string one = Bytes({Macro(u"A", u"x", 1)});
    const std::string two = Bytes({Macro(u"A", u"x", 1), Macro(u"A", u"y", 1)});
    data.Write("exports/empty.mbin", "");
    // One byte short of a whole record. Records are 856 bytes, as the 85.6 MB for 100000 records
    // below implies. The next line gives one byte too many.
    data.Write("exports/short.mbin", one.substr(0, 855));
    data.Write("exports/long.mbin", one + "x");
    // Two records less one byte, offered to the folder import as well. gone.mbin below is never
    // written, so it stands for a missing file.
    data.Write("exports/between.mbins", two.substr(0, 1711));
    Start();
    const auto before = ReadWholeFile(DataFolder(data.path()) / kMacroFileName);
    for (const char* name :
         {"empty.mbin", "short.mbin", "long.mbin", "between.mbins", "gone.mbin"}) {
        for (const auto& [button, command] :
             {std::pair{"btn_menu_macro", "import_macro"},
              std::pair{"btn_menu_macro_floder", "import_macro_dir"}}) {
            // Each file goes through both the single import and the folder import. The OK answer
            // is queued for the failure box before the command runs.
            boxes.clear();
            Choose(Exports() / name);
            Answer("ok_btn");
            Menu(button, command);
            EXPECT_EQ(boxes, Strings{"import_macro_failed_text"}) << name << " " << command;
            // Still only the seeded folder and macro.
            EXPECT_EQ(Macros().size(), 2u) << name << " " << command;
        }
    }
    EXPECT_EQ(ReadWholeFile(DataFolder(data.path()) / kMacroFileName), before);
    EXPECT_EQ(Texts("macro_combo"), Strings{"A"});
}

TEST_F(MacroFilesTest, FilesBeyondTheBoundAreRefusedWithItAndNamelessRecordsAddNothing) {
    Seed({MakeMacroFolder(u"A"), Macro(u"A", u"m", 1)});
    // Zeroed records, as sparse files: one just past the bound, and 85.6 MB.
    for (const auto& [name, records] :
         {std::pair{"over.mbins", pages::kMaxImportRecords + 1},
          std::pair{"huge.mbins", std::size_t{100000}}}) {
        // Writing an empty file and then extending it with resize_file gives zero-filled content
        // of the exact size, without building the bytes in memory.
        data.Write(std::string("exports/") + name, "");
        fs::resize_file(Exports() / name, records * sizeof(MacroItem));
    }
    Start();
    const auto before = ReadWholeFile(DataFolder(data.path()) / kMacroFileName);
    for (const char* name : {"over.mbins", "huge.mbins"}) {
        for (const auto& [button, command] :
             {std::pair{"btn_menu_macro", "import_macro"},
              std::pair{"btn_menu_macro_floder", "import_macro_dir"}}) {
            boxes.clear();
            Choose(Exports() / name);
            Answer("ok_btn");
            Menu(button, command);
            // Both the file one record over the limit and the far larger one are refused by size,
            // before any record is read, with a box that names the limit.
            EXPECT_EQ(boxes, Strings{"This file is larger than any export of macros can be (at "
                                     "most 10000 records, 8.6 MB). Nothing was imported."})
                << name << " " << command;
            EXPECT_EQ(Macros().size(), 2u) << name << " " << command;
        }
    }
    EXPECT_EQ(ReadWholeFile(DataFolder(data.path()) / kMacroFileName), before);

    // Within the bound, zeroed records among named ones are left out.
    data.Write("exports/Zeros.mbins", Bytes({MacroItem{}, MacroItem{}, Macro(u"x", u"named", 1),
                                             MacroItem{}, MakeMacroFolder(u"x")}));
    Choose(Exports() / "Zeros.mbins");
    Menu("btn_menu_macro_floder", "import_macro_dir");
    EXPECT_EQ(Texts("macro_combo"), (Strings{"A", "Zeros"}));
    EXPECT_EQ(Texts("macro_list"), Strings{"named"});
    const auto stored = StoredMacros();
    ASSERT_EQ(stored.size(), 4u);
    // No nameless record reaches the library. A folder is checked by its folder name, a macro by
    // its own name.
    for (const MacroItem& record : stored)
        EXPECT_FALSE(NameView(record.isDir != 0 ? record.dirName : record.itemName).empty());
}

TEST_F(MacroFilesTest, WholeButHostileRecordsAreBoundedBeforeUse) {
    // The record is whole in size, but its action count, loop count and names exceed what the page
    // accepts.
    MacroItem hostile = Macro(u"A", u"x", 2);
    hostile.actionCount = 60000;
    hostile.loopCount = 4000;
    // The name fills the whole field, so there is no terminator to stop a read.
    for (char16_t& u : hostile.itemName)
        u = u'n';  // no terminator
    MacroItem header = MakeMacroFolder(u"A");
    for (char16_t& u : header.dirName)
        u = u'd';
    data.Write("exports/hostile.mbins", Bytes({header, hostile}));
    Start();
    Choose(Exports() / "hostile.mbins");
    Menu("btn_menu_macro_floder", "import_macro_dir");
    // The folder is named after the file, not after the header's unterminated folder name.
    EXPECT_EQ(Texts("macro_combo"), Strings{"hostile"});
    // The name is cut to 49 characters, which leaves room for the terminator checked at index 49
    // below.
    EXPECT_EQ(Texts("macro_list"), Strings{std::string(49, 'n')});
    ASSERT_TRUE(Select("macro_list", 0));
    // An action count of 60000 is clamped to 40 and a loop count of 4000 to 255. The clamped
    // values are also what gets stored.
    EXPECT_EQ(Page().ActionCount(), 40);
    EXPECT_EQ(Page().LoopCount(), 255);
    EXPECT_EQ(ControlAs<skin::CListUI>("macro_action_list")->GetCount(), 40);
    const auto stored = StoredMacros();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].actionCount, 40);
    EXPECT_EQ(stored[1].itemName[49], 0);
}

TEST_F(MacroFilesTest, CommandsWithoutTheirNeedOrCancelledDoNothing) {
    Start();
    // No macro, no folder: the exports ask nothing.
    Menu("btn_menu_macro", "export_macro");
    Menu("btn_menu_macro", "export_pw_macro");
    Menu("btn_menu_macro_floder", "export_macro_dir");
    Menu("btn_menu_macro_floder", "export_pw_macro_dir");
    EXPECT_TRUE(dialogs.Requests().empty());
    // Cancelled imports.
    dialogs.Answer(sys::FileDialogResult::Cancelled());
    Menu("btn_menu_macro", "import_macro");
    dialogs.Answer(sys::FileDialogResult::Cancelled());
    Menu("btn_menu_macro_floder", "import_macro_dir");
    // Both imports asked for a file, but the cancel adds nothing and never creates the library
    // file.
    EXPECT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_TRUE(Macros().empty());
    EXPECT_FALSE(fs::exists(DataFolder(data.path()) / kMacroFileName));
}

TEST_F(MacroFilesTest, AnExportThatCannotBeWrittenIsReported) {
    Seed({MakeMacroFolder(u"A"), Macro(u"A", u"m", 1)});
    // A plain file named file sits where both exports expect a folder, so neither can create its
    // target beneath it. Each one reports the failure in a box, whose OK answer is queued in
    // advance.
    data.Write("exports/file", "x");
    Start();
    ASSERT_TRUE(Select("macro_list", 0));
    Choose(Exports() / "file" / "m.mbin");
    Answer("ok_btn");
    Menu("btn_menu_macro", "export_macro");
    Choose(Exports() / "file" / "A.mbins");
    Answer("ok_btn");
    Menu("btn_menu_macro_floder", "export_macro_dir");
    EXPECT_EQ(boxes, (Strings{"export_macro_failed_text", "export_macro_failed_text"}));
}

}  // namespace
}  // namespace quillon::test
