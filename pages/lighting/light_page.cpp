/*
 * Connects the lighting layout's controls to the active profile in both directions. Init stores
 * the host and the data and looks up the controls once. RefreshFromProfile pushes the profile into
 * them with silent selections, while the notification handlers write user changes back into the
 * profile and refresh the views that show them. ShowModeControls, driven by the fixed mode table,
 * decides which setting containers are visible. Control pointers are null when the layout lacks
 * them, so uses check first.
 */
#include "pages/lighting/light_page.h"

#include <algorithm>
#include <string>

#include "pages/common/find_control.h"
#include "pages/common/select_color_wnd.h"
#include "platform/system/debug_output.h"

namespace quillon::pages {
namespace {

// Which containers each mode uses: brightness, breathing (speed), colour, length.
constexpr std::array<ModeContainers, kLightModes> kModeContainers = {{
    {false, false, false, false},  // 0 off
    {true, false, true, false},    // 1
    {false, true, true, false},    // 2
    {true, true, false, false},    // 3
    {true, true, false, false},    // 4
    {true, false, true, false},    // 5
    {false, false, true, true},    // 6
    {false, false, true, true},    // 7
    {true, false, true, false},    // 8
    {true, true, true, false},     // 9
    {true, true, false, false},    // 10
    {true, false, false, false},   // 11
}};

constexpr std::array<std::string_view, 3> kFieldNames = {"r_edit", "g_edit", "b_edit"};
constexpr std::array<Component, 3> kFieldComponents = {Component::kRed, Component::kGreen,
                                                       Component::kBlue};

// Looks up a control by name and type and traces a missing one, so a broken layout shows in the
// debug output while the page runs on with a null pointer.
template <class T>
T* Find(skin::CPaintManagerUI& pm, std::string_view name) {
    T* control = pm.FindControlAs<T>(name);
    if (control == nullptr)
        sys::DebugTrace("light.xml lacks the control %s\n", std::string(name).c_str());
    return control;
}

void SetVisible(skin::CControlUI* control, bool visible) {
    if (control != nullptr)
        control->SetVisible(visible);
}

void SetValue(skin::CSliderUI* slider, int value) {
    if (slider != nullptr)
        slider->SetValue(value);
}

// Position of the sender among the options, or -1; a null sender never matches, even a slot that
// is still null.
template <std::size_t N>
int IndexOf(const std::array<skin::COptionUI*, N>& options, const skin::CControlUI* sender) {
    for (std::size_t i = 0; i < N; ++i) {
        if (sender != nullptr && options[i] == sender)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// Modes out of range, negative or 12 and above, get all-false containers, which ShowModeControls
// treats as a mode without settings.
ModeContainers ModeContainersFor(int lightMode) {
    if (lightMode < 0 || lightMode >= kLightModes)
        return {};
    return kModeContainers[static_cast<std::size_t>(lightMode)];
}

// Each notification kind goes to one handler; the handlers then pick the control by comparing the
// sender.
CLightPage::CLightPage() {
    OnNotify("click", [this](skin::TNotifyUI& msg) { OnClick(msg); });
    OnNotify("selectchanged", [this](skin::TNotifyUI& msg) { OnSelectChanged(msg); });
    OnNotify("valuechanged", [this](skin::TNotifyUI& msg) { OnValueChanged(msg); });
    OnNotify("colorchanged", [this](skin::TNotifyUI& msg) { OnColorChanged(msg); });
    OnNotify("colorchangedbuttonup", [this](skin::TNotifyUI& msg) { OnColorChangedButtonUp(msg); });
    OnNotify("textchanged", [this](skin::TNotifyUI& msg) { OnTextChanged(msg); });
}

// Handlers dereference m_pData without checking, so Init must run before any notification.
void CLightPage::Init(IPageHost& host, ProgramData& data) {
    m_pHost = &host;
    m_pData = &data;
    FindControls();
}

void CLightPage::FindControls() {
    skin::CPaintManagerUI& pm = m_pHost->PaintManager();
    // Names are numbered from 1 while slots start at 0, so "light_mode_option_1" fills slot 0.
    for (int n = 1; n <= kLightModes; ++n)
        m_aModes[n - 1] = Find<skin::COptionUI>(pm, NumberedName("light_mode_option_%d", n));
    for (int n = 1; n <= kColorModes; ++n)
        m_aColorModes[n - 1] = Find<skin::COptionUI>(pm, NumberedName("option_color_mode_%d", n));
    m_pBrightnessVer = Find<skin::CControlUI>(pm, "brightness_ver");
    m_pBreathingVer = Find<skin::CControlUI>(pm, "breathing_ver");
    m_pColorVer = Find<skin::CControlUI>(pm, "color_ver");
    m_pLengthVer = Find<skin::CControlUI>(pm, "length_ver");
    // Found without the tracing helper, so their absence stays silent.
    m_pNoSettings = pm.FindControl("light_no_settings_lbl");
    m_pOwnColors = pm.FindControl("light_own_colors_ver");
    m_pBrightness = Find<skin::CSliderUI>(pm, "brightness_slider");
    m_pSpeed = Find<skin::CSliderUI>(pm, "frequency_slider");
    m_pLength = Find<skin::CSliderUI>(pm, "length_slider");
    m_pSwatch = Find<skin::CControlUI>(pm, "current_color_control");
    m_pPalette = Find<skin::CColorPaletteUI>(pm, "select_color_Pallet");
    for (std::size_t i = 0; i < kFieldNames.size(); ++i)
        m_aFields[i] = Find<skin::CEditUI>(pm, kFieldNames[i]);
    m_pFixColor = Find<skin::CButtonUI>(pm, "btn_fix_color");
    for (int n = 1; n <= static_cast<int>(kStageCount); ++n)
        m_aCycleColors[n - 1] = Find<skin::CButtonUI>(pm, NumberedName("btn_cycle_color_%d", n));
}

// ---- profile -> controls ---------------------------------------------------------

void CLightPage::RefreshFromProfile() {
    if (m_pData == nullptr)
        return;
    const ProfileData& profile = m_pData->ActiveProfile();
    // Silent selections: showing the profile never writes it. A mode the
    // page does not know leaves the options as they were; its containers
    // are all hidden below.
    if (profile.lightMode >= 0 && profile.lightMode < kLightModes && m_aModes[profile.lightMode])
        m_aModes[profile.lightMode]->Selected(true, false);
    SetValue(m_pBrightness, profile.lightBrightness);
    SetValue(m_pSpeed, profile.lightSpeed);
    SetValue(m_pLength, profile.lightLength);
    ShowLightColor(profile.lightColor);
    // Colour mode 0 is the single colour; the mouse takes any other value as
    // the colour cycle.
    if (skin::COptionUI* mode = m_aColorModes[profile.colorMode == 0 ? 0 : 1])
        mode->Selected(true, false);
    // Button k shows cycle colour k.
    for (std::size_t k = 0; k < m_aCycleColors.size(); ++k)
        ShowButtonColour(m_aCycleColors[k], profile.cycleColors[k]);
    // Run last, so the containers match the stored mode even when its option could not be
    // selected.
    ShowModeControls(profile.lightMode);
}

void CLightPage::ShowModeControls(int lightMode) {
    // Mode 3 shows brightness and breathing; with no colour container and a non-empty set, the
    // own-colours note appears. Mode 0 or an unknown mode equals the empty set, so only the
    // no-settings note shows.
    const ModeContainers shown = ModeContainersFor(lightMode);
    SetVisible(m_pBrightnessVer, shown.brightness);
    SetVisible(m_pBreathingVer, shown.breathing);
    SetVisible(m_pColorVer, shown.color);
    SetVisible(m_pLengthVer, shown.length);
    const bool nothing = shown == ModeContainers{};
    SetVisible(m_pNoSettings, nothing);
    SetVisible(m_pOwnColors, !shown.color && !nothing);
}

void CLightPage::ShowLightColor(Colour colour) {
    // The profile colour is converted once for the palette and the preview; the button takes the
    // profile form and converts it itself.
    const skin::Color shown = ToSkinColor(colour);
    if (m_pPalette != nullptr)
        m_pPalette->SetSelectColor(shown);
    ShowPreview(shown);
    ShowButtonColour(m_pFixColor, colour);
}

void CLightPage::ShowPreview(skin::Color color) {
    // Alpha is forced opaque for the swatch only; the fields read just the colour components.
    if (m_pSwatch != nullptr)
        m_pSwatch->SetBkColor(color | 0xFF000000u);
    ShowFields(color);
}

void CLightPage::ShowFields(skin::Color color) {
    for (std::size_t i = 0; i < m_aFields.size(); ++i) {
        if (m_aFields[i] != nullptr)
            m_aFields[i]->SetText(std::to_string(ComponentOf(color, kFieldComponents[i])));
    }
}

void CLightPage::ShowButtonColour(skin::CButtonUI* button, Colour colour) {
    if (button == nullptr)
        return;
    // The colour is the button: it stays the same under the pointer.
    const skin::Color shown = ToSkinColor(colour);
    button->SetBkColor(shown);
    button->SetHotBkColor(shown);
    button->SetPushedBkColor(shown);
}

// ---- user -> profile -------------------------------------------------------------

void CLightPage::OnClick(skin::TNotifyUI& msg) {
    if (msg.pSender == nullptr)
        return;
    if (msg.pSender == m_pFixColor) {
        Colour colour = m_pData->ActiveProfile().lightColor;
        // Cancel or a failed picker leaves the profile untouched.
        if (!CSelectColorWnd::Show(*m_pHost, colour))
            return;
        // Looked up again: the picker ran a message loop. Every place that
        // shows the single colour follows, so what is shown is what is sent.
        m_pData->ActiveProfile().lightColor = colour;
        ShowLightColor(colour);
        return;
    }
    // Any other sender is looked for among the cycle buttons; a click on neither is ignored.
    const auto cycle = std::find(m_aCycleColors.begin(), m_aCycleColors.end(), msg.pSender);
    if (cycle == m_aCycleColors.end())
        return;
    // The offset from the array start is the stage index, so the third button gives k = 2.
    const auto k = static_cast<std::size_t>(cycle - m_aCycleColors.begin());
    Colour colour = m_pData->ActiveProfile().cycleColors[k];
    if (!CSelectColorWnd::Show(*m_pHost, colour))
        return;
    // Written back through a fresh lookup, as with the single colour, and only that one button is
    // repainted.
    m_pData->ActiveProfile().cycleColors[k] = colour;
    ShowButtonColour(*cycle, colour);
}

void CLightPage::OnSelectChanged(skin::TNotifyUI& msg) {
    // Mode options are tried first; a sender found there never reaches the colour-mode check.
    ProfileData& profile = m_pData->ActiveProfile();
    if (const int mode = IndexOf(m_aModes, msg.pSender); mode >= 0) {
        // The option's position is the stored mode, so the fifth option stores 4.
        profile.lightMode = mode;
        ShowModeControls(mode);
        return;
    }
    // The first colour-mode option stores 0 (single colour), the second stores 1.
    if (const int colorMode = IndexOf(m_aColorModes, msg.pSender); colorMode >= 0)
        profile.colorMode = colorMode;
}

void CLightPage::OnValueChanged(skin::TNotifyUI& msg) {
    // Senders that are not sliders fail the cast; sliders other than the three known ones change
    // nothing.
    auto* slider = dynamic_cast<skin::CSliderUI*>(msg.pSender);
    if (slider == nullptr)
        return;
    ProfileData& profile = m_pData->ActiveProfile();
    if (slider == m_pBrightness)
        profile.lightBrightness = slider->GetValue();
    else if (slider == m_pSpeed)
        profile.lightSpeed = slider->GetValue();
    else if (slider == m_pLength)
        profile.lightLength = slider->GetValue();
}

void CLightPage::OnColorChanged(skin::TNotifyUI& msg) {
    if (msg.pSender == nullptr || msg.pSender != m_pPalette)
        return;
    // During a drag only the preview follows; the profile and the single-colour button wait for
    // the button-up notification.
    ShowPreview(m_pPalette->GetSelectColor());
}

void CLightPage::OnColorChangedButtonUp(skin::TNotifyUI& msg) {
    if (msg.pSender == nullptr || msg.pSender != m_pPalette)
        return;
    // Here the choice is taken: the profile colour, the preview and the single-colour button
    // follow, and the palette already holds it.
    const Colour colour = ToProfileColor(m_pPalette->GetSelectColor());
    m_pData->ActiveProfile().lightColor = colour;
    ShowPreview(m_pPalette->GetSelectColor());
    ShowButtonColour(m_pFixColor, colour);
}

void CLightPage::OnTextChanged(skin::TNotifyUI& msg) {
    for (std::size_t i = 0; i < m_aFields.size(); ++i) {
        skin::CEditUI* field = m_aFields[i];
        if (field == nullptr || msg.pSender != field)
            continue;
        const ComponentEntry entry = ReadComponentField(field->GetText());
        if (entry.rewrite)
            field->SetText(*entry.rewrite);
        ProfileData& profile = m_pData->ActiveProfile();
        // Starts from the stored colour so the other two components keep their values; typing 255
        // in the green field changes only green.
        const skin::Color color =
            WithComponent(ToSkinColor(profile.lightColor), kFieldComponents[i], entry.value);
        profile.lightColor = ToProfileColor(color);
        // Palette and swatch follow, but the number fields are not rewritten, so the text being
        // typed stays as it is.
        if (m_pPalette != nullptr)
            m_pPalette->SetSelectColor(color);
        if (m_pSwatch != nullptr)
            m_pSwatch->SetBkColor(color);
        // Reads the colour back from the profile, so the button shows exactly what was stored.
        ShowButtonColour(m_pFixColor, profile.lightColor);
        return;
    }
}

}  // namespace quillon::pages
