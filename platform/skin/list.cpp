/*
 * Lists and combo boxes that hold selectable items and track one current selection index. The
 * shared helpers in the anonymous namespace keep that index and each item's owner and index
 * consistent as items are added and removed. Each item's events pass through
 * IListItemUI::ItemEvent, which turns presses into the owner's SelectItem and passes keys and
 * wheel to the owner's OwnerEvent. A CComboUI shows only its selected text: Activate opens a
 * CComboWnd popup that builds a CListUI of label copies of the combo's items. When an item is
 * picked in the popup, the choice goes back to the combo through CComboWnd::Notify and the popup
 * closes.
 */
#include "platform/skin/list.h"

#include <algorithm>

#include "platform/skin/backend.h"

namespace quillon::skin {
namespace {

// A colour counts as set only when its top (alpha) byte is non-zero, so 0 means "unset":
// 0x00FF0000 is treated as unset, while 0xFF000000 is opaque black.
bool Opaque(Color c) {
    return (c >> 24) != 0;
}

// A positive nItemHeight wins outright; otherwise the height of "Xg" in the given font plus 8 is
// used, e.g. a 16-pixel text line gives 24. Without a manager, a default FontSpec is measured.
int ItemHeight(CPaintManagerUI* manager, const TListInfoUI& info, int font) {
    if (info.nItemHeight > 0)
        return info.nItemHeight;
    const FontSpec spec = manager != nullptr ? manager->GetFont(font) : FontSpec{};
    return GetBackend().MeasureText("Xg", spec, 0).cy + 8;
}

// The books that lists and combo boxes keep on their items.

// `control` as a list item, or nullptr: a control that is none is refused
// (and deleted when nobody owns it, as Add promises).
IListItemUI* AcceptItem(CControlUI* control) {
    // When the control is a list item but the base AddAt later fails, it is not deleted here and
    // stays with the caller.
    IListItemUI* item = AsListItem(control);
    if (item == nullptr && control != nullptr && control->GetParent() == nullptr)
        delete control;
    return item;
}

// Every child is renumbered by its position, and non-items still take up a position; this runs
// after each insert or removal because the later items shift.
void Reindex(const CContainerUI& items) {
    for (int i = 0; i < items.GetCount(); ++i) {
        if (IListItemUI* item = AsListItem(items.GetItemAt(i)))
            item->SetIndex(i);
    }
}

// An item joined `items` at `index`: the selection stays on its item.
void ItemAdded(IListOwnerUI* owner, const CContainerUI& items, IListItemUI* item, int index,
               int& curSel) {
    // Setting the owner is what lets the item's presses and keys reach this list or combo.
    item->SetOwner(owner);
    // Only a selection at or after the insertion point moves: with curSel 2, inserting at 1 gives
    // 3 and inserting at 3 keeps 2; -1 never moves because index is never negative.
    if (curSel >= index)
        ++curSel;
    Reindex(items);
}

// The item is about to leave its owner.
void ItemLeaving(CControlUI* control) {
    // Runs before the base RemoveAt because that call may destroy the control.
    if (IListItemUI* item = AsListItem(control)) {
        item->SetOwner(nullptr);
        item->SetSelectedState(false);
    }
}

// The item at `index` left: the selection goes with it; later ones move up.
void ItemRemoved(const CContainerUI& items, int index, int& curSel) {
    // With curSel 3: removing 1 gives 2, removing 3 gives -1 (no item selected and no
    // notification), removing 5 keeps 3.
    if (index == curSel) {
        curSel = -1;
    } else if (index < curSel) {
        --curSel;
    }
    Reindex(items);
}

}  // namespace

// Items are recognised by the "ListItem" interface query rather than by their class, and a null
// control yields null.
IListItemUI* AsListItem(CControlUI* control) {
    return control != nullptr ? static_cast<IListItemUI*>(control->GetInterface("ListItem"))
                              : nullptr;
}

// The item look shared by lists and combos. A false return covers unknown names and also
// unparsable values, and either way the callers then offer the name to their base class.
bool SetListInfoAttribute(TListInfoUI& info, std::string_view name, std::string_view value) {
    Color c = 0;
    int i = 0;
    Rect r;
    auto color = [&](Color& field) {
        if (!ParseColor(value, c))
            return false;
        field = c;
        return true;
    };
    if (name == "itemfont") {
        if (!ParseInt(value, i))
            return false;
        info.nFont = i;
    } else if (name == "itemalign") {
        // Both alignment bits are cleared first so the last value wins; "left" leaves both
        // cleared.
        info.uTextStyle &= ~(kTextCenter | kTextRight);
        if (value == "center") {
            info.uTextStyle |= kTextCenter;
        } else if (value == "right") {
            info.uTextStyle |= kTextRight;
        } else if (value != "left") {
            return false;
        }
    } else if (name == "itemtextpadding") {
        if (!ParseRect(value, r))
            return false;
        info.rcTextPadding = r;
    } else if (name == "itemtextcolor") {
        // The colour lambda returns directly, so a field changes only when its value parses.
        return color(info.dwTextColor);
    } else if (name == "itembkcolor") {
        return color(info.dwBkColor);
    } else if (name == "itemselectedtextcolor") {
        return color(info.dwSelectedTextColor);
    } else if (name == "itemselectedbkcolor") {
        return color(info.dwSelectedBkColor);
    } else if (name == "itemhottextcolor") {
        return color(info.dwHotTextColor);
    } else if (name == "itemhotbkcolor") {
        return color(info.dwHotBkColor);
    } else if (name == "itemdisabledtextcolor") {
        return color(info.dwDisabledTextColor);
    } else if (name == "itemlinecolor") {
        return color(info.dwLineColor);
    } else if (name == "itembkimage") {
        info.sBkImage = value;
    } else if (name == "itemselectedimage") {
        info.sSelectedImage = value;
    } else if (name == "itemhotimage") {
        info.sHotImage = value;
    } else if (name == "itemheight") {
        // A height of 0 is accepted and means "measure from the font", because ItemHeight only
        // uses positive values.
        if (!ParseCoord(value, i) || i < 0)
            return false;
        info.nItemHeight = i;
    } else {
        return false;
    }
    return true;
}

// ---- IListItemUI ----

bool IListItemUI::ItemEvent(CControlUI& self, TEventUI& event) {
    // A true return means the event is used up; an item without an owner lets its own base class
    // handle every event.
    if (m_pOwner == nullptr)
        return false;
    switch (event.Type) {
        case UIEvent::kButtonDown:
        case UIEvent::kRButtonDown:
            // A press on a disabled item is still swallowed but selects nothing.
            if (self.IsEnabledInTree())
                m_pOwner->SelectItem(m_iIndex, true);
            return true;
        case UIEvent::kButtonUp:
            if (self.IsEnabledInTree())
                self.Notify("itemclick");
            return true;
        case UIEvent::kDblClick:
            if (self.IsEnabledInTree())
                self.Notify("itemactivate");
            return true;
        // Keys and the wheel go to the owner so that navigation and scrolling act on the whole
        // list, not on the item.
        case UIEvent::kKeyDown:
        case UIEvent::kScrollWheel:
            m_pOwner->OwnerEvent(event);
            return true;
        default:
            return false;
    }
}

// Paints an item's background for its state.
static void PaintItemBk(CControlUI& self, IPainter& painter, const TListInfoUI* info, bool selected,
                        Color ownColor) {
    // Selected takes precedence over hot, and a state colour or image replaces the normal one only
    // when it is opaque or non-empty. The item's own colour beats the list's dwBkColor. Example: a
    // selected item with dwSelectedBkColor 0 keeps its normal background.
    if (info == nullptr)
        return;
    const unsigned state = self.GetState();
    Color color = Opaque(ownColor) ? ownColor : info->dwBkColor;
    const std::string* image = &info->sBkImage;
    if (selected) {
        if (Opaque(info->dwSelectedBkColor))
            color = info->dwSelectedBkColor;
        if (!info->sSelectedImage.empty())
            image = &info->sSelectedImage;
    } else if ((state & UISTATE_HOT) != 0) {
        if (Opaque(info->dwHotBkColor))
            color = info->dwHotBkColor;
        if (!info->sHotImage.empty())
            image = &info->sHotImage;
    }
    if (Opaque(color))
        painter.FillRect(self.GetPos(), color);
    if (!image->empty())
        self.DrawImage(painter, *image);
    // The separator is a one-pixel line on the item's bottom row, from its left edge to right - 1.
    if (Opaque(info->dwLineColor)) {
        const Rect& rc = self.GetPos();
        painter.DrawLine(rc.left, rc.bottom - 1, rc.right - 1, rc.bottom - 1, 1, info->dwLineColor);
    }
}

// ---- CListUI ----

CListUI::CListUI() {
    EnableVScroll(true);
}

std::string_view CListUI::GetClass() const {
    return "ListUI";
}

// "IListOwner" returns the IListOwnerUI subobject through static_cast, so callers get a pointer of
// the right base type.
void* CListUI::GetInterface(std::string_view name) {
    if (name == "List")
        return this;
    if (name == "IListOwner")
        return static_cast<IListOwnerUI*>(this);
    return CVerticalLayoutUI::GetInterface(name);
}

bool CListUI::Add(CControlUI* control) {
    return AddAt(control, GetCount());
}

// The item is first checked and inserted by the base layout; only after that succeeds are its
// owner, the selection shift and the reindexing applied.
bool CListUI::AddAt(CControlUI* control, int index) {
    IListItemUI* item = AcceptItem(control);
    if (item == nullptr || !CVerticalLayoutUI::AddAt(control, index))
        return false;
    ItemAdded(this, *this, item, index, m_iCurSel);
    return true;
}

// The item loses its owner and selected look before the base call, which may destroy it.
bool CListUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* control = GetItemAt(index);
    if (control == nullptr)
        return false;
    ItemLeaving(control);
    if (!CVerticalLayoutUI::RemoveAt(index, doNotDestroy))
        return false;
    ItemRemoved(*this, index, m_iCurSel);
    return true;
}

// The index is reset before the base clears the children, so it never points past the end.
void CListUI::RemoveAll() {
    m_iCurSel = -1;
    CVerticalLayoutUI::RemoveAll();
}

bool CListUI::SelectItem(int index, bool takeFocus) {
    return SelectItem(index, takeFocus, true);
}

// Reselecting the current index only refocuses and returns false. Selecting -1 clears the
// selection silently, without scrolling, focus or a notification. Example: old 2, new 5 unselects
// item 2, selects item 5, scrolls to it and sends "itemselect" with wParam 5 and lParam 2.
bool CListUI::SelectItem(int index, bool takeFocus, bool triggerEvent) {
    if (index == m_iCurSel) {
        if (takeFocus)
            SetFocus();
        return false;
    }
    if (index < -1 || index >= GetCount())
        return false;
    const int old = m_iCurSel;
    if (IListItemUI* item = AsListItem(GetItemAt(old)))
        item->SetSelectedState(false);
    m_iCurSel = index;
    if (index < 0)
        return true;
    if (IListItemUI* item = AsListItem(GetItemAt(index)))
        item->SetSelectedState(true);
    EnsureVisible(index);
    if (takeFocus)
        SetFocus();
    if (triggerEvent)
        Notify("itemselect", static_cast<WPARAM>(index), old);
    return true;
}

void CListUI::EnsureVisible(int index) {
    CControlUI* item = GetItemAt(index);
    if (item == nullptr)
        return;
    // The layout is brought up to date first so the item's position is current before scrolling.
    if (m_pManager != nullptr)
        m_pManager->UpdateLayout();
    EnsureVisibleRect(item->GetPos());
}

// The wheel scrolls the list itself. For keys, a page is the inner height divided by the list-info
// item height (per-item heights are ignored), at least 1: 200 / 24 gives 8. From no selection
// (-1), Up, Down and PageUp all land on 0. Return sends "itemactivate" from the selected item
// without changing the selection.
void CListUI::OwnerEvent(TEventUI& event) {
    if (event.Type == UIEvent::kScrollWheel) {
        CVerticalLayoutUI::DoEvent(event);
        return;
    }
    if (event.Type != UIEvent::kKeyDown || GetCount() == 0)
        return;
    const int last = GetCount() - 1;
    const int page =
        std::max(1, InnerRect().Height() /
                        std::max(1, ItemHeight(m_pManager, m_ListInfo, m_ListInfo.nFont)));
    int target = m_iCurSel;
    switch (event.chKey) {
        case VK_UP:
            target = m_iCurSel <= 0 ? 0 : m_iCurSel - 1;
            break;
        case VK_DOWN:
            target = std::min(last, m_iCurSel + 1);
            break;
        case VK_HOME:
            target = 0;
            break;
        case VK_END:
            target = last;
            break;
        case VK_PRIOR:
            target = std::max(0, m_iCurSel - page);
            break;
        case VK_NEXT:
            target = std::min(last, m_iCurSel + page);
            break;
        case VK_RETURN:
            if (CControlUI* item = GetItemAt(m_iCurSel))
                item->Notify("itemactivate");
            return;
        default:
            return;
    }
    SelectItem(target, true);
}

void CListUI::DoEvent(TEventUI& event) {
    // Keys pressed on the list itself take the same path as keys forwarded by its items.
    if (event.Type == UIEvent::kKeyDown) {
        OwnerEvent(event);
        return;
    }
    CVerticalLayoutUI::DoEvent(event);
}

bool CListUI::SetAttribute(std::string_view name, std::string_view value) {
    // Items read the list info when they paint, so a change repaints the list.
    if (SetListInfoAttribute(m_ListInfo, name, value)) {
        Invalidate();
        return true;
    }
    return CVerticalLayoutUI::SetAttribute(name, value);
}

// ---- CListLabelElementUI ----

std::string_view CListLabelElementUI::GetClass() const {
    return "ListLabelElementUI";
}

void* CListLabelElementUI::GetInterface(std::string_view name) {
    if (name == "ListLabelElement")
        return this;
    if (name == "ListItem")
        return static_cast<IListItemUI*>(this);
    return CLabelUI::GetInterface(name);
}

void CListLabelElementUI::SetSelectedState(bool selected) {
    if (m_bSelected == selected)
        return;
    m_bSelected = selected;
    Invalidate();
}

Size CListLabelElementUI::EstimateSize(Size available) {
    Size size = CLabelUI::EstimateSize(available);
    // A label that measures no height takes the owner's item height, using its own font when set
    // and the list's font otherwise.
    if (size.cy == 0 && m_pOwner != nullptr) {
        const TListInfoUI& info = *m_pOwner->GetListInfo();
        size.cy = ItemHeight(m_pManager, info, m_iFont >= 0 ? m_iFont : info.nFont);
    }
    return size;
}

void CListLabelElementUI::DoEvent(TEventUI& event) {
    if (ItemEvent(*this, event))
        return;
    CLabelUI::DoEvent(event);
}

void CListLabelElementUI::PaintBkColor(IPainter& painter) {
    // An element outside any list paints like a plain label.
    if (m_pOwner == nullptr) {
        CLabelUI::PaintBkColor(painter);
        return;
    }
    PaintItemBk(*this, painter, m_pOwner->GetListInfo(), m_bSelected, m_dwBackColor);
}

void CListLabelElementUI::PaintText(IPainter& painter) {
    if (m_pOwner == nullptr || m_pManager == nullptr) {
        CLabelUI::PaintText(painter);
        return;
    }
    const std::string text = GetDisplayText();
    if (text.empty())
        return;
    const TListInfoUI& info = *m_pOwner->GetListInfo();
    // Colour precedence, highest first: disabled, selected, hot, the element's own colour, the
    // list's colour, then the window default. The selected and hot colours apply only when opaque.
    Color color = Opaque(m_dwTextColor) ? m_dwTextColor : info.dwTextColor;
    if (!IsEnabledInTree()) {
        color = Opaque(info.dwDisabledTextColor) ? info.dwDisabledTextColor
                                                 : m_pManager->GetDefaultDisabledColor();
    } else if (m_bSelected && Opaque(info.dwSelectedTextColor)) {
        color = info.dwSelectedTextColor;
    } else if ((GetState() & UISTATE_HOT) != 0 && Opaque(info.dwHotTextColor)) {
        color = info.dwHotTextColor;
    }
    if (!Opaque(color))
        color = m_pManager->GetDefaultFontColor();
    // All-zero padding is taken as unset and falls back to the list's padding, so an element
    // cannot force zero padding. The alignment always comes from the list info.
    const Rect& pad = (m_rcTextPadding == Rect{}) ? info.rcTextPadding : m_rcTextPadding;
    const Rect rc{m_rcItem.left + pad.left, m_rcItem.top + pad.top, m_rcItem.right - pad.right,
                  m_rcItem.bottom - pad.bottom};
    if (rc.Empty())
        return;
    painter.DrawText(rc, text, m_pManager->GetFont(m_iFont >= 0 ? m_iFont : info.nFont), color,
                     info.uTextStyle);
}

// ---- CListContainerElementUI ----

std::string_view CListContainerElementUI::GetClass() const {
    return "ListContainerElementUI";
}

void* CListContainerElementUI::GetInterface(std::string_view name) {
    if (name == "ListContainerElement")
        return this;
    if (name == "ListItem")
        return static_cast<IListItemUI*>(this);
    return CHorizontalLayoutUI::GetInterface(name);
}

void CListContainerElementUI::SetSelectedState(bool selected) {
    if (m_bSelected == selected)
        return;
    m_bSelected = selected;
    Invalidate();
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
    if (ItemEvent(*this, event))
        return;
    CHorizontalLayoutUI::DoEvent(event);
}

// Container elements share the label elements' background logic, which depends on having an owner.
void CListContainerElementUI::PaintBkColor(IPainter& painter) {
    if (m_pOwner == nullptr) {
        CHorizontalLayoutUI::PaintBkColor(painter);
        return;
    }
    PaintItemBk(*this, painter, m_pOwner->GetListInfo(), m_bSelected, m_dwBackColor);
}

// ---- CComboUI ----

CComboUI::CComboUI() {
    // A combo starts with a one-pixel grey border.
    m_dwBorderColor = 0xFFA0A0A0;
    m_nBorderSize = 1;
}

CComboUI::~CComboUI() {
    // The popup is detached from this combo before it is destroyed, and the pointer is cleared.
    if (m_pWindow != nullptr) {
        m_pWindow->Detach();
        m_pWindow->DestroyWindow();
        m_pWindow = nullptr;
    }
}

std::string_view CComboUI::GetClass() const {
    return "ComboUI";
}

void* CComboUI::GetInterface(std::string_view name) {
    if (name == "Combo")
        return this;
    if (name == "IListOwner")
        return static_cast<IListOwnerUI*>(this);
    return CContainerUI::GetInterface(name);
}

bool CComboUI::Add(CControlUI* control) {
    return AddAt(control, GetCount());
}

// A "selectedid" that named an index not yet present is applied, without focus or an event, as
// soon as that index exists. Example: selectedid=2 before any items stays pending until the third
// item makes the count 3.
bool CComboUI::AddAt(CControlUI* control, int index) {
    IListItemUI* item = AcceptItem(control);
    if (item == nullptr || !CContainerUI::AddAt(control, index))
        return false;
    ItemAdded(this, *this, item, index, m_iCurSel);
    if (m_iPendingSel >= 0 && m_iPendingSel < GetCount()) {
        SelectItem(m_iPendingSel, false, false);
        m_iPendingSel = -1;
    }
    return true;
}

bool CComboUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* control = GetItemAt(index);
    if (control == nullptr)
        return false;
    ItemLeaving(control);
    if (!CContainerUI::RemoveAt(index, doNotDestroy))
        return false;
    ItemRemoved(*this, index, m_iCurSel);
    Invalidate();
    return true;
}

void CComboUI::RemoveAll() {
    m_iCurSel = -1;
    CContainerUI::RemoveAll();
    Invalidate();
}

// The box shows the selected item's display text, or nothing when no item is selected.
std::string CComboUI::GetText() const {
    CControlUI* item = GetItemAt(m_iCurSel);
    return item != nullptr ? item->GetDisplayText() : std::string();
}

bool CComboUI::SelectItem(int index, bool takeFocus) {
    return SelectItem(index, takeFocus, true);
}

// Unlike the list, reselecting the same index does nothing, not even take the focus. The box is
// repainted on every change because it shows the selected item's text.
bool CComboUI::SelectItem(int index, bool takeFocus, bool triggerEvent) {
    if (index == m_iCurSel)
        return false;
    if (index < -1 || index >= GetCount())
        return false;
    const int old = m_iCurSel;
    if (IListItemUI* item = AsListItem(GetItemAt(old)))
        item->SetSelectedState(false);
    m_iCurSel = index;
    Invalidate();
    if (index < 0)
        return true;
    if (IListItemUI* item = AsListItem(GetItemAt(index)))
        item->SetSelectedState(true);
    if (takeFocus)
        SetFocus();
    if (triggerEvent)
        Notify("itemselect", static_cast<WPARAM>(index), old);
    return true;
}

// Keys and the wheel forwarded from items get the combo's own handling.
void CComboUI::OwnerEvent(TEventUI& event) {
    DoEvent(event);
}

// An open popup makes a repeat call succeed without a second window. The popup deletes itself in
// OnFinalMessage; it is deleted here only when Open fails. "dropdown" is sent only once the window
// exists.
bool CComboUI::Activate() {
    if (!CControlUI::Activate())
        return false;
    if (m_pWindow != nullptr)
        return true;
    if (m_pManager == nullptr || m_pManager->GetPaintWindow() == nullptr)
        return false;
    m_pWindow = new CComboWnd(this);
    if (!m_pWindow->Open()) {
        delete m_pWindow;
        m_pWindow = nullptr;
        return false;
    }
    Notify("dropdown");
    return true;
}

void CComboUI::CloseDropDown() {
    if (m_pWindow != nullptr)
        m_pWindow->Close(0);
}

// Only the box is placed; the children are given no positions inside it.
void CComboUI::SetPos(const Rect& rc) {
    // The items live in the drop-down, not inside the box.
    CControlUI::SetPos(rc);
}

// Events that HandlePress handles go no further. Up and Down move by one and stop at the ends
// instead of wrapping. For the wheel, wParam holds signed notches and positive moves toward the
// first item: with curSel 3, +1 gives 2, and -2 gives 5, clamped to the last index. Nothing is
// selected when the combo is empty.
void CComboUI::DoEvent(TEventUI& event) {
    if (HandlePress(event))
        return;
    switch (event.Type) {
        case UIEvent::kKeyDown:
            switch (event.chKey) {
                case VK_UP:
                    if (m_iCurSel > 0)
                        SelectItem(m_iCurSel - 1, false);
                    return;
                case VK_DOWN:
                    if (m_iCurSel + 1 < GetCount())
                        SelectItem(m_iCurSel + 1, false);
                    return;
                case VK_SPACE:
                case VK_RETURN:
                    Activate();
                    return;
                default:
                    break;
            }
            break;
        case UIEvent::kScrollWheel: {
            const int notches = static_cast<int>(static_cast<std::intptr_t>(event.wParam));
            const int target = std::clamp(m_iCurSel - notches, 0, GetCount() - 1);
            if (GetCount() > 0)
                SelectItem(target, false);
            return;
        }
        default:
            break;
    }
    CControlUI::DoEvent(event);
}

void CComboUI::DoPaint(IPainter& painter, const Rect& dirty) {
    // Only the box: the items are painted by the drop-down.
    CControlUI::DoPaint(painter, dirty);
}

// Image precedence is disabled, pushed, hot, then normal, each used only when non-empty. The drawn
// arrow replaces a missing image or one that fails to draw. Example: right 100, top 0, bottom 20
// gives cx 90 and cy 10, and a chevron from (86,8) through (90,12) to (94,8).
void CComboUI::PaintStatusImage(IPainter& painter) {
    const unsigned state = GetState();
    const std::string* image = &m_sNormalImage;
    if ((state & UISTATE_DISABLED) != 0 && !m_sDisabledImage.empty()) {
        image = &m_sDisabledImage;
    } else if ((state & UISTATE_PUSHED) != 0 && !m_sPushedImage.empty()) {
        image = &m_sPushedImage;
    } else if ((state & UISTATE_HOT) != 0 && !m_sHotImage.empty()) {
        image = &m_sHotImage;
    }
    if (!image->empty() && DrawImage(painter, *image))
        return;
    // The arrow of the drop-down.
    const int cx = m_rcItem.right - 10;
    const int cy = (m_rcItem.top + m_rcItem.bottom) / 2;
    painter.DrawLine(cx - 4, cy - 2, cx, cy + 2, 1, m_dwArrowColor);
    painter.DrawLine(cx, cy + 2, cx + 4, cy - 2, 1, m_dwArrowColor);
}

// The selected text is always left-aligned on one line and cut with an ellipsis; a disabled combo
// ignores its text colour.
void CComboUI::PaintText(IPainter& painter) {
    if (m_pManager == nullptr)
        return;
    const std::string text = GetText();
    if (text.empty())
        return;
    const Rect rc{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
                  m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
    if (rc.Empty())
        return;
    Color color = Opaque(m_dwTextColor) ? m_dwTextColor : m_pManager->GetDefaultFontColor();
    if (!IsEnabledInTree())
        color = m_pManager->GetDefaultDisabledColor();
    painter.DrawText(rc, text, m_pManager->GetFont(m_iFont), color,
                     kTextLeft | kTextVCenter | kTextSingleLine | kTextEndEllipsis);
}

// Hit tests stop at the box, so its children never receive the mouse.
CControlUI* CComboUI::FindControlAt(Point pt) {
    return CControlUI::FindControlAt(pt);
}

bool CComboUI::SetAttribute(std::string_view name, std::string_view value) {
    Rect r;
    Size s;
    Color c = 0;
    int i = 0;
    // List-info attributes return here without repainting the box, which does not draw them.
    if (SetListInfoAttribute(m_ListInfo, name, value))
        return true;
    if (name == "textpadding") {
        if (!ParseRect(value, r))
            return false;
        m_rcTextPadding = r;
    } else if (name == "textcolor") {
        if (!ParseColor(value, c))
            return false;
        m_dwTextColor = c;
    } else if (name == "arrowcolor") {
        if (!ParseColor(value, c))
            return false;
        m_dwArrowColor = c;
    } else if (name == "font") {
        if (!ParseInt(value, i))
            return false;
        m_iFont = i;
    } else if (name == "dropboxsize") {
        if (!ParseSize(value, s))
            return false;
        m_szDropBox = s;
    } else if (name == "dropbox") {
        m_sDropBoxAttributes = value;
    } else if (name == "normalimage") {
        m_sNormalImage = value;
    } else if (name == "hotimage") {
        m_sHotImage = value;
    } else if (name == "pushedimage") {
        m_sPushedImage = value;
    } else if (name == "disabledimage") {
        m_sDisabledImage = value;
    } else if (name == "selectedid") {
        // The items come after the attributes: chosen when it is added.
        if (!ParseInt(value, i))
            return false;
        // When the index is not present yet, it is kept pending, and AddAt applies it later.
        if (!SelectItem(i, false, false))
            m_iPendingSel = i;
    } else {
        return CContainerUI::SetAttribute(name, value);
    }
    Invalidate();
    return true;
}

// ---- CComboWnd ----

CComboWnd::CComboWnd(CComboUI* owner) : m_pOwner(owner) {}

CComboWnd::~CComboWnd() {
    // The owner's pointer is cleared only when it still points at this window.
    if (m_pOwner != nullptr && m_pOwner->m_pWindow == this)
        m_pOwner->m_pWindow = nullptr;
}

// Needs an owner that has a manager and paint window, as Activate checks first. The height is 2
// plus each visible item's fixed or measured height, capped by a positive dropboxsize height.
// Example: box top 100, bottom 124 and window top 50 with height 150 give rows 174 to 324; with a
// work-area bottom of 300 it flips to rows 0 to 150.
bool CComboWnd::Open() {
    CPaintManagerUI* ownerManager = m_pOwner->GetManager();
    CWindowWnd* ownerWindow = ownerManager->GetPaintWindow();
    ownerManager->UpdateLayout();
    const Rect box = m_pOwner->GetPos();
    const Rect win = ownerWindow->GetWindowRect();
    const TListInfoUI& info = *m_pOwner->GetListInfo();
    int height = 2;
    for (int i = 0; i < m_pOwner->GetCount(); ++i) {
        CControlUI* item = m_pOwner->GetItemAt(i);
        if (!item->IsVisible())
            continue;
        const int fixed = item->GetFixedHeight();
        height += fixed > 0 ? fixed : ItemHeight(ownerManager, info, info.nFont);
    }
    const Size drop = m_pOwner->GetDropBoxSize();
    if (drop.cy > 0)
        height = std::min(height, drop.cy);
    const int width = drop.cx > 0 ? drop.cx : std::max(1, box.Width());
    Rect rc{win.left + box.left, win.top + box.bottom, win.left + box.left + width,
            win.top + box.bottom + std::max(height, 1)};
    const Rect area = GetBackend().WorkArea();
    if (rc.bottom > area.bottom) {
        // No room below: open upwards.
        rc = Rect{rc.left, win.top + box.top - rc.Height(), rc.right, win.top + box.top};
    }
    return Create(ownerWindow->GetHWND(), "", WS_POPUP | WS_VISIBLE,
                  WS_EX_TOOLWINDOW | WS_EX_TOPMOST, rc) != 0;
}

// The popup builds its own list from copies of the list info, looks and dropbox attributes. The
// attributes are applied after the copy so they override it. The combo's items become label
// copies, so the originals stay in the combo. The notifier is registered before the initial
// selection, but that selection sends no event, so the popup does not close at once.
LRESULT CComboWnd::HandleMessage(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_CREATE) {
        m_pm.Init(this, "ComboWnd");
        auto* list = new CListUI();
        list->SetBkColor(0xFFFFFFFF);
        list->SetBorderColor(0xFFA0A0A0);
        list->SetBorderSize(1);
        list->SetInset(Rect{1, 1, 1, 1});
        *list->GetListInfo() = *m_pOwner->GetListInfo();
        // The owner's fonts and colours, so the items look the same.
        if (CPaintManagerUI* ownerManager = m_pOwner->GetManager())
            m_pm.CopyLooksFrom(*ownerManager);
        list->ApplyAttributeList(m_pOwner->m_sDropBoxAttributes);
        for (int i = 0; i < m_pOwner->GetCount(); ++i) {
            CControlUI* source = m_pOwner->GetItemAt(i);
            auto* item = new CListLabelElementUI();
            item->SetText(source->GetText());
            item->SetTextKey(source->IsTextKey());
            item->SetFixedHeight(source->GetFixedHeight());
            item->SetVisible(source->IsVisible());
            item->SetEnabled(source->IsEnabled());
            list->Add(item);
        }
        m_pList = list;
        m_pm.AttachDialog(list);
        m_pm.AddNotifier(this);
        list->SelectItem(m_pOwner->GetCurSel(), false, false);
        return 0;
    }
    if (uMsg == WM_DESTROY) {
        m_pm.RemoveNotifier(this);
        return 0;
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

// The final message clears the owner's pointer, repaints the box and deletes this heap object;
// nothing may use it afterwards.
void CComboWnd::OnFinalMessage(sys::WindowHandle /*hWnd*/) {
    if (m_pOwner != nullptr) {
        m_pOwner->m_pWindow = nullptr;
        m_pOwner->Invalidate();
    }
    delete this;
}

void CComboWnd::Notify(TNotifyUI& msg) {
    // Messages arriving while the window closes are ignored so that no second selection or Close
    // happens.
    if (msg.pSender == nullptr || IsClosing())
        return;
    // The combo selects the same index with focus and sends its own "itemselect"; the popup then
    // closes.
    if (msg.sType == "itemselect" && msg.pSender == m_pList) {
        if (m_pOwner != nullptr)
            m_pOwner->SelectItem(static_cast<int>(msg.wParam), true);
        Close(0);
    } else if (msg.sType == "itemclick") {
        // A click on the item already selected closes without a change.
        Close(0);
    }
}

}  // namespace quillon::skin
