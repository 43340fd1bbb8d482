#pragma once
// CSelectGunWnd ("selectgun.xml", class "SelectGunWnd"): the modal picker of
// the recoil pattern a button applies, how it repeats, and the colour that
// goes with it. Folders in "gun_combo", the chosen folder's patterns in
// "gun_list", the colour on "btn_gun_color" (a click opens the colour picker
// over this dialog); the rest as CLibraryPickerWnd says. The pattern library
// is read, never changed.

#include "pages/buttons/library_picker_wnd.h"

namespace quillon::pages {

// The pattern picker's result: the pattern, its repeat mode and its colour
// (profile form 0x00BBGGRR).
struct GunChoice {
    LibraryChoice pattern;
    Colour colour = 0x000000FF;
};

class CSelectGunWnd : public CLibraryPickerWnd {
  public:
    CSelectGunWnd(IPageHost& host, const GunList& guns, GunChoice choice);

    std::string_view GetWindowClassName() const override { return "SelectGunWnd"; }
    std::string GetSkinFile() override { return "selectgun.xml"; }
    void InitWindow() override;
    void OnClick(skin::TNotifyUI& msg) override;

    Colour GetColour() const { return m_colour; }

    // Runs the picker over the host's window with the button's `choice`; OK:
    // `choice` takes the result and the answer is true.
    static bool Show(IPageHost& host, const GunList& guns, GunChoice& choice);

  private:
    void ChooseColour();

    IPageHost& m_host;
    Colour m_colour;
    skin::CControlUI* m_pColourButton = nullptr;
};

}  // namespace quillon::pages
