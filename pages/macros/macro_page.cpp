/*
 * Connects the macro page to the skin's notifications and keeps the page's working copy of the
 * current macro in step with the library. The constructor routes each notification type to a
 * handler. Init must run before any of them, because the handlers read the controls, services and
 * data it stores. The library pane gets the first say on clicks, item selections and focus losses,
 * and it calls back into the editor through FinishEditing and LoadItem. Edits go from the controls
 * into m_Actions and then through SaveCurrentMacro into the current macro, which EditableMacro
 * withholds while a recording runs or the macro is protected.
 */
#include "pages/macros/macro_page.h"

#include <cstring>

#include "pages/common/find_control.h"
#include "platform/system/debug_output.h"

namespace quillon::pages {
namespace {

// Looks a control up by name in the page's own layout. The result may be null, so every control
// pointer kept from Init is checked before use.
template <typename T>
T* Find(skin::CPaintManagerUI& pm, std::string_view name) {
    return FindPageControl<T>(pm, "macro.xml", name);
}

}  // namespace

// Each handler is bound to this page object through the captured this pointer.
CMacroPage::CMacroPage() {
    OnNotify("click", [this](skin::TNotifyUI& msg) { OnClick(msg); });
    OnNotify("selectchanged", [this](skin::TNotifyUI& msg) { OnSelectChanged(msg); });
    OnNotify("itemselect", [this](skin::TNotifyUI& msg) { OnItemSelect(msg); });
    OnNotify("checkclick", [this](skin::TNotifyUI& msg) { OnCheckClick(msg); });
    OnNotify("mouseenter", [this](skin::TNotifyUI& msg) { OnMouseEnter(msg); });
    OnNotify("mouseleave", [this](skin::TNotifyUI& msg) { OnMouseLeave(msg); });
    OnNotify("timer", [this](skin::TNotifyUI& msg) { OnTimer(msg); });
    OnNotify("setfocus", [this](skin::TNotifyUI& msg) { OnSetFocus(msg); });
    OnNotify("killfocus", [this](skin::TNotifyUI& msg) { OnKillFocus(msg); });
    OnNotify("textchanged", [this](skin::TNotifyUI& msg) { OnTextChanged(msg); });
}

// Removes the hooks the page installed. A recording holds both the key and the mouse hook, while
// key capture holds only the key hook. StartRecording clears m_bKeyCapture and StartKeyCapture
// refuses during a recording, so only one branch applies.
CMacroPage::~CMacroPage() {
    // The hook must not go on reporting to a window without its page.
    if (HookAvailable() && m_bRecording) {
        m_pHook->RemoveKeyHook();
        m_pHook->RemoveMouseHook();
    } else if (HookAvailable() && m_bKeyCapture) {
        m_pHook->RemoveKeyHook();
    }
}

// The clock and keyboard are kept as pointers to the objects the services refer to, so those
// objects must outlive the page. The library is given this page as its owner, so it can reach
// FinishEditing and LoadItem.
void CMacroPage::Init(IPageHost& host, ProgramData& data, const MacroPageServices& services) {
    m_pHost = &host;
    m_pData = &data;
    m_pHook = services.inputHook;
    m_pClock = &services.clock;
    m_pKeyboard = &services.keyboard;
    m_library.Init(host, data, data.macros, services.fileDialogs, *this);

    skin::CPaintManagerUI& pm = host.PaintManager();
    m_pActionList = Find<skin::CListUI>(pm, "macro_action_list");
    m_pLoopTime = Find<skin::CEditUI>(pm, "edit_loop_time");
    m_pKeyRow = Find<skin::CControlUI>(pm, "macro_key_hor");
    m_pMoveRow = Find<skin::CControlUI>(pm, "macro_mouse_move_hor");
    m_pDelayRow = Find<skin::CControlUI>(pm, "macro_delay_hor");
    m_pActionKey = Find<skin::CEditUI>(pm, "edit_macro_action");
    m_pMouseCombo = Find<skin::CComboUI>(pm, "macro_mouse_action_combo");
    m_pActionX = Find<skin::CEditUI>(pm, "edit_macro_action_x");
    m_pActionY = Find<skin::CEditUI>(pm, "edit_macro_action_y");
    m_pActionDelay = Find<skin::CEditUI>(pm, "edit_macro_delay");
    m_pInsertX = Find<skin::CEditUI>(pm, "edit_insert_x");
    m_pInsertY = Find<skin::CEditUI>(pm, "edit_insert_y");
    m_pRecord = Find<skin::CCheckBoxUI>(pm, "btn_record");
    m_pDefaultDelay = Find<skin::CEditUI>(pm, "edit_default_delay");
    m_pRoom = Find<skin::CLabelUI>(pm, "label_macro_room");
    // Options 1 to 3 stand for delay modes 0 to 2. Only the option matching m_delayMode is
    // selected, so the radio group starts out agreeing with the field.
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "macro_delay_option_" + std::to_string(i);
        auto* option = Find<skin::COptionUI>(pm, name);
        if (option != nullptr && i - 1 == static_cast<int>(m_delayMode))
            option->Selected(true, false);
    }
    // The page starts with an empty editor until the library loads a macro.
    ClearEditor();
}

void CMacroPage::LoadFolders() {
    m_library.LoadFolders();
}

bool CMacroPage::RunMenuCommand(std::string_view name) {
    return m_library.RunMenuCommand(name);
}

// ---- notifications ------------------------------------------------------------

void CMacroPage::OnClick(skin::TNotifyUI& msg) {
    // A true return means the library handled the click, so the editor's buttons are not checked.
    if (m_library.OnClick(msg.pSender))
        return;
    const std::string& name = msg.pSender->GetName();
    if (name == "btn_macro_move_up")
        MoveSelected(-1);
    else if (name == "btn_macro_move_down")
        MoveSelected(1);
    else if (name == "btn_macro_action_delete")
        DeleteSelected();
    else if (name == "btn_macro_clear_all")
        ClearAll();
    else if (name == "btn_insert_move")
        InsertMove();
}

void CMacroPage::OnSelectChanged(skin::TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    constexpr std::string_view kPrefix = "macro_delay_option_";
    // Accepts only the prefix followed by exactly one character. For example,
    // "macro_delay_option_2" gives '2' - '1' = 1, which selects the delay mode with value 1. A
    // name such as "macro_delay_option_12" is ignored.
    if (name.size() != kPrefix.size() + 1 || name.compare(0, kPrefix.size(), kPrefix) != 0)
        return;
    const int option = name.back() - '1';
    if (option >= 0 && option <= 2)
        m_delayMode = static_cast<DelayMode>(option);
}

void CMacroPage::OnItemSelect(skin::TNotifyUI& msg) {
    // For an item selection, wParam carries the index of the chosen item.
    const int index = static_cast<int>(msg.wParam);
    if (m_library.OnItemSelect(msg.pSender, index))
        return;
    if (msg.pSender == m_pActionList)
        SelectAction(index);
    else if (msg.pSender == m_pMouseCombo)
        SetMouseButton(index);
}

void CMacroPage::OnCheckClick(skin::TNotifyUI& msg) {
    if (msg.pSender == m_pRecord)
        ToggleRecording();
}

void CMacroPage::OnMouseEnter(skin::TNotifyUI& msg) {
    if (msg.pSender != m_pRecord)
        return;
    m_bPointerOverRecord = true;
    // The click that stops the recording is not to be recorded.
    if (m_bRecording && HookAvailable())
        m_pHook->EnableMouseHook(false);
}

void CMacroPage::OnMouseLeave(skin::TNotifyUI& msg) {
    if (msg.pSender != m_pRecord)
        return;
    // Recording clicks again once the pointer leaves the record button. StartRecording also reads
    // this flag when deciding whether to enable the mouse hook at start.
    m_bPointerOverRecord = false;
    if (m_bRecording && HookAvailable())
        m_pHook->EnableMouseHook(true);
}

void CMacroPage::OnTimer(skin::TNotifyUI& msg) {
    // Only the scroll timer that RebuildList starts after an insertion is handled here.
    if (msg.pSender == m_pActionList && msg.wParam == static_cast<skin::WPARAM>(kScrollTimer))
        ScrollInsertedIntoView();
}

void CMacroPage::OnSetFocus(skin::TNotifyUI& msg) {
    // While the key field has the focus, keys arriving from the hook set the selected action's key
    // (see OnHookEvent).
    if (msg.pSender == m_pActionKey)
        StartKeyCapture();
}

void CMacroPage::OnKillFocus(skin::TNotifyUI& msg) {
    skin::CControlUI* sender = msg.pSender;
    // Losing the focus commits the field being edited. Each setter parses, clamps and writes the
    // value back, so the field shows what was stored. Fields this page does not own go to the
    // library.
    if (sender == m_pActionKey)
        EndKeyCapture();
    else if (sender == m_pActionDelay)
        SetDelay();
    else if (sender == m_pLoopTime)
        SetLoopCount();
    else if (sender == m_pActionX)
        SetCoordinate(m_pActionX, true);
    else if (sender == m_pActionY)
        SetCoordinate(m_pActionY, false);
    else
        m_library.OnKillFocus(sender);
}

void CMacroPage::OnTextChanged(skin::TNotifyUI& msg) {
    skin::CControlUI* sender = msg.pSender;
    // Only these four fields hold coordinates, so the cast to CEditUI holds for each of them.
    if (sender == m_pActionX || sender == m_pActionY || sender == m_pInsertX ||
        sender == m_pInsertY)
        FilterCoordinate(static_cast<skin::CEditUI*>(sender));
}

// ---- the library's view of the editor ----------------------------------------

void CMacroPage::FinishEditing() {
    // Whatever changes now (another macro, a deletion, an import) must not
    // take the recording with it: it ends and goes into its own macro.
    if (m_bRecording)
        StopRecording();
}

// Insert mode is cleared first, so the RebuildList below selects the last action rather than an
// inserted one.
void CMacroPage::LoadItem(int index) {
    m_bInsertMode = false;
    const MacroItem* macro = MacroAt(m_pData->macros, index);
    if (macro == nullptr) {
        ClearEditor();
        return;
    }
    // The copy is cleared before the record is copied, so a protected macro leaves an empty
    // working copy and a loop count of 1.
    std::memset(m_Actions, 0, sizeof m_Actions);
    m_iActionCount = 0;
    m_iCurAction = -1;
    m_iLoopCount = 1;
    if (!IsLocked(*macro)) {
        // A protected macro's actions are never shown: its copy stays empty.
        std::memcpy(m_Actions, macro->actions, sizeof m_Actions);
        m_iActionCount = static_cast<int>(ValidActionCount(*macro));
        m_iLoopCount = ClampLoopCount(macro->loopCount);
    }
    if (m_pLoopTime != nullptr)
        m_pLoopTime->SetText(std::to_string(m_iLoopCount));
    ShowDetails(-1);
    RebuildList();
}

// ---- the current macro --------------------------------------------------------------

MacroItem* CMacroPage::EditableMacro() const {
    // Returns null during a recording, so every editor command and SaveCurrentMacro do nothing
    // while one runs. StopRecording clears m_bRecording before saving, so its save goes through.
    MacroItem* macro = m_library.Current();
    if (macro == nullptr || IsLocked(*macro) || m_bRecording)
        return nullptr;
    return macro;
}

// The counts are narrowed to 16 bits when they are stored in the record. CommitItem then writes
// the current item, and ShowRoom refreshes the memory line for the new contents.
void CMacroPage::SaveCurrentMacro() {
    MacroItem* macro = EditableMacro();
    if (macro == nullptr)
        return;
    std::memcpy(macro->actions, m_Actions, sizeof m_Actions);
    macro->actionCount = static_cast<std::uint16_t>(m_iActionCount);
    macro->loopCount = static_cast<std::uint16_t>(m_iLoopCount);
    m_library.CommitItem(m_library.CurrentIndex());
    ShowRoom();
}

// Empties the list directly instead of rebuilding it. The loop field's "1" matches the reset
// m_iLoopCount.
void CMacroPage::ClearEditor() {
    std::memset(m_Actions, 0, sizeof m_Actions);
    m_iActionCount = 0;
    m_iCurAction = -1;
    m_iLoopCount = 1;
    m_bInsertMode = false;
    m_iInsertPosTmp1 = -1;
    m_iInsertPosTmp2 = -1;
    if (m_pActionList != nullptr)
        m_pActionList->RemoveAll();
    ShowDetails(-1);
    if (m_pLoopTime != nullptr)
        m_pLoopTime->SetText("1");
    ShowRoom();
}

}  // namespace quillon::pages
