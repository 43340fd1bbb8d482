#pragma once
// CPerformancePage (virtual window "PerformancePage"): the performance page: DPI stages, report
// rate, pointer, wheel, double-click, lift-off and key response. A notification pump embedded in
// the main window: the controls of its part of "main.xml" carry virtualwnd="PerformancePage", so
// their notifications come here.

#include <cstdint>
#include <string_view>

#include "pages/common/page_host.h"
#include "pages/common/program_data.h"
#include "platform/skin/notify_pump.h"

namespace quillon::pages {

class CPerformancePage : public skin::CNotifyPump {
  public:
    static constexpr std::string_view kVirtualWnd = "PerformancePage";

    // Takes the main window's services and the shared data; runs once at
    // start-up, after the main window's controls exist.
    void Init(IPageHost& host, ProgramData& data);
    // Shows the active profile.
    void RefreshFromProfile();
    // The mouse changed its DPI stage (0-7) or report-rate option (0-3) itself.
    void SelectStageButton(int stage);
    void SelectReportRateOption(int option);

  private:
    IPageHost* m_pHost = nullptr;
    ProgramData* m_pData = nullptr;
};

}  // namespace quillon::pages
