#pragma once
// CLightPage (virtual window "LightPage"): the lighting page: mode, brightness, speed, length,
// colour mode and colours. A notification pump embedded in the main window: the controls of its
// part of "main.xml" carry virtualwnd="LightPage", so their notifications come here.

#include <cstdint>
#include <string_view>

#include "pages/common/page_host.h"
#include "pages/common/program_data.h"
#include "platform/skin/notify_pump.h"

namespace quillon::pages {

class CLightPage : public skin::CNotifyPump {
  public:
    static constexpr std::string_view kVirtualWnd = "LightPage";

    // Takes the main window's services and the shared data; runs once at
    // start-up, after the main window's controls exist.
    void Init(IPageHost& host, ProgramData& data);
    // Shows the active profile.
    void RefreshFromProfile();

  private:
    IPageHost* m_pHost = nullptr;
    ProgramData* m_pData = nullptr;
};

}  // namespace quillon::pages
