#pragma once
// CFileDialogWnd ("filedialog.xml", class "FileDialogWnd"): our own file
// dialog, for desktops without a file chooser portal. It shows one folder:
// its path ("label_path"), its sub-folders and the files of the request's
// filter ("file_list", ".." first to go up), the file name ("edit_name"), the
// filter ("label_filter"), OK ("ok_btn": Open or Save), "cancel_btn" and
// "exit_btn".
//
// Double-clicking a folder, or OK while a folder was the last thing picked,
// enters it; a name typed that names a folder enters it too. Open takes only
// an existing file; Save appends the default extension to a name without one
// and asks (message box, "file_exists_text") before replacing a file. A
// folder that cannot be read shows as empty. Names are bytes: one that is not
// UTF-8 is shown with replacement characters and chosen as it is on disk.
//
// Notifications handled: "click", "itemselect", "itemactivate" (file_list),
// "textchanged" and "return" (edit_name).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/skin/edit.h"
#include "platform/skin/label.h"
#include "platform/skin/list.h"
#include "platform/skin/window_impl_base.h"
#include "platform/system/file_dialog.h"

namespace quillon::pages {

// One line of the list.
struct FolderEntry {
    std::filesystem::path name;  // as on disk; ".." for the parent
    std::string display;         // valid UTF-8
    bool isFolder = false;

    friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};

// ".." (unless `folder` is the root), the sub-folders, then the files that
// match `filter`, each group sorted by name ignoring letter case. Hidden
// names (a leading dot) are left out. A folder that cannot be read gives
// only "..".
std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder,
                                    const sys::FileFilter& filter);

// What OK does with a name the user gave.
enum class NameVerdict {
    kNothing,        // no name
    kEnterFolder,    // the name is a folder: show it
    kAccept,         // the dialog's answer
    kAskOverwrite,   // save over an existing file: ask first
    kFileNotFound,   // open: no such file
    kFolderNotFound  // save: the folder of the name does not exist
};
struct NameDecision {
    NameVerdict verdict = NameVerdict::kNothing;
    std::filesystem::path path;  // the folder to enter or the file chosen
};
// `name` is taken from `folder` unless absolute; Save appends the request's
// default extension before anything is checked.
NameDecision DecideName(const std::filesystem::path& folder, const std::filesystem::path& name,
                        const sys::FileDialogRequest& request);

class CFileDialogWnd : public skin::WindowImplBase {
  public:
    explicit CFileDialogWnd(sys::FileDialogRequest request);

    std::string_view GetWindowClassName() const override { return "FileDialogWnd"; }
    std::string GetSkinFile() override { return "filedialog.xml"; }
    void InitWindow() override;
    void OnClick(skin::TNotifyUI& msg) override;
    // The object lives on the caller's stack and outlives its window.
    void OnFinalMessage(sys::WindowHandle) override {}

    const std::filesystem::path& GetFolder() const { return m_folder; }
    // The file the user chose (after OK).
    const std::filesystem::path& GetChosen() const { return m_chosen; }

    // Shows the dialog modally over `owner` (0: no owner). True with `out`
    // set when the user chose a file; false for cancel, the close button or
    // the window system closing it.
    static bool Show(sys::WindowHandle owner, const sys::FileDialogRequest& request,
                     std::filesystem::path& out);

  private:
    void OnItemSelect(skin::TNotifyUI& msg);
    void OnItemActivate(skin::TNotifyUI& msg);
    void EnterFolder(const std::filesystem::path& folder);
    // OK: enter the picked folder or take the name.
    void Accept();
    void TakeName(const std::filesystem::path& name);
    // The name in the field, as on disk when it is the picked file's.
    std::filesystem::path TypedName() const;
    const FolderEntry* Picked() const;

    sys::FileDialogRequest m_request;
    std::filesystem::path m_folder;
    std::vector<FolderEntry> m_entries;
    std::filesystem::path m_chosen;
    // A folder was picked in the list after the last typing.
    bool m_bFolderPicked = false;

    skin::CLabelUI* m_pTitle = nullptr;
    skin::CLabelUI* m_pPath = nullptr;
    skin::CListUI* m_pList = nullptr;
    skin::CEditUI* m_pName = nullptr;
};

}  // namespace quillon::pages
