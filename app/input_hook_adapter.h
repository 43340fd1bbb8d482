#pragma once
// The input hook library as the pages see it: the binding of Tovrin.so
// behind the pages' small interface.

#include "device/input_hook.h"
#include "pages/common/input_hook.h"

namespace quillon::app {

class InputHookAdapter final : public pages::IInputHook {
  public:
    explicit InputHookAdapter(InputHook& hook) : m_hook(hook) {}

    // Usable only where some source can capture keys.
    bool Available() const override {
        return m_hook.Bound() && m_hook.Reach() != CaptureReach::kUnavailable;
    }
    void InstallKeyHook(sys::WindowHandle target) override { m_hook.InstallKeyHook(target); }
    void RemoveKeyHook() override { m_hook.RemoveKeyHook(); }
    void EnableKeyHook(bool enable) override { m_hook.EnableKeyHook(enable); }
    void InstallMouseHook(sys::WindowHandle target) override { m_hook.InstallMouseHook(target); }
    void RemoveMouseHook() override { m_hook.RemoveMouseHook(); }
    void EnableMouseHook(bool enable) override { m_hook.EnableMouseHook(enable); }

  private:
    InputHook& m_hook;
};

}  // namespace quillon::app
