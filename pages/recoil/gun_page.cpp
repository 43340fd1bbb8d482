#include "pages/recoil/gun_page.h"

namespace quillon::pages {

void CGunPage::Init(IPageHost& host, ProgramData& data) {
    m_pHost = &host;
    m_pData = &data;
}

void CGunPage::LoadFolders() {}

bool CGunPage::RunMenuCommand(std::string_view name) {
    (void)name;
    return false;
}

}  // namespace quillon::pages
