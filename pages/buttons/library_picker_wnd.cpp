/*
 * Turns a macro or pattern library into flat PickerEntry records and runs the shared picker dialog
 * over them. InitWindow collects the folders once and fills the combo in the same order, so a
 * combo position indexes m_folders. SelectFolder refills the list and m_listIndexes together, so a
 * list position maps back to a library index. Combo and list selections, the repeat options and
 * the one-shot preselection timer all write into m_choice, which the opener reads after the modal
 * loop ends.
 */
#include "pages/buttons/library_picker_wnd.h"

#include <algorithm>

#include "data/names.h"
#include "platform/system/debug_output.h"

namespace quillon::pages {
namespace {

constexpr int kFolderItemHeight = 25;
constexpr int kListItemHeight = 30;
constexpr char kLockImage[] = "res='skins/lock.png' dest='160,0,190,30'";

template <typename Item>
std::vector<PickerEntry> EntriesOf(const std::vector<std::unique_ptr<Item>>& list) {
    std::vector<PickerEntry> entries;
    entries.reserve(list.size());
    for (const auto& item : list) {
        // isDir counts only the exact value 1 as a folder, while locked takes any nonzero value;
        // entries keep library order, so an entry's position is its library index.
        entries.push_back(PickerEntry{item->isDir == 1, item->locked != 0,
                                      std::u16string(NameView(item->dirName)),
                                      std::u16string(NameView(item->itemName))});
    }
    return entries;
}

skin::CListLabelElementUI* NewItem(std::u16string_view text, int height) {
    auto* item = new skin::CListLabelElementUI();
    item->SetText(Utf16ToUtf8(text));
    item->SetFixedHeight(height);
    return item;
}

}  // namespace

std::vector<PickerEntry> PickerEntries(const MacroList& macros) {
    return EntriesOf(macros);
}

std::vector<PickerEntry> PickerEntries(const GunList& guns) {
    return EntriesOf(guns);
}

std::vector<std::u16string> PickerFolders(const std::vector<PickerEntry>& entries) {
    std::vector<std::u16string> folders;
    for (const PickerEntry& entry : entries) {
        if (entry.isDir)
            folders.push_back(entry.dirName);
    }
    return folders;
}

std::vector<int> PickerItemsOf(const std::vector<PickerEntry>& entries,
                               std::u16string_view folder) {
    std::vector<int> indexes;
    // Example: entries [folder "A", item in "A", folder "B", item in "a"] with folder "A" give {1,
    // 3}; folder records are skipped even when their dirName matches.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].isDir && NamesEqualIgnoreCase(entries[i].dirName, folder))
            indexes.push_back(static_cast<int>(i));
    }
    return indexes;
}

CLibraryPickerWnd::CLibraryPickerWnd(std::vector<PickerEntry> entries, LibraryChoice choice,
                                     std::string_view comboName, std::string_view listName,
                                     std::string_view emptyLibraryKey)
    : m_entries(std::move(entries)),
      m_choice(choice),
      m_sComboName(comboName),
      m_sListName(listName),
      m_sEmptyLibraryKey(emptyLibraryKey) {
    // A repeat mode from damaged data shows (and becomes) the first option.
    if (m_choice.repeatMode < 0 || m_choice.repeatMode >= kRepeatModes)
        m_choice.repeatMode = 0;
    OnNotify("itemselect", [this](skin::TNotifyUI& msg) { OnItemSelect(msg); });
    OnNotify("selectchanged", [this](skin::TNotifyUI& msg) { OnRepeatChanged(msg); });
    OnNotify("timer", [this](skin::TNotifyUI& msg) { OnTimer(msg); });
}

void CLibraryPickerWnd::InitWindow() {
    m_pCombo = m_pm.FindControlAs<skin::CComboUI>(m_sComboName);
    m_pList = m_pm.FindControlAs<skin::CListUI>(m_sListName);
    m_pListNote = m_pm.FindControl("picker_note_lbl");
    // A missing combo or list is only traced; every later use checks these pointers for null, so
    // the dialog still opens.
    if (m_pCombo == nullptr || m_pList == nullptr)
        sys::DebugTrace("%s lacks %s or %s\n", GetSkinFile().c_str(), m_sComboName.c_str(),
                        m_sListName.c_str());
    for (int m = 0; m < kRepeatModes; ++m)
        m_aRepeat[m] = m_pm.FindControlAs<skin::COptionUI>("repeat_" + std::to_string(m + 1));
    // The constructor already brought repeatMode into 0-2, so it indexes m_aRepeat directly; a
    // missing option shows no selection.
    if (skin::COptionUI* option = m_aRepeat[m_choice.repeatMode])
        option->Selected(true, false);
    // The combo is filled in m_folders order, so a combo position equals an m_folders index, which
    // SelectFolder and Preselect rely on.
    m_folders = PickerFolders(m_entries);
    if (m_pCombo != nullptr) {
        for (const std::u16string& folder : m_folders)
            m_pCombo->Add(NewItem(folder, kFolderItemHeight));
    }
    ShowListNote();
}

void CLibraryPickerWnd::OnClick(skin::TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (name == "ok_btn")
        Close(skin::IDOK);
    else if (name == "cancel_btn" || name == "exit_btn")
        Close(skin::IDCANCEL);
}

void CLibraryPickerWnd::OnItemSelect(skin::TNotifyUI& msg) {
    if (msg.pSender == nullptr)
        return;
    if (msg.pSender == m_pCombo) {
        SelectFolder(m_pCombo->GetCurSel());
    } else if (msg.pSender == m_pList) {
        // The list position is mapped through m_listIndexes to a library index; a position outside
        // it, such as -1 with nothing selected, leaves the choice as it was.
        const int item = m_pList->GetCurSel();
        if (item >= 0 && item < static_cast<int>(m_listIndexes.size()))
            m_choice.index = m_listIndexes[item];
    }
}

void CLibraryPickerWnd::OnRepeatChanged(skin::TNotifyUI& msg) {
    for (int m = 0; m < kRepeatModes; ++m) {
        // Only the option that sent the message and is now selected sets the mode; a message from
        // an option that is not selected changes nothing.
        if (m_aRepeat[m] != nullptr && msg.pSender == m_aRepeat[m] && m_aRepeat[m]->IsSelected())
            m_choice.repeatMode = m;
    }
}

void CLibraryPickerWnd::OnTimer(skin::TNotifyUI& msg) {
    if (msg.pSender == nullptr || msg.pSender != m_pList ||
        msg.wParam != static_cast<skin::WPARAM>(kPreselectTimer))
        return;
    m_pm.KillTimer(m_pList, kPreselectTimer);
    Preselect();
}

void CLibraryPickerWnd::SelectFolder(int folder) {
    // m_iFolder is stored even when out of range, so -1 makes ShowListNote ask for a folder; the
    // list is emptied first so it never mixes two folders.
    m_iFolder = folder;
    m_listIndexes.clear();
    if (m_pList == nullptr)
        return;
    m_pList->RemoveAll();
    if (folder >= 0 && folder < static_cast<int>(m_folders.size()))
        m_listIndexes = PickerItemsOf(m_entries, m_folders[folder]);
    for (const int index : m_listIndexes) {
        const PickerEntry& entry = m_entries[index];
        skin::CListLabelElementUI* item = NewItem(entry.itemName, kListItemHeight);
        if (entry.locked)
            item->SetBkImage(kLockImage);
        m_pList->Add(item);
    }
    ShowListNote();
    // Another folder drops the choice; the preselection's own keeps it.
    if (!m_bPreselecting)
        m_choice.index = -1;
}

void CLibraryPickerWnd::ShowListNote() {
    if (m_pListNote == nullptr)
        return;
    const bool empty = m_pList == nullptr || m_pList->GetCount() == 0;
    m_pListNote->SetVisible(empty);
    if (m_folders.empty())
        m_pListNote->SetText(m_sEmptyLibraryKey);
    else
        m_pListNote->SetText(m_iFolder < 0 ? "picker_choose_folder_text"
                                           : "picker_empty_folder_text");
}

void CLibraryPickerWnd::Preselect() {
    const int index = m_choice.index;
    // Nothing is preselected for -1, an index past the library or a missing combo; e.g. index 3
    // whose dirName is "a", with folders ["A", "B"], sets the combo to position 0.
    if (index < 0 || index >= static_cast<int>(m_entries.size()) || m_pCombo == nullptr)
        return;
    const auto folder = std::find_if(m_folders.begin(), m_folders.end(), [&](const auto& name) {
        return NamesEqualIgnoreCase(name, m_entries[index].dirName);
    });
    if (folder == m_folders.end())
        return;
    // The flag brackets the combo selection so that, if it leads to SelectFolder, the folder
    // change keeps m_choice.index instead of clearing it.
    m_bPreselecting = true;
    m_pCombo->SelectItem(static_cast<int>(folder - m_folders.begin()));
    m_bPreselecting = false;
    // m_listIndexes is searched as the folder selection left it; the item's list position is then
    // selected and scrolled into view.
    const auto item = std::find(m_listIndexes.begin(), m_listIndexes.end(), index);
    if (item == m_listIndexes.end() || m_pList == nullptr)
        return;
    const int position = static_cast<int>(item - m_listIndexes.begin());
    m_pList->SelectItem(position);
    m_pList->EnsureVisible(position);
}

void CLibraryPickerWnd::StartPreselection() {
    if (m_pList != nullptr)
        m_pm.SetTimer(m_pList, kPreselectTimer, kPreselectMillis);
}

bool CLibraryPickerWnd::Run(IPageHost& host, CLibraryPickerWnd& picker) {
    OverlayScope overlay(host);
    // A Create result of 0 means no window and is answered like a cancel; the overlay lasts only
    // for this call's scope.
    if (picker.Create(host.OwnerWindow(), picker.GetWindowClassName(), skin::UI_WNDSTYLE_DIALOG,
                      skin::WS_EX_TOOLWINDOW, 0, 0, 0, 0) == 0)
        return false;
    picker.CenterWindow();
    picker.StartPreselection();
    return picker.ShowModal() == skin::IDOK;
}

}  // namespace quillon::pages
