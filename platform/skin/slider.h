#pragma once
// CProgressUI: a value between a minimum and a maximum, drawn as a filled
// part. CSliderUI: a progress the user drags by its thumb: "movevaluechanged"
// while dragging (value in wParam), "valuechanged" when released or changed by
// keys or the wheel. SetValue never notifies.

#include <string>
#include <string_view>

#include "platform/skin/label.h"

namespace quillon::skin {

class CProgressUI : public CLabelUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    bool IsHorizontal() const { return m_bHorizontal; }
    void SetHorizontal(bool horizontal);
    int GetMinValue() const { return m_nMin; }
    // Keeps min <= max and the value within them.
    void SetMinValue(int min);
    int GetMaxValue() const { return m_nMax; }
    void SetMaxValue(int max);
    int GetValue() const { return m_nValue; }
    void SetValue(int value);

    void PaintStatusImage(IPainter& painter) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    // The filled part for `value`.
    Rect FillRect(int value) const;

    bool m_bHorizontal = true;
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nValue = 0;
    Color m_dwForeColor = 0;
};

class CSliderUI : public CProgressUI {
  public:
    CSliderUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    bool IsFocusable() const override { return true; }

    int GetChangeStep() const { return m_nStep; }
    void SetChangeStep(int step);
    Size GetThumbSize() const { return m_szThumb; }
    void SetThumbSize(Size size);
    Rect GetThumbRect() const;
    // The value under a point, and the centre of the thumb for a value.
    int ValueAt(Point pt) const;
    Point PointFor(int value) const;
    bool IsDragging() const { return m_bDragging; }

    // The drag steps that mouse events (and the user action API) go through.
    void BeginDrag();
    void DragTo(int value);
    void EndDrag();

    void DoEvent(TEventUI& event) override;
    void PaintStatusImage(IPainter& painter) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    // 64-bit: a step or range as wide as int itself must not overflow.
    void StepBy(long long delta);

    int m_nStep = 1;
    Size m_szThumb{10, 10};
    bool m_bSendMove = true;
    bool m_bDragging = false;
    int m_nDragStartValue = 0;
    std::string m_sThumbImage;
    std::string m_sThumbHotImage;
    std::string m_sThumbPushedImage;
    Color m_dwThumbColor = 0xFF606060;
};

}  // namespace quillon::skin
