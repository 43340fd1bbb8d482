#pragma once
// WindowImplBase: a skinned window. On creation it builds its layout
// (GetSkinFile) into its paint manager, applies the <Window> attributes and
// runs InitWindow; notifications reach Notify, which by default routes them
// through the notification pump (virtual windows, then the table: "click"
// goes to OnClick).

#include <string>
#include <string_view>

#include "platform/skin/dialog_builder.h"
#include "platform/skin/notify_pump.h"
#include "platform/skin/paint_manager.h"
#include "platform/skin/resource_manager.h"
#include "platform/skin/window.h"

namespace quillon::skin {

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback,
                       public IQueryControlText {
  public:
    WindowImplBase();
    ~WindowImplBase() override;

    CPaintManagerUI* GetPaintManager() override { return &m_pm; }

    // The start-up hook: runs inside Create, after the controls exist.
    virtual void InitWindow() {}
    virtual std::string GetSkinFile() = 0;
    // A folder under the resource path that holds the skin file (may be empty).
    virtual std::string GetSkinFolder() { return {}; }

    void Notify(TNotifyUI& msg) override;
    virtual void OnClick(TNotifyUI& msg);
    CControlUI* CreateControl(std::string_view tag) override;
    std::string QueryControlText(std::string_view key, std::string_view type) override;
    LRESULT MessageHandler(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam,
                           bool& bHandled) override;

    // Messages that the window handles itself; set bHandled to stop the
    // default processing.
    virtual LRESULT HandleCustomMessage(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam,
                                        bool& bHandled);
    virtual LRESULT OnCreate(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnClose(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnDestroy(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnSize(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnSysCommand(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    // The window became active (wParam WA_ACTIVE) or stopped being so
    // (WA_INACTIVE); it went on (wParam 1) or off (0) the screen. Nothing
    // by default.
    virtual LRESULT OnActivate(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnShowWindow(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);

    LRESULT HandleMessage(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(sys::WindowHandle hWnd) override;

  protected:
    CPaintManagerUI m_pm;
};

}  // namespace quillon::skin
