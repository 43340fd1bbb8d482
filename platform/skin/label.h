#pragma once
// Text controls: CLabelUI (text with font, colour, alignment, padding),
// CButtonUI (clickable, with hot, pushed, focused and disabled looks),
// COptionUI (selectable; options of one group keep exactly one selected) and
// CCheckBoxUI (an option that toggles and reports "checkclick").

#include <string>
#include <string_view>

#include "platform/skin/control.h"

namespace quillon::skin {

class CLabelUI : public CControlUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    Color GetTextColor() const { return m_dwTextColor; }
    void SetTextColor(Color color);
    Color GetDisabledTextColor() const { return m_dwDisabledTextColor; }
    void SetDisabledTextColor(Color color);
    int GetFont() const { return m_iFont; }
    void SetFont(int index);
    unsigned GetTextStyle() const { return m_uTextStyle; }
    void SetTextStyle(unsigned style);
    const Rect& GetTextPadding() const { return m_rcTextPadding; }
    void SetTextPadding(const Rect& rc);
    bool IsAutoCalcWidth() const { return m_bAutoCalcWidth; }
    void SetAutoCalcWidth(bool autoCalc);
    // The text as painted (a password field shows its mask).
    std::string GetShownText() const { return PaintedText(); }

    Size EstimateSize(Size available) override;
    void PaintText(IPainter& painter) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    // The text colour for the current state (0: the window's default).
    virtual Color CurrentTextColor() const;
    // The text to draw (edit fields mask passwords).
    virtual std::string PaintedText() const { return GetDisplayText(); }

    Color m_dwTextColor = 0;
    Color m_dwDisabledTextColor = 0;
    int m_iFont = -1;
    unsigned m_uTextStyle = kTextLeft | kTextVCenter | kTextSingleLine;
    Rect m_rcTextPadding;
    bool m_bAutoCalcWidth = false;
};

class CButtonUI : public CLabelUI {
  public:
    CButtonUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    bool IsFocusable() const override { return true; }

    // Sends "click".
    bool Activate() override;
    void DoEvent(TEventUI& event) override;
    void PaintBkColor(IPainter& painter) override;
    void PaintStatusImage(IPainter& painter) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

    const std::string& GetNormalImage() const { return m_sNormalImage; }
    void SetNormalImage(std::string_view image);
    void SetHotImage(std::string_view image);
    void SetPushedImage(std::string_view image);
    void SetDisabledImage(std::string_view image);
    void SetHotBkColor(Color color);
    void SetPushedBkColor(Color color);

  protected:
    Color CurrentTextColor() const override;

    std::string m_sNormalImage;
    std::string m_sHotImage;
    std::string m_sHotForeImage;
    std::string m_sPushedImage;
    std::string m_sPushedForeImage;
    std::string m_sFocusedImage;
    std::string m_sDisabledImage;
    Color m_dwHotBkColor = 0;
    Color m_dwPushedBkColor = 0;
    Color m_dwDisabledBkColor = 0;
    Color m_dwHotTextColor = 0;
    Color m_dwPushedTextColor = 0;
    Color m_dwFocusedTextColor = 0;
    Color m_dwHotBorderColor = 0;
};

class COptionUI : public CButtonUI {
  public:
    ~COptionUI() override;
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    const std::string& GetGroup() const { return m_sGroupName; }
    void SetGroup(std::string_view group);
    bool IsSelected() const { return m_bSelected; }
    // Changes the selection and, unless `triggerEvent` is false, notifies like
    // a user's click would ("selectchanged"). Selecting an option of a group
    // unselects the others silently; the selected option of a group cannot be
    // unselected (one stays selected). No change, no notification.
    virtual void Selected(bool selected, bool triggerEvent = true);

    bool Activate() override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) override;
    void PaintBkColor(IPainter& painter) override;
    void PaintStatusImage(IPainter& painter) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    virtual std::string_view SelectNotifyType() const { return "selectchanged"; }
    Color CurrentTextColor() const override;

    std::string m_sGroupName;
    bool m_bSelected = false;
    std::string m_sSelectedImage;
    std::string m_sSelectedHotImage;
    std::string m_sSelectedForeImage;
    Color m_dwSelectedBkColor = 0;
    Color m_dwSelectedTextColor = 0;
};

class CCheckBoxUI : public COptionUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    bool GetCheck() const { return IsSelected(); }
    // Like Selected: notifies "checkclick" when the state changes.
    void SetCheck(bool check, bool triggerEvent = true) { Selected(check, triggerEvent); }

  protected:
    std::string_view SelectNotifyType() const override { return "checkclick"; }
};

}  // namespace quillon::skin
