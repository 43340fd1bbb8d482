/*
 * Runs the library pane that the macro and recoil pages share: a combo box of folder names above a
 * list of the chosen folder's items, with buttons, menus and a name field that add, delete,
 * rename, import and export records. m_aDirNames runs parallel to the combo's entries, and
 * m_aItemIndexes runs parallel to the list's rows, each row holding a library index; m_iCurDir is
 * a combo position, while m_iCurItem is a library index. Selections go through the controls, whose
 * notifications come back by OnItemSelect into SelectFolder and SelectItem, and those tell the
 * owner to finish editing and then load an item. Each change to the library is saved at once, and
 * when button slots changed, the profiles are saved too and the host is told.
 */
#include "pages/common/library_pane.h"

#include <algorithm>
#include <cctype>

#include "pages/common/edit_name_wnd.h"
#include "pages/common/file_dialogs.h"
#include "pages/common/msg_wnd.h"
#include "platform/system/debug_output.h"

namespace quillon::pages {
namespace {

constexpr int kFolderItemHeight = 25;
constexpr int kListItemHeight = 30;

// Menu command names match ignoring ASCII case, so "Rename_Macro_Dir" matches "rename_macro_dir".
// An empty `a` never matches anything.
bool SameCommand(std::string_view a, std::string_view b) {
    return !a.empty() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Control names match exactly and with case; a null control or an empty name never matches.
bool IsNamed(const skin::CControlUI* control, std::string_view name) {
    return control != nullptr && !name.empty() && control->GetName() == name;
}

}  // namespace

// Every control, menu file, command and text key comes from the stem. With stem "macro", the combo
// is "macro_combo", the item menu is "macromenu.xml", and the protected folder export is
// "export_pw_macro_dir".
LibraryPaneNames LibraryPaneNames::ForStem(std::string_view stem) {
    const std::string s(stem);
    LibraryPaneNames n;
    n.combo.append(s).append("_combo");
    n.list.append(s).append("_list");
    n.addFolderButton.append("btn_add_").append(s).append("_floder");
    n.deleteFolderButton.append("btn_delete_").append(s).append("_floder");
    n.folderMenuButton.append("btn_menu_").append(s).append("_floder");
    n.addItemButton.append("btn_add_").append(s);
    n.deleteItemButton.append("btn_delete_").append(s);
    n.itemMenuButton.append("btn_menu_").append(s);
    n.nameEdit.append("edit_").append(s).append("_name");
    n.folderMenu.append(s).append("dirmenu.xml");
    n.itemMenu.append(s).append("menu.xml");
    n.renameFolderCommand.append("rename_").append(s).append("_dir");
    n.importFolderCommand.append("import_").append(s).append("_dir");
    n.exportFolderCommand.append("export_").append(s).append("_dir");
    n.exportProtectedFolderCommand.append("export_pw_").append(s).append("_dir");
    n.renameItemCommand.append("rename_").append(s);
    n.importItemCommand.append("import_").append(s);
    n.exportItemCommand.append("export_").append(s);
    n.exportProtectedItemCommand.append("export_pw_").append(s);
    n.deleteItemText.append("delete_").append(s).append("_text");
    n.deleteFolderText.append("delete_").append(s).append("_dir_text");
    n.importFailedText.append("import_").append(s).append("_failed_text");
    n.importTooLargeText.append("import_").append(s).append("_too_large_text");
    n.exportFailedText.append("export_").append(s).append("_failed_text");
    return n;
}

template <typename Record>
CLibraryPane<Record>::~CLibraryPane() = default;

// Stores the collaborators and finds the controls by name. A missing control is only traced: the
// combo, list and name field are checked for null before each use. Until Init runs, m_pList stays
// null, and the entry points turn back on that.
template <typename Record>
void CLibraryPane<Record>::Init(IPageHost& host, ProgramData& data, RecordList<Record>& list,
                                sys::FileDialogBackend* fileDialogs, ILibraryPaneOwner& owner) {
    m_pHost = &host;
    m_pData = &data;
    m_pList = &list;
    m_pFileDialogs = fileDialogs;
    m_pOwner = &owner;
    skin::CPaintManagerUI& pm = host.PaintManager();
    m_pCombo = pm.FindControlAs<skin::CComboUI>(m_names.combo);
    m_pItemList = pm.FindControlAs<skin::CListUI>(m_names.list);
    m_pNameEdit = pm.FindControl(m_names.nameEdit);
    m_pFolderMenuButton = pm.FindControl(m_names.folderMenuButton);
    m_pItemMenuButton = pm.FindControl(m_names.itemMenuButton);
    const std::pair<std::string_view, const void*> required[] = {
        {m_names.combo, m_pCombo},
        {m_names.list, m_pItemList},
        {m_names.nameEdit, m_pNameEdit},
        {m_names.folderMenuButton, m_pFolderMenuButton},
        {m_names.itemMenuButton, m_pItemMenuButton}};
    for (const auto& [name, control] : required) {
        if (control == nullptr)
            sys::DebugTrace("the page lacks the control %.*s\n", static_cast<int>(name.size()),
                            name.data());
    }
}

template <typename Record>
Record* CLibraryPane<Record>::Current() const {
    // m_iCurItem is a library index, not a list row; -1, or an index past the end of the library,
    // gives null.
    if (m_pList == nullptr || m_iCurItem < 0 ||
        static_cast<std::size_t>(m_iCurItem) >= m_pList->size())
        return nullptr;
    return (*m_pList)[static_cast<std::size_t>(m_iCurItem)].get();
}

template <typename Record>
const std::u16string* CLibraryPane<Record>::SelectedFolderName() const {
    if (m_iCurDir < 0 || static_cast<std::size_t>(m_iCurDir) >= m_aDirNames.size())
        return nullptr;
    return &m_aDirNames[static_cast<std::size_t>(m_iCurDir)];
}

// ---- the combo box and the list -------------------------------------------------

template <typename Record>
void CLibraryPane<Record>::LoadFolders() {
    // Rebuilds the combo from the library's headers in library order and selects the first folder,
    // whose notification fills the item list.
    if (m_pList == nullptr)
        return;
    m_aDirNames.clear();
    m_iCurDir = -1;
    if (m_pCombo != nullptr)
        m_pCombo->RemoveAll();
    for (const std::u16string& name : FolderNames(*m_pList))
        AppendFolderItem(name);
    if (!m_aDirNames.empty())
        ShowFolder(0);
}

template <typename Record>
void CLibraryPane<Record>::AppendFolderItem(std::u16string_view name) {
    // The name is kept even without a combo, so that m_aDirNames always gives the folder
    // positions.
    m_aDirNames.emplace_back(name);
    if (m_pCombo == nullptr)
        return;
    auto* item = new skin::CListLabelElementUI;
    item->SetText(Utf16ToUtf8(name));
    item->SetFixedHeight(kFolderItemHeight);
    m_pCombo->Add(item);
}

template <typename Record>
void CLibraryPane<Record>::AppendListItem(int index) {
    // The row's position in m_aItemIndexes is its row in the list; `index` must name a record,
    // because it is read without a check.
    m_aItemIndexes.push_back(index);
    if (m_pItemList == nullptr)
        return;
    const Record& record = *(*m_pList)[static_cast<std::size_t>(index)];
    auto* item = new skin::CListLabelElementUI;
    item->SetText(NameToUtf8(record.itemName));
    item->SetFixedHeight(kListItemHeight);
    if (IsLocked(record))
        item->SetBkImage(kLockImage);
    m_pItemList->Add(item);
}

template <typename Record>
void CLibraryPane<Record>::ShowFolder(int index) {
    // Without a combo there is no notification, so the folder is selected directly.
    if (m_pCombo != nullptr)
        m_pCombo->SelectItem(index);  // its notification selects the folder
    else
        SelectFolder(index);
}

template <typename Record>
void CLibraryPane<Record>::ShowListItem(int position) {
    if (m_pItemList != nullptr)
        m_pItemList->SelectItem(position);  // its notification loads the item
    else
        SelectItem(position);
}

// The combo reports a folder position and the list reports a row position; any other sender gives
// false, so the page can handle it itself.
template <typename Record>
bool CLibraryPane<Record>::OnItemSelect(skin::CControlUI* sender, int index) {
    if (sender == nullptr)
        return false;
    if (sender == m_pCombo) {
        SelectFolder(index);
        return true;
    }
    if (sender == m_pItemList) {
        SelectItem(index);
        return true;
    }
    return false;
}

template <typename Record>
void CLibraryPane<Record>::SelectFolder(int index) {
    if (m_pList == nullptr || index < 0 || static_cast<std::size_t>(index) >= m_aDirNames.size())
        return;
    // FinishEditing runs while m_iCurItem still names the item being edited, before the selection
    // moves.
    m_pOwner->FinishEditing();
    m_iCurDir = index;
    const std::u16string folder = m_aDirNames[static_cast<std::size_t>(index)];
    if (m_pItemList != nullptr)
        m_pItemList->RemoveAll();
    m_aItemIndexes.clear();
    for (int item : ItemsOfFolder(*m_pList, folder))
        AppendListItem(item);
    // A newly shown folder has no chosen item, and the owner is told so with -1.
    m_iCurItem = -1;
    ShowCurrentName();
    m_pOwner->LoadItem(-1);
}

template <typename Record>
void CLibraryPane<Record>::SelectItem(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= m_aItemIndexes.size())
        return;
    m_pOwner->FinishEditing();
    // The row is mapped to its library index, which is what the owner loads.
    m_iCurItem = m_aItemIndexes[static_cast<std::size_t>(position)];
    ShowCurrentName();
    m_pOwner->LoadItem(m_iCurItem);
}

template <typename Record>
void CLibraryPane<Record>::ShowCurrentName() {
    if (m_pNameEdit == nullptr)
        return;
    const Record* record = Current();
    m_pNameEdit->SetText(record != nullptr ? NameToUtf8(record->itemName) : std::string());
}

template <typename Record>
bool CLibraryPane<Record>::OnKillFocus(skin::CControlUI* sender) {
    if (sender == nullptr || sender != m_pNameEdit)
        return false;
    // A loss of focus on the name field is this pane's event even when no item is chosen, so it
    // returns true.
    const Record* record = Current();
    if (record == nullptr)
        return true;
    // The typed text is compared as it would be stored, ignoring case; a change of letter case
    // alone, or of text past the stored length, therefore does not ask to rename.
    const std::u16string typed = Utf8ToUtf16(m_pNameEdit->GetText());
    // Leaving the field without changing the name asks nothing.
    if (!NamesEqualIgnoreCase(record->itemName, TruncateName(typed)))
        RenameItem(typed);
    // The field is reset to the stored name after any outcome, so a cancelled or refused name does
    // not stay typed.
    ShowCurrentName();
    return true;
}

// ---- buttons and menus ------------------------------------------------------------

template <typename Record>
bool CLibraryPane<Record>::OnClick(skin::CControlUI* sender) {
    if (m_pList == nullptr || sender == nullptr)
        return false;
    if (IsNamed(sender, m_names.addFolderButton))
        AddFolder();
    else if (IsNamed(sender, m_names.deleteFolderButton))
        DeleteFolder();
    else if (IsNamed(sender, m_names.folderMenuButton))
        OpenMenu(sender, m_names.folderMenu);
    else if (IsNamed(sender, m_names.addItemButton))
        AddItem();
    else if (IsNamed(sender, m_names.deleteItemButton))
        DeleteItem();
    else if (IsNamed(sender, m_names.itemMenuButton))
        OpenMenu(sender, m_names.itemMenu);
    else
        return false;
    return true;
}

template <typename Record>
bool CLibraryPane<Record>::RunMenuCommand(std::string_view name) {
    if (m_pList == nullptr)
        return false;
    // The same names as the menu files' commands, e.g. "export_pw_gun" for the protected export of
    // a recoil pattern.
    if (SameCommand(m_names.renameFolderCommand, name))
        RenameFolder();
    else if (SameCommand(m_names.importFolderCommand, name))
        ImportFolder();
    else if (SameCommand(m_names.exportFolderCommand, name))
        ExportFolder(false);
    else if (SameCommand(m_names.exportProtectedFolderCommand, name))
        ExportFolder(true);
    else if (SameCommand(m_names.renameItemCommand, name))
        RenameItem();
    else if (SameCommand(m_names.importItemCommand, name))
        ImportItem();
    else if (SameCommand(m_names.exportItemCommand, name))
        ExportItem(false);
    else if (SameCommand(m_names.exportProtectedItemCommand, name))
        ExportItem(true);
    else
        return false;
    return true;
}

template <typename Record>
void CLibraryPane<Record>::OpenMenu(skin::CControlUI* button, std::string_view xml) {
    m_pMenu.reset();  // one menu of the page at a time
    skin::CWindowWnd* window = m_pHost->PaintManager().GetPaintWindow();
    if (window == nullptr)
        return;
    const skin::Rect& frame = window->GetWindowRect();
    const skin::Rect& pos = button->GetPos();
    m_pMenu = std::make_unique<skin::CMenuWnd>();
    // The menu opens below the button's left edge, with the window frame's top-left added to the
    // button's left and bottom; a frame at (100,50) and a button with left 20 and bottom 40 give
    // (120,90).
    m_pMenu->Init(nullptr, xml, skin::Point{frame.left + pos.left, frame.top + pos.bottom},
                  &m_pHost->PaintManager(), nullptr,
                  skin::eMenuAlignment_Left | skin::eMenuAlignment_Top);
}

// ---- folders ------------------------------------------------------------------------

template <typename Record>
void CLibraryPane<Record>::AddFolder() {
    // The dialog gives nothing on cancel. The header is appended and saved before the combo gains
    // its entry, and showing that last position loads the new folder, which has no items yet.
    const std::optional<std::u16string> name =
        AskLibraryName(*m_pHost, *m_pList, NameDialogMode::kAddFolder, {}, {}, {});
    if (!name)
        return;
    AppendRecord(*m_pList, LibraryKind<Record>::NewFolder(*name));
    SaveLibrary();
    AppendFolderItem(*name);
    ShowFolder(static_cast<int>(m_aDirNames.size()) - 1);
}

template <typename Record>
void CLibraryPane<Record>::DeleteFolder() {
    const std::u16string* selected = SelectedFolderName();
    if (selected == nullptr)
        return;
    {
        // The overlay lasts only for the question; any answer other than 1 leaves the folder as it
        // is.
        OverlayScope overlay(*m_pHost);
        if (ShowMessageBox(m_pHost->OwnerWindow(), "warning_title_text",
                           std::string(m_names.deleteFolderText)) != 1)
            return;
    }
    m_pOwner->FinishEditing();
    // Copied, because `selected` points into m_aDirNames, whose entry is erased below.
    const std::u16string folder = *selected;
    // The buttons keep playing their copies; their indexes follow the list.
    const ButtonSyncResult buttons =
        RemoveRecords(m_pData->profiles, *m_pList, FolderRecordIndexes(*m_pList, folder), false);
    // The removal shifted library indexes, so m_iCurItem could now name some other record; it is
    // cleared.
    m_iCurItem = -1;
    SaveLibrary();
    AfterButtonsChanged(buttons);

    // m_iCurDir still holds the removed folder's combo position. The next folder slides into it,
    // or the previous one when the last was removed: with three folders and position 2 removed,
    // min(2, 1) selects 1.
    const int at = m_iCurDir;
    m_aDirNames.erase(m_aDirNames.begin() + at);
    if (m_pCombo != nullptr)
        m_pCombo->RemoveAt(at);
    // With no folders left, the list, the name field and the owner are all emptied by hand, as
    // there is no folder to show.
    if (m_aDirNames.empty()) {
        m_iCurDir = -1;
        m_aItemIndexes.clear();
        if (m_pItemList != nullptr)
            m_pItemList->RemoveAll();
        ShowCurrentName();
        m_pOwner->LoadItem(-1);
        return;
    }
    m_iCurDir = std::min(at, static_cast<int>(m_aDirNames.size()) - 1);
    ShowFolder(m_iCurDir);
}

template <typename Record>
void CLibraryPane<Record>::RenameFolder() {
    const std::u16string* selected = SelectedFolderName();
    if (selected == nullptr)
        return;
    // Copied, because `selected` points into m_aDirNames, which is overwritten with the new name
    // below.
    const std::u16string folder = *selected;
    const std::optional<std::u16string> name =
        AskLibraryName(*m_pHost, *m_pList, NameDialogMode::kRenameFolder, {}, folder, folder);
    if (!name)
        return;
    // The buttons that play its items move with them, so they still name them.
    const ButtonSyncResult buttons =
        RenameFolderButtons(m_pData->profiles, *m_pList, folder, *name);
    // The buttons go first: RenameFolderButtons finds the items by the old folder name, which this
    // line then replaces.
    RenameFolderRecords(*m_pList, folder, *name);
    // The combo position stays the same; only its entry's text changes.
    m_aDirNames[static_cast<std::size_t>(m_iCurDir)] = *name;
    SaveLibrary();
    AfterButtonsChanged(buttons);
    if (m_pCombo != nullptr) {
        if (skin::CControlUI* item = m_pCombo->GetItemAt(m_iCurDir))
            item->SetText(Utf16ToUtf8(*name));
        m_pCombo->Invalidate();
    }
}

// ---- items --------------------------------------------------------------------------

template <typename Record>
void CLibraryPane<Record>::AddItem() {
    // Items are added only into the selected folder.
    const std::u16string* selected = SelectedFolderName();
    if (selected == nullptr)
        return;
    const std::u16string folder = *selected;
    const std::optional<std::u16string> name =
        AskLibraryName(*m_pHost, *m_pList, NameDialogMode::kAddItem, folder, {}, {});
    if (!name)
        return;
    // The new item goes to the end of the library, and since a folder's rows are in library order,
    // it is also the folder's last row.
    const int index = AppendRecord(*m_pList, LibraryKind<Record>::NewItem(folder, *name));
    SaveLibrary();
    AppendListItem(index);
    ShowListItem(static_cast<int>(m_aItemIndexes.size()) - 1);
}

template <typename Record>
void CLibraryPane<Record>::DeleteItem() {
    if (m_pItemList == nullptr)
        return;
    // Deletion works from the list's selected row, not from m_iCurItem.
    const int position = m_pItemList->GetCurSel();
    if (position < 0 || static_cast<std::size_t>(position) >= m_aItemIndexes.size())
        return;
    {
        OverlayScope overlay(*m_pHost);
        if (ShowMessageBox(m_pHost->OwnerWindow(), "warning_title_text",
                           std::string(m_names.deleteItemText)) != 1)
            return;
    }
    m_pOwner->FinishEditing();
    const int index = m_aItemIndexes[static_cast<std::size_t>(position)];
    if (index < 0 || static_cast<std::size_t>(index) >= m_pList->size())
        return;
    // Removing the item resets the slots that played it to their default functions and moves later
    // slot indexes down by one.
    const ButtonSyncResult buttons = SyncButtonItems(m_pData->profiles, *m_pList, index, true);
    m_iCurItem = -1;
    SaveLibrary();
    m_pItemList->RemoveAt(position);
    m_aItemIndexes.erase(m_aItemIndexes.begin() + position);
    // The rows after the removed record shift with the library: rows [3,7,9] with 7 removed become
    // [3,8].
    for (int& later : m_aItemIndexes) {
        if (later > index)
            --later;
    }
    AfterButtonsChanged(buttons);
    if (m_aItemIndexes.empty()) {
        ShowCurrentName();
        m_pOwner->LoadItem(-1);
        return;
    }
    // The row that took the removed one's place is selected, or the new last row when the last was
    // removed.
    ShowListItem(std::min(position, static_cast<int>(m_aItemIndexes.size()) - 1));
}

template <typename Record>
void CLibraryPane<Record>::RenameItem(std::optional<std::u16string> typed) {
    // `typed` carries the name field's text from OnKillFocus; from the menu it is empty, and the
    // dialog starts from the stored name.
    Record* record = Current();
    if (record == nullptr)
        return;
    const std::u16string given(NameView(record->itemName));
    const std::u16string folder(NameView(record->dirName));
    const std::optional<std::u16string> name = AskLibraryName(
        *m_pHost, *m_pList, NameDialogMode::kRenameItem, folder, given, typed.value_or(given));
    if (!name)
        return;
    // The buttons that play it take the new name first, so they still name it.
    RenameLinkedButtons(m_pData->profiles, *m_pList, m_iCurItem, {}, *name);
    // The record takes the name only after its buttons did, because they are matched against its
    // old name.
    SetName(record->itemName, *name);
    // The row showing the current item is found by its library index, so its label can change.
    const auto at = std::find(m_aItemIndexes.begin(), m_aItemIndexes.end(), m_iCurItem);
    if (m_pItemList != nullptr && at != m_aItemIndexes.end()) {
        if (skin::CControlUI* item =
                m_pItemList->GetItemAt(static_cast<int>(at - m_aItemIndexes.begin())))
            item->SetText(NameToUtf8(record->itemName));
        m_pItemList->Invalidate();
    }
    ShowCurrentName();
    // Saved at once, a protected item too (its steps are not touched).
    CommitItem(m_iCurItem);
}

// Saves the library, then gives each slot that plays item `index` the stored copy, and saves the
// profiles when a slot changed.
template <typename Record>
void CLibraryPane<Record>::CommitItem(int index) {
    if (m_pList == nullptr || index < 0 || static_cast<std::size_t>(index) >= m_pList->size())
        return;
    SaveLibrary();
    AfterButtonsChanged(SyncButtonItems(m_pData->profiles, *m_pList, index, false));
}

// ---- files -------------------------------------------------------------------------

template <typename Record>
std::optional<std::filesystem::path> CLibraryPane<Record>::ChooseLibraryFile(
    LibraryFileCommand command, std::string_view titleCommand) {
    // The dialog title's text key is the command name plus "_text": "export_pw_macro" looks up
    // "export_pw_macro_text". Without a text lookup, the title is empty.
    const std::string title =
        m_pData->text ? m_pData->text(std::string(titleCommand) + "_text") : std::string();
    return ChooseFile(*m_pHost, LibraryFileRequest<Record>(command, title, m_pData->dataRoot),
                      m_pFileDialogs);
}

template <typename Record>
void CLibraryPane<Record>::ExportItem(bool protect) {
    const Record* record = Current();
    if (record == nullptr)
        return;
    const auto path =
        ChooseLibraryFile(LibraryFileCommand::kExportItem,
                          protect ? m_names.exportProtectedItemCommand : m_names.exportItemCommand);
    if (!path)
        return;
    // A one-element array, so the single item goes to the span that the writer takes.
    const Record* records[] = {record};
    if (!WriteRecordFile<Record>(*path, records, protect))
        Warn(m_names.exportFailedText);
}

template <typename Record>
void CLibraryPane<Record>::ExportFolder(bool protect) {
    const std::u16string* selected = SelectedFolderName();
    if (selected == nullptr)
        return;
    const std::u16string folder = *selected;
    const auto path = ChooseLibraryFile(
        LibraryFileCommand::kExportFolder,
        protect ? m_names.exportProtectedFolderCommand : m_names.exportFolderCommand);
    if (!path)
        return;
    // The folder's header and items, in library order; with `protect`, `locked` is set only in the
    // written file.
    const std::vector<const Record*> records = RecordsOfFolder(*m_pList, folder);
    if (!WriteRecordFile<Record>(*path, records, protect))
        Warn(m_names.exportFailedText);
}

template <typename Record>
void CLibraryPane<Record>::ImportItem() {
    const auto path = ChooseLibraryFile(LibraryFileCommand::kImportItem, m_names.importItemCommand);
    if (!path)
        return;
    // A file read without an error holds at least one record, so the front() calls below have one;
    // only that first record is imported.
    const RecordFile<Record> file = ReadRecordFile<Record>(*path);
    if (file.error != RecordFileError::kNone) {
        WarnImportRefused(file.error);
        return;
    }
    m_pOwner->FinishEditing();
    const std::u16string base = FileBaseName(*path);
    // With a folder selected, the item joins it, under the file's name made unique in that folder.
    if (const std::u16string* selected = SelectedFolderName()) {
        const std::u16string folder = *selected;
        const int index = ImportItemIntoFolder(*m_pList, file.records.front(), folder, base);
        SaveLibrary();
        AppendListItem(index);
        ShowListItem(static_cast<int>(m_aItemIndexes.size()) - 1);
        return;
    }
    // With no folder selected, the item gets a new folder; selecting that folder and then its row
    // 0 shows the imported item.
    const ImportedFolder folder = ImportItemAsNewFolder(*m_pList, file.records.front(), base);
    SaveLibrary();
    AppendFolderItem(folder.name);
    ShowFolder(static_cast<int>(m_aDirNames.size()) - 1);
    ShowListItem(0);
}

template <typename Record>
void CLibraryPane<Record>::ImportFolder() {
    const auto path =
        ChooseLibraryFile(LibraryFileCommand::kImportFolder, m_names.importFolderCommand);
    if (!path)
        return;
    const RecordFile<Record> file = ReadRecordFile<Record>(*path);
    if (file.error != RecordFileError::kNone) {
        WarnImportRefused(file.error);
        return;
    }
    m_pOwner->FinishEditing();
    // Qualified, because inside the class the member ImportFolder hides the free function of the
    // same name.
    const std::u16string name = pages::ImportFolder(*m_pList, file.records, FileBaseName(*path));
    SaveLibrary();
    AppendFolderItem(name);
    ShowFolder(static_cast<int>(m_aDirNames.size()) - 1);
}

// ---- saving -------------------------------------------------------------------------

template <typename Record>
bool CLibraryPane<Record>::SaveLibrary() {
    SaveReport report;
    // The host gets the report whether or not the save succeeded.
    const bool saved = LibraryKind<Record>::Save(*m_pList, m_pData->dataRoot, &report);
    m_pHost->ReportSave(report);
    return saved;
}

template <typename Record>
void CLibraryPane<Record>::AfterButtonsChanged(const ButtonSyncResult& result) {
    // The slots name records by position: profile.bin must agree with the
    // library file just written, whether or not an apply follows.
    if (result.anyTouched) {
        SaveReport report;
        SaveProfiles(m_pData->profiles, m_pData->dataRoot, &report);
        m_pHost->ReportSave(report);
    }
    // Only a change to the active profile's slots asks the host to act on the library change.
    if (result.activeTouched)
        m_pHost->PostLibraryChanged();
}

template <typename Record>
void CLibraryPane<Record>::Warn(std::string_view textKey,
                                std::vector<std::pair<std::string, std::string>> replacements) {
    OverlayScope overlay(*m_pHost);
    ShowMessageBox(m_pHost->OwnerWindow(), "warning_title_text", std::string(textKey),
                   std::move(replacements));
}

template <typename Record>
void CLibraryPane<Record>::WarnImportRefused(RecordFileError error) {
    // Every refusal but kTooLarge gets the same text, with no details.
    if (error != RecordFileError::kTooLarge) {
        Warn(m_names.importFailedText);
        return;
    }
    // Megabytes with one decimal, as a file manager shows them.
    const std::size_t tenths = (kMaxImportRecords * sizeof(Record) + 50000) / 100000;
    // The size is in tenths of 1,000,000 bytes, rounded: 10000 records of 600 bytes are 6,000,000
    // bytes, (6,000,000 + 50,000) / 100,000 = 60, shown as "6.0".
    Warn(m_names.importTooLargeText,
         {{"{limit}", std::to_string(kMaxImportRecords)},
          {"{size}", std::to_string(tenths / 10) + "." + std::to_string(tenths % 10)}});
}

// Both kinds are instantiated here, so the member definitions can stay in this file.
template class CLibraryPane<MacroItem>;
template class CLibraryPane<GunItem>;

}  // namespace quillon::pages
