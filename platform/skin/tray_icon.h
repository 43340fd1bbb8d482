#pragma once
// CTrayIcon: the program's icon in the notification area. Mouse use on it
// reaches the window as its callback message (UIMSG_TRAYICON, 1025) with the
// mouse message (WM_LBUTTONUP, WM_RBUTTONUP, WM_LBUTTONDBLCLK, ...) in lParam.
// The icon is removed when the object is destroyed.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/skin/backend.h"
#include "platform/skin/ui_base.h"

namespace quillon::skin {

class CTrayIcon {
  public:
    CTrayIcon();
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // `iconPng` that cannot be read gives an icon without an image; its
    // events still work. A second call replaces the first icon.
    void CreateTrayIcon(sys::WindowHandle hWnd, std::string_view iconPng,
                        std::string_view toolTip = {},
                        std::uint32_t callbackMessage = UIMSG_TRAYICON);
    void DeleteTrayIcon();
    bool IsCreated() const { return m_pNative != nullptr; }

    bool SetTooltipText(std::string_view text);
    const std::string& GetTooltipText() const { return m_sToolTip; }
    bool SetIcon(std::string_view iconPng);
    const std::string& GetIcon() const { return m_sIcon; }
    bool SetShowIcon();
    bool SetHideIcon();
    bool IsVisible() const { return m_pNative != nullptr && m_bVisible; }
    sys::WindowHandle GetHWND() const { return m_hWnd; }
    std::uint32_t GetCallbackMessage() const { return m_uMessage; }

    // The desktop reports a mouse message on the icon (any thread).
    void OnNativeMouse(std::uint32_t mouseMessage) const;

  private:
    std::unique_ptr<INativeTrayIcon> m_pNative;
    sys::WindowHandle m_hWnd = 0;
    std::uint32_t m_uMessage = UIMSG_TRAYICON;
    std::string m_sToolTip;
    std::string m_sIcon;
    bool m_bVisible = false;
};

}  // namespace quillon::skin
