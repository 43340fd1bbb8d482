#pragma once
// The UI dump: what the windows of the UI thread show, as one JSON object, so
// that a check from outside (an end-to-end test driving the program with
// xdotool) knows where each control is and what it says. A backend given a
// dump file (QUILLON_UI_DUMP, passed in by the program) rewrites it after each
// Flush that painted something or changed what the dump says.
//
//   {"windows": [{"class", "title", "x", "y", "w", "h", "visible",
//                 "controls": [{"name", "kind", "x", "y", "w", "h", "visible",
//                               "enabled", "text", "selected", "value",
//                               ("min", "max", "items")}, ...]}, ...]}
//
// Windows come in creation order, menus and drop-downs among them; closing
// ones are left out. Rectangles are screen pixels (the window's place plus
// the control's client position). A window is visible when shown and not
// minimised. Controls are the named ones, in tree order (the items of a combo
// box are under "items" only): "kind" is the class without "UI" ("Button",
// "Option", "Slider", ...); "visible" means on the screen (the window shown,
// the control and every parent shown, and not clipped away by a parent);
// "enabled" counts the parents too; "text" is what is shown (the language's
// text of a key; a password as its mask; a combo box's selected item).
// "selected": options, check boxes, checkable menu items and list items, else
// null. "value" (with "min" and "max"): progress bars and sliders, else null.
// Lists and combo boxes add "items", each with "text" and "selected" and,
// while on the screen (in a list's view, in an open drop-down), the visible
// part of its rectangle as "x", "y", "w", "h".

#include <filesystem>
#include <string>

namespace quillon::skin {

// The dump of this thread's windows as JSON text.
std::string DescribeWindows();

// Keeps one dump file up to date.
class CUiDump {
  public:
    explicit CUiDump(std::filesystem::path file);

    // After a Flush (`painted`: it repainted some window): replaces the file
    // with the dump, atomically (a temporary file beside it, then renamed),
    // when something was painted or the dump differs from the one last written.
    void Update(bool painted);
    const std::filesystem::path& File() const { return m_file; }

  private:
    bool Write(const std::string& text) const;

    std::filesystem::path m_file;
    std::string m_sLast;
    bool m_bFailing = false;  // the last write failed (reported once)
};

}  // namespace quillon::skin
