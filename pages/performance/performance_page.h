#pragma once
// CPerformancePage (virtual window "PerformancePage", layout "performance.xml"):
// DPI stages, report rate, the desktop's pointer, wheel and double-click
// settings, lift-off distance and key response. A notification pump embedded
// in the main window: the controls of its layout carry
// virtualwnd="PerformancePage", so their notifications come here.
//
// Notifications: "click" (stage colour buttons), "selectchanged" (report-rate
// and stage options), "valuechanged" and "movevaluechanged" (sliders),
// "checkclick" (check boxes), "itemselect" ("max_dpi_combo").
// Profile fields written (active profile only, nothing is sent): reportRate,
// currentStage, stageDpi, stageColors, stageCount, pointerSpeed, scrollLines,
// doubleClickSpeed, enhancePrecision, onePageScroll, liftOffLevel,
// distanceOption, keyResponse.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/profile_data.h"
#include "pages/common/page_host.h"
#include "pages/common/program_data.h"
#include "platform/skin/label.h"
#include "platform/skin/list.h"
#include "platform/skin/notify_pump.h"
#include "platform/skin/slider.h"

namespace quillon::pages {

inline constexpr int kReportRateOptions = 4;

// What choosing item `item` of "max_dpi_combo" makes of the stages: the count
// is item + 1 and a current stage beyond it moves to the last stage kept.
struct StageCountChoice {
    int stageCount;
    int currentStage;
};
StageCountChoice ChooseStageCount(int currentStage, int item);

// What the page shows for stored values a user could not have chosen (a
// damaged or foreign profile file); the profile itself is left as it is.
// Stage count 1-8; current stage within the count; a report rate outside
// 0-3 shows as 500 reports per second, as the mouse is then sent.
int ShownStageCount(int stageCount);
int ShownStage(int currentStage, int stageCount);
int ShownReportRate(int reportRate);

// The key response label ("%d ms").
std::string KeyResponseText(int milliseconds);

class CPerformancePage : public skin::CNotifyPump {
  public:
    static constexpr std::string_view kVirtualWnd = "PerformancePage";

    CPerformancePage();

    // Takes the main window's services and the shared data and sets up the
    // controls for the configured sensor and lift-off range; runs once at
    // start-up, after the main window's controls exist.
    void Init(IPageHost& host, ProgramData& data);
    // Shows the active profile; writes nothing.
    void RefreshFromProfile();
    // The mouse changed its DPI stage (0-7) or report-rate option (0-3)
    // itself and the profile already holds it: select the option to match.
    void SelectStageButton(int stage);
    void SelectReportRateOption(int option);

  private:
    struct StageRow {
        skin::CControlUI* row = nullptr;  // "dpi_setting_ver_%d"
        skin::COptionUI* button = nullptr;
        skin::CLabelUI* value = nullptr;
        skin::CSliderUI* slider = nullptr;
        skin::CLabelUI* minLabel = nullptr;
        skin::CLabelUI* maxLabel = nullptr;
        skin::CButtonUI* colour = nullptr;
    };

    void FindControls();
    void SetUpStageSliders();
    void SetUpLiftOff();
    void SetUpDesktopHints();

    void OnClick(skin::TNotifyUI& msg);
    void OnSelectChanged(skin::TNotifyUI& msg);
    void OnValueChanged(skin::TNotifyUI& msg, bool dragging);
    void OnCheckClick(skin::TNotifyUI& msg);
    void OnItemSelect(skin::TNotifyUI& msg);

    void ShowStageRows(int count);
    void ShowStageValue(int stage, int value);
    void ShowStageColour(int stage, Colour colour);
    void ShowKeyResponse(int milliseconds);
    void ShowDistanceSlider(bool show);
    void ChooseStageColour(int stage);
    // The stage (0-7) whose control `sender` is, or -1.
    int StageOfButton(const skin::CControlUI* sender) const;
    int StageOfSlider(const skin::CControlUI* sender) const;
    int StageOfColour(const skin::CControlUI* sender) const;

    IPageHost* m_pHost = nullptr;
    ProgramData* m_pData = nullptr;

    std::array<StageRow, kStageCount> m_aStages{};
    std::array<skin::COptionUI*, kReportRateOptions> m_aRates{};
    skin::CComboUI* m_pStageCount = nullptr;
    skin::CSliderUI* m_pPointerSpeed = nullptr;
    skin::CSliderUI* m_pScrollLines = nullptr;
    skin::CSliderUI* m_pDoubleClick = nullptr;
    skin::CCheckBoxUI* m_pEnhance = nullptr;
    skin::CCheckBoxUI* m_pOnePage = nullptr;
    skin::CSliderUI* m_pLiftOff = nullptr;
    skin::CControlUI* m_pLiftOffRow = nullptr;
    skin::CCheckBoxUI* m_pDistance = nullptr;
    skin::CControlUI* m_pDistanceSliderRow = nullptr;
    skin::CSliderUI* m_pKeyResponse = nullptr;
    skin::CLabelUI* m_pKeyResponseLabel = nullptr;
};

}  // namespace quillon::pages
