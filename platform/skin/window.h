#pragma once
// CWindowWnd: one window of the program. It owns a native window from the
// backend and a handle that other threads may post to. Its messages are
// delivered by the message loop; closing and destroying are deferred to the
// next pump, so a handler may close the window it runs in.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/skin/backend.h"
#include "platform/skin/painter.h"
#include "platform/skin/ui_base.h"
#include "platform/system/messages.h"

namespace quillon::skin {

class CPaintManagerUI;

inline constexpr unsigned IDOK = 1;
inline constexpr unsigned IDCANCEL = 2;

class CWindowWnd {
  public:
    CWindowWnd();
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    // The handle (0 before Create and after destruction).
    sys::WindowHandle GetHWND() const { return m_hWnd; }
    // True between Create and destruction.
    bool IsWindow() const { return m_hWnd != 0; }

    virtual std::string_view GetWindowClassName() const = 0;
    virtual unsigned GetClassStyle() const { return 0; }
    virtual WindowKind GetKind() const { return WindowKind::kNormal; }

    // Creates the window (owner may be 0), sends WM_CREATE and shows it when
    // `style` has WS_VISIBLE: a normal window counts as shown at once but
    // reaches the screen at the next pump, so the creator may still place it
    // (CenterWindow) without it appearing first elsewhere. Returns the
    // handle, 0 on failure.
    sys::WindowHandle Create(sys::WindowHandle owner, std::string_view name, std::uint32_t style,
                             std::uint32_t exStyle, const Rect& rc);
    sys::WindowHandle Create(sys::WindowHandle owner, std::string_view name, std::uint32_t style,
                             std::uint32_t exStyle, int x = 0, int y = 0, int cx = 0, int cy = 0);
    sys::WindowHandle GetOwner() const { return m_hOwner; }

    // Shows (or hides) the window; `takeFocus` brings it to the front. A
    // visible window that leaves the screen (hidden, minimised, destroyed) is
    // sent WM_SHOWWINDOW with wParam 0 after the change; one that comes back
    // gets wParam 1.
    void ShowWindow(bool show = true, bool takeFocus = true);
    // The SW_* commands.
    void ShowWindowCmd(int cmdShow);
    // Shows the window and runs a nested loop until it is destroyed; the owner
    // takes no input meanwhile. Returns the value given to Close.
    unsigned ShowModal();
    // Asks the window to close with `ret` (WM_CLOSE, delivered at the next
    // pump); the default reaction destroys it.
    void Close(unsigned ret = IDOK);
    // Destroys the window at the next pump (WM_DESTROY, then the final message).
    void DestroyWindow();
    bool IsClosing() const { return m_bDestroyPending; }
    // Centres on the owner when there is a visible one, else on the work area.
    void CenterWindow();
    void SetIcon(const std::string& pngPath);

    bool IsVisible() const { return m_bVisible; }
    bool IsMinimized() const { return m_bMinimized; }
    bool IsEnabled() const { return m_bEnabled; }
    void EnableWindow(bool enable);
    void Minimize();
    void Restore();
    // SetForegroundWindow: raise and focus.
    void BringToFront();
    bool IsTopMost() const { return (m_dwExStyle & WS_EX_TOPMOST) != 0; }
    void SetTopMost(bool topMost);

    const Rect& GetWindowRect() const { return m_rcWindow; }
    Rect GetClientRect() const { return Rect{0, 0, m_rcWindow.Width(), m_rcWindow.Height()}; }
    void MoveWindow(const Rect& rc);
    void ResizeClient(int cx, int cy);
    const std::string& GetWindowText() const { return m_sTitle; }
    void SetWindowText(std::string_view title);
    std::uint32_t GetStyle() const { return m_dwStyle; }
    std::uint32_t GetExStyle() const { return m_dwExStyle; }
    bool IsModal() const { return m_bModal; }

    // Delivers a message now (this thread) / at the next pump (any thread).
    LRESULT SendMessage(std::uint32_t uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(std::uint32_t uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Window timers: WM_TIMER with wParam = id every `ms`, on sys::GetClock().
    bool SetTimer(std::uintptr_t id, unsigned ms);
    bool KillTimer(std::uintptr_t id);

    virtual LRESULT HandleMessage(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam);
    // The last call for a destroyed window; the object may delete itself here.
    virtual void OnFinalMessage(sys::WindowHandle hWnd);

    // ---- for backends ----
    virtual CPaintManagerUI* GetPaintManager() { return nullptr; }
    INativeWindow* GetNative() const { return m_pNative.get(); }
    // Paints the client area within `dirty` (client coordinates).
    void PaintClient(IPainter& painter, const Rect& dirty);
    // True when a press at `pt` (client coordinates) should drag the window.
    bool IsCaptionPoint(Point pt);
    // The loop puts a window created shown on the screen (see Create).
    void ShowPending();

    // While a message, event or notification of this window is being handled;
    // the window is then destroyed (and its removed controls deleted) only
    // once the handler has returned.
    bool IsDispatching() const { return m_nDispatch > 0; }
    void EnterDispatch() { ++m_nDispatch; }
    void LeaveDispatch() { --m_nDispatch; }
    // Runs a pending destruction now unless a handler of the window runs.
    // Returns true when the window is gone.
    bool FinishPendingDestroy();
    // The window that has the keyboard: the one last shown with activation,
    // brought to the front or activated by the user. A pop-up has it while
    // it is open and gives it back to the window that had it before.
    static CWindowWnd* GetForeground();
    // Makes this the window with the keyboard without raising it (the window
    // system already gave it the focus): text input follows its focused
    // control.
    void TakeKeyboard();
    // The window system gave the keyboard to another program: no window of
    // this thread has it until one is activated again.
    static void KeyboardLeftProgram();
    // This window has the keyboard, or a pop-up (menu, drop-down) borrowed it
    // from this window. A window learns every change of it from WM_ACTIVATE
    // (WA_ACTIVE or WA_INACTIVE, sent after the change); pop-ups are never
    // active themselves.
    bool IsActive() const { return m_bActive; }

    // The live windows of this thread, in creation order.
    static std::vector<CWindowWnd*> AllWindows();
    static CWindowWnd* FromHandle(sys::WindowHandle hWnd);
    // A top-level window of the class (and title, when given), or nullptr.
    static CWindowWnd* FindWindow(std::string_view className, std::string_view title = {});

  protected:
    // The default handling of a message.
    LRESULT DefWindowProc(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam);
    // Tears the window down at once without calling back into it (the object
    // is being deleted while its window still exists).
    void DestroyNow();

  private:
    void FinishDestroy();
    void ApplyClientSize();
    // This window no longer has the keyboard (hidden, minimised, destroyed).
    void LoseKeyboard();
    // Sends WM_ACTIVATE to the windows whose activity changed with the
    // keyboard.
    static void NotifyActivation();
    // Sends WM_SHOWWINDOW when the window went on or off the screen.
    void NotifyShown(bool wasOnScreen);
    bool IsOnScreen() const { return m_bVisible && !m_bMinimized && m_hWnd != 0; }

    sys::WindowHandle m_hWnd = 0;
    sys::WindowHandle m_hOwner = 0;
    std::unique_ptr<INativeWindow> m_pNative;
    std::string m_sTitle;
    std::uint32_t m_dwStyle = 0;
    std::uint32_t m_dwExStyle = 0;
    Rect m_rcWindow;
    bool m_bVisible = false;
    bool m_bShowPending = false;  // shown, not yet on the screen
    bool m_bShowActivate = false;
    bool m_bMinimized = false;
    bool m_bEnabled = true;
    bool m_bModal = false;
    bool m_bDestroyPending = false;
    bool m_bDestroying = false;
    bool m_bPopup = false;                    // a menu or drop-down
    bool m_bActive = false;                   // as last told by WM_ACTIVATE
    sys::WindowHandle m_hKeyboardBefore = 0;  // a pop-up's: who had the keyboard
    unsigned m_nModalResult = 0;
    int m_nDispatch = 0;
    std::string m_sIcon;
};

// Counts a window as busy for a scope (see CWindowWnd::IsDispatching).
class DispatchScope {
  public:
    explicit DispatchScope(CWindowWnd* window) : m_pWindow(window) {
        if (m_pWindow != nullptr)
            m_pWindow->EnterDispatch();
    }
    ~DispatchScope() {
        if (m_pWindow != nullptr)
            m_pWindow->LeaveDispatch();
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

  private:
    CWindowWnd* m_pWindow;
};

}  // namespace quillon::skin
