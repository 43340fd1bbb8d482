#pragma once
// Stands in for the main window around one page: a real window built from the
// page's own layout (included by name from res/) with the overlay
// "disable_window_ver" over it, registering the page's pump under its virtual
// window name, and the services a page asks of its host. The overlay nests as
// the main window's does; every call is remembered.

#include <string>
#include <string_view>
#include <vector>

#include "pages/common/page_host.h"
#include "pages/common/save_notice.h"
#include "platform/skin/window_impl_base.h"

namespace quillon::test {

class CPageHostWnd : public skin::WindowImplBase, public pages::IPageHost {
  public:
    // `layout`: the page's layout file ("" for none); `page` receives the
    // notifications of its controls.
    CPageHostWnd(std::string layout, std::string_view virtualWnd, skin::CNotifyPump* page)
        : m_sLayout(std::move(layout)), m_sVirtualWnd(virtualWnd) {
        if (page != nullptr)
            AddVirtualWnd(m_sVirtualWnd, page);
    }
    ~CPageHostWnd() override { RemoveVirtualWnd(m_sVirtualWnd); }

    std::string_view GetWindowClassName() const override { return "PageHost"; }
    std::string GetSkinFile() override {
        std::string xml =
            "<Window size=\"596,394\"><Font id=\"0\" name=\"\" size=\"13\" default=\"true\"/>"
            "<VerticalLayout>";
        if (!m_sLayout.empty())
            xml += "<Include source=\"" + m_sLayout + "\"/>";
        xml +=
            "<Container name=\"disable_window_ver\" float=\"true\" pos=\"0,0,596,394\" "
            "visible=\"false\"/></VerticalLayout></Window>";
        return xml;
    }
    void OnFinalMessage(sys::WindowHandle) override {}

    // Creates the window as the main window is created: a visible pop-up.
    bool Open() {
        if (Create(0, "PageHost", skin::WS_POPUP | skin::WS_VISIBLE, 0, 0, 0, 596, 394) == 0)
            return false;
        CenterWindow();
        return true;
    }

    skin::CPaintManagerUI& PaintManager() override { return m_pm; }
    sys::WindowHandle OwnerWindow() const override { return GetHWND(); }
    void ShowOverlay(bool show) override {
        overlayCalls.push_back(show);
        m_nDepth = show ? m_nDepth + 1 : (m_nDepth > 0 ? m_nDepth - 1 : 0);
        if (skin::CControlUI* overlay = m_pm.FindControl("disable_window_ver"))
            overlay->SetVisible(m_nDepth > 0);
    }
    void PostLibraryChanged() override { ++libraryChanges; }
    void ReportSave(const SaveReport& report) override { saveNotice.Report(*this, report); }

    bool OverlayShown() {
        skin::CControlUI* overlay = m_pm.FindControl("disable_window_ver");
        return overlay != nullptr && overlay->IsVisible();
    }

    std::vector<bool> overlayCalls;
    int libraryChanges = 0;
    pages::CSaveNotice saveNotice;

  private:
    std::string m_sLayout;
    std::string m_sVirtualWnd;
    int m_nDepth = 0;
};

}  // namespace quillon::test
