#pragma once
// What the macro picker and the recoil pattern picker share: a combo box of
// the library's folders, the list of the chosen folder's items (a locked item
// carries the lock image), three repeat options "repeat_1".."repeat_3" (repeat
// mode 0-2), and OK ("ok_btn", result 1) or cancel ("cancel_btn", "exit_btn",
// the window system: 0).
//
// The pickers read a library and never change it; they return the chosen
// item's library index (-1 for none) and the repeat mode. Opened for a button
// that already has an item, the picker shows that item's folder with the item
// selected: the opener starts timer 1000 on the list, and 100 ms later the
// picker preselects it. Choosing another folder drops the choice.
//
// Notifications: "click", "selectchanged" (repeat options), "itemselect"
// (combo, list), "timer" (list). While the list is empty, "picker_note_lbl"
// says why (no folder chosen, an empty folder, an empty library).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_files.h"
#include "pages/common/page_host.h"
#include "platform/skin/label.h"
#include "platform/skin/list.h"
#include "platform/skin/window_impl_base.h"

namespace quillon::pages {

inline constexpr int kPreselectTimer = 1000;
inline constexpr unsigned kPreselectMillis = 100;
inline constexpr int kRepeatModes = 3;

// A library record as a picker shows it.
struct PickerEntry {
    bool isDir = false;
    bool locked = false;
    std::u16string dirName;
    std::u16string itemName;
};
std::vector<PickerEntry> PickerEntries(const MacroList& macros);
std::vector<PickerEntry> PickerEntries(const GunList& guns);

// The folders of `entries` in library order, and the library indexes of the
// items of folder `folder` (compared without regard to case), in order.
std::vector<std::u16string> PickerFolders(const std::vector<PickerEntry>& entries);
std::vector<int> PickerItemsOf(const std::vector<PickerEntry>& entries, std::u16string_view folder);

// What the opener hands in and reads back after OK.
struct LibraryChoice {
    int index = -1;  // library index of the chosen item, -1: none
    int repeatMode = 0;
};

class CLibraryPickerWnd : public skin::WindowImplBase {
  public:
    // `comboName` and `listName`: the folder combo and the item list;
    // `emptyLibraryKey`: what the empty list says when the library has no
    // folder at all.
    CLibraryPickerWnd(std::vector<PickerEntry> entries, LibraryChoice choice,
                      std::string_view comboName, std::string_view listName,
                      std::string_view emptyLibraryKey);

    void InitWindow() override;
    void OnClick(skin::TNotifyUI& msg) override;
    // The object lives on the opener's stack and outlives its window.
    void OnFinalMessage(sys::WindowHandle) override {}

    const LibraryChoice& Choice() const { return m_choice; }
    // Starts timer 1000 on the item list: the preselection 100 ms later.
    void StartPreselection();

    // Creates `picker` over the host's window, centred, starts its
    // preselection and runs it modally with the host's overlay shown; true
    // when it closed with OK.
    static bool Run(IPageHost& host, CLibraryPickerWnd& picker);

  private:
    void OnItemSelect(skin::TNotifyUI& msg);
    void OnRepeatChanged(skin::TNotifyUI& msg);
    void OnTimer(skin::TNotifyUI& msg);
    void SelectFolder(int folder);
    void Preselect();
    // "picker_note_lbl" over the empty list: why it is empty.
    void ShowListNote();

    std::vector<PickerEntry> m_entries;
    LibraryChoice m_choice;
    std::string m_sComboName;
    std::string m_sListName;
    std::string m_sEmptyLibraryKey;
    std::vector<std::u16string> m_folders;
    // Library index of each list item, in list order.
    std::vector<int> m_listIndexes;
    int m_iFolder = -1;
    // The folder being selected is the preselection's: the choice stays.
    bool m_bPreselecting = false;
    skin::CComboUI* m_pCombo = nullptr;
    skin::CListUI* m_pList = nullptr;
    skin::CControlUI* m_pListNote = nullptr;
    std::array<skin::COptionUI*, kRepeatModes> m_aRepeat{};
};

}  // namespace quillon::pages
