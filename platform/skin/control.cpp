/*
 * Parses skin attribute text (integers, bounded coordinates, booleans, colors, rectangles, sizes
 * and image descriptions) and implements the base control: its state, layout hints, painting and
 * event handling. Most setters return early when the value is unchanged, then either repaint
 * through Invalidate or ask for a relayout through NeedParentUpdate, which marks the parent (or
 * the control itself when it has none) as needing update and tells the paint manager. SetAttribute
 * maps each attribute name to a parser and a setter, and ApplyAttributeList feeds it name='value'
 * pairs. Focus, names, timers and notifications all go through the paint manager, so they do
 * nothing until SetManager has attached one.
 */
#include "platform/skin/control.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "platform/skin/paint_manager.h"
#include "platform/skin/resource_manager.h"
#include "platform/skin/window.h"

namespace quillon::skin {
namespace {

// Removes leading and trailing whitespace; each byte is cast to unsigned char so bytes above 127
// never reach isspace as negative values.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Sizes are compared first, so std::equal never reads past the end of b; letters are matched byte
// by byte after tolower.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Splits "a,b,c" into up to `n` coordinates; true when exactly `n` were found.
bool ParseInts(std::string_view text, int* out, int n) {
    int count = 0;
    // Each pass parses the text before the next comma. With n = 4, "1,2,3,4" ends at the fourth
    // value with no comma left and succeeds; "1,2,3" runs out at count 3 and fails; "1,2,3,4,5"
    // reaches count 4 with a comma still left and fails; "1,,2" fails because an empty piece does
    // not parse.
    while (count < n) {
        const auto comma = text.find(',');
        if (!ParseCoord(text.substr(0, comma), out[count]))
            return false;
        ++count;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        if (count == n)
            return false;  // more values than wanted
    }
    return count == n;
}

}  // namespace

// Accepts a trimmed decimal int with an optional sign; "12px" fails because the whole text must be
// consumed, and values outside int range fail through the from_chars error code.
bool ParseInt(std::string_view text, int& out) {
    text = Trim(text);
    // from_chars accepts '-' but not '+', so one leading '+' is stripped here; "+-5" still fails.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty())
        return false;
    // out is written only on success, so a caller's previous value survives bad input.
    out = value;
    return true;
}

// A coordinate is an int limited to the range -kMaxSkinCoord through kMaxSkinCoord, so later sums
// of a few coordinates stay well away from int overflow.
bool ParseCoord(std::string_view text, int& out) {
    int value = 0;
    if (!ParseInt(text, value) || value < -kMaxSkinCoord || value > kMaxSkinCoord)
        return false;
    out = value;
    return true;
}

// Accepts "true" or "false" in any letter case, or "1" or "0", after trimming; anything else, such
// as "yes", fails and leaves out unchanged.
bool ParseBool(std::string_view text, bool& out) {
    text = Trim(text);
    if (EqualsNoCase(text, "true") || text == "1") {
        out = true;
        return true;
    }
    if (EqualsNoCase(text, "false") || text == "0") {
        out = false;
        return true;
    }
    return false;
}

// A color needs a '#' or "0x" prefix followed by one to eight hex digits. "#FF0000" has six
// digits, so its alpha byte is forced to 0xFF, giving 0xFFFF0000; "#80FF0000" keeps its own alpha
// of 0x80. Short forms are not expanded: "#F00" is read as the number 0xF00 plus full alpha.
bool ParseColor(std::string_view text, Color& out) {
    text = Trim(text);
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    } else {
        return false;
    }
    // Eight hex digits fill 32 bits, so the limit also rules out overflow in from_chars.
    if (text.empty() || text.size() > 8)
        return false;
    std::uint32_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return false;
    if (text.size() <= 6)
        value |= 0xFF000000u;  // "#RRGGBB": opaque
    out = value;
    return true;
}

// Needs exactly four comma-separated coordinates; anything else leaves out unchanged.
bool ParseRect(std::string_view text, Rect& out) {
    int v[4];
    if (!ParseInts(text, v, 4))
        return false;
    out = Rect{v[0], v[1], v[2], v[3]};
    return true;
}

bool ParseSize(std::string_view text, Size& out) {
    int v[2];
    if (!ParseInts(text, v, 2))
        return false;
    out = Size{v[0], v[1]};
    return true;
}

// Two forms are accepted: text with no '=' is a bare file name, taken whole; otherwise it is a
// series of key='value' pairs, for example "file='a.png' source='0,0,16,16' fade='128'". Any
// unknown key or bad value fails the whole description, and out is assigned only at the end, so it
// is untouched on failure.
bool ParseImage(std::string_view text, ImageDraw& out) {
    text = Trim(text);
    ImageDraw draw;
    if (text.empty())
        return false;
    if (text.find('=') == std::string_view::npos) {
        draw.file = std::string(text);
        out = draw;
        return true;
    }
    // name='value' pairs.
    while (true) {
        text = Trim(text);
        if (text.empty())
            break;
        const auto eq = text.find('=');
        if (eq == std::string_view::npos)
            return false;
        const std::string_view key = Trim(text.substr(0, eq));
        text.remove_prefix(eq + 1);
        text = Trim(text);
        // A value must be quoted with ' or " and runs to the next quote of the same kind, so it
        // cannot contain that quote character.
        if (text.empty() || (text.front() != '\'' && text.front() != '"'))
            return false;
        const char quote = text.front();
        const auto end = text.find(quote, 1);
        if (end == std::string_view::npos)
            return false;
        const std::string_view value = text.substr(1, end - 1);
        text.remove_prefix(end + 1);
        // "file" and "res" are the same key; when both appear, the later one wins.
        if (key == "file" || key == "res") {
            draw.file = std::string(value);
        } else if (key == "source") {
            if (!ParseRect(value, draw.source))
                return false;
        } else if (key == "dest") {
            if (!ParseRect(value, draw.dest))
                return false;
        } else if (key == "corner") {
            if (!ParseRect(value, draw.corner))
                return false;
        } else if (key == "fade") {
            int fade = 0;
            if (!ParseInt(value, fade) || fade < 0 || fade > 255)
                return false;
            draw.fade = static_cast<std::uint8_t>(fade);
        } else if (key == "hole") {
            if (!ParseBool(value, draw.hole))
                return false;
        } else if (key == "restype" || key == "mask" || key == "xtiled" || key == "ytiled") {
            // Accepted for compatibility; drawing ignores them.
        } else {
            return false;
        }
    }
    // The pair form without a file or res key fails, since there is nothing to draw.
    if (draw.file.empty())
        return false;
    out = draw;
    return true;
}

CControlUI::CControlUI() = default;

// A control that was never attached to a manager skips ReapObjects.
CControlUI::~CControlUI() {
    if (m_pManager != nullptr)
        m_pManager->ReapObjects(this);
}

std::string_view CControlUI::GetClass() const {
    return "ControlUI";
}

void* CControlUI::GetInterface(std::string_view name) {
    return name == "Control" ? this : nullptr;
}

// RemoveName runs before the name changes and AddName after it, so the manager sees the old name
// at removal and the new one at insertion.
void CControlUI::SetName(std::string_view name) {
    if (name == m_sName)
        return;
    if (m_pManager != nullptr)
        m_pManager->RemoveName(this);
    m_sName = name;
    if (m_pManager != nullptr)
        m_pManager->AddName(this);
}

std::string CControlUI::GetText() const {
    return m_sText;
}

void CControlUI::SetText(std::string_view text) {
    if (text == m_sText)
        return;
    m_sText = text;
    Invalidate();
}

void CControlUI::SetTextKey(bool textKey) {
    if (m_bTextKey == textKey)
        return;
    m_bTextKey = textKey;
    Invalidate();
}

// With textkey set, m_sText is a key looked up in the resource manager rather than the text shown.
std::string CControlUI::GetDisplayText() const {
    if (!m_bTextKey || m_sText.empty())
        return m_sText;
    std::string text = CResourceManager::GetInstance()->GetText(m_sText);
    // A key the language file lacks shows itself, so the gap is visible.
    return text.empty() ? m_sText : text;
}

// The first non-empty value found walking from this control up through its parents wins; an empty
// string results when no control in the chain sets one.
std::string CControlUI::GetVirtualWnd() const {
    for (const CControlUI* c = this; c != nullptr; c = c->m_pParent) {
        if (!c->m_sVirtualWnd.empty())
            return c->m_sVirtualWnd;
    }
    return {};
}

// Order matters here: Invalidate does nothing for a control hidden in the tree, so hiding
// invalidates before clearing m_bVisible and showing invalidates after setting it.
void CControlUI::SetVisible(bool visible) {
    if (m_bVisible == visible)
        return;
    if (!visible)
        Invalidate();
    m_bVisible = visible;
    if (m_pManager != nullptr && !visible) {
        // Focus and mouse state do not stay on a hidden control.
        CControlUI* focus = m_pManager->GetFocus();
        // Walks up from the focused control, so focus is cleared when it sits on this control or
        // on any descendant of it.
        for (CControlUI* c = focus; c != nullptr; c = c->m_pParent) {
            if (c == this) {
                m_pManager->SetFocus(nullptr);
                break;
            }
        }
    }
    // Visibility changes how the parent lays out its children, so the parent is asked to relayout.
    NeedParentUpdate();
    if (visible)
        Invalidate();
}

// A control counts as visible only when it and every ancestor are visible.
bool CControlUI::IsVisibleInTree() const {
    for (const CControlUI* c = this; c != nullptr; c = c->m_pParent) {
        if (!c->m_bVisible)
            return false;
    }
    return true;
}

// Disabling clears the hot, pushed and captured bits so the control does not stay pressed, and
// drops focus only when it is on this control itself, unlike SetVisible, which also checks
// descendants.
void CControlUI::SetEnabled(bool enabled) {
    if (m_bEnabled == enabled)
        return;
    m_bEnabled = enabled;
    if (!enabled) {
        m_uState &= ~(UISTATE_HOT | UISTATE_PUSHED | UISTATE_CAPTURED);
        if (m_pManager != nullptr && m_pManager->GetFocus() == this)
            m_pManager->SetFocus(nullptr);
    }
    Invalidate();
}

bool CControlUI::IsEnabledInTree() const {
    for (const CControlUI* c = this; c != nullptr; c = c->m_pParent) {
        if (!c->m_bEnabled)
            return false;
    }
    return true;
}

bool CControlUI::IsFocused() const {
    return m_pManager != nullptr && m_pManager->GetFocus() == this;
}

void CControlUI::SetFocus() {
    if (m_pManager != nullptr)
        m_pManager->SetFocus(this);
}

void CControlUI::SetFloat(bool f) {
    if (m_bFloat == f)
        return;
    m_bFloat = f;
    NeedParentUpdate();
}

// The focused and disabled bits are computed on each call from the manager and the parent chain;
// they are never stored in m_uState.
unsigned CControlUI::GetState() const {
    unsigned state = m_uState;
    if (IsFocused())
        state |= UISTATE_FOCUSED;
    if (!IsEnabledInTree())
        state |= UISTATE_DISABLED;
    return state;
}

// An inverted rectangle is collapsed to zero width or height: left 10 with right 5 becomes right
// 10.
void CControlUI::SetPos(const Rect& rc) {
    Rect r = rc;
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    // The update flag is cleared even when the position is unchanged, because a layout pass has
    // now placed this control.
    m_bUpdateNeeded = false;
    if (r == m_rcItem)
        return;
    // Both the old area and the new one are repainted, so nothing is left behind where the control
    // used to be.
    Invalidate();
    m_rcItem = r;
    Invalidate();
}

// The fixed size follows the pos rectangle's width and height, so "pos" also sizes a control that
// is not floating.
void CControlUI::SetFloatPos(const Rect& rc) {
    m_rcFloat = rc;
    m_cxyFixed = Size{rc.Width(), rc.Height()};
    NeedParentUpdate();
}

// Negative values are ignored rather than reported; zero is accepted. The other min, max and fixed
// setters below follow the same rule.
void CControlUI::SetFixedWidth(int cx) {
    if (cx < 0 || cx == m_cxyFixed.cx)
        return;
    m_cxyFixed.cx = cx;
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0 || cy == m_cxyFixed.cy)
        return;
    m_cxyFixed.cy = cy;
    NeedParentUpdate();
}

void CControlUI::SetMinWidth(int cx) {
    if (cx < 0 || cx == m_cxyMin.cx)
        return;
    m_cxyMin.cx = cx;
    NeedParentUpdate();
}

void CControlUI::SetMaxWidth(int cx) {
    if (cx < 0 || cx == m_cxyMax.cx)
        return;
    m_cxyMax.cx = cx;
    NeedParentUpdate();
}

void CControlUI::SetMinHeight(int cy) {
    if (cy < 0 || cy == m_cxyMin.cy)
        return;
    m_cxyMin.cy = cy;
    NeedParentUpdate();
}

void CControlUI::SetMaxHeight(int cy) {
    if (cy < 0 || cy == m_cxyMax.cy)
        return;
    m_cxyMax.cy = cy;
    NeedParentUpdate();
}

void CControlUI::SetPadding(const Rect& rc) {
    m_rcPadding = rc;
    NeedParentUpdate();
}

// The base control ignores the available space and asks for its fixed size.
Size CControlUI::EstimateSize(Size /*available*/) {
    return m_cxyFixed;
}

void CControlUI::SetBkColor(Color color) {
    if (m_dwBackColor == color)
        return;
    m_dwBackColor = color;
    Invalidate();
}

void CControlUI::SetBorderColor(Color color) {
    if (m_dwBorderColor == color)
        return;
    m_dwBorderColor = color;
    Invalidate();
}

void CControlUI::SetFocusBorderColor(Color color) {
    if (m_dwFocusBorderColor == color)
        return;
    m_dwFocusBorderColor = color;
    Invalidate();
}

void CControlUI::SetBorderSize(int size) {
    if (size < 0 || m_nBorderSize == size)
        return;
    m_nBorderSize = size;
    Invalidate();
}

void CControlUI::SetBorderRound(Size round) {
    m_cxyBorderRound = round;
    Invalidate();
}

void CControlUI::SetBkImage(std::string_view image) {
    if (m_sBkImage == image)
        return;
    m_sBkImage = image;
    Invalidate();
}

void CControlUI::SetForeImage(std::string_view image) {
    if (m_sForeImage == image)
        return;
    m_sForeImage = image;
    Invalidate();
}

void CControlUI::DoPaint(IPainter& painter, const Rect& dirty) {
    const Rect clip = IntersectRect(dirty, m_rcItem);
    if (clip.Empty())
        return;
    painter.PushClip(clip);
    PaintBkColor(painter);
    PaintBkImage(painter);
    PaintStatusImage(painter);
    PaintText(painter);
    PaintBorder(painter);
    painter.PopClip();
}

// A color whose alpha byte is zero is not painted. The corner radius is half the larger round
// value: borderround "8,4" gives a radius of 4.
void CControlUI::PaintBkColor(IPainter& painter) {
    if ((m_dwBackColor >> 24) == 0)
        return;
    const int radius = std::max(m_cxyBorderRound.cx, m_cxyBorderRound.cy) / 2;
    if (radius > 0) {
        painter.FillRoundRect(m_rcItem, radius, m_dwBackColor);
    } else {
        painter.FillRect(m_rcItem, m_dwBackColor);
    }
}

void CControlUI::PaintBkImage(IPainter& painter) {
    if (!m_sBkImage.empty())
        DrawImage(painter, m_sBkImage);
}

void CControlUI::PaintStatusImage(IPainter& painter) {
    if (!m_sForeImage.empty())
        DrawImage(painter, m_sForeImage);
}

void CControlUI::PaintText(IPainter& /*painter*/) {}

// The focus color replaces the border color only while focused and only when its own alpha is
// nonzero; the chosen color is then skipped if transparent.
void CControlUI::PaintBorder(IPainter& painter) {
    if (m_nBorderSize <= 0)
        return;
    Color color = m_dwBorderColor;
    if (IsFocused() && (m_dwFocusBorderColor >> 24) != 0)
        color = m_dwFocusBorderColor;
    if ((color >> 24) == 0)
        return;
    const int radius = std::max(m_cxyBorderRound.cx, m_cxyBorderRound.cy) / 2;
    if (radius > 0) {
        painter.DrawRoundRect(m_rcItem, radius, m_nBorderSize, color);
    } else {
        painter.DrawRect(m_rcItem, m_nBorderSize, color);
    }
}

// The description is parsed again on every paint; an explicit dest replaces the parsed one, and a
// description that does not parse draws nothing and returns false.
bool CControlUI::DrawImage(IPainter& painter, const std::string& image, const Rect* dest) {
    ImageDraw draw;
    if (!ParseImage(image, draw))
        return false;
    if (dest != nullptr)
        draw.dest = *dest;
    return painter.DrawImage(m_rcItem, draw);
}

// Nothing is repainted without a manager, with an empty rectangle, or while any ancestor is
// hidden.
void CControlUI::Invalidate() {
    if (m_pManager == nullptr || m_rcItem.Empty() || !IsVisibleInTree())
        return;
    m_pManager->Invalidate(m_rcItem);
}

// Sets the flag that SetPos clears, and asks the manager for a layout pass.
void CControlUI::NeedUpdate() {
    m_bUpdateNeeded = true;
    if (m_pManager != nullptr)
        m_pManager->NeedUpdate();
    Invalidate();
}

// A child's size, float or padding change alters its parent's layout, so the parent relays out; a
// control with no parent marks itself.
void CControlUI::NeedParentUpdate() {
    if (m_pParent != nullptr) {
        m_pParent->NeedUpdate();
    } else {
        NeedUpdate();
    }
}

// Returns false for an unknown name or a value that fails to parse, and then changes nothing.
// Text, tooltip, userdata, image and name values are taken as they are; sizes and border widths
// must be non-negative coordinates.
bool CControlUI::SetAttribute(std::string_view name, std::string_view value) {
    bool b = false;
    int i = 0;
    Color c = 0;
    Rect r;
    Size s;
    if (name == "name") {
        SetName(value);
    } else if (name == "text") {
        SetText(value);
    } else if (name == "textkey" || name == "resourcetext") {
        if (!ParseBool(value, b))
            return false;
        SetTextKey(b);
    } else if (name == "tooltip") {
        SetToolTip(value);
    } else if (name == "userdata") {
        SetUserData(value);
    } else if (name == "virtualwnd") {
        SetVirtualWnd(value);
    } else if (name == "visible") {
        if (!ParseBool(value, b))
            return false;
        SetVisible(b);
    } else if (name == "enabled") {
        if (!ParseBool(value, b))
            return false;
        SetEnabled(b);
    } else if (name == "mouse") {
        if (!ParseBool(value, b))
            return false;
        SetMouseEnabled(b);
    } else if (name == "keyboard") {
        if (!ParseBool(value, b))
            return false;
        SetKeyboardEnabled(b);
    } else if (name == "wanttab") {
        if (!ParseBool(value, b))
            return false;
        SetWantTab(b);
    } else if (name == "float") {
        if (!ParseBool(value, b))
            return false;
        SetFloat(b);
    } else if (name == "pos") {
        if (!ParseRect(value, r))
            return false;
        SetFloatPos(r);
    } else if (name == "width") {
        if (!ParseCoord(value, i) || i < 0)
            return false;
        SetFixedWidth(i);
    } else if (name == "height") {
        if (!ParseCoord(value, i) || i < 0)
            return false;
        SetFixedHeight(i);
    } else if (name == "minwidth") {
        if (!ParseCoord(value, i) || i < 0)
            return false;
        SetMinWidth(i);
    } else if (name == "maxwidth") {
        if (!ParseCoord(value, i) || i < 0)
            return false;
        SetMaxWidth(i);
    } else if (name == "minheight") {
        if (!ParseCoord(value, i) || i < 0)
            return false;
        SetMinHeight(i);
    } else if (name == "maxheight") {
        if (!ParseCoord(value, i) || i < 0)
            return false;
        SetMaxHeight(i);
    } else if (name == "padding") {
        if (!ParseRect(value, r))
            return false;
        SetPadding(r);
    } else if (name == "bkcolor") {
        if (!ParseColor(value, c))
            return false;
        SetBkColor(c);
    } else if (name == "bordercolor") {
        if (!ParseColor(value, c))
            return false;
        SetBorderColor(c);
    } else if (name == "focusbordercolor") {
        if (!ParseColor(value, c))
            return false;
        SetFocusBorderColor(c);
    } else if (name == "bordersize") {
        if (!ParseCoord(value, i) || i < 0)
            return false;
        SetBorderSize(i);
    } else if (name == "borderround") {
        if (!ParseSize(value, s))
            return false;
        SetBorderRound(s);
    } else if (name == "bkimage") {
        SetBkImage(value);
    } else if (name == "foreimage") {
        SetForeImage(value);
    } else {
        return false;
    }
    return true;
}

// Applies pairs such as name="ok" width='80' in order. A malformed pair stops the loop silently
// after the earlier pairs have taken effect, while an unknown name or bad value only skips that
// pair because the result of SetAttribute is ignored.
void CControlUI::ApplyAttributeList(std::string_view list) {
    while (true) {
        list = Trim(list);
        if (list.empty())
            return;
        const auto eq = list.find('=');
        if (eq == std::string_view::npos)
            return;
        const std::string_view key = Trim(list.substr(0, eq));
        list.remove_prefix(eq + 1);
        list = Trim(list);
        if (list.empty() || (list.front() != '"' && list.front() != '\''))
            return;
        const char quote = list.front();
        const auto end = list.find(quote, 1);
        if (end == std::string_view::npos)
            return;
        SetAttribute(key, list.substr(1, end - 1));
        list.remove_prefix(end + 1);
    }
}

// The manager and parent are stored before InitControls runs, so that call already sees this
// control attached.
void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    m_pManager = manager;
    m_pParent = parent;
    if (init && manager != nullptr)
        manager->InitControls(this, parent);
}

// Hover sets or clears the hot bit and notifies; input events this control does not handle are
// passed up to its parent.
void CControlUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEvent::kMouseEnter:
            m_uState |= UISTATE_HOT;
            Invalidate();
            Notify("mouseenter");
            break;
        case UIEvent::kMouseLeave:
            m_uState &= ~UISTATE_HOT;
            Invalidate();
            Notify("mouseleave");
            break;
        case UIEvent::kSetFocus:
        case UIEvent::kKillFocus:
            Invalidate();
            break;
        case UIEvent::kTimer:
            Notify("timer", event.wParam, event.lParam);
            break;
        case UIEvent::kContextMenu:
            Notify("menu", 0, 0);
            break;
        case UIEvent::kButtonDown:
        case UIEvent::kButtonUp:
        case UIEvent::kDblClick:
        case UIEvent::kRButtonDown:
        case UIEvent::kRButtonUp:
        case UIEvent::kScrollWheel:
        case UIEvent::kKeyDown:
        case UIEvent::kChar:
            // Not ours: let the parent (a list item, a scrolling container)
            // have it.
            if (m_pParent != nullptr)
                m_pParent->DoEvent(event);
            break;
        default:
            break;
    }
}

// Returns true for the press events it consumes and false for any other, so the caller can handle
// the rest. A disabled control still consumes the press but is not pushed. Activate runs only when
// a captured press is released inside the control's rectangle; releasing outside just clears the
// pushed state.
bool CControlUI::HandlePress(const TEventUI& event) {
    switch (event.Type) {
        case UIEvent::kButtonDown:
        case UIEvent::kDblClick:
            if (!IsEnabledInTree())
                return true;
            m_uState |= UISTATE_PUSHED | UISTATE_CAPTURED;
            Invalidate();
            return true;
        case UIEvent::kButtonUp:
            if ((m_uState & UISTATE_CAPTURED) != 0) {
                m_uState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
                Invalidate();
                if (m_rcItem.Contains(event.ptMouse.x, event.ptMouse.y))
                    Activate();
            }
            return true;
        default:
            return false;
    }
}

// The flags are checked against this control's own visible, enabled and mouse settings, not its
// ancestors', before proc decides.
CControlUI* CControlUI::FindControl(const FindControlProc& proc, unsigned flags) {
    if ((flags & UIFIND_VISIBLE) != 0 && !IsVisible())
        return nullptr;
    if ((flags & UIFIND_ENABLED) != 0 && !IsEnabled())
        return nullptr;
    if ((flags & UIFIND_HITTEST) != 0 && !m_bMouseEnabled)
        return nullptr;
    return proc(this);
}

// Returns this control when the point lies in its rectangle and it is visible and accepts the
// mouse; otherwise null.
CControlUI* CControlUI::FindControlAt(Point pt) {
    if (!m_bVisible || !m_bMouseEnabled || !m_rcItem.Contains(pt.x, pt.y))
        return nullptr;
    return this;
}

// The base control activates only when it and all its ancestors are visible and enabled.
bool CControlUI::Activate() {
    return IsVisibleInTree() && IsEnabledInTree();
}

// Fails without a manager; otherwise the manager's result is returned.
bool CControlUI::SetTimer(int id, unsigned ms) {
    return m_pManager != nullptr && m_pManager->SetTimer(this, id, ms);
}

void CControlUI::KillTimer(int id) {
    if (m_pManager != nullptr)
        m_pManager->KillTimer(this, id);
}

void CControlUI::Notify(std::string_view type, WPARAM wParam, LPARAM lParam) {
    if (m_pManager != nullptr)
        m_pManager->SendNotify(this, type, wParam, lParam);
}

}  // namespace quillon::skin
