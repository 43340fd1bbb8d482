/*
 * A single-line text field built on the label. It keeps its text as UTF-8, and two byte offsets,
 * the anchor and the caret, mark the selection. Both offsets always sit on character boundaries,
 * kept there by PrevChar, NextChar and SetSel. Typed text goes through InsertText, which drops
 * malformed bytes and control characters and enforces the character limit and number-only mode.
 * Key and mouse events move the caret or edit the text, and edits notify "textchanged" through
 * Changed. Painting draws the selection, the text (or one mask character per character in password
 * mode) and the caret, measuring prefixes of the shown text to find x positions.
 */
#include "platform/skin/edit.h"

#include <algorithm>

#include "platform/skin/backend.h"
#include "platform/skin/paint_manager.h"

namespace quillon::skin {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx, for example 0xA9 in "é" (C3 A9).
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at the start of `s`, 0 if none.
std::size_t SequenceLength(std::string_view s) {
    if (s.empty())
        return 0;
    const auto c = static_cast<unsigned char>(s[0]);
    std::size_t n = 0;
    if (c < 0x80)
        return 1;
    // Lead bytes 0xC0 and 0xC1 are refused, as are 0xF5 and above, so they yield 0 like any other
    // byte that cannot start a sequence.
    if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
        n = 2;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
        n = 4;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the input counts as malformed.
    if (s.size() < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(s[i])))
            return 0;
    }
    return n;
}

}  // namespace

std::size_t Utf8Length(std::string_view text) {
    std::size_t count = 0;
    // Counts the bytes that are not continuations: "aé" is 3 bytes and 2 characters.
    for (char ch : text) {
        if (!IsContinuation(static_cast<unsigned char>(ch)))
            ++count;
    }
    return count;
}

CEditUI::CEditUI() {
    // Four pixels of text padding on the left and right, none on top and bottom.
    m_rcTextPadding = Rect{4, 0, 4, 0};
    m_dwBackColor = 0;
}

std::string_view CEditUI::GetClass() const {
    return "EditUI";
}

void* CEditUI::GetInterface(std::string_view name) {
    return name == "Edit" ? this : CLabelUI::GetInterface(name);
}

void CEditUI::SetText(std::string_view text) {
    std::string clean;
    // Keep only well-formed characters, within the limit.
    std::size_t chars = 0;
    // Bytes that start no well-formed sequence are skipped one at a time, and the rest are kept.
    // With maxchar 3, "abcd" becomes "abc".
    while (!text.empty()) {
        const std::size_t n = SequenceLength(text);
        if (n == 0) {
            text.remove_prefix(1);
            continue;
        }
        if (m_iMaxChar > 0 && chars >= static_cast<std::size_t>(m_iMaxChar))
            break;
        clean.append(text.substr(0, n));
        text.remove_prefix(n);
        ++chars;
    }
    // Setting text collapses the selection to the end of the new text.
    m_nCaret = m_nAnchor = clean.size();
    CLabelUI::SetText(clean);
}

void CEditUI::SetMaxChar(int maxChar) {
    // Negative limits become 0, which means no limit everywhere the limit is checked.
    m_iMaxChar = std::max(0, maxChar);
    if (m_iMaxChar > 0 && Utf8Length(m_sText) > static_cast<std::size_t>(m_iMaxChar)) {
        // Text already longer than a new limit is cut through SetText, which also moves the caret
        // to the end.
        SetText(m_sText);
    }
}

void CEditUI::SetReadOnly(bool readOnly) {
    m_bReadOnly = readOnly;
    Invalidate();
}

void CEditUI::SetPasswordMode(bool password) {
    m_bPasswordMode = password;
    Invalidate();
}

void CEditUI::SetNumberOnly(bool numberOnly) {
    m_bNumberOnly = numberOnly;
}

std::size_t CEditUI::PrevChar(std::size_t pos) const {
    if (pos == 0)
        return 0;
    --pos;
    // Steps back over continuation bytes to the lead byte of the previous character.
    while (pos > 0 && IsContinuation(static_cast<unsigned char>(m_sText[pos])))
        --pos;
    return pos;
}

std::size_t CEditUI::NextChar(std::size_t pos) const {
    if (pos >= m_sText.size())
        return m_sText.size();
    ++pos;
    while (pos < m_sText.size() && IsContinuation(static_cast<unsigned char>(m_sText[pos])))
        ++pos;
    return pos;
}

void CEditUI::SetSel(std::size_t start, std::size_t end) {
    auto snap = [this](std::size_t p) {
        // Offsets past the end are clamped, and an offset inside a character moves back to that
        // character's lead byte. The anchor may end up after the caret; GetSel orders the two.
        p = std::min(p, m_sText.size());
        while (p > 0 && p < m_sText.size() &&
               IsContinuation(static_cast<unsigned char>(m_sText[p]))) {
            --p;
        }
        return p;
    };
    m_nAnchor = snap(start);
    m_nCaret = snap(end);
    Invalidate();
}

void CEditUI::SetSelAll() {
    SetSel(0, m_sText.size());
}

void CEditUI::GetSel(std::size_t& start, std::size_t& end) const {
    start = std::min(m_nAnchor, m_nCaret);
    end = std::max(m_nAnchor, m_nCaret);
}

std::string CEditUI::GetSelText() const {
    std::size_t start = 0, end = 0;
    GetSel(start, end);
    return m_sText.substr(start, end - start);
}

// Only edits the text and offsets. Callers repaint and notify through Changed.
bool CEditUI::DeleteSelection() {
    std::size_t start = 0, end = 0;
    GetSel(start, end);
    if (start == end)
        return false;
    m_sText.erase(start, end - start);
    m_nCaret = m_nAnchor = start;
    return true;
}

bool CEditUI::InsertText(std::string_view utf8) {
    if (m_bReadOnly || !IsEnabledInTree())
        return false;
    std::string accepted;
    std::size_t room = m_iMaxChar > 0 ? static_cast<std::size_t>(m_iMaxChar) : SIZE_MAX;
    std::size_t start = 0, end = 0;
    GetSel(start, end);
    // The room left is the limit minus the characters outside the selection, since the selection
    // is about to be replaced. With maxchar 5, "hello" and "ll" selected, 3 are kept and 2 may be
    // typed.
    const std::size_t kept =
        Utf8Length(m_sText) - Utf8Length(std::string_view(m_sText).substr(start, end - start));
    room = room > kept ? room - kept : 0;
    while (!utf8.empty() && room > 0) {
        const std::size_t n = SequenceLength(utf8);
        if (n == 0) {
            utf8.remove_prefix(1);  // not UTF-8: dropped
            continue;
        }
        const auto c = static_cast<unsigned char>(utf8[0]);
        // ASCII control characters (below 0x20, and 0x7F) are dropped, and in number-only mode so
        // is everything but ASCII digits. Dropped characters do not use up room.
        const bool control = n == 1 && (c < 0x20 || c == 0x7F);
        const bool digit = n == 1 && c >= '0' && c <= '9';
        if (!control && (!m_bNumberOnly || digit)) {
            accepted.append(utf8.substr(0, n));
            --room;
        }
        utf8.remove_prefix(n);
    }
    // If nothing is accepted, the selection and text stay as they were and no notification is
    // sent.
    if (accepted.empty())
        return false;
    // After DeleteSelection the caret sits at the start of the old selection, which is where the
    // insert goes.
    DeleteSelection();
    m_sText.insert(m_nCaret, accepted);
    m_nCaret += accepted.size();
    m_nAnchor = m_nCaret;
    Changed();
    return true;
}

void CEditUI::Changed() {
    Invalidate();
    Notify("textchanged");
}

void CEditUI::MoveCaret(std::size_t pos, bool extend) {
    m_nCaret = pos;
    if (!extend)
        m_nAnchor = pos;
    Invalidate();
}

Rect CEditUI::TextRect() const {
    return Rect{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
                m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
}

// The mask string has one byte per character, so in password mode a byte offset becomes a
// character count.
std::size_t CEditUI::ShownOffset(std::size_t pos) const {
    // A password shows one mask character per character.
    return m_bPasswordMode ? Utf8Length(std::string_view(m_sText).substr(0, pos)) : pos;
}

std::size_t CEditUI::PosFromPoint(Point pt) const {
    // With no manager, or no text, the point maps to the end of the text.
    if (m_pManager == nullptr || m_sText.empty())
        return m_sText.size();
    const FontSpec& font = m_pManager->GetFont(m_iFont);
    const std::string shown = PaintedText();
    const int x = pt.x - TextRect().left;
    // Text widths grow with each character: the nearest boundary is the first
    // one at or past the pointer, or the one just before it.
    std::size_t before = 0;
    int beforeX = 0;
    // Each pass measures the prefix up to the next boundary. For example, with prefix widths 8 and
    // 16 and the pointer at 13, the second pass stops: 13-8=5 is more than 16-13=3, so the later
    // boundary is returned. Past the end of the text, the end is returned.
    for (std::size_t pos = NextChar(0);; pos = NextChar(pos)) {
        const int w = GetBackend()
                          .MeasureText(std::string_view(shown).substr(0, ShownOffset(pos)), font, 0)
                          .cx;
        if (w >= x)
            return (x - beforeX) < (w - x) ? before : pos;
        if (pos >= m_sText.size())
            return pos;
        before = pos;
        beforeX = w;
    }
}

void CEditUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEvent::kChar:
            // Typed text goes through the same filtering as any insert, so read-only or disabled
            // fields ignore it.
            InsertText(event.text);
            return;
        case UIEvent::kKeyDown: {
            // Shift keeps the anchor, so caret moves extend the selection.
            const bool shift = (event.wKeyState & MK_SHIFT) != 0;
            const bool ctrl = (event.wKeyState & MK_CONTROL) != 0;
            switch (event.chKey) {
                case VK_LEFT:
                    MoveCaret(PrevChar(m_nCaret), shift);
                    return;
                case VK_RIGHT:
                    MoveCaret(NextChar(m_nCaret), shift);
                    return;
                case VK_HOME:
                    MoveCaret(0, shift);
                    return;
                case VK_END:
                    MoveCaret(m_sText.size(), shift);
                    return;
                case VK_BACK:
                    if (m_bReadOnly)
                        return;
                    // With a selection, Backspace deletes the selection; otherwise it deletes the
                    // character before the caret.
                    if (!DeleteSelection()) {
                        if (m_nCaret == 0)
                            return;
                        const std::size_t prev = PrevChar(m_nCaret);
                        m_sText.erase(prev, m_nCaret - prev);
                        m_nCaret = m_nAnchor = prev;
                    }
                    Changed();
                    return;
                case VK_DELETE:
                    if (m_bReadOnly)
                        return;
                    if (!DeleteSelection()) {
                        if (m_nCaret >= m_sText.size())
                            return;
                        m_sText.erase(m_nCaret, NextChar(m_nCaret) - m_nCaret);
                    }
                    Changed();
                    return;
                case VK_RETURN:
                    Notify("return");
                    return;
                // Ctrl+A selects everything. Without Ctrl, 'A' falls through to the label, and the
                // typed letter itself arrives later as kChar.
                case 'A':
                    if (ctrl) {
                        SetSelAll();
                        return;
                    }
                    break;
                default:
                    break;
            }
            break;
        }
        case UIEvent::kSetFocus:
            // Repaints so the caret and any selection appear.
            if (m_pManager != nullptr)
                m_pManager->Invalidate(m_rcItem);
            return;
        case UIEvent::kKillFocus:
            m_bSelecting = false;
            // Losing focus collapses the selection and ends any drag.
            m_nAnchor = m_nCaret;
            Invalidate();
            return;
        case UIEvent::kButtonDown:
            // The caret goes where the user pressed; shift extends the
            // selection, and dragging extends it until the release.
            m_bSelecting = true;
            MoveCaret(PosFromPoint(event.ptMouse), (event.wKeyState & MK_SHIFT) != 0);
            return;
        case UIEvent::kMouseMove:
            if (m_bSelecting) {
                const std::size_t pos = PosFromPoint(event.ptMouse);
                // Repaints only when the caret really moves to a new boundary during a drag.
                if (pos != m_nCaret)
                    MoveCaret(pos, true);
                return;
            }
            break;
        case UIEvent::kDblClick:
            m_bSelecting = false;
            SetSelAll();
            return;
        case UIEvent::kButtonUp:
            m_bSelecting = false;
            return;
        default:
            break;
    }
    // Events not consumed above, such as hover changes and other keys, go to the label.
    CLabelUI::DoEvent(event);
}

std::string CEditUI::PaintedText() const {
    if (m_bPasswordMode)
        return std::string(Utf8Length(m_sText), m_cPasswordChar);
    return m_sText;
}

void CEditUI::PaintStatusImage(IPainter& painter) {
    const unsigned state = GetState();
    const std::string* image = &m_sNormalImage;
    // The image is picked in this order: disabled, then focused, then hot, then normal. A state
    // whose image is empty falls back to the next one.
    if ((state & UISTATE_DISABLED) != 0 && !m_sDisabledImage.empty()) {
        image = &m_sDisabledImage;
    } else if ((state & UISTATE_FOCUSED) != 0 && !m_sFocusedImage.empty()) {
        image = &m_sFocusedImage;
    } else if ((state & UISTATE_HOT) != 0 && !m_sHotImage.empty()) {
        image = &m_sHotImage;
    }
    // The top byte is the alpha of the "#FFRRGGBB" form, so the default colour 0 fills nothing.
    if ((m_dwEditBkColor >> 24) != 0)
        painter.FillRect(m_rcItem, m_dwEditBkColor);
    if (!image->empty())
        DrawImage(painter, *image);
}

void CEditUI::PaintText(IPainter& painter) {
    if (m_pManager == nullptr)
        return;
    const Rect rc = TextRect();
    if (rc.Empty())
        return;
    const FontSpec& font = m_pManager->GetFont(m_iFont);
    const std::string shown = PaintedText();
    auto xAt = [&](std::size_t pos) {
        return rc.left +
               painter.MeasureText(std::string_view(shown).substr(0, ShownOffset(pos)), font, 0).cx;
    };
    const bool focused = IsFocused();
    std::size_t start = 0, end = 0;
    GetSel(start, end);
    // The selection is shown only while focused, inset 2 pixels from the top and bottom of the
    // text area.
    if (focused && start != end) {
        painter.FillRect(Rect{xAt(start), rc.top + 2, xAt(end), rc.bottom - 2}, m_dwSelectColor);
    }
    if (!shown.empty()) {
        painter.DrawText(rc, shown, font, CurrentTextColor(),
                         (m_uTextStyle & ~(kTextCenter | kTextRight)) | kTextSingleLine);
    }
    // Read-only fields show no caret.
    if (focused && !m_bReadOnly) {
        const int x = xAt(m_nCaret);
        painter.DrawLine(x, rc.top + 3, x, rc.bottom - 3, 1, m_dwCaretColor);
    }
}

bool CEditUI::SetAttribute(std::string_view name, std::string_view value) {
    int i = 0;
    bool b = false;
    Color c = 0;
    if (name == "maxchar") {
        // A malformed or negative value returns false, which the builder reports.
        if (!ParseInt(value, i) || i < 0)
            return false;
        SetMaxChar(i);
    } else if (name == "readonly") {
        if (!ParseBool(value, b))
            return false;
        SetReadOnly(b);
    } else if (name == "password") {
        if (!ParseBool(value, b))
            return false;
        SetPasswordMode(b);
    } else if (name == "passwordmask") {
        // The mask must be exactly one byte, because PaintedText and ShownOffset count one byte
        // per masked character.
        if (value.size() != 1)
            return false;
        m_cPasswordChar = value[0];
    } else if (name == "numberonly") {
        if (!ParseBool(value, b))
            return false;
        SetNumberOnly(b);
    } else if (name == "nativebkcolor" || name == "editbkcolor") {
        if (!ParseColor(value, c))
            return false;
        m_dwEditBkColor = c;
    } else if (name == "caretcolor") {
        if (!ParseColor(value, c))
            return false;
        m_dwCaretColor = c;
    } else if (name == "selectcolor") {
        if (!ParseColor(value, c))
            return false;
        m_dwSelectColor = c;
    } else if (name == "normalimage") {
        // Image attributes are stored as written and parsed only when drawn.
        m_sNormalImage = value;
    } else if (name == "hotimage") {
        m_sHotImage = value;
    } else if (name == "focusedimage") {
        m_sFocusedImage = value;
    } else if (name == "disabledimage") {
        m_sDisabledImage = value;
    } else {
        // Names this kind does not know go to the label, and then up the chain of bases.
        return CLabelUI::SetAttribute(name, value);
    }
    Invalidate();
    return true;
}

}  // namespace quillon::skin
