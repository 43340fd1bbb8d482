#include "pages/lighting/light_page.h"

namespace quillon::pages {

void CLightPage::Init(IPageHost& host, ProgramData& data) {
    m_pHost = &host;
    m_pData = &data;
}

void CLightPage::RefreshFromProfile() {}

}  // namespace quillon::pages
