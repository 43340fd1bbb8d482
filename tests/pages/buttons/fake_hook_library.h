#pragma once
// Tovrin.so's seven entry points for tests, with the library's rules: an
// install (to a window that is not 0, where a source can capture) replaces
// the window of an earlier one and starts reporting; enablehook suspends or
// resumes reporting; removehook ends the hook. Key() delivers a key event as
// the library does: message 1280 posted to the hooked window, only while the
// hook reports. Every call is remembered as "name(argument)".

#include <string>
#include <vector>

#include "device/input_hook.h"
#include "platform/input_hook/tovrin.h"
#include "platform/system/messages.h"

namespace quillon::testing {

class FakeHookLibrary {
  public:
    std::vector<std::string> calls;
    int capture = TOVRIN_CAPTURE_EVERYWHERE;

    InputHookLibrary Make() {
        InputHookLibrary l;
        l.installhook = [this](sys::WindowHandle window) {
            calls.push_back("installhook(" + std::to_string(window) + ")");
            if (window == 0 || capture == TOVRIN_CAPTURE_NONE)
                return 0;
            m_target = window;
            m_installed = m_enabled = true;
            return 1;
        };
        l.removehook = [this] {
            calls.push_back("removehook()");
            m_installed = false;
            return 1;
        };
        l.enablehook = [this](int enable) {
            calls.push_back("enablehook(" + std::to_string(enable) + ")");
            m_enabled = enable != 0;
            return 1;
        };
        l.installmousehook = [this](sys::WindowHandle window) {
            calls.push_back("installmousehook(" + std::to_string(window) + ")");
            return 1;
        };
        l.removemousehook = [this] {
            calls.push_back("removemousehook()");
            return 1;
        };
        l.enablemousehook = [this](int enable) {
            calls.push_back("enablemousehook(" + std::to_string(enable) + ")");
            return 1;
        };
        l.MouseMoveHook = [](int) { return 0; };
        l.Tovrin_Capture = [this] { return capture; };
        return l;
    }

    bool Reporting() const { return m_installed && m_enabled; }
    sys::WindowHandle Target() const { return m_target; }

    // A key goes down (or up); false when the hook would not report it.
    bool Key(unsigned virtualKey, bool up = false) {
        if (!Reporting())
            return false;
        return sys::PostMessage(m_target, kKeyHookMessage, virtualKey, up ? 1 : 0);
    }

  private:
    sys::WindowHandle m_target = 0;
    bool m_installed = false;
    bool m_enabled = false;
};

}  // namespace quillon::testing
