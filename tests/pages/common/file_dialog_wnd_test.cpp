/*
 * Tests the skinned file dialog in two layers: the helpers ListFolder and DecideName run directly
 * against the fixture's folders, and the modal CFileDialogWnd is driven as a user would drive it.
 * Each window test first registers a skin::ui::WhenModal handler for the window class and then
 * calls CFileDialogWnd::Show. The handler runs once the dialog goes modal and clicks, types and
 * checks labels. Show then returns whether a path was taken and writes that path to its out
 * parameter only on success. The fixture's Request gives the request for a mode, starting in
 * m_data with the profile filter.
 */
#include "pages/common/file_dialog_wnd.h"

#include <sys/stat.h>

#include "tests/pages/common/file_dialog_fixture.h"

namespace quillon::pages {
namespace {

namespace fs = std::filesystem;
using sys::FileDialogMode;
using FileDialogWndTest = test::FileDialogTest;

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The listing puts ".." first, then folders, then files matching the filter, each group ordered
// without regard to letter case (alpha before Sub, a.pbin before B.PBIN). The entry with a byte
// that is not UTF-8 keeps its raw name, and only its shown name carries kReplacement.
TEST_F(FileDialogWndTest, ListingShowsFoldersThenTheFilterFilesAndNothingHidden) {
    // The open request's filter is reused so that only profile files are listed.
    const sys::FileFilter profiles = Request(FileDialogMode::kOpen).filter;
    const std::vector<FolderEntry> expected = {
        {"..", "..", true},
        {"alpha", "alpha", true},
        {"Sub", "Sub", true},
        {"a.pbin", "a.pbin", false},
        {"B.PBIN", "B.PBIN", false},
        {"b\xff.pbin", std::string("b") + kReplacement + ".pbin", false},
        {"zz.pbin", "zz.pbin", false},
    };
    EXPECT_EQ(ListFolder(m_data, profiles), expected);
    // With a macro filter, Sub shows only d.mbin, although the window test below lists c.pbin
    // there under the profile filter.
    EXPECT_EQ(ListFolder(m_data / "Sub", sys::FileFilter{"Macro Data", {"*.mbin"}}),
              (std::vector<FolderEntry>{{"..", "..", true}, {"d.mbin", "d.mbin", false}}));

    // What cannot be listed shows as empty, with the way up.
    const std::vector<FolderEntry> onlyUp = {{"..", "..", true}};
    // A path that does not exist.
    EXPECT_EQ(ListFolder(m_root / "vanished", profiles), onlyUp);
    // A file path, which cannot be listed as a folder.
    EXPECT_EQ(ListFolder(m_data / "a.pbin", profiles), onlyUp);
    if (geteuid() != 0) {  // permissions do not stop root
        // Mode 0 removes read and search rights, so listing alpha fails.
        ASSERT_EQ(chmod((m_data / "alpha").c_str(), 0), 0);
        EXPECT_EQ(ListFolder(m_data / "alpha", profiles), onlyUp);
        // The EXPECT above does not abort the test, so the mode is always restored here.
        chmod((m_data / "alpha").c_str(), 0755);
    }
    // The result for "/" may be empty if it cannot be read, so the check only needs any first
    // entry not to be "..".
    const std::vector<FolderEntry> root = ListFolder("/", profiles);
    EXPECT_TRUE(root.empty() || root.front().name != "..") << "the root has no parent";
}

// DecideName resolves the typed name against the current folder into a verdict and a path. An
// empty name does nothing, and open never adds an extension, so "a" is not found. Save appends the
// default extension only to a name without one: "new" becomes new.pbin, while "new.txt" and
// "B.PBIN" stay as typed. An existing target asks before overwriting unless confirmOverwrite is
// false, and a missing parent gives kFolderNotFound. A folder name, with a trailing slash, with
// "..", or as an absolute path, is entered in either mode.
TEST_F(FileDialogWndTest, NamesDecideWhatOkDoes) {
    sys::FileDialogRequest open = Request(FileDialogMode::kOpen);
    sys::FileDialogRequest save = Request(FileDialogMode::kSave);
    // A copy of the save request that differs only in not confirming overwrites.
    sys::FileDialogRequest saveQuietly = save;
    saveQuietly.confirmOverwrite = false;
    struct Case {
        const sys::FileDialogRequest* request;
        fs::path name;
        NameVerdict verdict;
        fs::path path;
    };
    for (const Case& c : {
             Case{&open, "", NameVerdict::kNothing, ""},
             Case{&open, "a.pbin", NameVerdict::kAccept, m_data / "a.pbin"},
             Case{&open, "Sub/c.pbin", NameVerdict::kAccept, m_data / "Sub/c.pbin"},
             Case{&open, m_data / "B.PBIN", NameVerdict::kAccept, m_data / "B.PBIN"},
             Case{&open, "a", NameVerdict::kFileNotFound, m_data / "a"},
             Case{&open, "missing.pbin", NameVerdict::kFileNotFound, m_data / "missing.pbin"},
             Case{&open, "Sub", NameVerdict::kEnterFolder, m_data / "Sub"},
             Case{&open, "Sub/", NameVerdict::kEnterFolder, m_data / "Sub"},
             Case{&open, "..", NameVerdict::kEnterFolder, m_root},
             Case{&open, m_root / "Other", NameVerdict::kEnterFolder, m_root / "Other"},
             Case{&save, "new", NameVerdict::kAccept, m_data / "new.pbin"},
             Case{&save, "new.txt", NameVerdict::kAccept, m_data / "new.txt"},
             Case{&save, "a", NameVerdict::kAskOverwrite, m_data / "a.pbin"},
             Case{&save, "B.PBIN", NameVerdict::kAskOverwrite, m_data / "B.PBIN"},
             Case{&save, "b\xff", NameVerdict::kAskOverwrite, m_data / "b\xff.pbin"},
             Case{&save, "nofolder/x", NameVerdict::kFolderNotFound, m_data / "nofolder/x.pbin"},
             Case{&save, "Sub", NameVerdict::kEnterFolder, m_data / "Sub"},
             Case{&saveQuietly, "a", NameVerdict::kAccept, m_data / "a.pbin"},
         }) {
        // The path is checked for refusals too, so even kFileNotFound and kFolderNotFound report
        // the path that was resolved.
        const NameDecision d = DecideName(m_data, c.name, *c.request);
        EXPECT_EQ(d.verdict, c.verdict) << c.name;
        EXPECT_EQ(d.path, c.path) << c.name;
    }
}

// The handler checks the caption, title, filter label, OK text and path label. It then tries each
// way into a folder: double-clicking it, picking ".." and pressing OK, and picking a folder and
// pressing OK. Picking a file copies its name into the name field, and OK returns the full path.
TEST_F(FileDialogWndTest, OpenNavigatesFoldersAndPicksAFile) {
    skin::ui::WhenModal("FileDialogWnd", [&](skin::CWindowWnd& w) {
        EXPECT_EQ(w.GetWindowText(), "Import profile");
        EXPECT_EQ(Text(w, "label_title"), "Import profile");
        EXPECT_EQ(Text(w, "label_filter"), "Profile Data (*.pbin)");
        EXPECT_EQ(Text(w, "ok_btn"), "Open");
        EXPECT_EQ(Text(w, "label_path"), m_data.string());
        // Folders are shown with a trailing slash, ".." without one, and the file with a byte that
        // is not UTF-8 is shown with kReplacement.
        EXPECT_EQ(Shown(w),
                  (std::vector<std::string>{"..", "alpha/", "Sub/", "a.pbin", "B.PBIN",
                                            std::string("b") + kReplacement + ".pbin", "zz.pbin"}));
        // Double-click enters a folder; OK on a picked folder does too.
        EXPECT_TRUE(skin::ui::DoubleClick(Item(w, "Sub/")));
        EXPECT_EQ(Text(w, "label_path"), (m_data / "Sub").string());
        EXPECT_EQ(Shown(w), (std::vector<std::string>{"..", "c.pbin"}));
        // A single click on ".." only selects it; the following OK enters it.
        EXPECT_TRUE(skin::ui::Click(Item(w, "..")));
        EXPECT_TRUE(skin::ui::Click(w, "ok_btn"));
        EXPECT_EQ(Text(w, "label_path"), m_data.string());
        EXPECT_TRUE(skin::ui::Click(Item(w, "Sub/")));
        EXPECT_TRUE(skin::ui::Click(w, "ok_btn"));
        EXPECT_EQ(Text(w, "label_path"), (m_data / "Sub").string());
        // Picking a file names it; OK takes it.
        EXPECT_TRUE(skin::ui::Click(Item(w, "c.pbin")));
        EXPECT_EQ(Text(w, "edit_name"), "c.pbin");
        EXPECT_TRUE(skin::ui::Click(w, "ok_btn"));
    });
    fs::path chosen;
    // Show runs the modal loop in which the handler registered above plays the user.
    EXPECT_TRUE(CFileDialogWnd::Show(0, Request(FileDialogMode::kOpen), chosen));
    EXPECT_EQ(chosen, m_data / "Sub" / "c.pbin");
    // Once Show returns, no window of the dialog is left alive.
    EXPECT_TRUE(skin::CWindowWnd::AllWindows().empty());
}

// Each of the cancel button, the exit button and a close from the window system makes Show return
// false, even with a file selected.
TEST_F(FileDialogWndTest, EveryWayOutButOkIsCancel) {
    for (const char* way : {"cancel_btn", "exit_btn", "window system"}) {
        skin::ui::WhenModal("FileDialogWnd", [&](skin::CWindowWnd& w) {
            EXPECT_TRUE(skin::ui::Click(Item(w, "a.pbin")));
            const bool done = std::string(way) == "window system" ? skin::ui::CloseWindow(w)
                                                                  : skin::ui::Click(w, way);
            EXPECT_TRUE(done) << way;
        });
        // The path is preset so that any write to it would show.
        fs::path chosen = "untouched";
        EXPECT_FALSE(CFileDialogWnd::Show(0, Request(FileDialogMode::kOpen), chosen)) << way;
        EXPECT_EQ(chosen, "untouched") << way;
    }
}

TEST_F(FileDialogWndTest, OpenRefusesANameThatIsNoFileAndStaysOpen) {
    std::vector<std::string> said;
    // Two handlers are queued, one for each refusal expected below. Each records the message box
    // text and dismisses it; they run nested inside the dialog's handler.
    for (int i = 0; i < 2; ++i) {
        skin::ui::WhenModal("MsgWnd", [&](skin::CWindowWnd& box) {
            said.push_back(Text(box, "label_string"));
            EXPECT_TRUE(skin::ui::Click(box, "ok_btn"));
        });
    }
    skin::ui::WhenModal("FileDialogWnd", [&](skin::CWindowWnd& w) {
        EXPECT_TRUE(skin::ui::TypeText(w, "edit_name", "missing.pbin"));
        EXPECT_TRUE(skin::ui::Click(w, "ok_btn"));
        // The dialog stays open after a refused OK.
        EXPECT_FALSE(w.IsClosing());
        // Open adds no extension: "a" is not "a.pbin".
        skin::ui::Find(w, "edit_name")->SetText("");
        EXPECT_TRUE(skin::ui::TypeText(w, "edit_name", "a"));
        // Return in the name field acts like OK and is refused in the same way.
        EXPECT_TRUE(skin::ui::PressKey(skin::ui::Find(w, "edit_name"), skin::VK_RETURN));
        EXPECT_FALSE(w.IsClosing());
        // A typed folder is entered, and the name field emptied.
        skin::ui::Find(w, "edit_name")->SetText("");
        // The relative name is resolved from m_data, so "../Other" enters m_root/Other.
        EXPECT_TRUE(skin::ui::TypeText(w, "edit_name", "../Other"));
        EXPECT_TRUE(skin::ui::Click(w, "ok_btn"));
        EXPECT_EQ(Text(w, "label_path"), (m_root / "Other").string());
        EXPECT_EQ(Text(w, "edit_name"), "");
        EXPECT_TRUE(skin::ui::Click(w, "cancel_btn"));
    });
    fs::path chosen;
    // Show returns false because the handler ends with Cancel.
    EXPECT_FALSE(CFileDialogWnd::Show(0, Request(FileDialogMode::kOpen), chosen));
    const std::string notFound = "There is no file with this name. Check the name and try again.";
    // Both refusals, by OK and by Return, showed the same not-found message.
    EXPECT_EQ(said, (std::vector<std::string>{notFound, notFound}));
}

TEST_F(FileDialogWndTest, SaveAppendsTheExtensionAndAsksBeforeReplacing) {
    // A new name: the extension is added, nothing is asked.
    sys::FileDialogRequest save = Request(FileDialogMode::kSave);
    // initialName fills the name field when the dialog opens.
    save.initialName = "fps";
    skin::ui::WhenModal("FileDialogWnd", [&](skin::CWindowWnd& w) {
        EXPECT_EQ(Text(w, "ok_btn"), "Save");
        EXPECT_EQ(Text(w, "edit_name"), "fps");
        EXPECT_TRUE(skin::ui::Click(w, "ok_btn"));
    });
    fs::path chosen;
    EXPECT_TRUE(CFileDialogWnd::Show(0, save, chosen));
    EXPECT_EQ(chosen, m_data / "fps.pbin");

    // An existing one: "no" keeps the dialog open, "yes" takes the file.
    std::vector<std::string> asked;
    // Two replace questions are queued: the first is answered with Cancel, the second with OK.
    for (const char* answer : {"cancel_btn", "ok_btn"}) {
        // answer is captured by value because the handler runs after this loop iteration ends,
        // when the loop variable no longer exists.
        skin::ui::WhenModal("MsgWnd", [&asked, answer](skin::CWindowWnd& box) {
            asked.push_back(Text(box, "label_string"));
            EXPECT_TRUE(skin::ui::Click(box, answer));
        });
    }
    skin::ui::WhenModal("FileDialogWnd", [&](skin::CWindowWnd& w) {
        EXPECT_TRUE(skin::ui::TypeText(w, "edit_name", "a"));
        EXPECT_TRUE(skin::ui::Click(w, "ok_btn"));
        // After Cancel in the replace box, the dialog stays open and keeps the typed name.
        EXPECT_FALSE(w.IsClosing()) << "the user said no";
        EXPECT_EQ(Text(w, "edit_name"), "a");
        EXPECT_TRUE(skin::ui::Click(w, "ok_btn"));
    });
    // Cleared so that the second Show's result is not confused with the first.
    chosen.clear();
    EXPECT_TRUE(CFileDialogWnd::Show(0, Request(FileDialogMode::kSave), chosen));
    EXPECT_EQ(chosen, m_data / "a.pbin");
    const std::string replace = "A file with this name already exists. Replace it?";
    // Two identical questions show that each OK on the existing name asked once.
    EXPECT_EQ(asked, (std::vector<std::string>{replace, replace}));
}

// Whether the file is taken by a double-click or by selecting it and pressing OK, the result is
// the name as stored on disk. The name field shows the replaced text, yet the chosen path holds
// the original byte.
TEST_F(FileDialogWndTest, ANameThatIsNotUtf8IsChosenAsItIsOnDisk) {
    const std::string shown = std::string("b") + kReplacement + ".pbin";
    for (const bool byOk : {false, true}) {
        skin::ui::WhenModal("FileDialogWnd", [&](skin::CWindowWnd& w) {
            if (!byOk) {
                EXPECT_TRUE(skin::ui::DoubleClick(Item(w, shown)));
                return;
            }
            EXPECT_TRUE(skin::ui::Click(Item(w, shown)));
            EXPECT_EQ(Text(w, "edit_name"), shown);
            EXPECT_TRUE(skin::ui::Click(w, "ok_btn"));
        });
        fs::path chosen;
        EXPECT_TRUE(CFileDialogWnd::Show(0, Request(FileDialogMode::kOpen), chosen));
        // native() compares the raw byte strings, so the replacement text cannot pass for the
        // original byte.
        EXPECT_EQ(chosen.native(), (m_data / "b\xff.pbin").native()) << byOk;
    }
}

TEST_F(FileDialogWndTest, AFolderGoneOrUnreadableShowsEmpty) {
    sys::FileDialogRequest open = Request(FileDialogMode::kOpen);
    // A start folder that does not exist.
    open.startFolder = m_root / "no" / "such";  // starts at what exists of it
    skin::ui::WhenModal("FileDialogWnd", [&](skin::CWindowWnd& w) {
        // The dialog opens at the deepest existing folder, m_root.
        EXPECT_EQ(Text(w, "label_path"), m_root.string());
        EXPECT_TRUE(skin::ui::DoubleClick(Item(w, "Data/")));
        // alpha is removed after Data's listing was built, so its entry is stale when it is
        // double-clicked.
        fs::remove(m_data / "alpha");
        EXPECT_TRUE(skin::ui::DoubleClick(Item(w, "alpha/")));
        // Entering a folder that is gone shows only the way up.
        EXPECT_EQ(Shown(w), std::vector<std::string>{".."});
        EXPECT_TRUE(skin::ui::Click(w, "exit_btn"));
    });
    fs::path chosen;
    // exit_btn cancels, so Show returns false.
    EXPECT_FALSE(CFileDialogWnd::Show(0, open, chosen));
}

}  // namespace
}  // namespace quillon::pages
