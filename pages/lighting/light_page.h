#pragma once
// CLightPage (virtual window "LightPage", layout "light.xml"): the lighting
// mode, brightness, speed, length, colour mode, the single colour and the
// eight cycle colours. A notification pump embedded in the main window: the
// controls of its layout carry virtualwnd="LightPage", so their
// notifications come here.
//
// Notifications: "click" ("btn_fix_color", "btn_cycle_color_%d"),
// "selectchanged" (mode and colour-mode options), "valuechanged" (sliders),
// "colorchanged" (palette: preview only), "colorchangedbuttonup" (palette:
// taken), "textchanged" ("r_edit", "g_edit", "b_edit").
// Profile fields written (active profile only, nothing is sent): lightMode,
// lightBrightness, lightSpeed, lightLength, colorMode, lightColor,
// cycleColors.

#include <array>
#include <cstdint>
#include <string_view>

#include "data/profile_data.h"
#include "pages/common/colour.h"
#include "pages/common/page_host.h"
#include "pages/common/program_data.h"
#include "platform/skin/color_palette.h"
#include "platform/skin/edit.h"
#include "platform/skin/label.h"
#include "platform/skin/notify_pump.h"
#include "platform/skin/slider.h"

namespace quillon::pages {

inline constexpr int kLightModes = 12;
inline constexpr int kColorModes = 2;

// The containers a lighting mode uses; a mode outside 0-11 uses none.
struct ModeContainers {
    bool brightness = false;  // "brightness_ver"
    bool breathing = false;   // "breathing_ver" (speed)
    bool color = false;       // "color_ver"
    bool length = false;      // "length_ver"
    friend bool operator==(const ModeContainers&, const ModeContainers&) = default;
};
ModeContainers ModeContainersFor(int lightMode);

class CLightPage : public skin::CNotifyPump {
  public:
    static constexpr std::string_view kVirtualWnd = "LightPage";

    CLightPage();

    // Takes the main window's services and the shared data; runs once at
    // start-up, after the main window's controls exist.
    void Init(IPageHost& host, ProgramData& data);
    // Shows the active profile; writes nothing.
    void RefreshFromProfile();
    // Shows the containers that `lightMode` uses and hides the others.
    void ShowModeControls(int lightMode);

  private:
    void FindControls();

    void OnClick(skin::TNotifyUI& msg);
    void OnSelectChanged(skin::TNotifyUI& msg);
    void OnValueChanged(skin::TNotifyUI& msg);
    void OnColorChanged(skin::TNotifyUI& msg);
    void OnColorChangedButtonUp(skin::TNotifyUI& msg);
    void OnTextChanged(skin::TNotifyUI& msg);

    // `lightColor` everywhere it shows: swatch, palette, number fields and
    // the single-colour button.
    void ShowLightColor(Colour colour);
    // A colour in the swatch and the number fields only (the palette preview).
    void ShowPreview(skin::Color color);
    void ShowFields(skin::Color color);
    void ShowButtonColour(skin::CButtonUI* button, Colour colour);

    IPageHost* m_pHost = nullptr;
    ProgramData* m_pData = nullptr;

    std::array<skin::COptionUI*, kLightModes> m_aModes{};
    std::array<skin::COptionUI*, kColorModes> m_aColorModes{};
    skin::CControlUI* m_pBrightnessVer = nullptr;
    skin::CControlUI* m_pBreathingVer = nullptr;
    skin::CControlUI* m_pColorVer = nullptr;
    skin::CControlUI* m_pLengthVer = nullptr;
    skin::CControlUI* m_pNoSettings = nullptr;  // notes only: the mode has no settings,
    skin::CControlUI* m_pOwnColors = nullptr;   // or no colours of its own
    skin::CSliderUI* m_pBrightness = nullptr;
    skin::CSliderUI* m_pSpeed = nullptr;
    skin::CSliderUI* m_pLength = nullptr;
    skin::CControlUI* m_pSwatch = nullptr;
    skin::CColorPaletteUI* m_pPalette = nullptr;
    // Red, green, blue.
    std::array<skin::CEditUI*, 3> m_aFields{};
    skin::CButtonUI* m_pFixColor = nullptr;
    std::array<skin::CButtonUI*, kStageCount> m_aCycleColors{};
};

}  // namespace quillon::pages
