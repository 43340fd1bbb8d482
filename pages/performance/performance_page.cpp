#include "pages/performance/performance_page.h"

namespace quillon::pages {

void CPerformancePage::Init(IPageHost& host, ProgramData& data) {
    m_pHost = &host;
    m_pData = &data;
}

void CPerformancePage::RefreshFromProfile() {}

void CPerformancePage::SelectStageButton(int stage) {
    (void)stage;
}

void CPerformancePage::SelectReportRateOption(int option) {
    (void)option;
}

}  // namespace quillon::pages
