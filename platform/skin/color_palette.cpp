#include "platform/skin/color_palette.h"

#include <algorithm>
#include <cmath>

namespace quillon::skin {
namespace {

constexpr int kGap = 4;   // between the field and the bar
constexpr int kCell = 4;  // paint resolution of the field

std::uint32_t Channel(double v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

Color HsvToColor(double hue, double saturation, double value) {
    hue = std::fmod(hue, 360.0);
    if (hue < 0)
        hue += 360.0;
    saturation = std::clamp(saturation, 0.0, 1.0);
    value = std::clamp(value, 0.0, 1.0);
    const double c = value * saturation;
    const double h = hue / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h) % 6) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    const double m = value - c;
    return 0xFF000000u | (Channel(r + m) << 16) | (Channel(g + m) << 8) | Channel(b + m);
}

void ColorToHsv(Color color, double& hue, double& saturation, double& value) {
    const double r = ((color >> 16) & 0xFF) / 255.0;
    const double g = ((color >> 8) & 0xFF) / 255.0;
    const double b = (color & 0xFF) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double d = mx - mn;
    value = mx;
    saturation = mx > 0 ? d / mx : 0;
    if (d <= 0) {
        hue = 0;
    } else if (mx == r) {
        hue = 60 * std::fmod((g - b) / d, 6.0);
    } else if (mx == g) {
        hue = 60 * ((b - r) / d + 2);
    } else {
        hue = 60 * ((r - g) / d + 4);
    }
    if (hue < 0)
        hue += 360;
}

std::string_view CColorPaletteUI::GetClass() const {
    return "ColorPaletteUI";
}

void* CColorPaletteUI::GetInterface(std::string_view name) {
    return name == "ColorPalette" ? this : CControlUI::GetInterface(name);
}

void CColorPaletteUI::SetSelectColor(Color color) {
    color |= 0xFF000000u;
    double h = 0, s = 0, v = 0;
    ColorToHsv(color, h, s, v);
    // Grey and black have no hue of their own: keep the one shown.
    if (s > 0 && v > 0)
        m_hue = h;
    if (v > 0)
        m_saturation = s;
    m_brightness = v;
    if (m_dwSelectColor == color)
        return;
    m_dwSelectColor = color;
    Invalidate();
}

void CColorPaletteUI::SetPalletHeight(int height) {
    m_nPalletHeight = std::max(0, height);
    Invalidate();
}

void CColorPaletteUI::SetBarHeight(int height) {
    m_nBarHeight = std::max(0, height);
    Invalidate();
}

Rect CColorPaletteUI::PalletRect() const {
    Rect rc = m_rcItem;
    if (m_nPalletHeight > 0) {
        rc.bottom = std::min(rc.bottom, rc.top + m_nPalletHeight);
    } else {
        rc.bottom = std::max(rc.top, rc.bottom - m_nBarHeight - (m_nBarHeight > 0 ? kGap : 0));
    }
    return rc;
}

Rect CColorPaletteUI::BarRect() const {
    if (m_nBarHeight <= 0)
        return Rect{};
    Rect rc = m_rcItem;
    rc.top = std::min(rc.bottom, PalletRect().bottom + kGap);
    rc.bottom = std::min(rc.bottom, rc.top + m_nBarHeight);
    return rc;
}

Color CColorPaletteUI::ColorAt(Point pt) const {
    const Rect pallet = PalletRect();
    const Rect bar = BarRect();
    double h = m_hue, s = m_saturation, v = m_brightness;
    if (m_eDrag == Part::kBar || (m_eDrag == Part::kNone && bar.Contains(pt.x, pt.y))) {
        const int w = std::max(1, bar.Width() - 1);
        v = std::clamp(pt.x - bar.left, 0, w) / static_cast<double>(w);
    } else {
        const int w = std::max(1, pallet.Width());
        const int hgt = std::max(1, pallet.Height() - 1);
        h = std::clamp(pt.x - pallet.left, 0, w - 1) * 360.0 / w;
        s = 1.0 - std::clamp(pt.y - pallet.top, 0, hgt) / static_cast<double>(hgt);
    }
    return HsvToColor(h, s, v);
}

void CColorPaletteUI::Choose(Point pt) {
    const Rect pallet = PalletRect();
    const Rect bar = BarRect();
    const Color before = m_dwSelectColor;
    if (m_eDrag == Part::kBar) {
        const int w = std::max(1, bar.Width() - 1);
        m_brightness = std::clamp(pt.x - bar.left, 0, w) / static_cast<double>(w);
    } else {
        const int w = std::max(1, pallet.Width());
        const int hgt = std::max(1, pallet.Height() - 1);
        m_hue = std::clamp(pt.x - pallet.left, 0, w - 1) * 360.0 / w;
        m_saturation = 1.0 - std::clamp(pt.y - pallet.top, 0, hgt) / static_cast<double>(hgt);
    }
    m_dwSelectColor = HsvToColor(m_hue, m_saturation, m_brightness);
    if (m_dwSelectColor != before)
        Invalidate();
    Notify("colorchanged", m_dwSelectColor);
}

void CColorPaletteUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEvent::kButtonDown:
        case UIEvent::kDblClick:
            if (!IsEnabledInTree())
                return;
            if (BarRect().Contains(event.ptMouse.x, event.ptMouse.y)) {
                m_eDrag = Part::kBar;
            } else if (PalletRect().Contains(event.ptMouse.x, event.ptMouse.y)) {
                m_eDrag = Part::kPallet;
            } else {
                return;  // the gap between the parts
            }
            m_uState |= UISTATE_CAPTURED;
            Choose(event.ptMouse);
            return;
        case UIEvent::kMouseMove:
            if (m_eDrag != Part::kNone)
                Choose(event.ptMouse);
            return;
        case UIEvent::kButtonUp:
        case UIEvent::kKillFocus:
            if (m_eDrag != Part::kNone) {
                m_eDrag = Part::kNone;
                m_uState &= ~UISTATE_CAPTURED;
                Notify("colorchangedbuttonup", m_dwSelectColor);
            }
            if (event.Type == UIEvent::kButtonUp)
                return;
            break;
        default:
            break;
    }
    CControlUI::DoEvent(event);
}

void CColorPaletteUI::PaintStatusImage(IPainter& painter) {
    const Rect pallet = PalletRect();
    if (!pallet.Empty()) {
        const int w = std::max(1, pallet.Width());
        const int h = std::max(1, pallet.Height() - 1);
        for (int y = pallet.top; y < pallet.bottom; y += kCell) {
            const double s = 1.0 - std::clamp(y - pallet.top, 0, h) / static_cast<double>(h);
            for (int x = pallet.left; x < pallet.right; x += kCell) {
                const double hue = (x - pallet.left) * 360.0 / w;
                painter.FillRect(Rect{x, y, std::min(x + kCell, pallet.right),
                                      std::min(y + kCell, pallet.bottom)},
                                 HsvToColor(hue, s, m_brightness));
            }
        }
        // Where the chosen hue and saturation lie.
        const int cx = pallet.left + static_cast<int>(m_hue * w / 360.0);
        const int cy = pallet.top + static_cast<int>((1.0 - m_saturation) * h);
        painter.DrawRect(Rect{cx - 4, cy - 4, cx + 5, cy + 5}, 1, 0xFFFFFFFF);
    }
    const Rect bar = BarRect();
    if (!bar.Empty()) {
        const int w = std::max(1, bar.Width() - 1);
        for (int x = bar.left; x < bar.right; x += kCell) {
            const double v = std::clamp(x - bar.left, 0, w) / static_cast<double>(w);
            painter.FillRect(Rect{x, bar.top, std::min(x + kCell, bar.right), bar.bottom},
                             HsvToColor(m_hue, m_saturation, v));
        }
        const int bx = bar.left + static_cast<int>(m_brightness * w);
        painter.DrawRect(Rect{bx - 2, bar.top - 1, bx + 3, bar.bottom + 1}, 1, 0xFF000000);
    }
    CControlUI::PaintStatusImage(painter);
}

bool CColorPaletteUI::SetAttribute(std::string_view name, std::string_view value) {
    int i = 0;
    Color c = 0;
    if (name == "palletheight") {
        if (!ParseCoord(value, i) || i < 0)
            return false;
        SetPalletHeight(i);
    } else if (name == "barheight") {
        if (!ParseCoord(value, i) || i < 0)
            return false;
        SetBarHeight(i);
    } else if (name == "selectcolor" || name == "color") {
        if (!ParseColor(value, c))
            return false;
        SetSelectColor(c);
    } else if (name == "thumbimage") {
        return true;  // accepted; the marker is drawn
    } else {
        return CControlUI::SetAttribute(name, value);
    }
    return true;
}

}  // namespace quillon::skin
