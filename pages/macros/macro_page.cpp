#include "pages/macros/macro_page.h"

namespace quillon::pages {

void CMacroPage::Init(IPageHost& host, ProgramData& data) {
    m_pHost = &host;
    m_pData = &data;
}

void CMacroPage::LoadFolders() {}

void CMacroPage::OnHookEvent(std::uintptr_t wParam, std::intptr_t lParam) {
    (void)wParam;
    (void)lParam;
}

bool CMacroPage::RunMenuCommand(std::string_view name) {
    (void)name;
    return false;
}

}  // namespace quillon::pages
