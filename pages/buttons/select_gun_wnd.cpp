/*
 * Adds a colour to the shared pattern picker. The colour starts from the button's choice and is
 * shown on the colour button. It can be replaced through the colour dialog and is written back
 * with the pattern only on OK.
 */
#include "pages/buttons/select_gun_wnd.h"

#include "pages/common/colour.h"
#include "pages/common/select_color_wnd.h"

namespace quillon::pages {

// The high byte is cleared so the colour is kept in the 0x00BBGGRR form.
CSelectGunWnd::CSelectGunWnd(IPageHost& host, const GunList& guns, GunChoice choice)
    : CLibraryPickerWnd(PickerEntries(guns), choice.pattern, "gun_combo", "gun_list",
                        "picker_no_guns_text"),
      m_host(host),
      m_colour(choice.colour & 0x00FFFFFFu) {}

void CSelectGunWnd::InitWindow() {
    CLibraryPickerWnd::InitWindow();
    m_pColourButton = m_pm.FindControl("btn_gun_color");
    if (m_pColourButton != nullptr)
        m_pColourButton->SetBkColor(ToSkinColor(m_colour));
}

void CSelectGunWnd::OnClick(skin::TNotifyUI& msg) {
    if (msg.pSender == m_pColourButton && m_pColourButton != nullptr) {
        ChooseColour();
        return;
    }
    CLibraryPickerWnd::OnClick(msg);
}

void CSelectGunWnd::ChooseColour() {
    // The colour dialog edits a copy, so cancelling it leaves m_colour and the button untouched.
    Colour colour = m_colour;
    if (!CSelectColorWnd::Show(m_host, GetHWND(), colour))
        return;
    m_colour = colour;
    m_pColourButton->SetBkColor(ToSkinColor(m_colour));
}

bool CSelectGunWnd::Show(IPageHost& host, const GunList& guns, GunChoice& choice) {
    CSelectGunWnd picker(host, guns, choice);
    if (!Run(host, picker))
        return false;
    choice.pattern = picker.Choice();
    choice.colour = picker.GetColour();
    return true;
}

}  // namespace quillon::pages
