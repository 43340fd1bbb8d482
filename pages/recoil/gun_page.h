#pragma once
// CGunPage (virtual window "GunPage"): the recoil page: the pattern library and the bullet editor.
// A notification pump embedded in the main window: the controls of its part
// of "main.xml" carry virtualwnd="GunPage", so their notifications come here.

#include <cstdint>
#include <string_view>

#include "pages/common/page_host.h"
#include "pages/common/program_data.h"
#include "platform/skin/notify_pump.h"

namespace quillon::pages {

class CGunPage : public skin::CNotifyPump {
  public:
    static constexpr std::string_view kVirtualWnd = "GunPage";

    // Takes the main window's services and the shared data; runs once at
    // start-up, after the main window's controls exist.
    void Init(IPageHost& host, ProgramData& data);
    // Fills the folder combo from the library (after the data files loaded).
    void LoadFolders();
    // The pattern menus' operations ("rename_gun", "export_pw_gun_dir", ...);
    // false for a name that is not one of them.
    bool RunMenuCommand(std::string_view name);

  private:
    IPageHost* m_pHost = nullptr;
    ProgramData* m_pData = nullptr;
};

}  // namespace quillon::pages
