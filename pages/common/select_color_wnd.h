#pragma once
// CSelectColorWnd ("selectcolor.xml", class "SelectColorWnd"): the modal
// colour picker. The user picks in the palette "color_Pallet" or types red,
// green and blue into "r_edit", "g_edit" and "b_edit"; the swatch
// "current_color_control" shows the choice. "ok_btn" closes with 1, "cancel_btn"
// and "exit_btn" (and the window system) with 0.
//
// Notifications: "click", "colorchanged", "colorchangedbuttonup", "textchanged".
// The colour is kept in the skin's form 0xFFRRGGBB; Show converts from and to
// the profile form for its callers.

#include <array>
#include <string>
#include <string_view>

#include "data/profile_data.h"
#include "pages/common/colour.h"
#include "pages/common/page_host.h"
#include "platform/skin/color_palette.h"
#include "platform/skin/edit.h"
#include "platform/skin/window_impl_base.h"

namespace quillon::pages {

class CSelectColorWnd : public skin::WindowImplBase {
  public:
    // `color` in skin form; its alpha is ignored (the picker's is always 0xFF).
    explicit CSelectColorWnd(skin::Color color);

    std::string_view GetWindowClassName() const override { return "SelectColorWnd"; }
    std::string GetSkinFile() override { return "selectcolor.xml"; }
    void InitWindow() override;
    void OnClick(skin::TNotifyUI& msg) override;
    // The object lives on the caller's stack and outlives its window.
    void OnFinalMessage(sys::WindowHandle) override {}

    // The colour as it stands (the caller reads it after OK).
    skin::Color GetColor() const { return m_dwColor; }

    // Opens the picker with `colour` (profile form, 0x00BBGGRR) over the host's
    // window, modal and centred, with the host's overlay shown until it closes.
    // OK: `colour` takes the choice and the result is true; otherwise `colour`
    // is left as it was.
    static bool Show(IPageHost& host, Colour& colour);
    // The same, owned by another dialog of the host (the recoil picker).
    static bool Show(IPageHost& host, sys::WindowHandle owner, Colour& colour);

  private:
    void OnPaletteChanged(skin::TNotifyUI& msg);
    void OnTextChanged(skin::TNotifyUI& msg);
    // Shows `m_dwColor` in the swatch, and in the palette and the fields as asked.
    void ShowColor(bool palette, bool fields);

    skin::Color m_dwColor;
    skin::CColorPaletteUI* m_pPalette = nullptr;
    skin::CControlUI* m_pSwatch = nullptr;
    // Red, green, blue.
    std::array<skin::CEditUI*, 3> m_aFields{};
};

}  // namespace quillon::pages
