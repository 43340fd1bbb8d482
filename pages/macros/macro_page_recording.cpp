// CMacroPage: recording through the input hook, and the key capture of the
// action editor.

#include <cstring>

#include "pages/common/msg_wnd.h"
#include "pages/macros/macro_page.h"
#include "platform/skin/window.h"

namespace quillon::pages {

bool CMacroPage::HookAvailable() const {
    return m_pHook != nullptr && m_pHook->Available();
}

void CMacroPage::SetRecordButton(bool recording) {
    if (m_pRecord == nullptr)
        return;
    m_pRecord->SetText(recording ? "stop_recording_text" : "start_recording_text");
    m_pRecord->SetCheck(recording, false);
}

void CMacroPage::ToggleRecording() {
    const MacroItem* macro = m_library.Current();
    if (macro == nullptr || IsLocked(*macro) ||
        (!m_bRecording && m_iActionCount >= static_cast<int>(kMaxMacroActions))) {
        SetRecordButton(false);
        return;
    }
    if (m_bRecording) {
        StopRecording();
        return;
    }
    if (!HookAvailable()) {
        SetRecordButton(false);
        OverlayScope overlay(*m_pHost);
        ShowMessageBox(m_pHost->OwnerWindow(), "warning_title_text", "capture_unavailable_text");
        return;
    }
    if (m_iCurAction < 0) {
        // Without a selected action the recording replaces the macro's actions.
        std::memset(m_Actions, 0, sizeof m_Actions);
        m_iActionCount = 0;
        m_iInsertPosTmp1 = m_iInsertPosTmp2 = -1;
        m_bInsertMode = false;
    } else {
        // The recorded actions follow the selected one, in order.
        m_bInsertMode = true;
        m_iInsertPosTmp1 = m_iInsertPosTmp2 = m_iCurAction + 1;
    }
    StartRecording();
}

void CMacroPage::StartRecording() {
    m_bRecording = true;
    m_bDelayPending = true;
    SetRecordButton(true);
    // Read at every start; what the field shows is what is used.
    if (m_pDefaultDelay != nullptr) {
        m_wDefaultDelay =
            static_cast<std::uint16_t>(ClampDefaultDelay(ParseDecimal(m_pDefaultDelay->GetText())));
        m_pDefaultDelay->SetText(std::to_string(m_wDefaultDelay));
    }
    // A new recording's first key may repeat the last event of the one before.
    m_prevWParam = 0;
    m_prevLParam = 0;
    // The keys recorded must not work the page: Space or Enter on the focused
    // record button would stop the recording.
    m_pHost->PaintManager().SetFocus(nullptr);
    m_bKeyCapture = false;

    const sys::WindowHandle window = m_pHost->OwnerWindow();
    m_pHook->InstallKeyHook(window);
    m_pHook->InstallMouseHook(window);
    m_pHook->EnableKeyHook(true);
    // The pointer is on the record button after its click: its clicks (the
    // one that stops) are not recorded until it leaves.
    m_pHook->EnableMouseHook(!m_bPointerOverRecord);
    m_lastEventMicros = m_pClock->NowMicros();
}

void CMacroPage::StopRecording() {
    m_bRecording = false;
    SetRecordButton(false);
    if (HookAvailable()) {
        m_pHook->RemoveKeyHook();
        m_pHook->RemoveMouseHook();
        m_pHook->EnableMouseHook(false);
        m_pHook->EnableKeyHook(false);
    }
    m_bDelayPending = false;
    SaveCurrentMacro();
}

void CMacroPage::OnHookEvent(std::uintptr_t wParam, std::intptr_t lParam) {
    if (m_pKeyboard == nullptr)
        return;  // not initialised
    // The wheel records nothing and does not count as an event: a key held
    // while the wheel turns still repeats the same event.
    const std::optional<HookAction> action = TranslateHookEvent(wParam, lParam, *m_pKeyboard);
    if (!action)
        return;
    // Auto-repeat sends the same event again and again while a key is held.
    if (wParam == m_prevWParam && lParam == m_prevLParam)
        return;
    m_prevWParam = wParam;
    m_prevLParam = lParam;
    if (!m_bRecording) {
        if (m_iCurAction != -1)
            SetActionKey(action->keyCode);
        return;
    }
    RecordEvent(*action);
}

void CMacroPage::RecordEvent(const HookAction& event) {
    const sys::Micros now = m_pClock->NowMicros();
    if (m_bDelayPending) {
        std::uint16_t pause = kRecordedDelay;
        if (m_delayMode == DelayMode::kMeasured)
            pause = MeasuredDelay(now - m_lastEventMicros);
        else if (m_delayMode == DelayMode::kDefault)
            pause = m_wDefaultDelay;
        const int target = PendingDelayTarget(m_iActionCount, m_iInsertPosTmp1, m_iInsertPosTmp2);
        if (target >= 0)
            m_Actions[target].delay = pause;
    }
    MacroAction action{};
    action.keyCode = event.keyCode;
    action.kind = event.kind;
    action.delay = kRecordedDelay;  // until the next event says how long it lasted
    InsertAction(m_Actions, m_iActionCount, m_iInsertPosTmp2, action);
    m_lastEventMicros = now;
    m_bDelayPending = true;
    if (m_iActionCount >= static_cast<int>(kMaxMacroActions))
        StopRecording();
    RebuildList();
}

void CMacroPage::StartKeyCapture() {
    // A recording holds the keyboard hook already; keys typed while another
    // window or program has the keyboard are not the field's.
    if (m_bRecording || m_bKeyCapture || !HookAvailable() || !WindowActive())
        return;
    m_pHook->InstallKeyHook(m_pHost->OwnerWindow());
    m_pHook->EnableKeyHook(true);
    m_bKeyCapture = true;
}

bool CMacroPage::WindowActive() const {
    const skin::CWindowWnd* window = skin::CWindowWnd::FromHandle(m_pHost->OwnerWindow());
    return window != nullptr && window->IsActive();
}

void CMacroPage::EndCapture() {
    if (m_bRecording)
        StopRecording();
    EndKeyCapture();
}

void CMacroPage::OnWindowActivation(bool active) {
    if (!active) {
        EndKeyCapture();
        return;
    }
    if (m_pActionKey != nullptr && m_pActionKey->IsFocused())
        StartKeyCapture();
}

void CMacroPage::EndKeyCapture() {
    if (!m_bKeyCapture || m_bRecording || !HookAvailable())
        return;
    m_pHook->RemoveKeyHook();
    m_bKeyCapture = false;
}

}  // namespace quillon::pages
