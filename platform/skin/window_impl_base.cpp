/*
 * Gives a skinned window its default behaviour. Creation builds the layout into the paint manager
 * m_pm and registers this object as its notifier and message filter. HandleMessage passes each
 * message along a fixed chain: the On* handler for that message, then HandleCustomMessage, then
 * m_pm, then CWindowWnd's default, stopping at the first that reports it handled it. Notifications
 * from m_pm reach Notify and go to the notification pump, whose table the constructor fills with
 * the click route. OnFinalMessage undoes what OnCreate registered.
 */
#include "platform/skin/window_impl_base.h"

#include "platform/skin/container.h"
#include "platform/system/debug_output.h"

namespace quillon::skin {

WindowImplBase::WindowImplBase() {
    // The route is in the table before OnCreate builds any control that could send a click.
    OnNotify("click", [this](TNotifyUI& msg) { OnClick(msg); });
}

WindowImplBase::~WindowImplBase() {
    // The language lookup must not call a window that is gone.
    CResourceManager* resources = CResourceManager::GetInstance();
    // Clears the lookup only when this window is the one installed, so another window's
    // registration stays.
    if (resources->GetTextQueryInterface() == this)
        resources->SetTextQueryInterface(nullptr);
    // Deleted while its window exists: take the window down first, so the
    // loop never sees it half destroyed.
    DestroyNow();
}

void WindowImplBase::Notify(TNotifyUI& msg) {
    NotifyPump(msg);
}

void WindowImplBase::OnClick(TNotifyUI& /*msg*/) {}

CControlUI* WindowImplBase::CreateControl(std::string_view /*tag*/) {
    return nullptr;
}

std::string WindowImplBase::QueryControlText(std::string_view /*key*/, std::string_view /*type*/) {
    return {};
}

LRESULT WindowImplBase::MessageHandler(std::uint32_t /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/,
                                       bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(std::uint32_t /*uMsg*/, WPARAM /*wParam*/,
                                            LPARAM /*lParam*/, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnCreate(std::uint32_t /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/,
                                 bool& bHandled) {
    bHandled = true;
    // m_pm must be initialised before the builder runs, since the builder fills &m_pm.
    m_pm.Init(this, GetWindowClassName());
    std::string file = GetSkinFile();
    const std::string folder = GetSkinFolder();
    // For example folder "skins" and file "main.xml" give "skins/main.xml"; an empty folder leaves
    // the file name as is.
    if (!folder.empty())
        file = folder + "/" + file;
    CDialogBuilder builder;
    // This window is the builder callback; its CreateControl returns nullptr for every tag.
    CControlUI* root = builder.Create(file, {}, this, &m_pm);
    if (root == nullptr) {
        // A window without its layout still works: it is just empty.
        sys::DebugTrace("window %.*s: layout %s: %s\r\n",
                        static_cast<int>(GetWindowClassName().size()), GetWindowClassName().data(),
                        file.c_str(), builder.GetLastError().c_str());
        root = new CContainerUI();
    }
    // The root is attached before this window registers as notifier and filter, so later events
    // reach Notify and MessageHandler.
    m_pm.AttachDialog(root);
    m_pm.AddNotifier(this);
    m_pm.AddMessageFilter(this);
    const Size init = m_pm.GetInitSize();
    // The layout's size applies only when both sides are positive; otherwise the window keeps its
    // current size.
    if (init.cx > 0 && init.cy > 0)
        ResizeClient(init.cx, init.cy);
    if (INativeWindow* native = GetNative()) {
        native->SetRoundCorner(m_pm.GetRoundCorner());
        const Rect& caption = m_pm.GetCaptionRect();
        const Rect client = GetClientRect();
        // The caption's right value is taken as a distance from the client's right edge: a client
        // right of 800 and a caption right of 10 give 790.
        native->SetCaptionArea(
            Rect{caption.left, caption.top, client.right - caption.right, caption.bottom});
    }
    // Runs last, so subclasses find the controls, the notifier and the filter already in place.
    InitWindow();
    return 0;
}

LRESULT WindowImplBase::OnClose(std::uint32_t, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(std::uint32_t, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnSize(std::uint32_t, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(std::uint32_t, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnActivate(std::uint32_t, WPARAM, LPARAM, bool&) {
    return 0;
}

LRESULT WindowImplBase::OnShowWindow(std::uint32_t, WPARAM, LPARAM, bool&) {
    return 0;
}

LRESULT WindowImplBase::HandleMessage(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT lRes = 0;
    // bHandled starts true, so OnActivate and OnShowWindow, which never touch it, end the chain
    // with 0 for WM_ACTIVATE and WM_SHOWWINDOW.
    bool bHandled = true;
    switch (uMsg) {
        case WM_CREATE:
            lRes = OnCreate(uMsg, wParam, lParam, bHandled);
            break;
        case WM_CLOSE:
            lRes = OnClose(uMsg, wParam, lParam, bHandled);
            break;
        case WM_DESTROY:
            lRes = OnDestroy(uMsg, wParam, lParam, bHandled);
            break;
        case WM_SIZE:
            lRes = OnSize(uMsg, wParam, lParam, bHandled);
            break;
        case WM_SYSCOMMAND:
            lRes = OnSysCommand(uMsg, wParam, lParam, bHandled);
            break;
        case WM_ACTIVATE:
            lRes = OnActivate(uMsg, wParam, lParam, bHandled);
            break;
        case WM_SHOWWINDOW:
            lRes = OnShowWindow(uMsg, wParam, lParam, bHandled);
            break;
        default:
            bHandled = false;
            break;
    }
    if (bHandled)
        return lRes;
    lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    if (bHandled)
        return lRes;
    // m_pm reports whether it consumed the message and writes its result into lRes.
    if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes))
        return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void WindowImplBase::OnFinalMessage(sys::WindowHandle /*hWnd*/) {
    // Drops the registrations from OnCreate, the timers and the focus, so m_pm keeps no pointer or
    // timer for a window that is gone.
    m_pm.RemoveNotifier(this);
    m_pm.RemoveMessageFilter(this);
    m_pm.RemoveAllTimers();
    m_pm.SetFocus(nullptr);
}

}  // namespace quillon::skin
