#pragma once
// The pages' input hook over the bound library (device/input_hook.h): one
// binding of Tovrin.so for the whole program, handed by the main window to
// the macro page and the key-combination dialog. Nothing is loaded here.

#include "device/input_hook.h"
#include "pages/common/input_hook.h"

namespace quillon::pages {

class LibraryInputHook final : public IInputHook {
  public:
    explicit LibraryInputHook(InputHook& hook) : m_hook(hook) {}

    bool Available() const override { return m_hook.Bound(); }
    // The library is asked each time: its sources can change with the session.
    const char* NoticeTextKey() const override { return m_hook.NoticeTextKey(); }
    void InstallKeyHook(sys::WindowHandle target) override { m_hook.InstallKeyHook(target); }
    void RemoveKeyHook() override { m_hook.RemoveKeyHook(); }
    void EnableKeyHook(bool enable) override { m_hook.EnableKeyHook(enable); }
    void InstallMouseHook(sys::WindowHandle target) override { m_hook.InstallMouseHook(target); }
    void RemoveMouseHook() override { m_hook.RemoveMouseHook(); }
    void EnableMouseHook(bool enable) override { m_hook.EnableMouseHook(enable); }

  private:
    InputHook& m_hook;
};

}  // namespace quillon::pages
