/*
 * Two skin controls share this code: a progress bar that fills a share of its rectangle in
 * proportion to a value in [min, max], and a slider built on it that adds a thumb, dragging, the
 * wheel and arrow keys. The setters keep min ≤ value ≤ max. FillRect and PointFor map a value to
 * pixels, and ValueAt maps a mouse point back to a value. A drag sends "movevaluechanged" on each
 * move when sendmove is set, and one "valuechanged" at its end if the value moved; wheel and key
 * steps send "valuechanged" at once.
 */
#include "platform/skin/slider.h"

#include <algorithm>
#include <cmath>

namespace quillon::skin {

// ---- CProgressUI ----

std::string_view CProgressUI::GetClass() const {
    return "ProgressUI";
}

void* CProgressUI::GetInterface(std::string_view name) {
    return name == "Progress" ? this : CLabelUI::GetInterface(name);
}

void CProgressUI::SetHorizontal(bool horizontal) {
    m_bHorizontal = horizontal;
    Invalidate();
}

void CProgressUI::SetMinValue(int min) {
    // Raising the minimum above the maximum lifts the maximum too: min 50 with max 10 gives max 50
    // and value 50.
    m_nMin = min;
    if (m_nMax < m_nMin)
        m_nMax = m_nMin;
    m_nValue = std::clamp(m_nValue, m_nMin, m_nMax);
    Invalidate();
}

void CProgressUI::SetMaxValue(int max) {
    m_nMax = max;
    if (m_nMin > m_nMax)
        m_nMin = m_nMax;
    m_nValue = std::clamp(m_nValue, m_nMin, m_nMax);
    Invalidate();
}

void CProgressUI::SetValue(int value) {
    value = std::clamp(value, m_nMin, m_nMax);
    // An unchanged value causes no repaint.
    if (value == m_nValue)
        return;
    m_nValue = value;
    Invalidate();
}

Rect CProgressUI::FillRect(int value) const {
    Rect rc = m_rcItem;
    // The range is computed in long long so that a range from INT_MIN to INT_MAX cannot overflow.
    const long long span = static_cast<long long>(m_nMax) - m_nMin;
    // An empty range fills the whole control.
    if (span <= 0)
        return rc;
    const long long part = static_cast<long long>(value) - m_nMin;
    if (m_bHorizontal) {
        // For a width of 200, range 0–100 and value 25, the fill ends 50 pixels from the left. A
        // vertical bar fills upward from the bottom.
        rc.right = rc.left + static_cast<int>(part * m_rcItem.Width() / span);
    } else {
        rc.top = rc.bottom - static_cast<int>(part * m_rcItem.Height() / span);
    }
    return rc;
}

void CProgressUI::PaintStatusImage(IPainter& painter) {
    const Rect fill = FillRect(m_nValue);
    if (fill.Empty())
        return;
    // A colour whose top (alpha) byte is zero is not filled.
    if ((m_dwForeColor >> 24) != 0)
        painter.FillRect(fill, m_dwForeColor);
    if (!m_sForeImage.empty()) {
        // The image destination is relative to the control's own top-left corner.
        const Rect dest = OffsetRect(fill, -m_rcItem.left, -m_rcItem.top);
        DrawImage(painter, m_sForeImage, &dest);
    }
}

// When a value fails to parse, false is returned and nothing changes.
bool CProgressUI::SetAttribute(std::string_view name, std::string_view value) {
    int i = 0;
    bool b = false;
    Color c = 0;
    if (name == "hor") {
        if (!ParseBool(value, b))
            return false;
        SetHorizontal(b);
    } else if (name == "min") {
        if (!ParseInt(value, i))
            return false;
        SetMinValue(i);
    } else if (name == "max") {
        if (!ParseInt(value, i))
            return false;
        SetMaxValue(i);
    } else if (name == "value") {
        if (!ParseInt(value, i))
            return false;
        SetValue(i);
    } else if (name == "forecolor") {
        if (!ParseColor(value, c))
            return false;
        m_dwForeColor = c;
        Invalidate();
    } else {
        return CLabelUI::SetAttribute(name, value);
    }
    return true;
}

// ---- CSliderUI ----

CSliderUI::CSliderUI() {
    m_uTextStyle = kTextCenter | kTextVCenter | kTextSingleLine;
}

std::string_view CSliderUI::GetClass() const {
    return "SliderUI";
}

void* CSliderUI::GetInterface(std::string_view name) {
    return name == "Slider" ? this : CProgressUI::GetInterface(name);
}

void CSliderUI::SetChangeStep(int step) {
    // Steps below 1 become 1, so stepping always moves on the value grid.
    m_nStep = std::max(1, step);
}

void CSliderUI::SetThumbSize(Size size) {
    m_szThumb = Size{std::max(0, size.cx), std::max(0, size.cy)};
    Invalidate();
}

Point CSliderUI::PointFor(int value) const {
    value = std::clamp(value, m_nMin, m_nMax);
    const long long span = static_cast<long long>(m_nMax) - m_nMin;
    const long long part = static_cast<long long>(value) - m_nMin;
    if (m_bHorizontal) {
        // The thumb centre travels between half a thumb from each end. For a width of 110, thumb
        // 10, range 0–100 and value 50: track 100, so x = left + 5 + (5000 + 50) / 100 = left +
        // 55. Adding span/2 rounds to the nearest pixel.
        const int track = std::max(0, m_rcItem.Width() - m_szThumb.cx);
        const int x = m_rcItem.left + m_szThumb.cx / 2 +
                      (span > 0 ? static_cast<int>((part * track + span / 2) / span) : 0);
        return Point{x, (m_rcItem.top + m_rcItem.bottom) / 2};
    }
    const int track = std::max(0, m_rcItem.Height() - m_szThumb.cy);
    // A vertical slider puts the minimum at the bottom.
    const int y = m_rcItem.bottom - m_szThumb.cy / 2 -
                  (span > 0 ? static_cast<int>((part * track + span / 2) / span) : 0);
    return Point{(m_rcItem.left + m_rcItem.right) / 2, y};
}

int CSliderUI::ValueAt(Point pt) const {
    const long long span = static_cast<long long>(m_nMax) - m_nMin;
    if (span <= 0)
        return m_nMin;
    long long offset = 0;
    long long track = 0;
    if (m_bHorizontal) {
        // A track of at least 1 keeps the division below from dividing by zero when the thumb is
        // as wide as the control.
        track = std::max(1, m_rcItem.Width() - m_szThumb.cx);
        offset = pt.x - (m_rcItem.left + m_szThumb.cx / 2);
    } else {
        track = std::max(1, m_rcItem.Height() - m_szThumb.cy);
        offset = (m_rcItem.bottom - m_szThumb.cy / 2) - pt.y;
    }
    // Points past either end of the track give the minimum or the maximum.
    offset = std::clamp<long long>(offset, 0, track);
    long long value = m_nMin + (offset * span + track / 2) / track;
    // Land on the step grid counted from the minimum.
    if (m_nStep > 1)
        value = m_nMin + (value - m_nMin + m_nStep / 2) / m_nStep * m_nStep;
    // Snapping rounds to the nearest step from the minimum: with step 10, a raw 55 becomes (55 +
    // 5) / 10 * 10 = 60. Rounding up can pass the maximum, so with max 95 the result is clamped
    // back to 95.
    return static_cast<int>(std::clamp<long long>(value, m_nMin, m_nMax));
}

Rect CSliderUI::GetThumbRect() const {
    const Point c = PointFor(m_nValue);
    // Right and bottom are computed as left plus the size, so an odd thumb size keeps its exact
    // width.
    return Rect{c.x - m_szThumb.cx / 2, c.y - m_szThumb.cy / 2,
                c.x - m_szThumb.cx / 2 + m_szThumb.cx, c.y - m_szThumb.cy / 2 + m_szThumb.cy};
}

void CSliderUI::BeginDrag() {
    m_bDragging = true;
    // The start value lets EndDrag report only a net change.
    m_nDragStartValue = m_nValue;
    m_uState |= UISTATE_CAPTURED | UISTATE_PUSHED;
    Invalidate();
}

void CSliderUI::DragTo(int value) {
    value = std::clamp(value, m_nMin, m_nMax);
    if (value == m_nValue)
        return;
    SetValue(value);
    if (m_bSendMove)
        Notify("movevaluechanged", static_cast<WPARAM>(m_nValue));
}

void CSliderUI::EndDrag() {
    // A button-up or focus loss without a drag does nothing and sends nothing.
    if (!m_bDragging)
        return;
    m_bDragging = false;
    m_uState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
    Invalidate();
    if (m_nValue != m_nDragStartValue)
        Notify("valuechanged", static_cast<WPARAM>(m_nValue));
}

void CSliderUI::StepBy(long long delta) {
    const int before = m_nValue;
    // The sum is taken in long long, so a wheel delta far beyond the range clamps instead of
    // overflowing int.
    const long long target = m_nValue + delta;
    SetValue(static_cast<int>(std::clamp<long long>(target, m_nMin, m_nMax)));
    if (m_nValue != before)
        Notify("valuechanged", static_cast<WPARAM>(m_nValue));
}

void CSliderUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEvent::kButtonDown:
        case UIEvent::kDblClick:
            // A disabled slider swallows presses without passing them on.
            if (!IsEnabledInTree())
                return;
            BeginDrag();
            // A press on the track moves the thumb there.
            if (!GetThumbRect().Contains(event.ptMouse.x, event.ptMouse.y)) {
                DragTo(ValueAt(event.ptMouse));
            }
            return;
        case UIEvent::kMouseMove:
            if (m_bDragging)
                DragTo(ValueAt(event.ptMouse));
            return;
        case UIEvent::kButtonUp:
            EndDrag();
            return;
        case UIEvent::kKillFocus:
            // Unlike a button-up, losing focus also goes on to the base handler.
            EndDrag();
            break;
        case UIEvent::kScrollWheel: {
            // wParam carries a signed notch count, and each notch moves one step.
            const int notches = static_cast<int>(static_cast<std::intptr_t>(event.wParam));
            StepBy(static_cast<long long>(notches) * m_nStep);
            return;
        }
        case UIEvent::kKeyDown:
            switch (event.chKey) {
                case VK_LEFT:
                case VK_DOWN:
                    StepBy(-m_nStep);
                    return;
                case VK_RIGHT:
                case VK_UP:
                    StepBy(m_nStep);
                    return;
                case VK_HOME:
                    // Home and End step by the distance to the minimum or maximum, so they notify
                    // on the same path as the arrows.
                    StepBy(static_cast<long long>(m_nMin) - m_nValue);
                    return;
                case VK_END:
                    StepBy(static_cast<long long>(m_nMax) - m_nValue);
                    return;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    CProgressUI::DoEvent(event);
}

void CSliderUI::PaintStatusImage(IPainter& painter) {
    CProgressUI::PaintStatusImage(painter);
    const Rect thumb = GetThumbRect();
    const unsigned state = GetState();
    // Image choice: the pushed image first, then the hot image, then the normal one, each only
    // when it is set.
    const std::string* image = &m_sThumbImage;
    if ((state & UISTATE_PUSHED) != 0 && !m_sThumbPushedImage.empty()) {
        image = &m_sThumbPushedImage;
    } else if ((state & UISTATE_HOT) != 0 && !m_sThumbHotImage.empty()) {
        image = &m_sThumbHotImage;
    }
    if (!image->empty()) {
        const Rect dest = OffsetRect(thumb, -m_rcItem.left, -m_rcItem.top);
        // A drawn image replaces the colour fill; if drawing fails, the colour is used instead.
        if (DrawImage(painter, *image, &dest))
            return;
    }
    if ((m_dwThumbColor >> 24) != 0) {
        // A radius of half the shorter side gives a round or pill-shaped thumb.
        painter.FillRoundRect(thumb, std::min(thumb.Width(), thumb.Height()) / 2, m_dwThumbColor);
    }
}

bool CSliderUI::SetAttribute(std::string_view name, std::string_view value) {
    int i = 0;
    bool b = false;
    Size s;
    Color c = 0;
    if (name == "step") {
        // A step of zero or less is rejected here rather than raised to 1.
        if (!ParseInt(value, i) || i <= 0)
            return false;
        SetChangeStep(i);
    } else if (name == "thumbsize") {
        if (!ParseSize(value, s))
            return false;
        SetThumbSize(s);
    } else if (name == "thumbimage") {
        m_sThumbImage = value;
    } else if (name == "thumbhotimage") {
        m_sThumbHotImage = value;
    } else if (name == "thumbpushedimage") {
        m_sThumbPushedImage = value;
    } else if (name == "thumbcolor") {
        if (!ParseColor(value, c))
            return false;
        m_dwThumbColor = c;
    } else if (name == "sendmove") {
        if (!ParseBool(value, b))
            return false;
        m_bSendMove = b;
    } else {
        return CProgressUI::SetAttribute(name, value);
    }
    // Every slider attribute that is accepted here causes a repaint.
    Invalidate();
    return true;
}

}  // namespace quillon::skin
