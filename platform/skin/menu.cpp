/*
 * Implements pop-up menus. CMenuUI is a white, one-pixel-bordered vertical layout and
 * CMenuElementUI a button that can draw a check mark. CMenuWnd creates a pop-up tool window at a
 * point, copies the check map onto matching items in InitWindow, and sizes and places itself with
 * ResizeMenu. A click on an item reaches Notify, and Choose flips a checkable item's state in both
 * the item and the map, posts a MenuCmd record to the main window, and closes the menu.
 */
#include "platform/skin/menu.h"

#include <algorithm>

#include "platform/skin/backend.h"
#include "platform/system/debug_output.h"

namespace quillon::skin {
namespace {

constexpr int kItemHeight = 28;
constexpr int kCheckWidth = 20;

}  // namespace

// ---- CMenuUI ----

CMenuUI::CMenuUI() {
    m_dwBackColor = 0xFFFFFFFF;
    m_dwBorderColor = 0xFFC0C0C0;
    m_nBorderSize = 1;
    m_rcInset = Rect{1, 1, 1, 1};
}

std::string_view CMenuUI::GetClass() const {
    return "MenuUI";
}

void* CMenuUI::GetInterface(std::string_view name) {
    return name == "Menu" ? this : CVerticalLayoutUI::GetInterface(name);
}

// ---- CMenuElementUI ----

CMenuElementUI::CMenuElementUI() {
    m_uTextStyle = kTextLeft | kTextVCenter | kTextSingleLine;
    // The left padding reserves kCheckWidth (20 px) for the check mark drawn by PaintStatusImage.
    m_rcTextPadding = Rect{kCheckWidth, 0, 12, 0};
    m_dwHotBkColor = 0xFFE5F3FF;
}

std::string_view CMenuElementUI::GetClass() const {
    return "MenuElementUI";
}

void* CMenuElementUI::GetInterface(std::string_view name) {
    return name == "MenuElement" ? this : CButtonUI::GetInterface(name);
}

void CMenuElementUI::SetChecked(bool checked) {
    m_bChecked = checked;
    Invalidate();
}

// An item whose button estimate gives no height gets kItemHeight (28 px), so unsized menu items
// still take up space.
Size CMenuElementUI::EstimateSize(Size available) {
    Size size = CButtonUI::EstimateSize(available);
    if (size.cy == 0)
        size.cy = kItemHeight;
    return size;
}

void CMenuElementUI::PaintStatusImage(IPainter& painter) {
    CButtonUI::PaintStatusImage(painter);
    if (m_bCheckable && m_bChecked) {
        // The tick is drawn as two 2-px strokes starting 6 px in, so it spans x+6 to x+15 inside
        // the 20-px text padding and stays clear of the text.
        const int cy = (m_rcItem.top + m_rcItem.bottom) / 2;
        const int x = m_rcItem.left + 6;
        const Color color = CurrentTextColor();
        painter.DrawLine(x, cy, x + 3, cy + 3, 2, color);
        painter.DrawLine(x + 3, cy + 3, x + 9, cy - 4, 2, color);
    }
}

bool CMenuElementUI::SetAttribute(std::string_view name, std::string_view value) {
    bool b = false;
    if (name == "checkable") {
        // A value that does not parse as a boolean rejects the attribute and leaves the item
        // unchanged.
        if (!ParseBool(value, b))
            return false;
        SetCheckable(b);
        return true;
    }
    if (name == "checked") {
        if (!ParseBool(value, b))
            return false;
        SetChecked(b);
        return true;
    }
    return CButtonUI::SetAttribute(name, value);
}

// ---- CMenuWnd ----

CMenuWnd::CMenuWnd() = default;
CMenuWnd::~CMenuWnd() = default;

void CMenuWnd::Init(CMenuElementUI* /*owner*/, std::string_view xml, Point point,
                    CPaintManagerUI* mainPaintManager, MenuCheckInfo* checkInfo,
                    unsigned alignment) {
    // A menu that is already open ignores a second Init.
    if (IsWindow())
        return;
    // The fields are stored before Create, because GetSkinFile returns m_sXml and InitWindow reads
    // m_pCheckInfo.
    m_sXml = xml;
    m_ptBase = point;
    m_uAlignment = alignment;
    // Without a paint manager the handle stays 0, so Choose posts nothing and frees its record
    // itself.
    m_hMain = mainPaintManager != nullptr ? mainPaintManager->GetPaintWindowHandle() : 0;
    m_pCheckInfo = checkInfo;
    // The window starts at 1x1 at the point; ResizeMenu gives it its real size once the layout is
    // loaded.
    Create(m_hMain, "", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
           Rect{point.x, point.y, point.x + 1, point.y + 1});
    if (!IsWindow())
        return;
    ResizeMenu();
    ShowWindow(true, true);
}

void CMenuWnd::InitWindow() {
    if (m_pCheckInfo == nullptr)
        return;
    // Items named in the check map show its state.
    for (const auto& [name, checked] : *m_pCheckInfo) {
        // Names in the map with no matching item are skipped.
        if (CMenuElementUI* item = FindItem(name)) {
            item->SetCheckable(true);
            item->SetChecked(checked);
        }
    }
}

void CMenuWnd::ResizeMenu() {
    if (!IsWindow())
        return;
    CControlUI* root = m_pm.GetRoot();
    if (root == nullptr)
        return;
    // A fixed root width takes precedence; otherwise the width comes from the widest visible item.
    int width = root->GetFixedWidth();
    int height = 0;
    auto* container = dynamic_cast<CContainerUI*>(root);
    if (container != nullptr) {
        const Rect& inset = container->GetInset();
        height = inset.top + inset.bottom;
        int widest = 0;
        for (int i = 0; i < container->GetCount(); ++i) {
            CControlUI* item = container->GetItemAt(i);
            if (!item->IsVisible())
                continue;
            const Size sz = item->EstimateSize(Size{0, 0});
            const Rect& p = item->GetPadding();
            // The height adds up the inset, each visible item (28 when it estimates 0), and its
            // padding. With inset 1,1 and two such items the total is 2+28+28 = 58.
            height += (sz.cy > 0 ? sz.cy : kItemHeight) + p.top + p.bottom;
            int cx = sz.cx;
            if (cx == 0) {
                // A label with no estimated width is measured from its text plus its text padding.
                // For a menu element, 60 px of text gives 60+20+12 = 92.
                if (auto* label = dynamic_cast<CLabelUI*>(item)) {
                    const Rect& tp = label->GetTextPadding();
                    cx = GetBackend()
                             .MeasureText(item->GetDisplayText(), m_pm.GetFont(label->GetFont()), 0)
                             .cx +
                         tp.left + tp.right;
                }
            }
            widest = std::max(widest, cx + p.left + p.right);
        }
        if (container->GetCount() > 1)
            height += (container->GetCount() - 1) * container->GetChildPadding();
        if (width == 0)
            width = widest + inset.left + inset.right;
    }
    // A fixed root height overrides the computed height.
    if (root->GetFixedHeight() > 0)
        height = root->GetFixedHeight();
    width = std::max(width, 1);
    height = std::max(height, 1);
    int x = m_ptBase.x;
    int y = m_ptBase.y;
    // With Right alignment the right edge sits at the point: x = 500 and width 160 give a left
    // edge of 340. Bottom alignment works the same way for y.
    if ((m_uAlignment & eMenuAlignment_Right) != 0)
        x -= width;
    if ((m_uAlignment & eMenuAlignment_Bottom) != 0)
        y -= height;
    const Rect area = GetBackend().WorkArea();
    // The clamp keeps the menu inside the work area. With a right edge of 1920 and width 160, x =
    // 1850 becomes 1760. If the menu is wider than the area, the left edge wins because max is
    // applied last.
    x = std::max(area.left, std::min(x, area.right - width));
    y = std::max(area.top, std::min(y, area.bottom - height));
    MoveWindow(Rect{x, y, x + width, y + height});
}

void CMenuWnd::MoveMenu(Point point, unsigned alignment) {
    m_ptBase = point;
    m_uAlignment = alignment;
    ResizeMenu();
}

CMenuElementUI* CMenuWnd::FindItem(std::string_view name) {
    return dynamic_cast<CMenuElementUI*>(m_pm.FindControl(name));
}

void CMenuWnd::Choose(CMenuElementUI* item) {
    // A menu that is already closing ignores further clicks, so a choice cannot be posted twice.
    if (item == nullptr || !IsWindow() || IsClosing())
        return;
    // A non-checkable item reports its current checked state unchanged.
    bool checked = item->IsChecked();
    if (item->IsCheckable()) {
        checked = !checked;
        item->SetChecked(checked);
        if (m_pCheckInfo != nullptr)
            (*m_pCheckInfo)[item->GetName()] = checked;
    }
    MenuCmd* cmd = CPaintManagerUI::NewRecord(
        MenuCmd{item->GetName(), item->GetUserData(), item->GetDisplayText(), checked});
    // If there is no main window or posting fails, no receiver will release the record, so it is
    // released here.
    if (m_hMain == 0 ||
        !sys::PostMessage(m_hMain, UIMSG_MENUCLICK, reinterpret_cast<WPARAM>(cmd), 0)) {
        // Nobody will receive it.
        sys::DebugTrace("menu %s: no window for item %s\r\n", m_sXml.c_str(),
                        item->GetName().c_str());
        CPaintManagerUI::DeletePtr(cmd);
    }
    Close(0);
}

void CMenuWnd::Notify(TNotifyUI& msg) {
    if (msg.sType == "click") {
        // Only clicks on menu elements choose; clicks on other controls are ignored.
        if (auto* item = dynamic_cast<CMenuElementUI*>(msg.pSender))
            Choose(item);
    }
}

}  // namespace quillon::skin
