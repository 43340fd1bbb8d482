/*
 * Connects the performance layout's controls to the active profile in both directions. Init runs
 * once and looks up every control by name. A missing control is only traced and left null, and
 * every setter here tolerates that. Init then fits the stage sliders and the lift-off slider to
 * the configured sensor and range. RefreshFromProfile pushes the active profile into the controls
 * with silent selections, while the handlers registered in the constructor write user changes back
 * into the active profile and update only the rows and labels they affect. Per-stage controls live
 * in StageRow entries, so events are mapped back to a stage index by pointer comparison.
 */
#include "pages/performance/performance_page.h"

#include <algorithm>

#include "data/sensors.h"
#include "pages/common/colour.h"
#include "pages/common/find_control.h"
#include "pages/common/select_color_wnd.h"
#include "platform/system/debug_output.h"

namespace quillon::pages {
namespace {

// Stage arrays and layout names are sized by kStageCount; it is kept as an int so it can bound the
// loops and clamps below without casts.
constexpr int kMaxStages = static_cast<int>(kStageCount);
// The report-rate option sent for a stored rate outside 0-3 (rate code 2).
constexpr int kFallbackReportRate = 2;
// liftOffLevel indexes the eight configured distance values.
constexpr int kMaxLiftOffLevel = 7;

// Looks a control up by its layout name; a missing control is only traced, and the null it returns
// is passed on, so each helper below checks for null before use.
template <class T>
T* Find(skin::CPaintManagerUI& pm, const std::string& name) {
    T* control = pm.FindControlAs<T>(name);
    if (control == nullptr)
        sys::DebugTrace("performance.xml lacks the control %s\n", name.c_str());
    return control;
}

// These null-tolerant wrappers turn a call on a control absent from the layout into a no-op.
void SetRange(skin::CSliderUI* slider, int min, int max) {
    if (slider == nullptr)
        return;
    slider->SetMinValue(min);
    slider->SetMaxValue(max);
}

void SetValue(skin::CSliderUI* slider, int value) {
    if (slider != nullptr)
        slider->SetValue(value);
}

// Called only when showing stored values; the false argument matches the one the silent option
// selections in this file pass.
void SetCheck(skin::CCheckBoxUI* box, bool check) {
    if (box != nullptr)
        box->SetCheck(check, false);
}

void SetText(skin::CLabelUI* label, std::string_view text) {
    if (label != nullptr)
        label->SetText(text);
}

void SetVisible(skin::CControlUI* control, bool visible) {
    if (control != nullptr)
        control->SetVisible(visible);
}

}  // namespace

// Item i of the combo means i + 1 stages, and the current stage is pulled into 0 .. item: current
// stage 5 with item 2 gives {3, 2}, while current stage 1 with item 2 stays 1.
StageCountChoice ChooseStageCount(int currentStage, int item) {
    return {item + 1, std::clamp(currentStage, 0, item)};
}

// A stored 0 shows as 1 and anything above kMaxStages shows as kMaxStages, so the combo index
// count - 1 is always valid.
int ShownStageCount(int stageCount) {
    return std::clamp(stageCount, 1, kMaxStages);
}

// Clamped against the shown count, not the stored one: stageCount 4 with currentStage 6 shows
// stage 3, and stageCount 0 becomes a count of 1, so any stage shows as 0.
int ShownStage(int currentStage, int stageCount) {
    return std::clamp(currentStage, 0, ShownStageCount(stageCount) - 1);
}

// The result always indexes m_aRates: 1 stays 1, while -1 or 4 become kFallbackReportRate.
int ShownReportRate(int reportRate) {
    return reportRate >= 0 && reportRate < kReportRateOptions ? reportRate : kFallbackReportRate;
}

// For example 12 gives "12 ms".
std::string KeyResponseText(int milliseconds) {
    return std::to_string(milliseconds) + " ms";
}

// Each notification type goes to one handler; the two slider notifications share OnValueChanged
// and differ only in the dragging flag passed.
CPerformancePage::CPerformancePage() {
    OnNotify("click", [this](skin::TNotifyUI& msg) { OnClick(msg); });
    OnNotify("selectchanged", [this](skin::TNotifyUI& msg) { OnSelectChanged(msg); });
    OnNotify("valuechanged", [this](skin::TNotifyUI& msg) { OnValueChanged(msg, false); });
    OnNotify("movevaluechanged", [this](skin::TNotifyUI& msg) { OnValueChanged(msg, true); });
    OnNotify("checkclick", [this](skin::TNotifyUI& msg) { OnCheckClick(msg); });
    OnNotify("itemselect", [this](skin::TNotifyUI& msg) { OnItemSelect(msg); });
}

// Order matters: FindControls must fill the control pointers before the set-up steps use them, and
// m_pData must be set before those steps read the configuration.
void CPerformancePage::Init(IPageHost& host, ProgramData& data) {
    m_pHost = &host;
    m_pData = &data;
    FindControls();
    SetUpStageSliders();
    SetUpLiftOff();
    SetUpDesktopHints();
}

// Layout names are numbered from 1 while the arrays are indexed from 0, so control n lands at
// index n - 1; "mouse_dpi_btn_3" becomes m_aStages[2].button.
void CPerformancePage::FindControls() {
    skin::CPaintManagerUI& pm = m_pHost->PaintManager();
    for (int n = 1; n <= kReportRateOptions; ++n)
        m_aRates[n - 1] = Find<skin::COptionUI>(pm, NumberedName("prate_%d_option", n));
    for (int n = 1; n <= kMaxStages; ++n) {
        StageRow& row = m_aStages[n - 1];
        row.row = Find<skin::CControlUI>(pm, NumberedName("dpi_setting_ver_%d", n));
        row.button = Find<skin::COptionUI>(pm, NumberedName("mouse_dpi_btn_%d", n));
        row.value = Find<skin::CLabelUI>(pm, NumberedName("mouse_dpi_value_%d", n));
        row.slider = Find<skin::CSliderUI>(pm, NumberedName("mouse_dpi%d_slider", n));
        row.minLabel = Find<skin::CLabelUI>(pm, NumberedName("label_dpi_left_%d", n));
        row.maxLabel = Find<skin::CLabelUI>(pm, NumberedName("label_dpi_right_%d", n));
        row.colour = Find<skin::CButtonUI>(pm, NumberedName("mouse_dpi_color%d", n));
    }
    m_pStageCount = Find<skin::CComboUI>(pm, "max_dpi_combo");
    m_pPointerSpeed = Find<skin::CSliderUI>(pm, "mouse_move_speed_slider");
    m_pScrollLines = Find<skin::CSliderUI>(pm, "scroll_speed_slider");
    m_pDoubleClick = Find<skin::CSliderUI>(pm, "double_click_speed_slider");
    m_pEnhance = Find<skin::CCheckBoxUI>(pm, "enhance_pointer_checkbox");
    m_pOnePage = Find<skin::CCheckBoxUI>(pm, "one_page_checkbox");
    m_pLiftOff = Find<skin::CSliderUI>(pm, "lift_of_distance_slider");
    m_pLiftOffRow = Find<skin::CControlUI>(pm, "lift_of_distance_ver");
    m_pDistance = Find<skin::CCheckBoxUI>(pm, "distance_checkbox");
    m_pDistanceSliderRow = Find<skin::CControlUI>(pm, "distance_slider_ver");
    m_pKeyResponse = Find<skin::CSliderUI>(pm, "key_response_slider");
    m_pKeyResponseLabel = Find<skin::CLabelUI>(pm, "label_key_respsonse");
}

// Every stage slider gets the same range and end labels, taken from the configured sensor.
void CPerformancePage::SetUpStageSliders() {
    // A sensor outside the table keeps the layout's range and labels.
    const std::optional<StageSliderRange> range = StageSlider(m_pData->config.sensor);
    if (!range)
        return;
    for (StageRow& row : m_aStages) {
        SetRange(row.slider, range->min, range->max);
        SetText(row.minLabel, range->minLabel);
        SetText(row.maxLabel, range->maxLabel);
    }
}

// The lift-off row appears only when the configuration's distance is non-zero; each end of the
// slider range is clamped into 0 .. kMaxLiftOffLevel, so a configured max of 10 becomes 7 and a
// min of -1 becomes 0.
void CPerformancePage::SetUpLiftOff() {
    const AppConfig& config = m_pData->config;
    SetVisible(m_pLiftOffRow, config.distance != 0);
    // Only the eight configured distance values can be sent; a level beyond
    // them would quietly send 0.
    SetRange(m_pLiftOff, std::clamp(config.distanceMin, 0, kMaxLiftOffLevel),
             std::clamp(config.distanceMax, 0, kMaxLiftOffLevel));
}

// A capability flag that is set hides its label and a clear one shows it; the labels are looked up
// here by name rather than kept, as nothing else in this page uses them.
void CPerformancePage::SetUpDesktopHints() {
    const sys::PointerCapabilities& desktop = m_pData->desktopPointer;
    const std::pair<const char*, bool> hints[] = {
        {"pointer_speed_desktop_lbl", desktop.speed},
        {"enhance_pointer_desktop_lbl", desktop.acceleration},
        {"scroll_lines_desktop_lbl", desktop.wheelLines},
        {"one_page_desktop_lbl", desktop.wheelPage},
        {"double_click_desktop_lbl", desktop.doubleClickTime},
    };
    for (const auto& [name, taken] : hints)
        SetVisible(Find<skin::CControlUI>(m_pHost->PaintManager(), name), !taken);
}

// ---- profile -> controls ---------------------------------------------------------

void CPerformancePage::RefreshFromProfile() {
    // Nothing can be shown before Init has set m_pData.
    if (m_pData == nullptr)
        return;
    const ProfileData& profile = m_pData->ActiveProfile();
    // The shown count drives the combo, the visible rows and the bound on the selected stage, so a
    // damaged stageCount cannot index past the arrays.
    const int count = ShownStageCount(profile.stageCount);
    // Silent selections: showing the profile never writes it.
    if (m_pStageCount != nullptr)
        m_pStageCount->SelectItem(count - 1, false, false);
    ShowStageRows(count);
    // ShownReportRate always returns an index into m_aRates; an option missing from the layout is
    // simply skipped.
    if (skin::COptionUI* rate = m_aRates[ShownReportRate(profile.reportRate)])
        rate->Selected(true, false);
    if (skin::COptionUI* stage = m_aStages[ShownStage(profile.currentStage, count)].button)
        stage->Selected(true, false);
    // All stages are filled, hidden ones too, so raising the stage count later reveals rows that
    // already hold the profile's values.
    for (int i = 0; i < kMaxStages; ++i) {
        SetValue(m_aStages[i].slider, profile.stageDpi[i]);
        ShowStageValue(i, profile.stageDpi[i]);
        ShowStageColour(i, profile.stageColors[i]);
    }
    SetValue(m_pPointerSpeed, profile.pointerSpeed);
    SetValue(m_pScrollLines, profile.scrollLines);
    SetValue(m_pDoubleClick, profile.doubleClickSpeed);
    SetCheck(m_pEnhance, profile.enhancePrecision != 0);
    SetCheck(m_pOnePage, profile.onePageScroll != 0);
    // The lift-off value is set whatever the distance option, so checking the option later finds
    // this level on the slider.
    SetValue(m_pLiftOff, profile.liftOffLevel);
    SetCheck(m_pDistance, profile.distanceOption != 0);
    ShowDistanceSlider(profile.distanceOption != 0);
    SetValue(m_pKeyResponse, profile.keyResponse);
    ShowKeyResponse(profile.keyResponse);
}

// Rejects a stage outside 0 .. kMaxStages - 1 or a missing button rather than indexing past
// m_aStages.
void CPerformancePage::SelectStageButton(int stage) {
    if (stage < 0 || stage >= kMaxStages || m_aStages[stage].button == nullptr)
        return;
    m_aStages[stage].button->Selected(true, false);
}

// The same guard for the report-rate options, 0 .. kReportRateOptions - 1.
void CPerformancePage::SelectReportRateOption(int option) {
    if (option < 0 || option >= kReportRateOptions || m_aRates[option] == nullptr)
        return;
    m_aRates[option]->Selected(true, false);
}

// Rows 0 .. count - 1 are shown and the rest hidden; with count 3, rows 3 onward disappear while
// their slider values are kept.
void CPerformancePage::ShowStageRows(int count) {
    for (int i = 0; i < kMaxStages; ++i)
        SetVisible(m_aStages[i].row, i < count);
}

// The label text is formatted for the configured sensor by FormatStageDpi rather than printed
// directly.
void CPerformancePage::ShowStageValue(int stage, int value) {
    SetText(m_aStages[stage].value, FormatStageDpi(m_pData->config.sensor, value));
}

void CPerformancePage::ShowStageColour(int stage, Colour colour) {
    skin::CButtonUI* button = m_aStages[stage].colour;
    if (button == nullptr)
        return;
    // The colour is the button: it stays the same under the pointer.
    const skin::Color shown = ToSkinColor(colour);
    button->SetBkColor(shown);
    button->SetHotBkColor(shown);
    button->SetPushedBkColor(shown);
}

void CPerformancePage::ShowKeyResponse(int milliseconds) {
    SetText(m_pKeyResponseLabel, KeyResponseText(milliseconds));
}

void CPerformancePage::ShowDistanceSlider(bool show) {
    SetVisible(m_pDistanceSliderRow, show);
}

// ---- user -> profile -------------------------------------------------------------

void CPerformancePage::OnClick(skin::TNotifyUI& msg) {
    // Only the stage colour buttons react to clicks; any other sender maps to -1 and is ignored.
    const int stage = StageOfColour(msg.pSender);
    if (stage >= 0)
        ChooseStageColour(stage);
}

// The picker edits a copy of the stored colour; when it returns false nothing is written or
// redrawn.
void CPerformancePage::ChooseStageColour(int stage) {
    Colour colour = m_pData->ActiveProfile().stageColors[stage];
    if (!CSelectColorWnd::Show(*m_pHost, colour))
        return;
    // Looked up again: the picker ran a message loop.
    m_pData->ActiveProfile().stageColors[stage] = colour;
    ShowStageColour(stage, colour);
}

// A report-rate option's position in m_aRates becomes the stored rate, and a stage button's index
// becomes the current stage; other senders change nothing.
void CPerformancePage::OnSelectChanged(skin::TNotifyUI& msg) {
    ProfileData& profile = m_pData->ActiveProfile();
    const auto rate = std::find(m_aRates.begin(), m_aRates.end(), msg.pSender);
    // The null test comes first because a control missing from the layout leaves a null in
    // m_aRates, which a null sender would otherwise match.
    if (msg.pSender != nullptr && rate != m_aRates.end()) {
        profile.reportRate = static_cast<std::int32_t>(rate - m_aRates.begin());
        return;
    }
    if (const int stage = StageOfButton(msg.pSender); stage >= 0)
        profile.currentStage = stage;
}

void CPerformancePage::OnValueChanged(skin::TNotifyUI& msg, bool dragging) {
    // Only sliders are handled; a notification from any other control type is dropped.
    auto* slider = dynamic_cast<skin::CSliderUI*>(msg.pSender);
    if (slider == nullptr)
        return;
    ProfileData& profile = m_pData->ActiveProfile();
    const int value = slider->GetValue();
    // The stage values and the key response follow the thumb; the desktop's
    // settings and the lift-off level are taken when it is let go.
    if (const int stage = StageOfSlider(slider); stage >= 0) {
        profile.stageDpi[stage] = value;
        ShowStageValue(stage, value);
    } else if (slider == m_pKeyResponse) {
        // keyResponse holds one byte, so only the low eight bits of the slider value are kept, and
        // the label shows that stored byte.
        profile.keyResponse = static_cast<std::uint8_t>(value & 0xFF);
        ShowKeyResponse(profile.keyResponse);
    } else if (dragging) {
        return;
    } else if (slider == m_pPointerSpeed) {
        profile.pointerSpeed = value;
    } else if (slider == m_pScrollLines) {
        profile.scrollLines = value;
    } else if (slider == m_pDoubleClick) {
        profile.doubleClickSpeed = value;
    } else if (slider == m_pLiftOff) {
        profile.liftOffLevel = value;
    }
}

void CPerformancePage::OnCheckClick(skin::TNotifyUI& msg) {
    auto* box = dynamic_cast<skin::CCheckBoxUI*>(msg.pSender);
    if (box == nullptr)
        return;
    ProfileData& profile = m_pData->ActiveProfile();
    // The profile stores each flag as the integer 0 or 1.
    const std::int32_t checked = box->GetCheck() ? 1 : 0;
    if (box == m_pEnhance) {
        profile.enhancePrecision = checked;
    } else if (box == m_pOnePage) {
        profile.onePageScroll = checked;
    } else if (box == m_pDistance) {
        profile.distanceOption = checked;
        // The distance slider row follows the check box at once.
        ShowDistanceSlider(checked != 0);
        // The slider shown must be what is sent: a stored level it cannot
        // show (a new profile's 16 sends no distance) becomes the one shown.
        if (checked != 0 && m_pLiftOff != nullptr && profile.liftOffLevel != m_pLiftOff->GetValue())
            profile.liftOffLevel = m_pLiftOff->GetValue();
    }
}

void CPerformancePage::OnItemSelect(skin::TNotifyUI& msg) {
    // Selections from any control other than the stage-count combo are ignored.
    if (msg.pSender == nullptr || msg.pSender != m_pStageCount)
        return;
    const int item = m_pStageCount->GetCurSel();
    // No selection (-1) or an item past the last stage is ignored.
    if (item < 0 || item >= kMaxStages)
        return;
    ProfileData& profile = m_pData->ActiveProfile();
    // With current stage 6 and item 3, the profile gets four stages and current stage 3, and the
    // stage-3 button is selected to match; a current stage already within the count is left alone,
    // and so is its button.
    const StageCountChoice choice = ChooseStageCount(profile.currentStage, item);
    // choice.stageCount lies in 1 .. kMaxStages here, so it fits the byte field.
    profile.stageCount = static_cast<std::uint8_t>(choice.stageCount);
    if (choice.currentStage != profile.currentStage) {
        profile.currentStage = choice.currentStage;
        SelectStageButton(choice.currentStage);
    }
    ShowStageRows(choice.stageCount);
}

// A linear search over the stage rows; a null sender never matches, even though missing controls
// leave nulls in the rows.
int CPerformancePage::StageOfButton(const skin::CControlUI* sender) const {
    for (int i = 0; i < kMaxStages; ++i) {
        if (sender != nullptr && sender == m_aStages[i].button)
            return i;
    }
    return -1;
}

int CPerformancePage::StageOfSlider(const skin::CControlUI* sender) const {
    for (int i = 0; i < kMaxStages; ++i) {
        if (sender != nullptr && sender == m_aStages[i].slider)
            return i;
    }
    return -1;
}

int CPerformancePage::StageOfColour(const skin::CControlUI* sender) const {
    for (int i = 0; i < kMaxStages; ++i) {
        if (sender != nullptr && sender == m_aStages[i].colour)
            return i;
    }
    return -1;
}

}  // namespace quillon::pages
