#pragma once
// CButtonPage (virtual window "ButtonPage"): the button page: the functions of the office and game
// button sets. A notification pump embedded in the main window: the controls of its part of
// "main.xml" carry virtualwnd="ButtonPage", so their notifications come here.

#include <cstdint>
#include <string_view>

#include "pages/common/page_host.h"
#include "pages/common/program_data.h"
#include "platform/skin/notify_pump.h"

namespace quillon::pages {

class CButtonPage : public skin::CNotifyPump {
  public:
    static constexpr std::string_view kVirtualWnd = "ButtonPage";

    // Takes the main window's services and the shared data; runs once at
    // start-up, after the main window's controls exist.
    void Init(IPageHost& host, ProgramData& data);
    // Shows button set `mode` (0 office, 1 game).
    void ShowSet(int mode);
    // Shows the function of slot `slot` (0-31) of the active profile.
    void RefreshLabel(int slot);
    // Everything again, after the macro or recoil library changed (1127).
    void RefreshAll();
    // A button-menu item was chosen: its name is the function's name.
    void AssignFunction(std::string_view name);

  private:
    IPageHost* m_pHost = nullptr;
    ProgramData* m_pData = nullptr;
    int m_iShownSet = 0;
};

}  // namespace quillon::pages
