/*
 * Holds the picked colour in m_dwColor and keeps three views of it in step: palette, swatch and
 * the red, green and blue fields. Each edit source updates m_dwColor, then ShowColor refreshes the
 * other views but not the one the user is working in. Show builds the window on the stack, runs it
 * modally and converts the result to profile form only after OK.
 */
#include "pages/common/select_color_wnd.h"

#include "platform/system/debug_output.h"

namespace quillon::pages {
namespace {

// Index i of the field names matches index i of the components, so field i reads and writes that
// channel.
constexpr std::array<std::string_view, 3> kFieldNames = {"r_edit", "g_edit", "b_edit"};
constexpr std::array<Component, 3> kFieldComponents = {Component::kRed, Component::kGreen,
                                                       Component::kBlue};

}  // namespace

// The alpha byte is forced to 0xFF, so 0x00123456 is kept as 0xFF123456.
CSelectColorWnd::CSelectColorWnd(skin::Color color) : m_dwColor(color | 0xFF000000u) {
    OnNotify("colorchanged", [this](skin::TNotifyUI& msg) { OnPaletteChanged(msg); });
    OnNotify("colorchangedbuttonup", [this](skin::TNotifyUI& msg) { OnPaletteChanged(msg); });
    OnNotify("textchanged", [this](skin::TNotifyUI& msg) { OnTextChanged(msg); });
}

void CSelectColorWnd::InitWindow() {
    m_pPalette = m_pm.FindControlAs<skin::CColorPaletteUI>("color_Pallet");
    m_pSwatch = m_pm.FindControl("current_color_control");
    for (std::size_t i = 0; i < kFieldNames.size(); ++i)
        m_aFields[i] = m_pm.FindControlAs<skin::CEditUI>(kFieldNames[i]);
    // Missing controls are only traced; every later use checks for null.
    if (m_pPalette == nullptr || m_pSwatch == nullptr)
        sys::DebugTrace("selectcolor.xml lacks the palette or the swatch\n");
    ShowColor(true, true);
}

void CSelectColorWnd::OnClick(skin::TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (name == "ok_btn")
        Close(skin::IDOK);
    else if (name == "cancel_btn" || name == "exit_btn")
        Close(skin::IDCANCEL);
}

void CSelectColorWnd::OnPaletteChanged(skin::TNotifyUI& msg) {
    if (msg.pSender == nullptr || msg.pSender != m_pPalette)
        return;
    m_dwColor = m_pPalette->GetSelectColor() | 0xFF000000u;
    // The palette already shows this colour, so only the swatch and fields are refreshed.
    ShowColor(false, true);
}

void CSelectColorWnd::OnTextChanged(skin::TNotifyUI& msg) {
    for (std::size_t i = 0; i < m_aFields.size(); ++i) {
        skin::CEditUI* field = m_aFields[i];
        if (field == nullptr || msg.pSender != field)
            continue;
        const ComponentEntry entry = ReadComponentField(field->GetText());
        // When the reader hands back a corrected text, the field shows it before the value is
        // used.
        if (entry.rewrite)
            field->SetText(*entry.rewrite);
        m_dwColor = WithComponent(m_dwColor, kFieldComponents[i], entry.value);
        // The fields are left alone so the text being typed is not overwritten.
        ShowColor(true, false);
        return;
    }
}

void CSelectColorWnd::ShowColor(bool palette, bool fields) {
    if (m_pSwatch != nullptr)
        m_pSwatch->SetBkColor(m_dwColor);
    if (palette && m_pPalette != nullptr)
        m_pPalette->SetSelectColor(m_dwColor);
    if (!fields)
        return;
    for (std::size_t i = 0; i < m_aFields.size(); ++i) {
        if (m_aFields[i] != nullptr)
            m_aFields[i]->SetText(std::to_string(ComponentOf(m_dwColor, kFieldComponents[i])));
    }
}

bool CSelectColorWnd::Show(IPageHost& host, Colour& colour) {
    return Show(host, host.OwnerWindow(), colour);
}

bool CSelectColorWnd::Show(IPageHost& host, sys::WindowHandle owner, Colour& colour) {
    OverlayScope overlay(host);
    CSelectColorWnd picker(ToSkinColor(colour));
    // A zero result means no window was made; the overlay scope still ends on return.
    if (picker.Create(owner, "SelectColorWnd", skin::UI_WNDSTYLE_DIALOG, skin::WS_EX_TOOLWINDOW, 0,
                      0, 0, 0) == 0)
        return false;
    picker.CenterWindow();
    if (picker.ShowModal() != skin::IDOK)
        return false;
    colour = ToProfileColor(picker.GetColor());
    return true;
}

}  // namespace quillon::pages
