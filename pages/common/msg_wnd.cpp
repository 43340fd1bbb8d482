/*
 * Fills the message box's labels from language keys and maps its buttons to a dialog result;
 * ShowMessageBox fills a stack-held box, creates it, centres it and runs it modally.
 */
#include "pages/common/msg_wnd.h"

#include "platform/skin/label.h"
#include "platform/skin/resource_manager.h"

namespace quillon::pages {

void CMsgWnd::InitWindow() {
    // Both labels are language-key labels: the layout marks them textkey, so
    // the key is the text and the language file supplies the words.
    if (auto* title = m_pm.FindControl("label_title"))
        title->SetText(m_sTitleKey);
    auto* text = m_pm.FindControl("label_string");
    if (text == nullptr)
        return;
    if (m_aReplacements.empty()) {
        text->SetText(m_sTextKey);
        return;
    }
    // With replacements the words are fetched here so the placeholders can be swapped; the search
    // resumes just past each inserted value, so a value that contains its own placeholder is not
    // expanded again.
    std::string words = skin::CResourceManager::GetInstance()->GetText(m_sTextKey);
    for (const auto& [placeholder, value] : m_aReplacements) {
        for (std::size_t at = words.find(placeholder); at != std::string::npos;
             at = words.find(placeholder, at + value.size()))
            words.replace(at, placeholder.size(), value);
    }
    // The label stops treating its text as a key, so the finished words are shown as given.
    text->SetTextKey(false);
    text->SetText(words);
}

void CMsgWnd::OnClick(skin::TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    // Any other sender name leaves the box open.
    if (name == "ok_btn")
        Close(skin::IDOK);
    else if (name == "cancel_btn" || name == "exit_btn")
        Close(skin::IDCANCEL);
}

int ShowMessageBox(sys::WindowHandle owner, const std::string& titleKey, const std::string& textKey,
                   std::vector<std::pair<std::string, std::string>> replacements) {
    CMsgWnd box;
    box.m_sTitleKey = titleKey;
    box.m_sTextKey = textKey;
    box.m_aReplacements = std::move(replacements);
    // A box that cannot be created answers 0, the same as cancel.
    if (box.Create(owner, "MsgWnd", skin::UI_WNDSTYLE_DIALOG, skin::WS_EX_TOOLWINDOW, 0, 0, 800,
                   800) == 0)
        return 0;
    box.CenterWindow();
    // Only a modal result of 1 counts as OK; every other result becomes 0.
    return box.ShowModal() == 1 ? 1 : 0;
}

}  // namespace quillon::pages
