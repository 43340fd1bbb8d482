/*
 * Runs a modal dialog that asks for a folder or item name, and uses CheckEnteredName to decide
 * whether the entry closes the dialog or produces a warning. The mode chooses which prompt and
 * taken texts are shown. The caller-supplied taken predicate is the only duplicate check. An
 * accepted name is stored truncated in m_sName, and Show reports 1 for OK and 0 otherwise.
 */
#include "pages/common/edit_name_wnd.h"

#include "data/names.h"
#include "pages/common/msg_wnd.h"

namespace quillon::pages {

NameCheck CheckEnteredName(std::u16string_view given, std::u16string_view entered,
                           const std::function<bool(std::u16string_view)>& taken) {
    // What would be stored: a name field keeps 49 units.
    const std::u16string_view name = TruncateName(entered);
    // Unchanged is checked first, so a change in case only, such as "Fire" to "fire", closes as a
    // cancel instead of reaching the taken check.
    if (NamesEqualIgnoreCase(name, given))
        return NameCheck::kUnchanged;
    if (name.empty())
        return NameCheck::kEmpty;
    // An empty taken function skips the duplicate check.
    if (taken && taken(name))
        return NameCheck::kTaken;
    return NameCheck::kAccepted;
}

CEditNameWnd::CEditNameWnd(NameDialogMode mode, const NameDialogTexts& texts,
                           std::function<bool(std::u16string_view)> taken, std::u16string given,
                           std::u16string initialText)
    : m_mode(mode),
      m_texts(texts),
      m_taken(std::move(taken)),
      m_sGiven(std::move(given)),
      m_sInitial(std::move(initialText)) {}

std::string_view CEditNameWnd::PromptKey() const {
    return IsFolderMode(m_mode) ? m_texts.folderPrompt : m_texts.itemPrompt;
}

void CEditNameWnd::InitWindow() {
    // Both labels are language-key labels in the layout.
    if (skin::CControlUI* title = m_pm.FindControl("label_title"))
        title->SetText(TitleKey());
    if (skin::CControlUI* prompt = m_pm.FindControl("label_string"))
        prompt->SetText(PromptKey());
    if (skin::CControlUI* edit = m_pm.FindControl("edit_name")) {
        edit->SetText(Utf16ToUtf8(m_sInitial));
        edit->SetFocus();
    }
}

void CEditNameWnd::OnClick(skin::TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (name == "ok_btn")
        Accept();
    else if (name == "cancel_btn" || name == "exit_btn")
        Close(skin::IDCANCEL);
}

void CEditNameWnd::Accept() {
    skin::CControlUI* edit = m_pm.FindControl("edit_name");
    // A missing edit control reads as empty text.
    const std::u16string entered = Utf8ToUtf16(edit != nullptr ? edit->GetText() : std::string());
    switch (CheckEnteredName(m_sGiven, entered, m_taken)) {
        case NameCheck::kUnchanged:
            Close(skin::IDCANCEL);
            return;
        // Empty and taken names keep the dialog open after the warning, so the user can correct
        // the name.
        case NameCheck::kEmpty:
            ShowMessageBox(GetHWND(), "warning_title_text", "no_name_text");
            return;
        case NameCheck::kTaken:
            ShowMessageBox(
                GetHWND(), "warning_title_text",
                std::string(IsFolderMode(m_mode) ? m_texts.folderTaken : m_texts.itemTaken));
            return;
        case NameCheck::kAccepted:
            // The truncated form is stored, the same form that was checked.
            m_sName = TruncateName(entered);
            Close(skin::IDOK);
            return;
    }
}

int CEditNameWnd::Show(IPageHost& host) {
    OverlayScope overlay(host);
    // A failed Create returns 0, the same answer as a cancel.
    if (Create(host.OwnerWindow(), "EditMacroName", skin::UI_WNDSTYLE_DIALOG,
               skin::WS_EX_TOOLWINDOW, 0, 0, 400, 220) == 0)
        return 0;
    CenterWindow();
    return ShowModal() == skin::IDOK ? 1 : 0;
}

}  // namespace quillon::pages
