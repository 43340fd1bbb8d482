#pragma once
// The UI thread's loop (inside the library): window registry, timers of
// windows and controls on sys::GetClock(), and one turn of the pump. Program
// code uses CPaintManagerUI::MessageLoop, CWindowWnd::ShowModal and, in
// tests, ui::PumpPending / ui::PumpFor.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/system/clock.h"

namespace quillon::skin {

class CWindowWnd;
class CPaintManagerUI;
class CControlUI;

namespace detail {

// A timer belongs to a window (WM_TIMER) or to a control of a manager.
struct TimerKey {
    CWindowWnd* window = nullptr;
    CPaintManagerUI* manager = nullptr;
    CControlUI* control = nullptr;
    std::uintptr_t id = 0;
    friend bool operator==(const TimerKey&, const TimerKey&) = default;
};

class TimerQueue {
  public:
    void Set(const TimerKey& key, unsigned ms);
    bool Kill(const TimerKey& key);
    bool Has(const TimerKey& key) const;
    void KillWindow(const CWindowWnd* window);
    void KillManager(const CPaintManagerUI* manager);
    void KillControl(const CPaintManagerUI* manager, const CControlUI* control);
    // The earliest due time, or sys::kNoDeadline.
    sys::Millis NextDue() const;
    // Fires the timers due at `now`, earliest first (ties in the order they
    // were set); each fires at most once per call. Returns how many fired.
    int FireDue(sys::Millis now);
    std::size_t Size() const { return m_entries.size(); }

  private:
    struct Entry {
        TimerKey key;
        sys::Millis due = 0;
        sys::Millis interval = 1;
        std::uint64_t seq = 0;
    };
    std::vector<Entry> m_entries;
    std::uint64_t m_seq = 0;
};

TimerQueue& Timers();

// Windows of this thread.
void RegisterWindow(CWindowWnd* window);
void UnregisterWindow(CWindowWnd* window);
const std::vector<CWindowWnd*>& Windows();

struct PumpResult {
    bool did = false;   // something was handled
    bool quit = false;  // the quit message arrived
    int exitCode = 0;
};

// One turn: pending destructions, the messages queued now, due timers,
// deferred notifications and deletions, native input.
PumpResult PumpOnce();
// Turns until `done()` (checked between turns) or the quit message. Waits
// through the backend when a turn found nothing. Returns false when the quit
// message ended it; a nested loop then posts it again for the loop outside.
bool RunLoop(const std::function<bool()>& done);
// The earliest time something is due (timers), or sys::kNoDeadline.
sys::Millis NextDeadline();
// Lays out every window that needs it (before painting or hit tests).
void UpdateLayouts();

// Called when a window starts its modal loop (the scripted answers of tests).
using ModalHook = std::function<void(CWindowWnd& window)>;
void SetModalHook(ModalHook hook);
void RunModalHook(CWindowWnd& window);

}  // namespace detail
}  // namespace quillon::skin
