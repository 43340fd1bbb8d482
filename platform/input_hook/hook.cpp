#include "platform/input_hook/hook.h"

#include <utility>

#include "platform/system/keyboard_layout.h"

namespace quillon::tovrin {

Hook::Hook(SourceFactory& sources, LayoutFn layout)
    : sources_(sources), layout_(std::move(layout)) {}

Hook::~Hook() {
    Shutdown();
}

bool Hook::Install(Which which, sys::WindowHandle window) {
    if (window == 0) {
        return false;
    }
    std::lock_guard control(control_);
    if (source_ == nullptr && !StartCapture()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    SlotOf(which) = Slot{window, true};
    return true;
}

bool Hook::Remove(Which which) {
    std::lock_guard control(control_);
    bool was = false;
    {
        std::lock_guard lock(mutex_);
        Slot& slot = SlotOf(which);
        was = slot.window != 0;
        slot.window = 0;
    }
    StopCaptureIfUnused();
    return was;
}

bool Hook::Enable(Which which, bool enable) {
    std::lock_guard lock(mutex_);
    SlotOf(which).enabled = enable;
    return true;
}

std::optional<SourceKind> Hook::Source() {
    std::lock_guard control(control_);
    if (source_ != nullptr) {
        return source_->Kind();
    }
    std::string errors;
    std::optional<SourceKind> found;
    for (SourceKind kind : SourceOrder(sources_.Environment())) {
        std::unique_ptr<tovrin::Source> source = sources_.Make(kind);
        std::string why;
        if (source != nullptr && source->Available(why)) {
            found = kind;
            break;
        }
        errors += std::string(errors.empty() ? "" : "; ") + SourceName(kind) + ": " + why;
    }
    std::lock_guard lock(mutex_);
    lastError_ = errors;
    return found;
}

std::string Hook::LastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

bool Hook::Inject(SourceKind kind, unsigned type, unsigned code, int value) {
    std::lock_guard lock(mutex_);
    if (active_ == nullptr || activeKind_ != kind) {
        return false;
    }
    DeliverLocked(type, code, value);
    return true;
}

void Hook::Shutdown() {
    std::lock_guard control(control_);
    {
        std::lock_guard lock(mutex_);
        keys_ = Slot{};
        mouse_ = Slot{};
    }
    StopCaptureIfUnused();
}

void Hook::OnInput(const void* from, unsigned type, unsigned code, int value) {
    std::lock_guard lock(mutex_);
    if (from == nullptr || from != active_) {
        return;
    }
    DeliverLocked(type, code, value);
}

void Hook::DeliverLocked(unsigned type, unsigned code, int value) {
    const std::optional<HookEvent> event = translator_->Translate(type, code, value);
    if (!event) {
        return;
    }
    const Slot& slot = event->mouse ? mouse_ : keys_;
    if (slot.window != 0 && slot.enabled) {
        sys::PostMessage(slot.window, event->mouse ? kMouseMessage : kKeyMessage, event->w,
                         event->l);
    }
}

bool Hook::StartCapture() {
    std::string errors;
    for (SourceKind kind : SourceOrder(sources_.Environment())) {
        std::unique_ptr<tovrin::Source> source = sources_.Make(kind);
        if (source == nullptr) {
            continue;
        }
        {
            // Ready before the source starts: its first events count.
            std::lock_guard lock(mutex_);
            translator_.emplace(VirtualKeyMap(layout_()));
            active_ = source.get();
            activeKind_ = kind;
        }
        std::string why;
        if (source->Start(*this, why)) {
            source_ = std::move(source);
            std::lock_guard lock(mutex_);
            lastError_ = errors;
            return true;
        }
        errors += std::string(errors.empty() ? "" : "; ") + SourceName(kind) + ": " + why;
    }
    std::lock_guard lock(mutex_);
    active_ = nullptr;
    lastError_ = errors.empty() ? "no source" : errors;
    return false;
}

void Hook::StopCaptureIfUnused() {
    {
        std::lock_guard lock(mutex_);
        if (keys_.window != 0 || mouse_.window != 0) {
            return;
        }
        active_ = nullptr;
    }
    if (source_ != nullptr) {
        source_->Stop();
        source_.reset();
    }
}

}  // namespace quillon::tovrin
