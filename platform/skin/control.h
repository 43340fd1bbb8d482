#pragma once
// CControlUI: the base of every control in a skin window. A control has a
// name, text, a place computed by the layout pass (separate from painting),
// looks given by attributes, and reacts to events that the paint manager
// hands it; it tells its window what happened through notifications.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/skin/painter.h"
#include "platform/skin/ui_base.h"
#include "platform/system/clock.h"

namespace quillon::skin {

class CPaintManagerUI;
class CControlUI;

// Events that the paint manager (fed by the user action API) hands a control.
enum class UIEvent {
    kMouseMove,
    kMouseEnter,
    kMouseLeave,
    kButtonDown,
    kButtonUp,
    kDblClick,
    kRButtonDown,
    kRButtonUp,
    kScrollWheel,  // wParam: notches, positive scrolls up
    kKeyDown,      // chKey: a virtual-key code below
    kChar,         // text: what was typed (UTF-8)
    kSetFocus,
    kKillFocus,
    kTimer,  // wParam: timer id
    kContextMenu,
};

// Keys that controls react to (virtual-key codes).
inline constexpr std::uint32_t VK_BACK = 0x08;
inline constexpr std::uint32_t VK_TAB = 0x09;
inline constexpr std::uint32_t VK_RETURN = 0x0D;
inline constexpr std::uint32_t VK_ESCAPE = 0x1B;
inline constexpr std::uint32_t VK_SPACE = 0x20;
inline constexpr std::uint32_t VK_PRIOR = 0x21;
inline constexpr std::uint32_t VK_NEXT = 0x22;
inline constexpr std::uint32_t VK_END = 0x23;
inline constexpr std::uint32_t VK_HOME = 0x24;
inline constexpr std::uint32_t VK_LEFT = 0x25;
inline constexpr std::uint32_t VK_UP = 0x26;
inline constexpr std::uint32_t VK_RIGHT = 0x27;
inline constexpr std::uint32_t VK_DOWN = 0x28;
inline constexpr std::uint32_t VK_DELETE = 0x2E;

// Modifier bits of TEventUI::wKeyState.
inline constexpr std::uint16_t MK_SHIFT = 0x0004;
inline constexpr std::uint16_t MK_CONTROL = 0x0008;
inline constexpr std::uint16_t MK_ALT = 0x0020;

struct TEventUI {
    UIEvent Type = UIEvent::kMouseMove;
    CControlUI* pSender = nullptr;
    sys::Millis dwTimestamp = 0;
    Point ptMouse;  // window client coordinates
    std::uint32_t chKey = 0;
    std::uint16_t wKeyState = 0;
    std::string text;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// State bits of a control, for painting.
inline constexpr unsigned UISTATE_FOCUSED = 0x01;
inline constexpr unsigned UISTATE_SELECTED = 0x02;
inline constexpr unsigned UISTATE_DISABLED = 0x04;
inline constexpr unsigned UISTATE_HOT = 0x08;
inline constexpr unsigned UISTATE_PUSHED = 0x10;
inline constexpr unsigned UISTATE_CAPTURED = 0x40;

// FindControl flags.
inline constexpr unsigned UIFIND_ALL = 0x0;
inline constexpr unsigned UIFIND_VISIBLE = 0x1;
inline constexpr unsigned UIFIND_ENABLED = 0x2;
inline constexpr unsigned UIFIND_HITTEST = 0x4;
inline constexpr unsigned UIFIND_TOP_FIRST = 0x8;
inline constexpr unsigned UIFIND_ME_FIRST = 0x8000;

// Returns the control when it is the one sought, else nullptr.
using FindControlProc = std::function<CControlUI*(CControlUI*)>;

// Parses the skin's forms: "#FFRRGGBB" or "0xFFRRGGBB" colours, "a,b,c,d"
// rectangles, "cx,cy" sizes, "true"/"false"; false when the text is not one.
bool ParseColor(std::string_view text, Color& out);
bool ParseRect(std::string_view text, Rect& out);
bool ParseSize(std::string_view text, Size& out);
bool ParseInt(std::string_view text, int& out);
// A length or coordinate of a layout: an integer within +-kMaxSkinCoord, far
// beyond any screen, so that a layout pass adding up a few never overflows.
inline constexpr int kMaxSkinCoord = 1 << 16;
bool ParseCoord(std::string_view text, int& out);
bool ParseBool(std::string_view text, bool& out);
// An image attribute: "x.png" or "file='x.png' source='0,0,10,10' dest='..'
// corner='..' fade='200' hole='true'" ("res" may stand for "file").
bool ParseImage(std::string_view text, ImageDraw& out);

class CControlUI {
  public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // The kind's name ("ControlUI", "ButtonUI", ...) and interface lookup by
    // the tag name of the kind or one of its bases ("Control", "Button", ...).
    virtual std::string_view GetClass() const;
    virtual void* GetInterface(std::string_view name);

    const std::string& GetName() const { return m_sName; }
    void SetName(std::string_view name);

    // The text as set; in text-key mode it is a key of the language file.
    virtual std::string GetText() const;
    // Never notifies.
    virtual void SetText(std::string_view text);
    bool IsTextKey() const { return m_bTextKey; }
    void SetTextKey(bool textKey);
    // What the control shows: the language text of the key in text-key mode.
    std::string GetDisplayText() const;
    const std::string& GetToolTip() const { return m_sToolTip; }
    void SetToolTip(std::string_view tip) { m_sToolTip = tip; }
    const std::string& GetUserData() const { return m_sUserData; }
    void SetUserData(std::string_view data) { m_sUserData = data; }
    std::uintptr_t GetTag() const { return m_pTag; }
    void SetTag(std::uintptr_t tag) { m_pTag = tag; }
    // The virtual window (page) that receives this control's notifications:
    // its own attribute, else its parent's.
    std::string GetVirtualWnd() const;
    void SetVirtualWnd(std::string_view name) { m_sVirtualWnd = name; }

    // The control's own flag; IsVisibleInTree also needs every parent shown.
    bool IsVisible() const { return m_bVisible; }
    virtual void SetVisible(bool visible);
    bool IsVisibleInTree() const;
    bool IsEnabled() const { return m_bEnabled; }
    virtual void SetEnabled(bool enabled);
    bool IsEnabledInTree() const;
    // Takes the mouse (false: clicks pass through to what lies below).
    bool IsMouseEnabled() const { return m_bMouseEnabled; }
    void SetMouseEnabled(bool enabled) { m_bMouseEnabled = enabled; }
    bool IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
    void SetKeyboardEnabled(bool enabled) { m_bKeyboardEnabled = enabled; }
    // A control that takes Tab as a key of its own ("wanttab"): with the
    // focus it gets Tab instead of the focus moving on.
    bool IsWantTab() const { return m_bWantTab; }
    void SetWantTab(bool want) { m_bWantTab = want; }
    bool IsFocused() const;
    void SetFocus();
    // Takes the keyboard focus when pressed (edit fields, lists, ...).
    virtual bool IsFocusable() const { return false; }
    bool IsFloat() const { return m_bFloat; }
    void SetFloat(bool f);
    unsigned GetState() const;

    // Place, from the last layout pass (window client coordinates).
    const Rect& GetPos() const { return m_rcItem; }
    virtual void SetPos(const Rect& rc);
    // For a floating control: its rectangle relative to the parent.
    const Rect& GetFloatPos() const { return m_rcFloat; }
    void SetFloatPos(const Rect& rc);
    int GetFixedWidth() const { return m_cxyFixed.cx; }
    void SetFixedWidth(int cx);
    int GetFixedHeight() const { return m_cxyFixed.cy; }
    void SetFixedHeight(int cy);
    int GetMinWidth() const { return m_cxyMin.cx; }
    void SetMinWidth(int cx);
    int GetMaxWidth() const { return m_cxyMax.cx; }
    void SetMaxWidth(int cx);
    int GetMinHeight() const { return m_cxyMin.cy; }
    void SetMinHeight(int cy);
    int GetMaxHeight() const { return m_cxyMax.cy; }
    void SetMaxHeight(int cy);
    const Rect& GetPadding() const { return m_rcPadding; }
    void SetPadding(const Rect& rc);
    // The size the control wants within `available` (0 in a dimension: take
    // what the layout gives).
    virtual Size EstimateSize(Size available);

    // Looks.
    Color GetBkColor() const { return m_dwBackColor; }
    void SetBkColor(Color color);
    Color GetBorderColor() const { return m_dwBorderColor; }
    void SetBorderColor(Color color);
    Color GetFocusBorderColor() const { return m_dwFocusBorderColor; }
    void SetFocusBorderColor(Color color);
    int GetBorderSize() const { return m_nBorderSize; }
    void SetBorderSize(int size);
    Size GetBorderRound() const { return m_cxyBorderRound; }
    void SetBorderRound(Size round);
    const std::string& GetBkImage() const { return m_sBkImage; }
    void SetBkImage(std::string_view image);
    const std::string& GetForeImage() const { return m_sForeImage; }
    void SetForeImage(std::string_view image);

    // Painting: DoPaint draws the parts in order (background colour,
    // background image, state images, text, border), clipped to `dirty`.
    virtual void DoPaint(IPainter& painter, const Rect& dirty);
    virtual void PaintBkColor(IPainter& painter);
    virtual void PaintBkImage(IPainter& painter);
    virtual void PaintStatusImage(IPainter& painter);
    virtual void PaintText(IPainter& painter);
    virtual void PaintBorder(IPainter& painter);
    // Draws an image attribute into the control; false when it cannot.
    bool DrawImage(IPainter& painter, const std::string& image, const Rect* dest = nullptr);

    // The look changed: repaint the control's rectangle.
    void Invalidate();
    // The size changed: the parent lays out again.
    void NeedUpdate();
    void NeedParentUpdate();

    // Attributes of the skin. SetAttribute returns false for a name that the
    // kind does not know (the builder reports it).
    virtual bool SetAttribute(std::string_view name, std::string_view value);
    // `name="value" name2="value2"` (single quotes also), as <Default> gives.
    void ApplyAttributeList(std::string_view list);

    CPaintManagerUI* GetManager() const { return m_pManager; }
    CControlUI* GetParent() const { return m_pParent; }
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init);
    // Runs once the control is in a window.
    virtual void DoInit() {}
    virtual void DoEvent(TEventUI& event);
    // Calls `proc` on this control (and, for containers, the children) as
    // `flags` say; returns the first control that `proc` returns.
    virtual CControlUI* FindControl(const FindControlProc& proc, unsigned flags);
    // The deepest visible control under `pt` that takes the mouse (children
    // drawn later lie on top), or nullptr.
    virtual CControlUI* FindControlAt(Point pt);
    // What a click does; false when the control cannot act now.
    virtual bool Activate();

    // Per-control timers: a "timer" notification (wParam = id) each `ms`.
    bool SetTimer(int id, unsigned ms);
    void KillTimer(int id);

    // Sends a notification from this control through its manager.
    void Notify(std::string_view type, WPARAM wParam = 0, LPARAM lParam = 0);

  protected:
    // The press of a button-like control: a button down (or double click)
    // pushes and captures it; the button up releases it and activates it when
    // the pointer is still over it. Returns false for any other event.
    bool HandlePress(const TEventUI& event);

    // Colour for text in the current state; the label family overrides.
    CPaintManagerUI* m_pManager = nullptr;
    CControlUI* m_pParent = nullptr;
    std::string m_sName;
    std::string m_sText;
    std::string m_sToolTip;
    std::string m_sUserData;
    std::string m_sVirtualWnd;
    std::uintptr_t m_pTag = 0;
    bool m_bTextKey = false;
    bool m_bVisible = true;
    bool m_bEnabled = true;
    bool m_bMouseEnabled = true;
    bool m_bKeyboardEnabled = true;
    bool m_bWantTab = false;
    bool m_bFloat = false;
    bool m_bUpdateNeeded = true;
    unsigned m_uState = 0;  // hot / pushed / captured, kept by DoEvent
    Rect m_rcItem;
    Rect m_rcFloat;
    Rect m_rcPadding;
    Size m_cxyFixed;
    Size m_cxyMin;
    Size m_cxyMax{9999, 9999};
    Color m_dwBackColor = 0;
    Color m_dwBorderColor = 0;
    Color m_dwFocusBorderColor = 0;
    int m_nBorderSize = 0;
    Size m_cxyBorderRound;
    std::string m_sBkImage;
    std::string m_sForeImage;
};

}  // namespace quillon::skin
