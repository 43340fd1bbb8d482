/*
 * Runs the UI message loop for each thread. Per-thread state holds the timer queue, the live
 * windows, the loop nesting depth and a modal hook. PumpOnce performs one turn: it destroys
 * windows waiting for destruction, sends the queued window messages, fires due timers, runs each
 * paint manager's deferred work, shows pending windows, dispatches backend events, and destroys
 * pending windows again. RunLoop repeats turns until its predicate holds or a quit arrives, and
 * waits for events or the next timer when a turn did nothing. Nested loops pass the quit outwards.
 */
#include "platform/skin/message_loop.h"

#include <algorithm>

#include "platform/skin/backend.h"
#include "platform/skin/control.h"
#include "platform/skin/paint_manager.h"
#include "platform/skin/window.h"
#include "platform/system/messages.h"

namespace quillon::skin::detail {
namespace {

struct ThreadState {
    TimerQueue timers;
    std::vector<CWindowWnd*> windows;
    int depth = 0;
    ModalHook modalHook;
};

ThreadState& State() {
    // The state is thread_local, so each UI thread has its own timers, windows and depth.
    thread_local ThreadState state;
    return state;
}

void Deliver(const TimerKey& key) {
    // Window timers arrive as WM_TIMER and control timers as kTimer events through their manager;
    // a key with neither is dropped.
    if (key.window != nullptr) {
        key.window->SendMessage(WM_TIMER, key.id, 0);
        return;
    }
    if (key.manager != nullptr && key.control != nullptr) {
        TEventUI event;
        event.Type = UIEvent::kTimer;
        event.wParam = key.id;
        key.manager->SendEvent(key.control, event);
    }
}

// Destroys the windows whose destruction waits and whose handlers are done.
bool DestroyPending() {
    bool did = false;
    // Copy: destruction removes windows (and may destroy owned ones).
    const std::vector<CWindowWnd*> windows = State().windows;
    for (CWindowWnd* w : windows) {
        const auto& live = State().windows;
        // A window already destroyed by an earlier destruction in this pass is skipped.
        if (std::find(live.begin(), live.end(), w) == live.end())
            continue;
        if (w->IsClosing() && w->FinishPendingDestroy())
            did = true;
    }
    return did;
}

}  // namespace

void TimerQueue::Set(const TimerKey& key, unsigned ms) {
    // The interval is at least 1 ms, so a zero interval does not fire on every turn. Setting an
    // existing key reschedules it instead of adding a duplicate.
    const sys::Millis interval = std::max<sys::Millis>(1, ms);
    const sys::Millis due = sys::GetClock().Now() + interval;
    for (Entry& e : m_entries) {
        if (e.key == key) {
            e.due = due;
            e.interval = interval;
            // The new sequence number is above the running FireDue limit, so a timer reset by its
            // own handler waits for the next turn.
            e.seq = ++m_seq;
            return;
        }
    }
    m_entries.push_back(Entry{key, due, interval, ++m_seq});
}

bool TimerQueue::Kill(const TimerKey& key) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.key == key; });
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}

bool TimerQueue::Has(const TimerKey& key) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.key == key; });
}

void TimerQueue::KillWindow(const CWindowWnd* window) {
    std::erase_if(m_entries, [&](const Entry& e) { return e.key.window == window; });
}

void TimerQueue::KillManager(const CPaintManagerUI* manager) {
    std::erase_if(m_entries, [&](const Entry& e) { return e.key.manager == manager; });
}

void TimerQueue::KillControl(const CPaintManagerUI* manager, const CControlUI* control) {
    std::erase_if(m_entries, [&](const Entry& e) {
        return e.key.manager == manager && e.key.control == control;
    });
}

sys::Millis TimerQueue::NextDue() const {
    // The result is the earliest due time, or kNoDeadline when no timers are set.
    sys::Millis next = sys::kNoDeadline;
    for (const Entry& e : m_entries) {
        if (next == sys::kNoDeadline || e.due < next)
            next = e.due;
    }
    return next;
}

int TimerQueue::FireDue(sys::Millis now) {
    int fired = 0;
    const std::uint64_t limit = m_seq;  // timers set by a handler wait for the next turn
    std::vector<std::uint64_t> done;
    // The list is rescanned after each delivery because handlers may set or kill timers. The done
    // list makes each timer fire at most once per call, earliest due first with ties going to the
    // older sequence number.
    while (true) {
        const Entry* best = nullptr;
        for (const Entry& e : m_entries) {
            if (e.due > now || e.seq > limit)
                continue;
            if (std::find(done.begin(), done.end(), e.seq) != done.end())
                continue;
            if (best == nullptr || e.due < best->due || (e.due == best->due && e.seq < best->seq)) {
                best = &e;
            }
        }
        if (best == nullptr)
            break;
        Entry& e = const_cast<Entry&>(*best);
        const TimerKey key = e.key;
        // Next period; a timer that fell behind does not fire in a burst.
        e.due += e.interval;
        // With an interval of 10, a due time of 100 and now at 135, the next due time would be
        // 110, which is already past, so it becomes 145.
        if (e.due <= now)
            e.due = now + e.interval;
        done.push_back(e.seq);
        ++fired;
        Deliver(key);
    }
    return fired;
}

TimerQueue& Timers() {
    return State().timers;
}

void RegisterWindow(CWindowWnd* window) {
    State().windows.push_back(window);
}

void UnregisterWindow(CWindowWnd* window) {
    std::erase(State().windows, window);
}

const std::vector<CWindowWnd*>& Windows() {
    return State().windows;
}

PumpResult PumpOnce() {
    PumpResult result;
    result.did |= DestroyPending();

    sys::MessageQueue& queue = sys::ThisThreadQueue();
    // The count is taken first, so messages posted by handlers during this turn wait for the next
    // one.
    std::size_t count = queue.Size();
    sys::Message msg;
    while (count-- > 0 && queue.Peek(msg)) {
        result.did = true;
        if (msg.window == 0) {
            // A quit ends the turn at once and leaves the remaining messages queued.
            if (msg.message == sys::kQuitMessage) {
                result.quit = true;
                result.exitCode = static_cast<int>(msg.wParam);
                return result;
            }
            continue;  // thread messages are not the UI's
        }
        // Messages for handles that no longer map to a window are dropped.
        if (CWindowWnd* w = CWindowWnd::FromHandle(msg.window)) {
            w->SendMessage(msg.message, msg.wParam, msg.lParam);
        }
    }

    if (State().timers.FireDue(sys::GetClock().Now()) > 0)
        result.did = true;

    // This is a snapshot, because deferred work may create or destroy windows.
    const std::vector<CWindowWnd*> windows = State().windows;
    for (CWindowWnd* w : windows) {
        const auto& live = State().windows;
        if (std::find(live.begin(), live.end(), w) == live.end())
            continue;
        if (CPaintManagerUI* pm = w->GetPaintManager()) {
            if (pm->ProcessDeferred())
                result.did = true;
        }
    }
    // Windows created shown appear once their creator has placed them.
    for (CWindowWnd* w : State().windows)
        w->ShowPending();
    if (GetBackend().DispatchEvents())
        result.did = true;
    result.did |= DestroyPending();
    return result;
}

bool RunLoop(const std::function<bool()>& done) {
    ThreadState& state = State();
    ++state.depth;
    bool ended = true;
    while (true) {
        // The predicate is checked before and after each turn, so a loop whose condition is
        // already met pumps nothing.
        if (done && done())
            break;
        const PumpResult turn = PumpOnce();
        if (turn.quit) {
            // A nested loop re-posts the quit so that the enclosing loop also ends; RunLoop
            // returns false for a quit and true when the predicate ended it.
            if (state.depth > 1)
                sys::PostQuitMessage(turn.exitCode);
            ended = false;
            break;
        }
        if (done && done())
            break;
        if (!turn.did) {
            // When idle, layouts are updated and output is flushed before blocking until the next
            // event or timer deadline.
            UpdateLayouts();
            GetBackend().Flush();
            GetBackend().WaitForEvents(NextDeadline());
        }
    }
    --state.depth;
    return ended;
}

sys::Millis NextDeadline() {
    return State().timers.NextDue();
}

void UpdateLayouts() {
    const std::vector<CWindowWnd*> windows = State().windows;
    for (CWindowWnd* w : windows) {
        if (CPaintManagerUI* pm = w->GetPaintManager())
            pm->UpdateLayout();
    }
}

void SetModalHook(ModalHook hook) {
    State().modalHook = std::move(hook);
}

void RunModalHook(CWindowWnd& window) {
    // With no hook set, nothing is run.
    if (State().modalHook)
        State().modalHook(window);
}

}  // namespace quillon::skin::detail
