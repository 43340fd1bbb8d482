/*
 * Implements label, button, option and checkbox controls stacked by inheritance. The label draws
 * padded text in its own color, falling back to the paint manager's defaults. The button adds
 * state-dependent background, images and text colors, and notifies "click" on activation. The
 * option adds a selected flag, kept exclusive within a group through the paint manager's option
 * groups; the checkbox only renames it. Each SetAttribute handles its own names and passes the
 * rest to its base. State is read from GetState bits, where disabled wins over pushed, then hot,
 * then focused.
 */
#include "platform/skin/label.h"

#include "platform/skin/backend.h"
#include "platform/skin/paint_manager.h"

namespace quillon::skin {
namespace {

// Colors carry alpha in the top byte, and zero alpha means "not set", so the default 0 and values
// such as 0x00FF0000 fall back to other colors.
bool Opaque(Color c) {
    return (c >> 24) != 0;
}

// Both horizontal bits are cleared before the chosen one is applied, so alignments never combine.
// An unknown value returns false and leaves `style` untouched.
bool ParseAlign(std::string_view value, unsigned& style) {
    if (value == "left") {
        style = (style & ~(kTextCenter | kTextRight)) | kTextLeft;
    } else if (value == "center") {
        style = (style & ~(kTextCenter | kTextRight)) | kTextCenter;
    } else if (value == "right") {
        style = (style & ~(kTextCenter | kTextRight)) | kTextRight;
    } else {
        return false;
    }
    return true;
}

bool ParseVAlign(std::string_view value, unsigned& style) {
    if (value == "top") {
        style = (style & ~(kTextVCenter | kTextBottom)) | kTextTop;
    } else if (value == "vcenter" || value == "center") {
        style = (style & ~(kTextVCenter | kTextBottom)) | kTextVCenter;
    } else if (value == "bottom") {
        style = (style & ~(kTextVCenter | kTextBottom)) | kTextBottom;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// ---- CLabelUI ----

std::string_view CLabelUI::GetClass() const {
    return "LabelUI";
}

void* CLabelUI::GetInterface(std::string_view name) {
    return name == "Label" ? this : CControlUI::GetInterface(name);
}

void CLabelUI::SetTextColor(Color color) {
    m_dwTextColor = color;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(Color color) {
    m_dwDisabledTextColor = color;
    Invalidate();
}

void CLabelUI::SetFont(int index) {
    m_iFont = index;
    if (m_bAutoCalcWidth)
        NeedParentUpdate();
    Invalidate();
}

void CLabelUI::SetTextStyle(unsigned style) {
    m_uTextStyle = style;
    Invalidate();
}

void CLabelUI::SetTextPadding(const Rect& rc) {
    m_rcTextPadding = rc;
    NeedParentUpdate();
}

void CLabelUI::SetAutoCalcWidth(bool autoCalc) {
    m_bAutoCalcWidth = autoCalc;
    NeedParentUpdate();
}

Size CLabelUI::EstimateSize(Size available) {
    Size size = m_cxyFixed;
    // Measuring needs the manager's font table, so a detached label keeps its fixed size. The
    // height comes from the text only when no fixed height is set. Example: text 66 wide with
    // padding 4 on each side gives cx 74.
    if (m_bAutoCalcWidth && m_pManager != nullptr) {
        const Size text =
            GetBackend().MeasureText(GetDisplayText(), m_pManager->GetFont(m_iFont), 0);
        size.cx = text.cx + m_rcTextPadding.left + m_rcTextPadding.right;
        if (size.cy == 0)
            size.cy = text.cy + m_rcTextPadding.top + m_rcTextPadding.bottom;
    }
    (void)available;
    return size;
}

Color CLabelUI::CurrentTextColor() const {
    if (!IsEnabledInTree()) {
        if (Opaque(m_dwDisabledTextColor))
            return m_dwDisabledTextColor;
        // Disabled text uses its own color if that color has alpha, then the manager's default,
        // then a fixed grey when no manager is attached.
        return m_pManager != nullptr ? m_pManager->GetDefaultDisabledColor() : 0xFFA7A6AA;
    }
    if (Opaque(m_dwTextColor))
        return m_dwTextColor;
    return m_pManager != nullptr ? m_pManager->GetDefaultFontColor() : 0xFF000000;
}

void CLabelUI::PaintText(IPainter& painter) {
    // PaintedText is virtual, so CEditUI's override decides what is drawn here.
    const std::string text = PaintedText();
    if (text.empty() || m_pManager == nullptr)
        return;
    // The item rect shrunk by the padding: item {0,0,100,30} with padding {4,2,4,2} gives
    // {4,2,96,28}. Padding larger than the item empties it, and nothing is drawn.
    Rect rc{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
            m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
    if (rc.Empty())
        return;
    painter.DrawText(rc, text, m_pManager->GetFont(m_iFont), CurrentTextColor(), m_uTextStyle);
}

bool CLabelUI::SetAttribute(std::string_view name, std::string_view value) {
    Color c = 0;
    int i = 0;
    bool b = false;
    Rect r;
    if (name == "textcolor") {
        if (!ParseColor(value, c))
            return false;
        SetTextColor(c);
    } else if (name == "disabledtextcolor") {
        if (!ParseColor(value, c))
            return false;
        SetDisabledTextColor(c);
    } else if (name == "font") {
        if (!ParseInt(value, i))
            return false;
        SetFont(i);
    } else if (name == "align") {
        // Works on a copy, so a rejected value changes neither the style nor the invalidation
        // state.
        unsigned style = m_uTextStyle;
        if (!ParseAlign(value, style))
            return false;
        SetTextStyle(style);
    } else if (name == "valign") {
        unsigned style = m_uTextStyle;
        if (!ParseVAlign(value, style))
            return false;
        SetTextStyle(style);
    } else if (name == "endellipsis") {
        if (!ParseBool(value, b))
            return false;
        SetTextStyle(b ? (m_uTextStyle | kTextEndEllipsis) : (m_uTextStyle & ~kTextEndEllipsis));
    } else if (name == "multiline" || name == "wordbreak") {
        if (!ParseBool(value, b))
            return false;
        // Multi-line and single-line are exclusive. True sets word break and clears single line;
        // false does the reverse.
        SetTextStyle(b ? ((m_uTextStyle & ~kTextSingleLine) | kTextWordBreak)
                       : ((m_uTextStyle & ~kTextWordBreak) | kTextSingleLine));
    } else if (name == "textpadding") {
        if (!ParseRect(value, r))
            return false;
        SetTextPadding(r);
    } else if (name == "autocalcwidth") {
        if (!ParseBool(value, b))
            return false;
        SetAutoCalcWidth(b);
    } else if (name == "showhtml") {
        // Only checks that the value is a boolean; it has no other effect.
        return ParseBool(value, b);  // accepted; text is drawn plain
    } else {
        // Any name not handled here goes to the base control, which decides whether it is known.
        return CControlUI::SetAttribute(name, value);
    }
    return true;
}

// ---- CButtonUI ----

CButtonUI::CButtonUI() {
    // Buttons start centred both ways on a single line, unlike a plain label.
    m_uTextStyle = kTextCenter | kTextVCenter | kTextSingleLine;
}

std::string_view CButtonUI::GetClass() const {
    return "ButtonUI";
}

void* CButtonUI::GetInterface(std::string_view name) {
    return name == "Button" ? this : CLabelUI::GetInterface(name);
}

bool CButtonUI::Activate() {
    // When the base refuses activation, no "click" is sent.
    if (!CControlUI::Activate())
        return false;
    Notify("click");
    return true;
}

void CButtonUI::DoEvent(TEventUI& event) {
    // Press handling comes first; if it consumes the event, none of the cases below run.
    if (HandlePress(event))
        return;
    switch (event.Type) {
        case UIEvent::kMouseMove:
            // While the button is captured, the pushed bit follows whether the pointer is over it,
            // and the button is repainted only when that bit changes.
            if ((m_uState & UISTATE_CAPTURED) != 0) {
                const bool inside = m_rcItem.Contains(event.ptMouse.x, event.ptMouse.y);
                const unsigned before = m_uState;
                m_uState = inside ? (m_uState | UISTATE_PUSHED) : (m_uState & ~UISTATE_PUSHED);
                if (before != m_uState)
                    Invalidate();
            }
            return;
        case UIEvent::kKeyDown:
            // Space and Enter activate; other keys go to the label's handling.
            if (event.chKey == VK_SPACE || event.chKey == VK_RETURN) {
                Activate();
                return;
            }
            break;
        case UIEvent::kMouseLeave:
            // A button held down and dragged off stays captured.
            break;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

void CButtonUI::PaintBkColor(IPainter& painter) {
    const unsigned state = GetState();
    Color color = m_dwBackColor;
    if ((state & UISTATE_DISABLED) != 0) {
        // A disabled button never uses hot or pushed colors, even when no disabled color is set.
        if (Opaque(m_dwDisabledBkColor))
            color = m_dwDisabledBkColor;
    } else if ((state & UISTATE_PUSHED) != 0 && Opaque(m_dwPushedBkColor)) {
        color = m_dwPushedBkColor;
    } else if ((state & UISTATE_HOT) != 0 && Opaque(m_dwHotBkColor)) {
        color = m_dwHotBkColor;
    }
    if (!Opaque(color))
        return;
    // The corner radius is half the larger border-round value: {8,6} gives 4.
    const int radius = std::max(m_cxyBorderRound.cx, m_cxyBorderRound.cy) / 2;
    if (radius > 0) {
        painter.FillRoundRect(m_rcItem, radius, color);
    } else {
        painter.FillRect(m_rcItem, color);
    }
}

void CButtonUI::PaintStatusImage(IPainter& painter) {
    const unsigned state = GetState();
    // Pushed and hot states may replace both the background and the fore image, each
    // independently; focus replaces only the background. Unset images fall back to the normal
    // ones.
    const std::string* image = &m_sNormalImage;
    const std::string* fore = &m_sForeImage;
    if ((state & UISTATE_DISABLED) != 0) {
        if (!m_sDisabledImage.empty())
            image = &m_sDisabledImage;
    } else if ((state & UISTATE_PUSHED) != 0) {
        if (!m_sPushedImage.empty())
            image = &m_sPushedImage;
        if (!m_sPushedForeImage.empty())
            fore = &m_sPushedForeImage;
    } else if ((state & UISTATE_HOT) != 0) {
        if (!m_sHotImage.empty())
            image = &m_sHotImage;
        if (!m_sHotForeImage.empty())
            fore = &m_sHotForeImage;
    } else if ((state & UISTATE_FOCUSED) != 0 && !m_sFocusedImage.empty()) {
        image = &m_sFocusedImage;
    }
    if (!image->empty())
        DrawImage(painter, *image);
    if (!fore->empty())
        DrawImage(painter, *fore);
    // The hot border is drawn last, over both images.
    if ((state & UISTATE_HOT) != 0 && Opaque(m_dwHotBorderColor) && m_nBorderSize > 0) {
        painter.DrawRect(m_rcItem, m_nBorderSize, m_dwHotBorderColor);
    }
}

Color CButtonUI::CurrentTextColor() const {
    const unsigned state = GetState();
    // A disabled button skips every state color, so the label's disabled color applies.
    if ((state & UISTATE_DISABLED) == 0) {
        if ((state & UISTATE_PUSHED) != 0 && Opaque(m_dwPushedTextColor))
            return m_dwPushedTextColor;
        if ((state & UISTATE_HOT) != 0 && Opaque(m_dwHotTextColor))
            return m_dwHotTextColor;
        if ((state & UISTATE_FOCUSED) != 0 && Opaque(m_dwFocusedTextColor)) {
            return m_dwFocusedTextColor;
        }
    }
    return CLabelUI::CurrentTextColor();
}

void CButtonUI::SetNormalImage(std::string_view image) {
    m_sNormalImage = image;
    Invalidate();
}
void CButtonUI::SetHotImage(std::string_view image) {
    m_sHotImage = image;
    Invalidate();
}
void CButtonUI::SetPushedImage(std::string_view image) {
    m_sPushedImage = image;
    Invalidate();
}
void CButtonUI::SetDisabledImage(std::string_view image) {
    m_sDisabledImage = image;
    Invalidate();
}
void CButtonUI::SetHotBkColor(Color color) {
    m_dwHotBkColor = color;
    Invalidate();
}
void CButtonUI::SetPushedBkColor(Color color) {
    m_dwPushedBkColor = color;
    Invalidate();
}

bool CButtonUI::SetAttribute(std::string_view name, std::string_view value) {
    Color c = 0;
    // On a parse failure the field is left unchanged. The image lambda accepts any value, and an
    // empty one clears the image.
    auto color = [&](Color& field) {
        if (!ParseColor(value, c))
            return false;
        field = c;
        Invalidate();
        return true;
    };
    auto image = [&](std::string& field) {
        field = value;
        Invalidate();
        return true;
    };
    if (name == "normalimage")
        return image(m_sNormalImage);
    if (name == "hotimage")
        return image(m_sHotImage);
    if (name == "hotforeimage")
        return image(m_sHotForeImage);
    if (name == "pushedimage")
        return image(m_sPushedImage);
    if (name == "pushedforeimage")
        return image(m_sPushedForeImage);
    if (name == "focusedimage")
        return image(m_sFocusedImage);
    if (name == "disabledimage")
        return image(m_sDisabledImage);
    if (name == "hotbkcolor")
        return color(m_dwHotBkColor);
    if (name == "pushedbkcolor")
        return color(m_dwPushedBkColor);
    if (name == "disabledbkcolor")
        return color(m_dwDisabledBkColor);
    if (name == "hottextcolor")
        return color(m_dwHotTextColor);
    if (name == "pushedtextcolor")
        return color(m_dwPushedTextColor);
    if (name == "focusedtextcolor")
        return color(m_dwFocusedTextColor);
    if (name == "hotbordercolor")
        return color(m_dwHotBorderColor);
    return CLabelUI::SetAttribute(name, value);
}

// ---- COptionUI ----

COptionUI::~COptionUI() {
    // Leaves its group so the manager's group list no longer refers to this option.
    if (m_pManager != nullptr && !m_sGroupName.empty()) {
        m_pManager->RemoveOptionGroup(m_sGroupName, this);
    }
}

std::string_view COptionUI::GetClass() const {
    return "OptionUI";
}

void* COptionUI::GetInterface(std::string_view name) {
    return name == "Option" ? this : CButtonUI::GetInterface(name);
}

void COptionUI::SetGroup(std::string_view group) {
    // Setting the same group again does nothing, so selection is not re-run.
    if (group == m_sGroupName)
        return;
    if (m_pManager != nullptr && !m_sGroupName.empty()) {
        m_pManager->RemoveOptionGroup(m_sGroupName, this);
    }
    m_sGroupName = group;
    if (m_pManager != nullptr && !m_sGroupName.empty()) {
        m_pManager->AddOptionGroup(m_sGroupName, this);
    }
    // The flag is reset first because Selected returns early when nothing changes. Selecting again
    // then clears any other selected option in the new group, without a notification.
    if (m_bSelected) {
        m_bSelected = false;
        Selected(true, false);
    }
}

void COptionUI::Selected(bool selected, bool triggerEvent) {
    if (m_bSelected == selected)
        return;
    // An option in a group, attached to a manager, cannot be deselected directly; such calls are
    // ignored. Ungrouped or detached options can be deselected.
    if (!selected && !m_sGroupName.empty() && m_pManager != nullptr) {
        // One option of a group stays selected; choosing another moves it.
        return;
    }
    m_bSelected = selected;
    if (selected && !m_sGroupName.empty() && m_pManager != nullptr) {
        if (const auto* group = m_pManager->GetOptionGroup(m_sGroupName)) {
            for (CControlUI* c : *group) {
                auto* other = static_cast<COptionUI*>(c);
                // Other members are cleared directly rather than through Selected, so they send no
                // notification.
                if (other != this && other->m_bSelected) {
                    other->m_bSelected = false;
                    other->Invalidate();
                }
            }
        }
    }
    Invalidate();
    if (triggerEvent)
        Notify(SelectNotifyType());
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate())
        return false;
    if (!m_sGroupName.empty()) {
        // A grouped option always selects itself, like a radio button; an ungrouped one toggles.
        Selected(true);
    } else {
        Selected(!m_bSelected);
    }
    return true;
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    // Leaves the old manager's group before the base switches managers.
    if (m_pManager != nullptr && m_pManager != manager && !m_sGroupName.empty()) {
        m_pManager->RemoveOptionGroup(m_sGroupName, this);
    }
    // Computed before the base call changes m_pManager, while the old manager is still known.
    const bool joins = manager != nullptr && manager != m_pManager;
    CButtonUI::SetManager(manager, parent, init);
    if (joins && !m_sGroupName.empty()) {
        manager->AddOptionGroup(m_sGroupName, this);
        if (m_bSelected) {
            // The option that joins last with "selected" wins.
            m_bSelected = false;
            Selected(true, false);
        }
    }
}

void COptionUI::PaintBkColor(IPainter& painter) {
    // The selected background overrides every state color, including disabled and pushed.
    if (m_bSelected && Opaque(m_dwSelectedBkColor)) {
        const int radius = std::max(m_cxyBorderRound.cx, m_cxyBorderRound.cy) / 2;
        if (radius > 0) {
            painter.FillRoundRect(m_rcItem, radius, m_dwSelectedBkColor);
        } else {
            painter.FillRect(m_rcItem, m_dwSelectedBkColor);
        }
        return;
    }
    CButtonUI::PaintBkColor(painter);
}

void COptionUI::PaintStatusImage(IPainter& painter) {
    if (m_bSelected) {
        const unsigned state = GetState();
        const std::string* image = &m_sSelectedImage;
        if ((state & UISTATE_HOT) != 0 && !m_sSelectedHotImage.empty())
            image = &m_sSelectedHotImage;
        // The selected images are used only when set. Otherwise drawing falls back to the button's
        // images, including its fore images.
        if (!image->empty()) {
            DrawImage(painter, *image);
            if (!m_sSelectedForeImage.empty())
                DrawImage(painter, m_sSelectedForeImage);
            return;
        }
    }
    CButtonUI::PaintStatusImage(painter);
}

Color COptionUI::CurrentTextColor() const {
    // The selected text color is skipped while disabled, so the disabled color wins.
    if (m_bSelected && IsEnabledInTree() && Opaque(m_dwSelectedTextColor)) {
        return m_dwSelectedTextColor;
    }
    return CButtonUI::CurrentTextColor();
}

bool COptionUI::SetAttribute(std::string_view name, std::string_view value) {
    bool b = false;
    Color c = 0;
    if (name == "group") {
        SetGroup(value);
    } else if (name == "selected") {
        if (!ParseBool(value, b))
            return false;
        // Selecting by attribute never notifies.
        Selected(b, false);
    } else if (name == "selectedimage") {
        m_sSelectedImage = value;
    } else if (name == "selectedhotimage") {
        m_sSelectedHotImage = value;
    } else if (name == "selectedforeimage") {
        m_sSelectedForeImage = value;
    } else if (name == "selectedbkcolor") {
        if (!ParseColor(value, c))
            return false;
        m_dwSelectedBkColor = c;
    } else if (name == "selectedtextcolor") {
        if (!ParseColor(value, c))
            return false;
        m_dwSelectedTextColor = c;
    } else {
        return CButtonUI::SetAttribute(name, value);
    }
    // Every name handled at this level repaints, including "group" and "selected".
    Invalidate();
    return true;
}

// ---- CCheckBoxUI ----

std::string_view CCheckBoxUI::GetClass() const {
    return "CheckBoxUI";
}

void* CCheckBoxUI::GetInterface(std::string_view name) {
    // Apart from its names, a checkbox behaves exactly as an option, including group exclusivity
    // when a group is set.
    return name == "CheckBox" ? this : COptionUI::GetInterface(name);
}

}  // namespace quillon::skin
