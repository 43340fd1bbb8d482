/*
 * Builds a fresh folder tree under the temporary directory before each test and removes it
 * afterwards, so tests never see each other's files. Request fills a file dialog request aimed at
 * the Data folder with the profile filter. Shown, Item and Text read the open dialog's file list
 * and labels by control name, letting tests check what is listed and pick an entry by its
 * displayed text.
 */
#pragma once
// The file dialog tests' folder: a Data folder with profiles in both letter
// cases, a name that is not UTF-8, files the filter leaves out, hidden names
// and sub-folders, beside a folder of other things.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/skin/list.h"
#include "platform/system/file_dialog.h"
#include "tests/pages/common/program_ui_fixture.h"

namespace quillon::test {

class FileDialogTest : public ProgramUiTest {
  protected:
    void SetUp() override {
        ProgramUiTest::SetUp();
        // The process id keeps runs in different processes apart; remove_all clears what an
        // earlier run with the same id left.
        m_root =
            std::filesystem::temp_directory_path() / ("quillon_files_" + std::to_string(getpid()));
        std::filesystem::remove_all(m_root);
        m_data = m_root / "Data";
        std::filesystem::create_directories(m_data / "Sub");
        std::filesystem::create_directories(m_data / "alpha");
        std::filesystem::create_directories(m_data / ".cache");
        std::filesystem::create_directories(m_root / "Other");
        for (const char* name : {"a.pbin", "B.PBIN", "zz.pbin", "b\xff.pbin", "notes.txt",
                                 ".hidden.pbin", "Sub/c.pbin", "Sub/d.mbin"}) {
            // Sub was created above, so the files inside it can be written; the contents are the
            // same for every file.
            std::ofstream(m_data / name) << "profile";
        }
        // A .pbin name whose link points at nothing, so it is not a readable file.
        std::filesystem::create_symlink(m_root / "nowhere", m_data / "dangling.pbin");
    }
    void TearDown() override {
        std::filesystem::remove_all(m_root);
        ProgramUiTest::TearDown();
    }

    sys::FileDialogRequest Request(sys::FileDialogMode mode) const {
        sys::FileDialogRequest request;
        request.mode = mode;
        request.title = mode == sys::FileDialogMode::kOpen ? "Import profile" : "Export profile";
        request.filter = {"Profile Data", sys::SplitFilterPatterns("*.pbin;*.PBIN")};
        // Only saving appends an extension; opening leaves it empty.
        request.defaultExtension = mode == sys::FileDialogMode::kSave ? "pbin" : "";
        request.startFolder = m_data;
        return request;
    }

    // What the list shows, top to bottom.
    static std::vector<std::string> Shown(skin::CWindowWnd& w) {
        std::vector<std::string> texts;
        auto* list = dynamic_cast<skin::CListUI*>(skin::ui::Find(w, "file_list"));
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i)
            texts.push_back(list->GetItemAt(i)->GetDisplayText());
        return texts;
    }
    static skin::CControlUI* Item(skin::CWindowWnd& w, const std::string& text) {
        auto* list = dynamic_cast<skin::CListUI*>(skin::ui::Find(w, "file_list"));
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
            if (list->GetItemAt(i)->GetDisplayText() == text)
                return list->GetItemAt(i);
        }
        // The failure is recorded but the test goes on, so callers get nullptr back.
        ADD_FAILURE() << "no item " << text;
        return nullptr;
    }
    static std::string Text(skin::CWindowWnd& w, const char* name) {
        skin::CControlUI* control = skin::ui::Find(w, name);
        // A missing control shows as <missing> in a failed comparison instead of a null
        // dereference.
        return control != nullptr ? control->GetDisplayText() : "<missing>";
    }

    std::filesystem::path m_root;
    std::filesystem::path m_data;
};

}  // namespace quillon::test
