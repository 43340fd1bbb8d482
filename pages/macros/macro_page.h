#pragma once
// CMacroPage (virtual window "MacroPage", layout "macro.xml"): the macro page.
// A notification pump embedded in the main window: the controls of its part
// of "main.xml" carry virtualwnd="MacroPage", so their notifications come
// here ("click", "selectchanged", "itemselect", "checkclick", "mouseenter",
// "mouseleave", "timer", "setfocus", "killfocus", "textchanged").
//
// Three parts:
// - the library (CLibraryPane<MacroItem>): folders in "macro_combo", the
//   folder's macros in "macro_list", adding, deleting, renaming, import and
//   export through the two menus and the name dialog CEditMacroName;
// - the action editor: the current macro's actions in "macro_action_list"
//   (items from "macrolistitem.xml"), a working copy saved after every change;
// - recording through the input hook, with three delay modes, measured on
//   the clock given at Init.
//
// Writes macro.bin after every change, and the copies of a saved macro into
// every button slot that plays it (profile.bin then too). Posts 1127 through
// the host when a button of the active profile changed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pages/common/edit_name_wnd.h"
#include "pages/common/input_hook.h"
#include "pages/common/library_pane.h"
#include "pages/common/page_host.h"
#include "pages/common/program_data.h"
#include "pages/macros/macro_actions.h"
#include "platform/skin/dialog_builder.h"
#include "platform/skin/edit.h"
#include "platform/skin/list.h"
#include "platform/skin/notify_pump.h"
#include "platform/system/clock.h"
#include "platform/system/file_dialog.h"
#include "platform/system/keyboard_layout.h"

namespace quillon::pages {

// What the page uses besides the main window and the shared data.
struct MacroPageServices {
    // The input hook library; null (or not Available) when it cannot be
    // loaded: recording and key capture are then refused. Outlives the page.
    IInputHook* inputHook = nullptr;
    // Measures the pauses of a recording (NowMicros).
    sys::Clock& clock;
    // Places the keys the hook reports (virtual keys to key codes).
    const sys::KeyboardLayout& keyboard;
    // The desktop's file chooser; null: our own dialog.
    sys::FileDialogBackend* fileDialogs = nullptr;
};

class CMacroPage : public skin::CNotifyPump, private ILibraryPaneOwner {
  public:
    static constexpr std::string_view kVirtualWnd = "MacroPage";
    // Timer of the action list: scrolls the action inserted last into view.
    static constexpr int kScrollTimer = 3;
    static constexpr unsigned kScrollTimerMillis = 50;

    CMacroPage();
    ~CMacroPage() override;

    // Takes the main window's services and the shared data and finds the
    // page's controls; runs once at start-up, after the main window's
    // controls exist.
    void Init(IPageHost& host, ProgramData& data, const MacroPageServices& services);
    // Fills the folder combo from the library (after the data files loaded).
    void LoadFolders();
    // A key or mouse button from the input hook (1280, 1281).
    void OnHookEvent(std::uintptr_t wParam, std::intptr_t lParam);
    // The window leaves the screen, the program ends, the mouse goes or
    // another page (or a dialog) takes over: a recording ends as its button
    // would end it (and is saved), and no hook stays installed.
    void EndCapture();
    // The window became active or stopped being so. The key field listens
    // only while it has the focus in the active window: the hook goes when
    // the window (or the program) loses the keyboard and comes back when the
    // window has it again with the field still focused.
    void OnWindowActivation(bool active);
    // The macro menus' operations ("rename_macro", "import_macro_dir", ...);
    // false for a name that is not one of them.
    bool RunMenuCommand(std::string_view name);

    // For tests and the main window.
    bool IsRecording() const { return m_bRecording; }
    int CurrentMacro() const { return m_library.CurrentIndex(); }
    int CurrentFolder() const { return m_library.CurrentFolder(); }
    int ActionCount() const { return m_iActionCount; }
    int SelectedAction() const { return m_iCurAction; }
    int LoopCount() const { return m_iLoopCount; }
    DelayMode GetDelayMode() const { return m_delayMode; }
    const MacroAction& Action(int i) const { return m_Actions[i]; }
    skin::CMenuWnd* Menu() const { return m_library.Menu(); }

  private:
    // Notification handlers, one per type.
    void OnClick(skin::TNotifyUI& msg);
    void OnSelectChanged(skin::TNotifyUI& msg);
    void OnItemSelect(skin::TNotifyUI& msg);
    void OnCheckClick(skin::TNotifyUI& msg);
    void OnMouseEnter(skin::TNotifyUI& msg);
    void OnMouseLeave(skin::TNotifyUI& msg);
    void OnTimer(skin::TNotifyUI& msg);
    void OnSetFocus(skin::TNotifyUI& msg);
    void OnKillFocus(skin::TNotifyUI& msg);
    void OnTextChanged(skin::TNotifyUI& msg);

    // ILibraryPaneOwner
    void FinishEditing() override;
    void LoadItem(int index) override;

    // The current macro when the editor may change it: there is one, it is
    // not protected and no recording runs.
    MacroItem* EditableMacro() const;
    // Copies the working copy into the current macro and saves (not while
    // recording: the stop saves; never for a protected macro).
    void SaveCurrentMacro();
    void ClearEditor();

    // The action editor (macro_page_editor.cpp).
    void RebuildList();
    void FillItem(skin::CControlUI* item, const MacroAction& action);
    void RefreshItem(int i);
    void ShowDetails(int i);
    void SelectAction(int i);
    void SetActionKey(std::uint8_t keyCode);
    void SetMouseButton(int index);
    void SetDelay();
    void SetLoopCount();
    void SetCoordinate(skin::CEditUI* edit, bool x);
    void FilterCoordinate(skin::CEditUI* edit);
    void InsertMove();
    void MoveSelected(int step);
    void DeleteSelected();
    void ClearAll();
    void ScrollInsertedIntoView();

    // Recording (macro_page_recording.cpp).
    bool HookAvailable() const;
    void ToggleRecording();
    void StartRecording();
    void StopRecording();
    void RecordEvent(const HookAction& action);
    void StartKeyCapture();
    void EndKeyCapture();
    // The main window has the keyboard (or lends it to a pop-up of its own).
    bool WindowActive() const;
    void SetRecordButton(bool recording);

    IPageHost* m_pHost = nullptr;
    ProgramData* m_pData = nullptr;
    IInputHook* m_pHook = nullptr;
    sys::Clock* m_pClock = nullptr;
    const sys::KeyboardLayout* m_pKeyboard = nullptr;
    CLibraryPane<MacroItem> m_library;

    // Controls of "macro.xml", found at Init.
    skin::CListUI* m_pActionList = nullptr;
    skin::CEditUI* m_pLoopTime = nullptr;
    skin::CControlUI* m_pKeyRow = nullptr;
    skin::CControlUI* m_pMoveRow = nullptr;
    skin::CControlUI* m_pDelayRow = nullptr;
    skin::CEditUI* m_pActionKey = nullptr;
    skin::CComboUI* m_pMouseCombo = nullptr;
    skin::CEditUI* m_pActionX = nullptr;
    skin::CEditUI* m_pActionY = nullptr;
    skin::CEditUI* m_pActionDelay = nullptr;
    skin::CEditUI* m_pInsertX = nullptr;
    skin::CEditUI* m_pInsertY = nullptr;
    skin::CCheckBoxUI* m_pRecord = nullptr;
    skin::CEditUI* m_pDefaultDelay = nullptr;
    skin::CDialogBuilder m_itemBuilder;
    bool m_bItemLayoutRead = false;

    // The working copy of the current macro.
    MacroAction m_Actions[kMaxMacroActions] = {};
    int m_iActionCount = 0;
    int m_iLoopCount = 1;
    int m_iCurAction = -1;
    int m_iInsertPosTmp1 = -1;
    int m_iInsertPosTmp2 = -1;
    bool m_bInsertMode = false;

    // Recording.
    bool m_bRecording = false;
    bool m_bDelayPending = false;
    DelayMode m_delayMode = DelayMode::kDefault;
    std::uint16_t m_wDefaultDelay = 10;
    sys::Micros m_lastEventMicros = 0;
    std::uintptr_t m_prevWParam = 0;
    std::intptr_t m_prevLParam = 0;
    bool m_bPointerOverRecord = false;
    bool m_bKeyCapture = false;
};

}  // namespace quillon::pages
