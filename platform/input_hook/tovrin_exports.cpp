// The C exports of Tovrin.so: one hook object, made when the library is
// loaded and stopped (threads joined) when it is unloaded.

#include <linux/input-event-codes.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/input_hook/evdev_source.h"
#include "platform/input_hook/hook.h"
#include "platform/input_hook/key_codes.h"
#include "platform/input_hook/source.h"
#include "platform/input_hook/tovrin.h"
#include "platform/input_hook/x11_source.h"
#include "platform/system/keyboard_layout.h"

namespace quillon::tovrin {
namespace {

bool HasEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

class SystemSources final : public SourceFactory {
  public:
    std::unique_ptr<tovrin::Source> Make(SourceKind kind) override {
        switch (kind) {
            case SourceKind::kX11:
                return MakeX11Source("");
            case SourceKind::kEvdev:
                return MakeEvdevSource("/dev/input", OpenLibevdevDevice);
            case SourceKind::kWindow:
            case SourceKind::kScript:
                return std::make_unique<InjectedSource>(kind);
        }
        return nullptr;
    }

    SourceEnvironment Environment() override {
        const char* forced = std::getenv("TOVRIN_SOURCE");
        return SourceEnvironment{forced != nullptr ? forced : "", HasEnvironment("DISPLAY"),
                                 HasEnvironment("WAYLAND_DISPLAY")};
    }
};

SystemSources g_sources;
std::atomic<Hook*> g_hook{nullptr};

__attribute__((constructor)) void Load() {
    g_hook.store(new Hook(g_sources,
                          []() -> const sys::KeyboardLayout& { return sys::GetKeyboardLayout(); }));
}

__attribute__((destructor)) void Unload() {
    delete g_hook.exchange(nullptr);
}

template <typename R, typename F>
R Call(R gone, F&& f) {
    Hook* hook = g_hook.load();
    return hook != nullptr ? f(*hook) : gone;
}

int Inject(SourceKind kind, unsigned type, unsigned code, int value) {
    return Call(0, [&](Hook& h) { return h.Inject(kind, type, code, value) ? 1 : 0; });
}

}  // namespace
}  // namespace quillon::tovrin

using quillon::tovrin::Call;
using quillon::tovrin::Hook;
using quillon::tovrin::SourceKind;

extern "C" {

int installhook(std::uintptr_t window) {
    return Call(0, [&](Hook& h) { return h.Install(Hook::Which::kKeys, window) ? 1 : 0; });
}
int removehook() {
    return Call(0, [](Hook& h) { return h.Remove(Hook::Which::kKeys) ? 1 : 0; });
}
int enablehook(int enable) {
    return Call(0, [&](Hook& h) { return h.Enable(Hook::Which::kKeys, enable != 0) ? 1 : 0; });
}
int installmousehook(std::uintptr_t window) {
    return Call(0, [&](Hook& h) { return h.Install(Hook::Which::kMouse, window) ? 1 : 0; });
}
int removemousehook() {
    return Call(0, [](Hook& h) { return h.Remove(Hook::Which::kMouse) ? 1 : 0; });
}
int enablemousehook(int enable) {
    return Call(0, [&](Hook& h) { return h.Enable(Hook::Which::kMouse, enable != 0) ? 1 : 0; });
}
int MouseMoveHook(int) {
    return 0;
}

const char* Tovrin_Source() {
    return Call<const char*>("", [](Hook& h) {
        const std::optional<SourceKind> kind = h.Source();
        return kind ? quillon::tovrin::SourceName(*kind) : "";
    });
}

int Tovrin_Capture() {
    return Call(static_cast<int>(TOVRIN_CAPTURE_NONE), [](Hook& h) {
        const std::optional<SourceKind> kind = h.Source();
        if (!kind) {
            return static_cast<int>(TOVRIN_CAPTURE_NONE);
        }
        return static_cast<int>(quillon::tovrin::ReachOf(*kind) == quillon::tovrin::Reach::kFocus
                                    ? TOVRIN_CAPTURE_FOCUS
                                    : TOVRIN_CAPTURE_EVERYWHERE);
    });
}

const char* Tovrin_LastError() {
    // A plain array: a thread_local with a destructor would pin the library
    // in memory past dlclose.
    thread_local char text[512];
    text[0] = '\0';
    Call(0, [](Hook& h) {
        std::snprintf(text, sizeof text, "%s", h.LastError().c_str());
        return 0;
    });
    return text;
}

int Tovrin_FeedKey(unsigned usage, int up) {
    const quillon::tovrin::KeyRow* row = quillon::tovrin::RowOfUsage(usage);
    if (row == nullptr) {
        return 0;
    }
    return quillon::tovrin::Inject(SourceKind::kWindow, EV_KEY, row->evdev, up != 0 ? 0 : 1);
}

int Tovrin_FeedButton(int button, int up) {
    static constexpr unsigned kCodes[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA};
    if (button < TOVRIN_BUTTON_LEFT || button > TOVRIN_BUTTON_FORWARD) {
        return 0;
    }
    return quillon::tovrin::Inject(SourceKind::kWindow, EV_KEY, kCodes[button - 1],
                                   up != 0 ? 0 : 1);
}

int Tovrin_FeedWheel(int notches) {
    return quillon::tovrin::Inject(SourceKind::kWindow, EV_REL, REL_WHEEL, notches);
}

int Tovrin_ScriptEvent(unsigned type, unsigned code, int value) {
    return quillon::tovrin::Inject(SourceKind::kScript, type, code, value);
}

}  // extern "C"
