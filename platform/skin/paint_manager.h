#pragma once
// CPaintManagerUI: the control tree of one window. It finds controls by name,
// delivers notifications, keeps the focus and the mouse state, runs the
// per-control timers, lays out and paints. Its static side holds the library's
// resource settings and the message loop.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/skin/control.h"
#include "platform/skin/painter.h"
#include "platform/skin/ui_base.h"
#include "platform/system/messages.h"

namespace quillon::skin {

class CWindowWnd;

// A notification: what happened (type string) and to which control.
struct TNotifyUI {
    std::string sType;
    std::string sVirtualWnd;  // the sender's virtual window, or empty
    CControlUI* pSender = nullptr;
    sys::Millis dwTimestamp = 0;
    Point ptMouse;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
  public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};

// Sees a window's messages before the paint manager handles them.
class IMessageFilterUI {
  public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT MessageHandler(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam,
                                   bool& bHandled) = 0;
};

// Where skin files come from: plain files under the resource path (the only
// kind this library reads; the others are accepted and read as files).
enum UILIB_RESOURCETYPE { UILIB_FILE = 1, UILIB_ZIP, UILIB_RESOURCE, UILIB_ZIPRESOURCE };

class CPaintManagerUI {
  public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // ---- the library ----
    static void SetInstance(void* instance);
    static void* GetInstance();
    // The program folder, ending in '/'.
    static std::string GetInstancePath();
    // Skin files are read from here; a relative path is taken from the
    // program folder. Stored ending in '/'.
    static void SetResourcePath(std::string_view path);
    static const std::string& GetResourcePath();
    static void SetResourceType(int type);
    static int GetResourceType();
    // Runs the calling thread's messages, timers and input until the quit
    // message; destroys closed windows between messages.
    static void MessageLoop();
    // Runs the loop the same way until `done()` holds (checked between
    // turns), for a wait on something outside the skin such as the desktop's
    // file dialog. False when the quit message came first (it is posted again
    // for a loop outside this one).
    static bool MessageLoopUntil(const std::function<bool()>& done);
    // Destroys whatever windows are left, releases the library's resources.
    static void Term();
    // Releases a record that the library handed out in a message (the menu
    // command of message 1027). Unknown pointers and second releases are
    // ignored.
    static void DeletePtr(void* ptr);
    // Hands out a record that the receiver releases through DeletePtr (Term
    // releases those never released).
    template <class T>
    static T* NewRecord(T value) {
        T* record = new T(std::move(value));
        KeepRecord(record, [](void* p) { delete static_cast<T*>(p); });
        return record;
    }
    static void KeepRecord(void* ptr, void (*deleter)(void*));
    // Records handed out and not yet released.
    static std::size_t OutstandingRecords();

    // ---- one window ----
    void Init(CWindowWnd* window, std::string_view name = {});
    CWindowWnd* GetPaintWindow() const { return m_pWindow; }
    sys::WindowHandle GetPaintWindowHandle() const;
    const std::string& GetName() const { return m_sName; }

    // The tree; the manager owns the root.
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return m_pRoot.get(); }
    // Registers `control` and its children (names, groups, defaults) with
    // this manager under `parent`.
    bool InitControls(CControlUI* control, CControlUI* parent = nullptr);
    // A control leaves the tree: forget its name, group, timers, focus and
    // mouse state, and pending notifications from it.
    void ReapObjects(CControlUI* control);
    // Deletes `control` at the next pump, so that code still running for it
    // (a handler that removed it) does not touch freed memory.
    void AddDelayedCleanup(CControlUI* control);

    CControlUI* FindControl(std::string_view name) const;
    // The topmost visible, enabled, mouse-taking control under `pt`.
    CControlUI* FindControl(Point pt) const;
    template <class T>
    T* FindControlAs(std::string_view name) const {
        return dynamic_cast<T*>(FindControl(name));
    }
    CControlUI* FindSubControlByName(CControlUI* parent, std::string_view name) const;
    CControlUI* FindSubControlByPoint(CControlUI* parent, Point pt) const;
    bool AddName(CControlUI* control);
    void RemoveName(CControlUI* control);

    // Option groups: the options of a group, in tree order.
    void AddOptionGroup(std::string_view group, CControlUI* control);
    const std::vector<CControlUI*>* GetOptionGroup(std::string_view group) const;
    void RemoveOptionGroup(std::string_view group, CControlUI* control);

    // Notifications go to every notifier, in the order added.
    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    // Synchronous unless `async`: then it is delivered at the next pump (and
    // dropped if the sender has left the tree by then).
    void SendNotify(TNotifyUI& msg, bool async = false);
    void SendNotify(CControlUI* control, std::string_view type, WPARAM wParam = 0,
                    LPARAM lParam = 0, bool async = false);
    bool AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);
    // The window passes its messages here after its own handling.
    bool MessageHandler(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

    // Focus: "killfocus" to the old control, "setfocus" to the new one.
    CControlUI* GetFocus() const { return m_pFocus; }
    void SetFocus(CControlUI* control);
    // Starts text input while an edit field has the focus, stops it
    // otherwise. Focus changes do it while the window has the keyboard; the
    // window does it when it gets the keyboard back.
    void UpdateTextInput();
    // Moves the focus to the next (previous) focusable control in tree order.
    bool SetNextTabControl(bool forward = true);

    // Mouse state, driven by the user action API.
    CControlUI* GetHot() const { return m_pEventHover; }
    CControlUI* GetCaptured() const { return m_pEventClick; }
    void SetHot(CControlUI* control, Point pt);
    // Hands `event` to `control` (sender and time filled in). Returns false
    // when the control left the tree meanwhile.
    bool SendEvent(CControlUI* control, TEventUI& event);
    // A press on `control` at `pt` (it becomes hot, focused and captured).
    void ButtonDownOn(CControlUI* control, Point pt, std::uint16_t keyState = 0);
    // Input at a point of the client area (the SDL backend's path).
    void OnMouseMove(Point pt, std::uint16_t keyState = 0);
    void OnButtonDown(Point pt, std::uint16_t keyState = 0);
    void OnButtonUp(Point pt, std::uint16_t keyState = 0);
    void OnDoubleClick(Point pt, std::uint16_t keyState = 0);
    void OnRightButtonUp(Point pt, std::uint16_t keyState = 0);
    void OnMouseWheel(Point pt, int notches, std::uint16_t keyState = 0);
    void OnMouseLeaveWindow();
    // A control's tooltip shows once the pointer has rested on it for
    // kToolTipDelayMs and goes with a move to another control, a press, a key
    // or the wheel. The text shown now, or empty.
    static constexpr unsigned kToolTipDelayMs = 600;
    const std::string& GetShownToolTip() const { return m_sToolTip; }
    // Keys and text go to the focused control (Tab moves the focus).
    void OnKeyDown(std::uint32_t key, std::uint16_t keyState = 0);
    void OnChar(std::string_view utf8);

    // Per-control timers on sys::GetClock().
    bool SetTimer(CControlUI* control, int id, unsigned ms);
    bool KillTimer(CControlUI* control, int id);
    void KillTimer(CControlUI* control);
    void RemoveAllTimers();
    bool HasTimer(const CControlUI* control, int id) const;

    // Fonts (<Font id=..>) and attribute sets by tag (<Default name=..>).
    // Shared ones belong to the library and serve every window.
    void AddFont(int id, const FontSpec& font, bool isDefault = false, bool shared = false);
    const FontSpec& GetFont(int id) const;  // the default font for -1 or unknown ids
    const FontSpec& GetDefaultFont() const;
    void AddDefaultAttributeList(std::string_view tag, std::string_view list, bool shared = false);
    std::string GetDefaultAttributeList(std::string_view tag) const;
    // Takes another window's fonts and default colours (pop-ups of a window).
    void CopyLooksFrom(const CPaintManagerUI& other);
    Color GetDefaultFontColor() const { return m_dwDefaultFontColor; }
    void SetDefaultFontColor(Color color) { m_dwDefaultFontColor = color; }
    Color GetDefaultDisabledColor() const { return m_dwDefaultDisabledColor; }
    void SetDefaultDisabledColor(Color color) { m_dwDefaultDisabledColor = color; }

    // <Window> attributes.
    Size GetInitSize() const { return m_szInitWindowSize; }
    void SetInitSize(int cx, int cy);
    const Rect& GetCaptionRect() const { return m_rcCaption; }
    void SetCaptionRect(const Rect& rc) { m_rcCaption = rc; }
    Size GetRoundCorner() const { return m_szRoundCorner; }
    void SetRoundCorner(int cx, int cy) { m_szRoundCorner = {cx, cy}; }
    const Rect& GetSizeBox() const { return m_rcSizeBox; }
    void SetSizeBox(const Rect& rc) { m_rcSizeBox = rc; }
    Size GetMinInfo() const { return m_szMinWindow; }
    void SetMinInfo(int cx, int cy) { m_szMinWindow = {cx, cy}; }
    Size GetMaxInfo() const { return m_szMaxWindow; }
    void SetMaxInfo(int cx, int cy) { m_szMaxWindow = {cx, cy}; }
    // Applies one <Window> attribute; false when unknown.
    bool SetWindowAttribute(std::string_view name, std::string_view value);

    // Layout and painting. The client size follows the window.
    Size GetClientSize() const { return m_szClient; }
    void SetClientSize(Size size);
    void NeedUpdate() { m_bUpdateNeeded = true; }
    bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
    // Lays the tree out when something asked for it.
    void UpdateLayout();
    // Marks a client rectangle for repainting (passed to the native window).
    void Invalidate(const Rect& rc);
    void Invalidate();
    // Lays out if needed and paints the tree within `dirty`.
    void Paint(IPainter& painter, const Rect& dirty);

    // Runs queued notifications and delayed deletions (the latter only when
    // no handler of the window runs). The loop calls it; true when it did any.
    bool ProcessDeferred();

  private:
    struct Group {
        std::string name;
        std::vector<CControlUI*> options;
    };

    void DeliverNotify(TNotifyUI& msg);
    void HideToolTip();
    void ShowToolTipOf(CControlUI* control);
    void PaintToolTip(IPainter& painter);

    CWindowWnd* m_pWindow = nullptr;
    std::string m_sName;
    std::unique_ptr<CControlUI> m_pRoot;
    CControlUI* m_pFocus = nullptr;
    CControlUI* m_pEventHover = nullptr;
    CControlUI* m_pEventClick = nullptr;
    std::string m_sToolTip;
    Point m_ptToolTip;  // where the pointer rests
    Rect m_rcToolTip;   // where it was painted (empty before the first paint)
    std::multimap<std::string, CControlUI*, std::less<>> m_mNameHash;
    std::vector<Group> m_aOptionGroups;
    std::vector<INotifyUI*> m_aNotifiers;
    std::vector<IMessageFilterUI*> m_aMessageFilters;
    std::vector<TNotifyUI> m_aAsyncNotify;
    std::vector<std::unique_ptr<CControlUI>> m_aDelayedCleanup;
    std::map<int, FontSpec> m_mFonts;
    int m_iDefaultFont = -1;
    std::map<std::string, std::string, std::less<>> m_mDefaultAttrs;
    Color m_dwDefaultFontColor = 0xFF000000;
    Color m_dwDefaultDisabledColor = 0xFFA7A6AA;
    Size m_szInitWindowSize;
    Rect m_rcCaption;
    Size m_szRoundCorner;
    Rect m_rcSizeBox;
    Size m_szMinWindow;
    Size m_szMaxWindow;
    Size m_szClient;
    bool m_bUpdateNeeded = true;
    int m_nNotifyDepth = 0;
};

}  // namespace quillon::skin
