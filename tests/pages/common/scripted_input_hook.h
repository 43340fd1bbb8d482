#pragma once
// The input hook for tests: records every call the page makes, and delivers
// scripted events the way the library does, as messages 1280 (keys) and
// 1281 (mouse buttons) posted to the window given to the install call. As
// with the library, a hook reports only while it is installed and enabled;
// installing starts it reporting (enabled), removing ends it.

#include <cstdint>
#include <string>
#include <vector>

#include "pages/common/input_hook.h"
#include "platform/system/messages.h"

namespace quillon::testing {

class ScriptedInputHook final : public pages::IInputHook {
  public:
    bool available = true;
    // "installhook", "removehook", "enablehook 1", "installmousehook", ...
    std::vector<std::string> calls;

    bool Available() const override { return available; }
    void InstallKeyHook(sys::WindowHandle target) override {
        calls.push_back("installhook");
        m_key = {target, true, true};
    }
    void RemoveKeyHook() override {
        calls.push_back("removehook");
        m_key.installed = false;
    }
    void EnableKeyHook(bool enable) override {
        calls.push_back(enable ? "enablehook 1" : "enablehook 0");
        m_key.enabled = enable;
    }
    void InstallMouseHook(sys::WindowHandle target) override {
        calls.push_back("installmousehook");
        m_mouse = {target, true, true};
    }
    void RemoveMouseHook() override {
        calls.push_back("removemousehook");
        m_mouse.installed = false;
    }
    void EnableMouseHook(bool enable) override {
        calls.push_back(enable ? "enablemousehook 1" : "enablemousehook 0");
        m_mouse.enabled = enable;
    }

    bool KeyReporting() const { return m_key.installed && m_key.enabled; }
    bool MouseReporting() const { return m_mouse.installed && m_mouse.enabled; }

    // A key goes down (up = false) or up; false when the hook would not
    // report it.
    bool Key(unsigned virtualKey, bool up) {
        if (!KeyReporting())
            return false;
        return sys::PostMessage(m_key.target, pages::kHookKeyMessage, virtualKey, up ? 1 : 0);
    }
    // A mouse button event (pages::kHookLeftDown, ...; `extra` for 0x20B/0x20C).
    bool Mouse(std::uintptr_t message, std::intptr_t extra = 0) {
        if (!MouseReporting())
            return false;
        return sys::PostMessage(m_mouse.target, pages::kHookMouseMessage, message, extra);
    }

  private:
    struct Hook {
        sys::WindowHandle target = 0;
        bool installed = false;
        bool enabled = true;
    };
    Hook m_key;
    Hook m_mouse;
};

}  // namespace quillon::testing
