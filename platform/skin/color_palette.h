#pragma once
// CColorPaletteUI: a colour field (hue across, saturation down) above a
// brightness bar. Pressing or dragging in either notifies "colorchanged",
// releasing the mouse "colorchangedbuttonup" (wParam: the colour). The colour
// is 0xFFRRGGBB; SetSelectColor never notifies.

#include <string_view>

#include "platform/skin/control.h"

namespace quillon::skin {

class CColorPaletteUI : public CControlUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    bool IsFocusable() const override { return true; }

    Color GetSelectColor() const { return m_dwSelectColor; }
    void SetSelectColor(Color color);
    int GetPalletHeight() const { return m_nPalletHeight; }
    void SetPalletHeight(int height);
    int GetBarHeight() const { return m_nBarHeight; }
    void SetBarHeight(int height);

    // The parts, in client coordinates.
    Rect PalletRect() const;
    Rect BarRect() const;
    // The colour a press at `pt` would choose (the bar keeps the hue and
    // saturation; the field keeps the brightness).
    Color ColorAt(Point pt) const;

    void DoEvent(TEventUI& event) override;
    void PaintStatusImage(IPainter& painter) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    enum class Part { kNone, kPallet, kBar };
    void Choose(Point pt);

    Color m_dwSelectColor = 0xFFFF0000;
    double m_hue = 0;         // 0..360
    double m_saturation = 1;  // 0..1
    double m_brightness = 1;  // 0..1
    int m_nPalletHeight = 0;  // 0: what the bar leaves
    int m_nBarHeight = 10;
    Part m_eDrag = Part::kNone;
};

// HSV (hue 0..360, saturation and value 0..1) to 0xFFRRGGBB and back.
Color HsvToColor(double hue, double saturation, double value);
void ColorToHsv(Color color, double& hue, double& saturation, double& value);

}  // namespace quillon::skin
