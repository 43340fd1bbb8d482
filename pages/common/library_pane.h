#pragma once
// CLibraryPane<Record>: the library half of the macro page and of the recoil
// page. A folder combo box and the list of the chosen folder's items (a lock
// image on protected ones); buttons to add and delete folders and items; two
// pop-up menus (rename, import, export, protected export); the name dialog
// and the confirmations. Every change is saved at once (the library file,
// and profile.bin when button slots changed with it), and a change that
// touched a button of the active profile posts 1127 through the host.
//
// The page forwards its notifications ("itemselect", "click") and menu
// commands; the pane answers true for those it handled. The page's editor
// is reached through ILibraryPaneOwner.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pages/common/library_files.h"
#include "pages/common/library_ops.h"
#include "pages/common/page_host.h"
#include "pages/common/program_data.h"
#include "platform/skin/list.h"
#include "platform/skin/menu.h"
#include "platform/system/file_dialog.h"

namespace quillon::pages {

// The fixed names a page gives its library half. They all follow one
// pattern around the library's stem ("macro", "gun"): "gun_combo",
// "btn_add_gun_floder", "gundirmenu.xml", "export_pw_gun_dir", ...
struct LibraryPaneNames {
    // Controls.
    std::string combo;
    std::string list;
    std::string addFolderButton;
    std::string deleteFolderButton;
    std::string folderMenuButton;
    std::string addItemButton;
    std::string deleteItemButton;
    std::string itemMenuButton;
    // The current item's name; leaving it with another name renames the item.
    std::string nameEdit;
    // Menus and their items. A command's menu item shows the text key of its
    // name followed by "_text", which also titles its file dialog.
    std::string folderMenu;
    std::string itemMenu;
    std::string renameFolderCommand;
    std::string importFolderCommand;
    std::string exportFolderCommand;
    std::string exportProtectedFolderCommand;
    std::string renameItemCommand;
    std::string importItemCommand;
    std::string exportItemCommand;
    std::string exportProtectedItemCommand;
    // Text keys of the confirmations and of failed file commands.
    std::string deleteItemText;
    std::string deleteFolderText;
    std::string importFailedText;
    // An import file beyond kMaxImportRecords: "{limit}" records, "{size}" MB.
    std::string importTooLargeText;
    std::string exportFailedText;

    static LibraryPaneNames ForStem(std::string_view stem);
};

// What the pane needs of the page around it.
class ILibraryPaneOwner {
  public:
    virtual ~ILibraryPaneOwner() = default;
    // Ends what the editor is in the middle of (a recording) before the
    // selection or the library changes.
    virtual void FinishEditing() = 0;
    // Shows record `index` in the editor; -1 clears the editor.
    virtual void LoadItem(int index) = 0;
};

template <typename Record>
class CLibraryPane {
  public:
    CLibraryPane() : m_names(LibraryPaneNames::ForStem(LibraryKind<Record>::kStem)) {}
    ~CLibraryPane();
    CLibraryPane(const CLibraryPane&) = delete;
    CLibraryPane& operator=(const CLibraryPane&) = delete;

    // Finds the controls (a missing one is reported once; the pane stays
    // safe without it).
    void Init(IPageHost& host, ProgramData& data, RecordList<Record>& list,
              sys::FileDialogBackend* fileDialogs, ILibraryPaneOwner& owner);

    // Fills the combo box with the folders and selects the first.
    void LoadFolders();
    bool OnItemSelect(skin::CControlUI* sender, int index);
    bool OnClick(skin::CControlUI* sender);
    // Leaving the name field: a name other than the current item's (letter
    // case aside) opens the rename dialog showing it.
    bool OnKillFocus(skin::CControlUI* sender);
    bool RunMenuCommand(std::string_view name);

    // Saves the library after item `index` changed and refreshes the buttons
    // that play it.
    void CommitItem(int index);
    // The rename dialog for the current item (mode 3), its field showing
    // `typed` when given.
    void RenameItem(std::optional<std::u16string> typed = std::nullopt);

    // The current item: its library index (-1: none) and record.
    int CurrentIndex() const { return m_iCurItem; }
    Record* Current() const;
    // The selected folder (-1: none) and the folders and items shown.
    int CurrentFolder() const { return m_iCurDir; }
    const std::vector<std::u16string>& FolderNameList() const { return m_aDirNames; }
    const std::vector<int>& ItemIndexes() const { return m_aItemIndexes; }
    skin::CMenuWnd* Menu() const { return m_pMenu.get(); }

  private:
    void SelectFolder(int index);
    void SelectItem(int position);
    void AddFolder();
    void DeleteFolder();
    void RenameFolder();
    void AddItem();
    void DeleteItem();
    void ExportItem(bool protect);
    void ExportFolder(bool protect);
    void ImportItem();
    void ImportFolder();

    void OpenMenu(skin::CControlUI* button, std::string_view xml);
    // The name field shows the current item's name (empty without one).
    void ShowCurrentName();
    void AppendFolderItem(std::u16string_view name);
    // Appends the item at library index `index` to the list.
    void AppendListItem(int index);
    // Selects a combo item or list item as the user would (its notification
    // runs the selection).
    void ShowFolder(int index);
    void ShowListItem(int position);
    const std::u16string* SelectedFolderName() const;
    bool SaveLibrary();
    // Saves profile.bin when the buttons changed and tells the window when
    // the active profile's did.
    void AfterButtonsChanged(const ButtonSyncResult& result);
    std::optional<std::filesystem::path> ChooseLibraryFile(LibraryFileCommand command,
                                                           std::string_view titleCommand);
    void Warn(std::string_view textKey,
              std::vector<std::pair<std::string, std::string>> replacements = {});
    // The message for an import file that cannot be taken.
    void WarnImportRefused(RecordFileError error);

    const LibraryPaneNames m_names;
    IPageHost* m_pHost = nullptr;
    ProgramData* m_pData = nullptr;
    RecordList<Record>* m_pList = nullptr;
    sys::FileDialogBackend* m_pFileDialogs = nullptr;
    ILibraryPaneOwner* m_pOwner = nullptr;

    skin::CComboUI* m_pCombo = nullptr;
    skin::CListUI* m_pItemList = nullptr;
    skin::CControlUI* m_pNameEdit = nullptr;
    skin::CControlUI* m_pFolderMenuButton = nullptr;
    skin::CControlUI* m_pItemMenuButton = nullptr;
    std::unique_ptr<skin::CMenuWnd> m_pMenu;

    std::vector<std::u16string> m_aDirNames;
    int m_iCurDir = -1;
    std::vector<int> m_aItemIndexes;
    int m_iCurItem = -1;
};

extern template class CLibraryPane<MacroItem>;
extern template class CLibraryPane<GunItem>;

}  // namespace quillon::pages
