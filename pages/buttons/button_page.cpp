#include "pages/buttons/button_page.h"

namespace quillon::pages {

void CButtonPage::Init(IPageHost& host, ProgramData& data) {
    m_pHost = &host;
    m_pData = &data;
}

void CButtonPage::ShowSet(int mode) {
    m_iShownSet = mode;
}

void CButtonPage::RefreshLabel(int slot) {
    (void)slot;
}

void CButtonPage::RefreshAll() {
    ShowSet(m_iShownSet);
    for (int slot = 0; slot < static_cast<int>(kButtonSlots); ++slot)
        RefreshLabel(slot);
}

void CButtonPage::AssignFunction(std::string_view name) {
    (void)name;
}

}  // namespace quillon::pages
