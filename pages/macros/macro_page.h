#pragma once
// CMacroPage (virtual window "MacroPage"): the macro page: the macro library, the action editor and
// recording. A notification pump embedded in the main window: the controls of its part of
// "main.xml" carry virtualwnd="MacroPage", so their notifications come here.

#include <cstdint>
#include <string_view>

#include "pages/common/page_host.h"
#include "pages/common/program_data.h"
#include "platform/skin/notify_pump.h"

namespace quillon::pages {

class CMacroPage : public skin::CNotifyPump {
  public:
    static constexpr std::string_view kVirtualWnd = "MacroPage";

    // Takes the main window's services and the shared data; runs once at
    // start-up, after the main window's controls exist.
    void Init(IPageHost& host, ProgramData& data);
    // Fills the folder combo from the library (after the data files loaded).
    void LoadFolders();
    // A key or mouse button from the input hook while recording (1280, 1281).
    void OnHookEvent(std::uintptr_t wParam, std::intptr_t lParam);
    // The macro menus' operations ("rename_macro", "import_macro_dir", ...);
    // false for a name that is not one of them.
    bool RunMenuCommand(std::string_view name);

  private:
    IPageHost* m_pHost = nullptr;
    ProgramData* m_pData = nullptr;
};

}  // namespace quillon::pages
