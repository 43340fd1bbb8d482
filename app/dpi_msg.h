#pragma once
// CDPIMsg ("dpi.xml", class "DPIWnd"): the DPI indicator, a small topmost
// window in the screen's top-left corner that shows the new DPI when the
// mouse switches stage by itself. It lives on the heap and deletes itself
// when its window is destroyed.

#include <string>

#include "platform/skin/window_impl_base.h"

namespace quillon::app {

class CDPIMsg : public skin::WindowImplBase {
  public:
    std::string m_sText;

    std::string_view GetWindowClassName() const override { return "DPIWnd"; }
    std::string GetSkinFile() override { return "dpi.xml"; }
    void InitWindow() override;
    void OnFinalMessage(sys::WindowHandle hWnd) override;

    void SetDpiText(const std::string& text);

  private:
    skin::CControlUI* m_pValue = nullptr;
};

}  // namespace quillon::app
