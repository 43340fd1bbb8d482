#include "platform/skin/window.h"

#include <algorithm>

#include "platform/skin/message_loop.h"
#include "platform/skin/paint_manager.h"
#include "platform/system/debug_output.h"

namespace quillon::skin {
namespace {

thread_local CWindowWnd* t_foreground = nullptr;

}  // namespace

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() {
    DestroyNow();
}

void CWindowWnd::DestroyNow() {
    if (m_hWnd == 0)
        return;
    detail::Timers().KillWindow(this);
    sys::UnregisterWindowHandle(m_hWnd);
    detail::UnregisterWindow(this);
    LoseKeyboard();
    m_pNative.reset();
    m_hWnd = 0;
    m_bVisible = false;
    m_bShowPending = false;
    m_bDestroyPending = false;
}

sys::WindowHandle CWindowWnd::Create(sys::WindowHandle owner, std::string_view name,
                                     std::uint32_t style, std::uint32_t exStyle, int x, int y,
                                     int cx, int cy) {
    return Create(owner, name, style, exStyle, Rect{x, y, x + cx, y + cy});
}

sys::WindowHandle CWindowWnd::Create(sys::WindowHandle owner, std::string_view name,
                                     std::uint32_t style, std::uint32_t exStyle, const Rect& rc) {
    if (m_hWnd != 0)
        return m_hWnd;
    CWindowWnd* ownerWnd = FromHandle(owner);
    m_hOwner = ownerWnd != nullptr ? owner : 0;
    m_sTitle = name;
    m_dwStyle = style;
    m_dwExStyle = exStyle;
    m_rcWindow = rc;
    if (m_rcWindow.right < m_rcWindow.left)
        m_rcWindow.right = m_rcWindow.left;
    if (m_rcWindow.bottom < m_rcWindow.top)
        m_rcWindow.bottom = m_rcWindow.top;
    m_bVisible = false;
    m_bShowPending = false;
    m_bMinimized = false;
    m_bEnabled = (style & WS_DISABLED) == 0;
    m_bDestroyPending = false;
    m_bDestroying = false;
    m_bPopup = GetKind() != WindowKind::kNormal;
    m_hKeyboardBefore = 0;
    m_nModalResult = 0;

    NativeWindowParams params;
    params.window = this;
    params.owner = ownerWnd != nullptr ? ownerWnd->GetNative() : nullptr;
    params.className = std::string(GetWindowClassName());
    params.title = m_sTitle;
    params.style = style;
    params.exStyle = exStyle;
    params.rect = m_rcWindow;
    params.kind = GetKind();
    m_pNative = GetBackend().CreateNativeWindow(params);
    if (!m_pNative) {
        sys::DebugTrace("skin: no native window for class %s\r\n", params.className.c_str());
        return 0;
    }
    m_hWnd = sys::RegisterWindowHandle(sys::ThisThreadQueue());
    detail::RegisterWindow(this);
    if (!m_bEnabled)
        m_pNative->SetEnabled(false);
    ApplyClientSize();
    SendMessage(WM_CREATE, 0, 0);
    // The start-up hook may have destroyed the window already.
    // (WM_CREATE may have shown it already.)
    if (m_hWnd != 0 && !m_bDestroyPending && !m_bVisible && (style & WS_VISIBLE) != 0) {
        // A topmost tool window (an indicator over a game) never takes the
        // keyboard from the window the user works in.
        const bool indicator = GetKind() == WindowKind::kNormal && (exStyle & WS_EX_TOPMOST) != 0 &&
                               (exStyle & WS_EX_TOOLWINDOW) != 0;
        const bool activate = !indicator && (exStyle & WS_EX_NOACTIVATE) == 0;
        if (GetKind() == WindowKind::kNormal) {
            // Shown from now on, but put on the screen at the next pump: the
            // creator often places it first (CenterWindow), and it must not
            // appear at its first place and then jump.
            m_bVisible = true;
            m_bShowPending = true;
            m_bShowActivate = activate;
            if (activate)
                TakeKeyboard();
        } else {
            ShowWindow(true, activate);  // a pop-up is placed before it is made
        }
    }
    return m_hWnd;
}

void CWindowWnd::ApplyClientSize() {
    if (CPaintManagerUI* pm = GetPaintManager()) {
        pm->SetClientSize(Size{m_rcWindow.Width(), m_rcWindow.Height()});
    }
}

void CWindowWnd::ShowPending() {
    if (!m_bShowPending || m_hWnd == 0 || m_bDestroyPending)
        return;
    m_bShowPending = false;
    m_pNative->Show(m_bShowActivate);
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (m_hWnd == 0 || m_bDestroyPending)
        return;
    const bool wasOnScreen = IsOnScreen();
    m_bShowPending = false;
    if (show) {
        m_bVisible = true;
        m_bMinimized = false;
        m_pNative->Show(takeFocus);
        if (takeFocus)
            TakeKeyboard();
    } else {
        m_bVisible = false;
        m_pNative->Hide();
        LoseKeyboard();
        // The pointer is no longer over a hidden window: no hot control, no tooltip.
        if (CPaintManagerUI* pm = GetPaintManager())
            pm->OnMouseLeaveWindow();
    }
    NotifyShown(wasOnScreen);
}

void CWindowWnd::NotifyShown(bool wasOnScreen) {
    if (m_hWnd != 0 && IsOnScreen() != wasOnScreen)
        SendMessage(WM_SHOWWINDOW, wasOnScreen ? 0 : 1, 0);
}

void CWindowWnd::ShowWindowCmd(int cmdShow) {
    switch (cmdShow) {
        case SW_HIDE:
            ShowWindow(false, false);
            break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA:
            ShowWindow(true, false);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            Minimize();
            break;
        case SW_RESTORE:
            Restore();
            break;
        default:
            ShowWindow(true, true);
            break;
    }
}

unsigned CWindowWnd::ShowModal() {
    if (m_hWnd == 0)
        return 0;
    CWindowWnd* owner = FromHandle(m_hOwner);
    const sys::WindowHandle ownerHandle = m_hOwner;
    const bool ownerWasEnabled = owner != nullptr && owner->IsEnabled();
    if (owner != nullptr)
        owner->EnableWindow(false);
    m_bModal = true;
    if (!m_bDestroyPending)
        ShowWindow(true, true);
    const sys::WindowHandle self = m_hWnd;
    detail::RunModalHook(*this);
    // Ends when this window is closing (or gone), or at the quit message.
    const bool ended = detail::RunLoop(
        [this, self] { return CWindowWnd::FromHandle(self) != this || m_bDestroyPending; });
    unsigned result = 0;
    if (CWindowWnd::FromHandle(self) == this) {
        if (!ended && !m_bDestroyPending)
            DestroyWindow();  // the program is ending
        result = m_nModalResult;
        m_bModal = false;
        // The object may delete itself in its final message: nothing of it
        // is touched after this.
        FinishPendingDestroy();
    }
    if (CWindowWnd* o = FromHandle(ownerHandle)) {
        if (ownerWasEnabled)
            o->EnableWindow(true);
        if (o->IsVisible())
            o->BringToFront();
    }
    return result;
}

void CWindowWnd::Close(unsigned ret) {
    if (m_hWnd == 0 || m_bDestroyPending)
        return;
    PostMessage(WM_CLOSE, ret, 0);
}

void CWindowWnd::DestroyWindow() {
    if (m_hWnd == 0 || m_bDestroyPending)
        return;
    const bool wasOnScreen = IsOnScreen();
    m_bDestroyPending = true;
    // Gone from the screen at once; torn down at the next pump.
    m_bVisible = false;
    m_bShowPending = false;
    m_pNative->Hide();
    LoseKeyboard();
    NotifyShown(wasOnScreen);
}

bool CWindowWnd::FinishPendingDestroy() {
    if (m_hWnd == 0)
        return true;
    // A modal window is torn down by its own ShowModal, which still needs it.
    if (!m_bDestroyPending || m_nDispatch > 0 || m_bDestroying || m_bModal)
        return false;
    FinishDestroy();
    return true;
}

void CWindowWnd::FinishDestroy() {
    m_bDestroying = true;
    const sys::WindowHandle handle = m_hWnd;
    // Owned windows go first, as the window system would take them along.
    const std::vector<CWindowWnd*> windows = detail::Windows();
    for (CWindowWnd* w : windows) {
        if (w == this || w->m_hOwner != handle)
            continue;
        const auto& live = detail::Windows();
        if (std::find(live.begin(), live.end(), w) == live.end())
            continue;
        w->m_hOwner = 0;
        w->DestroyWindow();
        w->FinishPendingDestroy();
    }
    SendMessage(WM_DESTROY, 0, 0);
    DestroyNow();
    m_bDestroying = false;
    OnFinalMessage(handle);  // may delete this
}

void CWindowWnd::CenterWindow() {
    if (m_hWnd == 0)
        return;
    const Rect area = GetBackend().WorkArea();
    Rect around = area;
    if (CWindowWnd* owner = FromHandle(m_hOwner)) {
        if (owner->IsVisible() && !owner->IsMinimized())
            around = owner->GetWindowRect();
    }
    const int cx = m_rcWindow.Width();
    const int cy = m_rcWindow.Height();
    int x = around.left + (around.Width() - cx) / 2;
    int y = around.top + (around.Height() - cy) / 2;
    // Keep it on the screen.
    x = std::max(area.left, std::min(x, area.right - cx));
    y = std::max(area.top, std::min(y, area.bottom - cy));
    MoveWindow(Rect{x, y, x + cx, y + cy});
}

void CWindowWnd::SetIcon(const std::string& pngPath) {
    m_sIcon = pngPath;
    if (m_pNative)
        m_pNative->SetIcon(pngPath);
}

void CWindowWnd::EnableWindow(bool enable) {
    if (m_bEnabled == enable)
        return;
    m_bEnabled = enable;
    if (m_pNative)
        m_pNative->SetEnabled(enable);
}

void CWindowWnd::Minimize() {
    if (m_hWnd == 0 || m_bDestroyPending)
        return;
    ShowPending();
    const bool wasOnScreen = IsOnScreen();
    m_bMinimized = true;
    m_bVisible = true;
    m_pNative->Minimize();
    LoseKeyboard();
    NotifyShown(wasOnScreen);
}

void CWindowWnd::Restore() {
    if (m_hWnd == 0 || m_bDestroyPending)
        return;
    const bool wasMinimized = m_bMinimized;
    m_bMinimized = false;
    if (!m_bVisible) {
        ShowWindow(true, true);
    } else if (wasMinimized) {
        m_pNative->Restore();
        TakeKeyboard();
        NotifyShown(false);
    }
}

void CWindowWnd::BringToFront() {
    if (m_hWnd == 0 || m_bDestroyPending || !m_bVisible)
        return;
    TakeKeyboard();
    if (m_bShowPending) {
        m_bShowActivate = true;  // raised as it appears
        return;
    }
    m_pNative->BringToFront();
}

void CWindowWnd::SetTopMost(bool topMost) {
    m_dwExStyle = topMost ? (m_dwExStyle | WS_EX_TOPMOST) : (m_dwExStyle & ~WS_EX_TOPMOST);
    if (m_pNative)
        m_pNative->SetTopMost(topMost);
}

void CWindowWnd::MoveWindow(const Rect& rc) {
    if (m_hWnd == 0)
        return;
    Rect r = rc;
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    const bool resized = r.Width() != m_rcWindow.Width() || r.Height() != m_rcWindow.Height();
    m_rcWindow = r;
    m_pNative->SetRect(r);
    if (resized) {
        ApplyClientSize();
        SendMessage(WM_SIZE, 0,
                    static_cast<LPARAM>((static_cast<std::uint32_t>(r.Height()) << 16) |
                                        (static_cast<std::uint32_t>(r.Width()) & 0xFFFF)));
    }
}

void CWindowWnd::ResizeClient(int cx, int cy) {
    if (cx < 0 || cy < 0)
        return;
    MoveWindow(Rect{m_rcWindow.left, m_rcWindow.top, m_rcWindow.left + cx, m_rcWindow.top + cy});
}

void CWindowWnd::SetWindowText(std::string_view title) {
    m_sTitle = title;
    if (m_pNative)
        m_pNative->SetTitle(m_sTitle);
}

LRESULT CWindowWnd::SendMessage(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam) {
    if (m_hWnd == 0)
        return 0;
    DispatchScope scope(this);
    return HandleMessage(uMsg, wParam, lParam);
}

bool CWindowWnd::PostMessage(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam) {
    return m_hWnd != 0 && sys::PostMessage(m_hWnd, uMsg, wParam, lParam);
}

bool CWindowWnd::SetTimer(std::uintptr_t id, unsigned ms) {
    if (m_hWnd == 0)
        return false;
    detail::Timers().Set(detail::TimerKey{this, nullptr, nullptr, id}, ms);
    return true;
}

bool CWindowWnd::KillTimer(std::uintptr_t id) {
    return detail::Timers().Kill(detail::TimerKey{this, nullptr, nullptr, id});
}

LRESULT CWindowWnd::HandleMessage(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(uMsg, wParam, lParam);
}

LRESULT CWindowWnd::DefWindowProc(std::uint32_t uMsg, WPARAM wParam, LPARAM /*lParam*/) {
    switch (uMsg) {
        case WM_CLOSE:
            m_nModalResult = static_cast<unsigned>(wParam);
            DestroyWindow();
            return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE:
                    Minimize();
                    break;
                case SC_RESTORE:
                    Restore();
                    break;
                case SC_CLOSE:
                    SendMessage(WM_CLOSE, 0, 0);
                    break;
                default:
                    break;
            }
            return 0;
        default:
            return 0;
    }
}

void CWindowWnd::OnFinalMessage(sys::WindowHandle /*hWnd*/) {}

void CWindowWnd::PaintClient(IPainter& painter, const Rect& dirty) {
    if (CPaintManagerUI* pm = GetPaintManager())
        pm->Paint(painter, dirty);
}

bool CWindowWnd::IsCaptionPoint(Point pt) {
    CPaintManagerUI* pm = GetPaintManager();
    if (pm == nullptr)
        return false;
    const Rect& caption = pm->GetCaptionRect();
    const Rect client = GetClientRect();
    if (pt.x < client.left + caption.left || pt.x >= client.right - caption.right ||
        pt.y < caption.top || pt.y >= caption.bottom) {
        return false;
    }
    pm->UpdateLayout();
    CControlUI* c = pm->FindControl(pt);
    // Controls that react to the mouse keep it; labels and plain areas drag.
    return c == nullptr || (!c->IsFocusable() && c->GetInterface("Button") == nullptr);
}

CWindowWnd* CWindowWnd::GetForeground() {
    return t_foreground;
}

void CWindowWnd::TakeKeyboard() {
    if (m_hWnd == 0)
        return;
    if (t_foreground != this) {
        m_hKeyboardBefore = m_bPopup && t_foreground != nullptr ? t_foreground->m_hWnd : 0;
        t_foreground = this;
    }
    // The window system's text input is one switch for the whole program:
    // whichever window has the keyboard sets it from its own focus.
    if (CPaintManagerUI* pm = GetPaintManager())
        pm->UpdateTextInput();
    else if (m_pNative)
        m_pNative->SetTextInput(false, Rect{});
    NotifyActivation();
}

void CWindowWnd::KeyboardLeftProgram() {
    t_foreground = nullptr;
    NotifyActivation();
}

void CWindowWnd::NotifyActivation() {
    // The active window: the one with the keyboard, or the one a pop-up
    // borrowed it from (for the window system it never left that window).
    const auto active = [] {
        CWindowWnd* w = t_foreground;
        for (std::size_t hops = 0; w != nullptr && w->m_bPopup && hops <= detail::Windows().size();
             ++hops)
            w = FromHandle(w->m_hKeyboardBefore);
        return w != nullptr && !w->m_bPopup ? w : nullptr;
    };
    // A handler may move the keyboard again: each window is judged by the
    // state at its turn, and told only of a change.
    const std::vector<sys::WindowHandle> handles = [] {
        std::vector<sys::WindowHandle> h;
        for (CWindowWnd* w : detail::Windows())
            h.push_back(w->m_hWnd);
        return h;
    }();
    for (int pass = 0; pass < 2; ++pass) {
        // Losses first, so a window never hears of its activation before the
        // one it took the keyboard from heard of its loss.
        for (sys::WindowHandle handle : handles) {
            CWindowWnd* w = FromHandle(handle);
            if (w == nullptr)
                continue;
            const bool now = w == active() && w->IsOnScreen() && !w->m_bDestroyPending;
            if (now == w->m_bActive || now != (pass == 1))
                continue;
            w->m_bActive = now;
            w->SendMessage(WM_ACTIVATE, now ? WA_ACTIVE : WA_INACTIVE, 0);
        }
    }
}

void CWindowWnd::LoseKeyboard() {
    if (t_foreground != this) {
        NotifyActivation();  // a pop-up's owner may have gone
        return;
    }
    t_foreground = nullptr;
    // A pop-up only borrowed the keyboard (for the window system it never
    // left the window below): it goes back to the window that had it, past
    // pop-ups closing along with this one.
    const CWindowWnd* popup = this;
    for (std::size_t hops = 0;
         popup != nullptr && popup->m_bPopup && hops <= detail::Windows().size(); ++hops) {
        CWindowWnd* before = FromHandle(popup->m_hKeyboardBefore);
        if (before != nullptr && before != this && before->m_bVisible && !before->m_bMinimized &&
            !before->m_bDestroyPending) {
            before->TakeKeyboard();
            return;
        }
        popup = before;
    }
    NotifyActivation();
}

std::vector<CWindowWnd*> CWindowWnd::AllWindows() {
    return detail::Windows();
}

CWindowWnd* CWindowWnd::FromHandle(sys::WindowHandle hWnd) {
    if (hWnd == 0)
        return nullptr;
    for (CWindowWnd* w : detail::Windows()) {
        if (w->m_hWnd == hWnd)
            return w;
    }
    return nullptr;
}

CWindowWnd* CWindowWnd::FindWindow(std::string_view className, std::string_view title) {
    for (CWindowWnd* w : detail::Windows()) {
        if (w->m_hOwner != 0 || w->m_bDestroyPending)
            continue;
        if (w->GetWindowClassName() != className)
            continue;
        if (!title.empty() && w->m_sTitle != title)
            continue;
        return w;
    }
    return nullptr;
}

}  // namespace quillon::skin
