/*
 * Serialises what the UI thread's windows show into one JSON text for outside checks.
 * DescribeWindows walks every live window, and for each window walks the control tree from its
 * root. On the way it narrows a clip rectangle and a "shown" flag, so each named control knows
 * whether any of it is on screen. Lists and combo boxes add per-item entries. CUiDump::Update
 * compares the new text with the last one written and replaces the file through a temporary file
 * and a rename.
 */
#include "platform/skin/ui_dump.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/skin/container.h"
#include "platform/skin/label.h"
#include "platform/skin/list.h"
#include "platform/skin/menu.h"
#include "platform/skin/paint_manager.h"
#include "platform/skin/slider.h"
#include "platform/skin/window.h"
#include "platform/system/debug_output.h"

namespace quillon::skin {
namespace {

using Json = nlohmann::ordered_json;

// Where a window's client area lies on the screen, and whether it is seen.
struct Screen {
    // The window rectangle's left and top, added to every client-relative control position.
    int x = 0;
    int y = 0;
    bool shown = false;
};

// A window at (100,50) and a control at {10,20,60,40} give x 110, y 70, w 50, h 20.
void PutRect(Json& out, const Screen& screen, const Rect& rc) {
    out["x"] = screen.x + rc.left;
    out["y"] = screen.y + rc.top;
    out["w"] = rc.Width();
    out["h"] = rc.Height();
}

// "SliderUI" becomes "Slider". A class named exactly "UI" keeps its name, because the size must be
// over 2.
std::string Kind(const CControlUI& control) {
    std::string kind(control.GetClass());
    if (kind.size() > 2 && kind.ends_with("UI"))
        kind.resize(kind.size() - 2);
    return kind;
}

// The combo case is tested first, so a combo reports GetText whatever base class it also has.
std::string ShownText(CControlUI& control) {
    if (auto* combo = dynamic_cast<CComboUI*>(&control))
        return combo->GetText();
    if (auto* label = dynamic_cast<CLabelUI*>(&control))
        return label->GetShownText();
    return control.GetDisplayText();
}

// Checkable menu items give their check state and non-checkable ones give null. Null, not false,
// means "not a selectable control".
Json Selected(CControlUI& control) {
    if (auto* menuItem = dynamic_cast<CMenuElementUI*>(&control)) {
        return menuItem->IsCheckable() ? Json(menuItem->IsChecked()) : Json(nullptr);
    }
    if (auto* option = dynamic_cast<COptionUI*>(&control))
        return option->IsSelected();
    if (IListItemUI* item = AsListItem(&control))
        return item->IsSelected();
    return nullptr;
}

// The items of a list as its view shows them (`clip`: what of the list is
// on the screen).
Json ListItems(CListUI& list, const Screen& screen, const Rect& clip) {
    Json items = Json::array();
    for (int i = 0; i < list.GetCount(); ++i) {
        CControlUI* item = list.GetItemAt(i);
        Json entry{{"text", ShownText(*item)}, {"selected", i == list.GetCurSel()}};
        // Only the part of the item inside `clip` is written; item {0,90,100,110} in clip
        // {0,0,100,100} gives h 10. Items with no visible part get no x, y, w or h at all.
        const Rect seen = IntersectRect(item->GetPos(), clip);
        if (screen.shown && item->IsVisible() && !seen.Empty())
            PutRect(entry, screen, seen);
        items.push_back(std::move(entry));
    }
    return items;
}

Screen ScreenOf(const CWindowWnd& window) {
    const Rect& rc = window.GetWindowRect();
    // A minimised window counts as not shown, so none of its controls is "visible".
    return Screen{rc.left, rc.top, window.IsVisible() && !window.IsMinimized()};
}

// A combo box's items; their rectangles are those of its open drop-down.
Json ComboItems(CComboUI& combo) {
    CListUI* dropList = nullptr;
    Screen dropScreen;
    // A drop-down that is closing counts as closed, so its items get no rectangles.
    if (CComboWnd* drop = combo.GetDropDown(); drop != nullptr && !drop->IsClosing()) {
        dropList = drop->GetList();
        // The drop-down is a window of its own, so its items are placed from its position, not the
        // combo's.
        dropScreen = ScreenOf(*drop);
    }
    Json shown = Json::array();
    // Rectangles are matched to items by index, so they are used only when the drop list holds
    // exactly as many items as the combo. The list's own position is the clip, since the drop-down
    // has no parents to cut it.
    if (dropList != nullptr && dropList->GetCount() == combo.GetCount())
        shown = ListItems(*dropList, dropScreen, dropList->GetPos());
    Json items = Json::array();
    for (int i = 0; i < combo.GetCount(); ++i) {
        // Text comes from the combo's own items, so it is there whether or not the drop-down is
        // open.
        Json entry{{"text", combo.GetItemAt(i)->GetDisplayText()},
                   {"selected", i == combo.GetCurSel()}};
        if (i < static_cast<int>(shown.size())) {
            // Only the keys present are copied, because off-screen drop-down items lack them.
            for (const char* key : {"x", "y", "w", "h"}) {
                if (shown[i].contains(key))
                    entry[key] = shown[i][key];
            }
        }
        items.push_back(std::move(entry));
    }
    return items;
}

Json DescribeControl(CControlUI& control, const Screen& screen, bool onScreen, const Rect& clip) {
    Json out{{"name", control.GetName()}, {"kind", Kind(control)}};
    PutRect(out, screen, control.GetPos());
    out["visible"] = onScreen;
    out["enabled"] = control.IsEnabledInTree();
    out["text"] = ShownText(control);
    out["selected"] = Selected(control);
    // Sliders derive from CProgressUI, so this also gives them value, min and max.
    if (auto* progress = dynamic_cast<CProgressUI*>(&control)) {
        out["value"] = progress->GetValue();
        out["min"] = progress->GetMinValue();
        out["max"] = progress->GetMaxValue();
    } else {
        out["value"] = nullptr;
    }
    if (auto* list = dynamic_cast<CListUI*>(&control))
        out["items"] = ListItems(*list, screen, IntersectRect(clip, control.GetPos()));
    else if (auto* combo = dynamic_cast<CComboUI*>(&control))
        out["items"] = ComboItems(*combo);
    return out;
}

// Named controls of the tree under `control`, in tree order. `clip`: the part
// of the client area its parents leave visible.
void DescribeTree(CControlUI& control, const Screen& screen, bool parentsShown, const Rect& clip,
                  Json& out) {
    // Visibility is inherited: one hidden parent hides the whole subtree, whatever each child
    // says.
    const bool shown = parentsShown && control.IsVisible();
    const Rect& pos = control.GetPos();
    const bool onScreen = screen.shown && shown && !IntersectRect(pos, clip).Empty();
    // Unnamed controls are not written, but their children are still walked below.
    if (!control.GetName().empty())
        out.push_back(DescribeControl(control, screen, onScreen, clip));
    auto* container = dynamic_cast<CContainerUI*>(&control);
    // A combo box's children are skipped, because its items are reported under "items" instead.
    if (container == nullptr || dynamic_cast<CComboUI*>(&control) != nullptr)
        return;
    // The clip narrows at each level, so a child that lies outside its parent counts as not on
    // screen.
    const Rect inner = IntersectRect(clip, pos);
    for (int i = 0; i < container->GetCount(); ++i)
        DescribeTree(*container->GetItemAt(i), screen, shown, inner, out);
}

Json DescribeWindow(CWindowWnd& window) {
    const Screen screen = ScreenOf(window);
    const Rect& rc = window.GetWindowRect();
    Json out{{"class", std::string(window.GetWindowClassName())},
             {"title", window.GetWindowText()},
             {"x", rc.left},
             {"y", rc.top},
             {"w", rc.Width()},
             {"h", rc.Height()},
             {"visible", screen.shown}};
    Json controls = Json::array();
    CPaintManagerUI* pm = window.GetPaintManager();
    if (pm != nullptr && pm->GetRoot() != nullptr)
        DescribeTree(*pm->GetRoot(), screen, true, window.GetClientRect(), controls);
    out["controls"] = std::move(controls);
    if (pm != nullptr && !pm->GetShownToolTip().empty())
        out["tooltip"] = pm->GetShownToolTip();
    return out;
}

}  // namespace

std::string DescribeWindows() {
    Json windows = Json::array();
    // Windows come in AllWindows order; destroyed and closing ones are skipped.
    for (CWindowWnd* window : CWindowWnd::AllWindows()) {
        if (window->IsWindow() && !window->IsClosing())
            windows.push_back(DescribeWindow(*window));
    }
    // Invalid UTF-8 in a text is replaced rather than thrown over.
    return Json{{"windows", std::move(windows)}}.dump(-1, ' ', false,
                                                      Json::error_handler_t::replace);
}

CUiDump::CUiDump(std::filesystem::path file) : m_file(std::move(file)) {}

// `painted` forces a write even when the text is unchanged. m_sLast changes only on success, so
// after a failure the same text is tried again next time.
void CUiDump::Update(bool painted) {
    std::string text = DescribeWindows();
    if (!painted && text == m_sLast)
        return;
    const bool written = Write(text);
    if (written) {
        m_sLast = std::move(text);
    } else if (!m_bFailing) {
        sys::DebugTrace("skin: cannot write the UI dump %s\r\n", m_file.c_str());
    }
    m_bFailing = !written;
}

bool CUiDump::Write(const std::string& text) const {
    // Shared by every CUiDump in the process, so two writes never share a temporary name; names go
    // -0, then -1, and so on, after the process id.
    static std::atomic<unsigned> serial{0};
    std::filesystem::path temp = m_file;
    temp += ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text << '\n';
        if (!out.flush()) {
            std::error_code ec;
            // On a failed write the partial temporary file is removed and the dump file is left as
            // it was.
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    // Replacing by rename means a reader sees either the old dump or the new one, never half of
    // one.
    std::filesystem::rename(temp, m_file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace quillon::skin
