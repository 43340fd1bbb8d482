#pragma once
// The keyboard and mouse hooks behind the exports: which window each reports
// to, whether it is suspended, and the one source that captures while at
// least one of them is installed.
//
// Threads: the exports may be called from any thread; they are serialised
// among themselves. Events come from the source's thread (or an injecting
// caller) and are posted under a lock that the exports also take, so an
// event never reaches a window after the hook for it was removed or
// suspended.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/input_hook/source.h"
#include "platform/input_hook/translator.h"
#include "platform/system/messages.h"

namespace quillon::sys {
class KeyboardLayout;
}

namespace quillon::tovrin {

class Hook final : private InputSink {
  public:
    enum class Which { kKeys, kMouse };
    using LayoutFn = std::function<const sys::KeyboardLayout&()>;

    // `layout` gives the keyboard layout at each start of a capture.
    Hook(SourceFactory& sources, LayoutFn layout);
    ~Hook() override;
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

    // Reports to `window` from now on; false when it is 0 or no source can
    // capture (LastError says why).
    bool Install(Which which, sys::WindowHandle window);
    // Ends that hook; the capture stops with the last one. False when it was
    // not installed.
    bool Remove(Which which);
    // Suspends (false) or resumes (true) the reporting of an installed hook;
    // the state is also kept for a hook that is not installed. Always true.
    bool Enable(Which which, bool enable);

    // The source in use, else the one an install would choose now.
    std::optional<SourceKind> Source();
    std::string LastError() const;

    // An event of an injected source (our windows, the script): taken only
    // while that source is the one in use.
    bool Inject(SourceKind kind, unsigned type, unsigned code, int value);

    // Stops the capture and both hooks (the library is being unloaded).
    void Shutdown();

  private:
    struct Slot {
        sys::WindowHandle window = 0;
        bool enabled = false;
    };

    void OnInput(const void* from, unsigned type, unsigned code, int value) override;
    // Under mutex_: translates and posts.
    void DeliverLocked(unsigned type, unsigned code, int value);
    // Under control_: starts the best source; false when none could.
    bool StartCapture();
    // Under control_: stops the source when neither hook is installed.
    void StopCaptureIfUnused();
    Slot& SlotOf(Which which) { return which == Which::kKeys ? keys_ : mouse_; }

    SourceFactory& sources_;
    LayoutFn layout_;

    // Serialises the exports; held while a source starts or stops.
    std::mutex control_;
    // The source in use (under control_).
    std::unique_ptr<tovrin::Source> source_;

    // Guards what the events touch.
    mutable std::mutex mutex_;
    Slot keys_;
    Slot mouse_;
    std::optional<EventTranslator> translator_;
    const void* active_ = nullptr;  // the source events are taken from
    SourceKind activeKind_ = SourceKind::kScript;
    std::string lastError_;
};

}  // namespace quillon::tovrin
