/*
 * Implements the clock interface twice. RealClock reads and waits on std::chrono::steady_clock,
 * while VirtualClock keeps its own time under a mutex and moves it only on Sleep, Advance calls or
 * deadline waits. An atomic process-wide pointer picks the clock GetClock returns, the real one by
 * default; ScopedClock swaps it for a scope and then restores the previous one.
 */
#include "platform/system/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace quillon::sys {
namespace {

RealClock g_realClock;
std::atomic<Clock*> g_clock{&g_realClock};

std::chrono::steady_clock::time_point ToTimePoint(Millis t) {
    // Turns a value from Now() back into a steady_clock time point; both count from the same
    // epoch, so a deadline of Now() plus a delay lines up.
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(t));
}

}  // namespace

Millis RealClock::Now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Micros RealClock::NowMicros() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RealClock::Sleep(Millis ms) {
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

bool RealClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                          Millis deadline, const std::function<bool()>& ready) {
    if (deadline == kNoDeadline) {
        cv.wait(lock, ready);
        return true;
    }
    return cv.wait_until(lock, ToTimePoint(deadline), ready);
}

Millis VirtualClock::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

Micros VirtualClock::NowMicros() const {
    std::lock_guard lock(mutex_);
    // For example now_ 5 and subMillis_ 300 give 5300.
    return now_ * 1000 + subMillis_;
}

void VirtualClock::Sleep(Millis ms) {
    std::lock_guard lock(mutex_);
    if (ms > 0) {
        now_ += ms;
        slept_ += ms;
    }
}

bool VirtualClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                             Millis deadline, const std::function<bool()>& ready) {
    if (ready()) {
        return true;
    }
    if (deadline == kNoDeadline) {
        cv.wait(lock, ready);
        return true;
    }
    // Nothing is ready: jump straight to the deadline.
    AdvanceTo(deadline);
    return ready();
}

void VirtualClock::Advance(Millis ms) {
    std::lock_guard lock(mutex_);
    if (ms > 0) {
        now_ += ms;
    }
}

void VirtualClock::AdvanceMicros(Micros us) {
    std::lock_guard lock(mutex_);
    if (us > 0) {
        // With subMillis_ 700, adding 1500 gives 2200: now_ gains 2 and 200 remains.
        const Micros total = subMillis_ + us;
        now_ += total / 1000;
        subMillis_ = total % 1000;
    }
}

void VirtualClock::AdvanceTo(Millis t) {
    std::lock_guard lock(mutex_);
    // Never moves backwards; an earlier or equal t changes nothing.
    if (t > now_) {
        now_ = t;
        subMillis_ = 0;
    }
}

Millis VirtualClock::TotalSlept() const {
    std::lock_guard lock(mutex_);
    return slept_;
}

Clock& GetClock() {
    return *g_clock.load(std::memory_order_acquire);
}

void SetClock(Clock* clock) {
    g_clock.store(clock != nullptr ? clock : &g_realClock, std::memory_order_release);
}

ScopedClock::ScopedClock(Clock& clock) : previous_(&GetClock()) {
    SetClock(&clock);
}

// Nested scopes must end in reverse order, or an outdated clock is restored.
ScopedClock::~ScopedClock() {
    SetClock(previous_);
}

}  // namespace quillon::sys
