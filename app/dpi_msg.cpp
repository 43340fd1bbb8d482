/*
 * Fills the indicator's label from m_sText once the skin is built, updates it on later SetDpiText
 * calls, and deletes the window object after its final message.
 */
#include "app/dpi_msg.h"

namespace quillon::app {

void CDPIMsg::InitWindow() {
    m_pValue = m_pm.FindControl("dpi_value_label");
    if (m_pValue == nullptr)
        return;
    m_pValue->SetText(m_sText);
    MoveWindow(skin::Rect{20, 20, 170, 170});
}

void CDPIMsg::OnFinalMessage(sys::WindowHandle hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    delete this;
}

void CDPIMsg::SetDpiText(const std::string& text) {
    m_sText = text;
    if (m_pValue != nullptr)
        m_pValue->SetText(text);
}

}  // namespace quillon::app
