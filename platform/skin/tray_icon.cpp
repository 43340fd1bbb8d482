/*
 * Wraps one native notification-area icon from the backend. CreateTrayIcon keeps copies of the
 * image and tip, then hands them with a mouse callback to the backend. Each setter after that
 * changes the stored copy and forwards it to the native icon, but only while one exists. Mouse use
 * reaches the owning window as a posted message, either from the backend callback or through
 * OnNativeMouse.
 */
#include "platform/skin/tray_icon.h"

#include "platform/system/messages.h"

namespace quillon::skin {
namespace {

// Sent as wParam of every posted callback message; each object holds one icon, so the value is
// fixed.
constexpr WPARAM kIconId = 1;

}  // namespace

CTrayIcon::CTrayIcon() = default;

CTrayIcon::~CTrayIcon() {
    DeleteTrayIcon();
}

void CTrayIcon::CreateTrayIcon(sys::WindowHandle hWnd, std::string_view iconPng,
                               std::string_view toolTip, std::uint32_t callbackMessage) {
    // The old native icon goes before the window and message are replaced, so it never outlives
    // the values it was made with.
    DeleteTrayIcon();
    m_hWnd = hWnd;
    m_uMessage = callbackMessage;
    m_sToolTip = toolTip;
    m_sIcon = iconPng;
    TrayParams params;
    params.iconPng = m_sIcon;
    params.tip = m_sToolTip;
    // By value: the desktop may call from its own thread, even late.
    params.onMouse = [hWnd, callbackMessage](std::uint32_t mouseMessage) {
        sys::PostMessage(hWnd, callbackMessage, kIconId, static_cast<LPARAM>(mouseMessage));
    };
    m_pNative = GetBackend().CreateTrayIcon(params);
    // If the backend returns null, every setter after this returns false and IsVisible stays
    // false.
    m_bVisible = m_pNative != nullptr;
}

void CTrayIcon::DeleteTrayIcon() {
    m_pNative.reset();
    m_bVisible = false;
}

bool CTrayIcon::SetTooltipText(std::string_view text) {
    if (!m_pNative)
        return false;
    m_sToolTip = text;
    m_pNative->SetTip(m_sToolTip);
    return true;
}

bool CTrayIcon::SetIcon(std::string_view iconPng) {
    if (!m_pNative)
        return false;
    m_sIcon = iconPng;
    m_pNative->SetIcon(m_sIcon);
    return true;
}

bool CTrayIcon::SetShowIcon() {
    if (!m_pNative)
        return false;
    m_bVisible = true;
    m_pNative->SetVisible(true);
    return true;
}

bool CTrayIcon::SetHideIcon() {
    if (!m_pNative)
        return false;
    m_bVisible = false;
    m_pNative->SetVisible(false);
    return true;
}

void CTrayIcon::OnNativeMouse(std::uint32_t mouseMessage) const {
    // A hidden icon posts nothing, even if the desktop still reports a mouse message for it.
    if (!m_pNative || !m_bVisible)
        return;
    sys::PostMessage(m_hWnd, m_uMessage, kIconId, static_cast<LPARAM>(mouseMessage));
}

}  // namespace quillon::skin
