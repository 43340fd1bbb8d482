#include "platform/skin/container.h"

#include <algorithm>

#include "platform/skin/paint_manager.h"

namespace quillon::skin {
namespace {

constexpr int kScrollBarWidth = 6;

int Clamp(int v, int lo, int hi) {
    return std::max(lo, std::min(v, hi));
}

// Width (or height) of a child within its limits.
int Limit(int v, int lo, int hi) {
    return Clamp(v, lo, std::max(lo, hi));
}

// Sizes, rectangles and paddings seen along a line of children: "main" is the
// direction the children follow each other in, "cross" the other one.
struct Axis {
    bool vertical;

    int Main(Size s) const { return vertical ? s.cy : s.cx; }
    int Cross(Size s) const { return vertical ? s.cx : s.cy; }
    Size MakeSize(int main, int cross) const {
        return vertical ? Size{cross, main} : Size{main, cross};
    }
    int MainExtent(const Rect& r) const { return vertical ? r.Height() : r.Width(); }
    int CrossExtent(const Rect& r) const { return vertical ? r.Width() : r.Height(); }
    int MainStart(const Rect& r) const { return vertical ? r.top : r.left; }
    int CrossStart(const Rect& r) const { return vertical ? r.left : r.top; }
    // Padding before and after a child, along each direction.
    int MainBefore(const Rect& p) const { return vertical ? p.top : p.left; }
    int MainAfter(const Rect& p) const { return vertical ? p.bottom : p.right; }
    int CrossBefore(const Rect& p) const { return vertical ? p.left : p.top; }
    int CrossAfter(const Rect& p) const { return vertical ? p.right : p.bottom; }
    int MinMain(const CControlUI& c) const { return vertical ? c.GetMinHeight() : c.GetMinWidth(); }
    int MaxMain(const CControlUI& c) const { return vertical ? c.GetMaxHeight() : c.GetMaxWidth(); }
    int MinCross(const CControlUI& c) const {
        return vertical ? c.GetMinWidth() : c.GetMinHeight();
    }
    int MaxCross(const CControlUI& c) const {
        return vertical ? c.GetMaxWidth() : c.GetMaxHeight();
    }
    // The rectangle starting at (main, cross) with the given extents.
    Rect MakeRect(int main, int cross, int mainLen, int crossLen) const {
        return vertical ? Rect{cross, main, cross + crossLen, main + mainLen}
                        : Rect{main, cross, main + mainLen, cross + crossLen};
    }
};

struct LineExtent {
    int mainLength = 0;   // from the start of the line to the end of its last child
    int crossLength = 0;  // the widest child across the line, padding included
};

// Lays the shown, non-floating children out one after another along `axis`:
// fixed sizes first, the rest shared by the children without one. Across the
// line a child takes its estimated size, or else the whole inner extent.
LineExtent LayoutInLine(const std::vector<std::unique_ptr<CControlUI>>& items, int childPadding,
                        const Rect& rc, Axis axis) {
    int fixed = 0;
    int autoCount = 0;
    int visible = 0;
    std::vector<Size> sizes(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        CControlUI* item = items[i].get();
        if (!item->IsVisible() || item->IsFloat())
            continue;
        const Rect& p = item->GetPadding();
        sizes[i] = item->EstimateSize(axis.MakeSize(
            axis.MainExtent(rc), axis.CrossExtent(rc) - axis.CrossBefore(p) - axis.CrossAfter(p)));
        const int main = axis.Main(sizes[i]);
        if (main == 0) {
            ++autoCount;
            fixed += axis.MinMain(*item);
        } else {
            fixed += Limit(main, axis.MinMain(*item), axis.MaxMain(*item));
        }
        fixed += axis.MainBefore(p) + axis.MainAfter(p);
        ++visible;
    }
    if (visible > 1)
        fixed += (visible - 1) * childPadding;
    int spare = std::max(0, axis.MainExtent(rc) - fixed);
    int pos = axis.MainStart(rc);
    int autoLeft = autoCount;
    LineExtent extent;
    for (std::size_t i = 0; i < items.size(); ++i) {
        CControlUI* item = items[i].get();
        if (!item->IsVisible() || item->IsFloat())
            continue;
        const Rect& p = item->GetPadding();
        const int minMain = axis.MinMain(*item);
        const int maxMain = axis.MaxMain(*item);
        int main;
        if (axis.Main(sizes[i]) == 0) {
            const int share = autoLeft > 0 ? spare / autoLeft : 0;
            main = Limit(minMain + share, minMain, maxMain);
            spare -= main - minMain;
            --autoLeft;
        } else {
            main = Limit(axis.Main(sizes[i]), minMain, maxMain);
        }
        int cross = axis.CrossExtent(rc) - axis.CrossBefore(p) - axis.CrossAfter(p);
        if (axis.Cross(sizes[i]) > 0)
            cross = axis.Cross(sizes[i]);
        cross = Limit(cross, axis.MinCross(*item), axis.MaxCross(*item));
        pos += axis.MainBefore(p);
        const int crossPos = axis.CrossStart(rc) + axis.CrossBefore(p);
        item->SetPos(axis.MakeRect(pos, crossPos, main, cross));
        pos += main + axis.MainAfter(p) + childPadding;
        extent.crossLength =
            std::max(extent.crossLength, axis.CrossBefore(p) + cross + axis.CrossAfter(p));
    }
    if (visible > 0)
        pos -= childPadding;
    extent.mainLength = pos - axis.MainStart(rc);
    return extent;
}

}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
    // Children go first; each tells its manager (if any) that it leaves.
    while (!m_items.empty())
        m_items.pop_back();
}

std::string_view CContainerUI::GetClass() const {
    return "ContainerUI";
}

void* CContainerUI::GetInterface(std::string_view name) {
    return name == "Container" ? this : CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[index].get();
}

int CContainerUI::GetItemIndex(const CControlUI* control) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (m_items[i].get() == control)
            return i;
    }
    return -1;
}

bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
    const int from = GetItemIndex(control);
    if (from < 0 || index < 0 || index >= GetCount())
        return false;
    auto item = std::move(m_items[from]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + index, std::move(item));
    NeedUpdate();
    return true;
}

bool CContainerUI::Add(CControlUI* control) {
    return AddAt(control, GetCount());
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
    if (control == nullptr)
        return false;
    std::unique_ptr<CControlUI> owned(control);
    if (index < 0 || index > GetCount() || control->GetParent() != nullptr) {
        // A control lives in one place only; a bad index leaves it unowned.
        if (control->GetParent() != nullptr)
            owned.release();
        return false;
    }
    m_items.insert(m_items.begin() + index, std::move(owned));
    control->SetManager(m_pManager, this, m_pManager != nullptr);
    NeedUpdate();
    return true;
}

bool CContainerUI::Remove(CControlUI* control, bool doNotDestroy) {
    const int index = GetItemIndex(control);
    if (index < 0)
        return false;
    return RemoveAt(index, doNotDestroy);
}

bool CContainerUI::RemoveAt(int index, bool doNotDestroy) {
    if (index < 0 || index >= GetCount())
        return false;
    std::unique_ptr<CControlUI> item = std::move(m_items[index]);
    m_items.erase(m_items.begin() + index);
    item->Invalidate();
    if (m_pManager != nullptr)
        m_pManager->ReapObjects(item.get());
    item->SetManager(nullptr, nullptr, false);
    if (doNotDestroy) {
        item.release();
    } else if (m_pManager != nullptr) {
        m_pManager->AddDelayedCleanup(item.release());
    }
    NeedUpdate();
    return true;
}

void CContainerUI::RemoveAll() {
    while (!m_items.empty())
        RemoveAt(GetCount() - 1);
    m_iScrollPos = 0;
}

CControlUI* CContainerUI::FindSubControl(std::string_view name) const {
    for (const auto& item : m_items) {
        if (item->GetName() == name)
            return item.get();
        if (auto* c = dynamic_cast<CContainerUI*>(item.get())) {
            if (CControlUI* found = c->FindSubControl(name))
                return found;
        }
    }
    return nullptr;
}

void CContainerUI::SetInset(const Rect& rc) {
    m_rcInset = rc;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
    m_iChildPadding = padding;
    NeedUpdate();
}

void CContainerUI::EnableVScroll(bool enable) {
    m_bVScroll = enable;
    if (!enable)
        m_iScrollPos = 0;
    NeedUpdate();
}

int CContainerUI::GetScrollRange() const {
    const Rect inner = InnerRect();
    return std::max(0, m_iContentHeight - inner.Height());
}

void CContainerUI::SetScrollPos(int pos) {
    if (!m_bVScroll)
        return;
    pos = Clamp(pos, 0, GetScrollRange());
    if (pos == m_iScrollPos)
        return;
    m_iScrollPos = pos;
    NeedUpdate();
    if (m_pManager != nullptr)
        m_pManager->UpdateLayout();
    Invalidate();
}

int CContainerUI::ScrollStep() const {
    if (m_iScrollStep > 0)
        return m_iScrollStep;
    return 20;
}

void CContainerUI::LineUp() {
    SetScrollPos(m_iScrollPos - ScrollStep());
}
void CContainerUI::LineDown() {
    SetScrollPos(m_iScrollPos + ScrollStep());
}
void CContainerUI::PageUp() {
    SetScrollPos(m_iScrollPos - std::max(1, InnerRect().Height()));
}
void CContainerUI::PageDown() {
    SetScrollPos(m_iScrollPos + std::max(1, InnerRect().Height()));
}
void CContainerUI::HomeUp() {
    SetScrollPos(0);
}
void CContainerUI::EndDown() {
    if (m_pManager != nullptr)
        m_pManager->UpdateLayout();
    SetScrollPos(GetScrollRange());
}

void CContainerUI::EnsureVisibleRect(const Rect& rc) {
    if (!m_bVScroll)
        return;
    const Rect inner = InnerRect();
    if (rc.top < inner.top) {
        SetScrollPos(m_iScrollPos - (inner.top - rc.top));
    } else if (rc.bottom > inner.bottom) {
        SetScrollPos(m_iScrollPos + (rc.bottom - inner.bottom));
    }
}

void CContainerUI::SetVisible(bool visible) {
    if (m_bVisible == visible)
        return;
    CControlUI::SetVisible(visible);
}

void CContainerUI::SetEnabled(bool enabled) {
    if (m_bEnabled == enabled)
        return;
    CControlUI::SetEnabled(enabled);
    if (!enabled && m_pManager != nullptr) {
        // The focus leaves a disabled branch.
        for (CControlUI* c = m_pManager->GetFocus(); c != nullptr; c = c->GetParent()) {
            if (c == this) {
                m_pManager->SetFocus(nullptr);
                break;
            }
        }
    }
}

Rect CContainerUI::InnerRect() const {
    Rect rc{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top,
            m_rcItem.right - m_rcInset.right, m_rcItem.bottom - m_rcInset.bottom};
    if (m_bVScroll)
        rc.right -= kScrollBarWidth;
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    return rc;
}

void CContainerUI::SetFloatPos(int index) {
    CControlUI* item = m_items[index].get();
    const Rect& f = item->GetFloatPos();
    item->SetPos(Rect{m_rcItem.left + f.left, m_rcItem.top + f.top, m_rcItem.left + f.right,
                      m_rcItem.top + f.bottom});
}

int CContainerUI::LayoutChildren(const Rect& rc) {
    int height = 0;
    for (auto& item : m_items) {
        if (!item->IsVisible() || item->IsFloat())
            continue;
        const Rect& p = item->GetPadding();
        Rect r{rc.left + p.left, rc.top + p.top, rc.right - p.right, rc.bottom - p.bottom};
        const Size sz = item->EstimateSize(Size{r.Width(), r.Height()});
        if (sz.cx > 0)
            r.right = r.left + Limit(sz.cx, item->GetMinWidth(), item->GetMaxWidth());
        if (sz.cy > 0)
            r.bottom = r.top + Limit(sz.cy, item->GetMinHeight(), item->GetMaxHeight());
        item->SetPos(r);
        height = std::max(height, r.bottom - rc.top + p.bottom);
    }
    return height;
}

void CContainerUI::SetPos(const Rect& rc) {
    CControlUI::SetPos(rc);
    const Rect inner = InnerRect();
    Rect layout = inner;
    if (m_bVScroll) {
        layout.top -= m_iScrollPos;
        layout.bottom -= m_iScrollPos;
    }
    m_iContentHeight = LayoutChildren(layout);
    if (m_bVScroll) {
        const int range = std::max(0, m_iContentHeight - inner.Height());
        if (m_iScrollPos > range) {
            // Content shrank (items removed): scroll back and lay out again.
            m_iScrollPos = range;
            layout = inner;
            layout.top -= m_iScrollPos;
            layout.bottom -= m_iScrollPos;
            m_iContentHeight = LayoutChildren(layout);
        }
    }
    for (int i = 0; i < GetCount(); ++i) {
        if (m_items[i]->IsVisible() && m_items[i]->IsFloat())
            SetFloatPos(i);
    }
}

void CContainerUI::DoPaint(IPainter& painter, const Rect& dirty) {
    const Rect clip = IntersectRect(dirty, m_rcItem);
    if (clip.Empty())
        return;
    CControlUI::DoPaint(painter, dirty);
    const Rect inner = IntersectRect(clip, InnerRect());
    if (!inner.Empty()) {
        painter.PushClip(inner);
        for (auto& item : m_items) {
            if (!item->IsVisible() || item->IsFloat())
                continue;
            if (IntersectRect(inner, item->GetPos()).Empty())
                continue;
            item->DoPaint(painter, inner);
        }
        painter.PopClip();
    }
    painter.PushClip(clip);
    for (auto& item : m_items) {
        if (item->IsVisible() && item->IsFloat())
            item->DoPaint(painter, clip);
    }
    if (m_bVScroll)
        PaintScrollBar(painter);
    painter.PopClip();
}

void CContainerUI::PaintScrollBar(IPainter& painter) {
    const Rect inner = InnerRect();
    const int range = GetScrollRange();
    if (range <= 0 || inner.Height() <= 0)
        return;
    const int total = m_iContentHeight;
    const int thumb = std::max(12, inner.Height() * inner.Height() / std::max(1, total));
    const int top = inner.top + (inner.Height() - thumb) * m_iScrollPos / range;
    painter.FillRoundRect(
        Rect{inner.right + 1, top, inner.right + kScrollBarWidth - 1, top + thumb}, 2,
        m_dwScrollColor);
}

void CContainerUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEvent::kScrollWheel && m_bVScroll && GetScrollRange() > 0) {
        const int notches = static_cast<int>(static_cast<std::intptr_t>(event.wParam));
        SetScrollPos(m_iScrollPos - notches * ScrollStep());
        return;
    }
    CControlUI::DoEvent(event);
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    for (auto& item : m_items)
        item->SetManager(manager, this, false);
    CControlUI::SetManager(manager, parent, init);
}

CControlUI* CContainerUI::FindControl(const FindControlProc& proc, unsigned flags) {
    if ((flags & UIFIND_VISIBLE) != 0 && !IsVisible())
        return nullptr;
    if ((flags & UIFIND_ENABLED) != 0 && !IsEnabled())
        return nullptr;
    if ((flags & UIFIND_ME_FIRST) != 0) {
        if (CControlUI* c = CControlUI::FindControl(proc, flags))
            return c;
    }
    if ((flags & UIFIND_TOP_FIRST) != 0) {
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            if (CControlUI* c = (*it)->FindControl(proc, flags))
                return c;
        }
    } else {
        for (auto& item : m_items) {
            if (CControlUI* c = item->FindControl(proc, flags))
                return c;
        }
    }
    if ((flags & UIFIND_ME_FIRST) == 0)
        return CControlUI::FindControl(proc, flags);
    return nullptr;
}

CControlUI* CContainerUI::FindControlAt(Point pt) {
    if (!m_bVisible || !m_rcItem.Contains(pt.x, pt.y))
        return nullptr;
    if (m_bMouseChildEnabled) {
        // Floating children lie over the others; later ones over earlier.
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            if (!(*it)->IsFloat())
                continue;
            if (CControlUI* c = (*it)->FindControlAt(pt))
                return c;
        }
        const Rect inner = InnerRect();
        if (inner.Contains(pt.x, pt.y)) {
            for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
                if ((*it)->IsFloat())
                    continue;
                if (CControlUI* c = (*it)->FindControlAt(pt))
                    return c;
            }
        }
    }
    return m_bMouseEnabled ? this : nullptr;
}

bool CContainerUI::SetAttribute(std::string_view name, std::string_view value) {
    Rect r;
    int i = 0;
    bool b = false;
    Color c = 0;
    if (name == "inset") {
        if (!ParseRect(value, r))
            return false;
        SetInset(r);
    } else if (name == "childpadding") {
        if (!ParseCoord(value, i))
            return false;
        SetChildPadding(i);
    } else if (name == "mousechild") {
        if (!ParseBool(value, b))
            return false;
        SetMouseChildEnabled(b);
    } else if (name == "vscrollbar") {
        if (!ParseBool(value, b))
            return false;
        EnableVScroll(b);
    } else if (name == "hscrollbar") {
        return ParseBool(value, b);  // rows never scroll sideways here
    } else if (name == "scrollstepsize") {
        if (!ParseCoord(value, i) || i < 0)
            return false;
        m_iScrollStep = i;
    } else if (name == "scrollcolor") {
        if (!ParseColor(value, c))
            return false;
        m_dwScrollColor = c;
    } else {
        return CControlUI::SetAttribute(name, value);
    }
    return true;
}

// ---- CVerticalLayoutUI ----

std::string_view CVerticalLayoutUI::GetClass() const {
    return "VerticalLayoutUI";
}

void* CVerticalLayoutUI::GetInterface(std::string_view name) {
    return name == "VerticalLayout" ? this : CContainerUI::GetInterface(name);
}

int CVerticalLayoutUI::LayoutChildren(const Rect& rc) {
    return LayoutInLine(m_items, m_iChildPadding, rc, Axis{true}).mainLength;
}

// ---- CHorizontalLayoutUI ----

std::string_view CHorizontalLayoutUI::GetClass() const {
    return "HorizontalLayoutUI";
}

void* CHorizontalLayoutUI::GetInterface(std::string_view name) {
    return name == "HorizontalLayout" ? this : CContainerUI::GetInterface(name);
}

int CHorizontalLayoutUI::LayoutChildren(const Rect& rc) {
    // A row's content height is its tallest child.
    return LayoutInLine(m_items, m_iChildPadding, rc, Axis{false}).crossLength;
}

// ---- CTabLayoutUI ----

std::string_view CTabLayoutUI::GetClass() const {
    return "TabLayoutUI";
}

void* CTabLayoutUI::GetInterface(std::string_view name) {
    return name == "TabLayout" ? this : CContainerUI::GetInterface(name);
}

bool CTabLayoutUI::SelectItem(int index) {
    if (index < 0 || index >= GetCount() || index == m_iCurSel)
        return false;
    const int old = m_iCurSel;
    m_iCurSel = index;
    for (int i = 0; i < GetCount(); ++i)
        m_items[i]->SetVisible(i == index);
    NeedUpdate();
    Notify("tabselect", static_cast<WPARAM>(index), old);
    return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* control) {
    return SelectItem(GetItemIndex(control));
}

bool CTabLayoutUI::Add(CControlUI* control) {
    return AddAt(control, GetCount());
}

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index))
        return false;
    if (m_iCurSel < 0) {
        m_iCurSel = index;  // the first page is shown
        control->SetVisible(true);
    } else {
        if (index <= m_iCurSel)
            ++m_iCurSel;
        control->SetVisible(false);
    }
    if (m_iPendingSel >= 0 && m_iPendingSel < GetCount() && m_iPendingSel != m_iCurSel) {
        // "selectedid" named a page that the layout had not built yet.
        m_items[m_iCurSel]->SetVisible(false);
        m_iCurSel = m_iPendingSel;
        m_items[m_iCurSel]->SetVisible(true);
    }
    if (m_iPendingSel == m_iCurSel)
        m_iPendingSel = -1;
    return true;
}

bool CTabLayoutUI::RemoveAt(int index, bool doNotDestroy) {
    if (!CContainerUI::RemoveAt(index, doNotDestroy))
        return false;
    if (index < m_iCurSel) {
        --m_iCurSel;
    } else if (index == m_iCurSel) {
        m_iCurSel = -1;
        if (GetCount() > 0) {
            m_iCurSel = std::min(index, GetCount() - 1);
            m_items[m_iCurSel]->SetVisible(true);
        }
    }
    return true;
}

void CTabLayoutUI::RemoveAll() {
    CContainerUI::RemoveAll();
    m_iCurSel = -1;
    m_iPendingSel = -1;
}

bool CTabLayoutUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "selectedid") {
        int i = 0;
        if (!ParseInt(value, i))
            return false;
        if (i >= 0 && i < GetCount()) {
            SelectItem(i);
        } else {
            m_iPendingSel = i;
        }
        return true;
    }
    return CContainerUI::SetAttribute(name, value);
}

}  // namespace quillon::skin
