#pragma once
// One clock for every wait in the program: device waits, window and control
// timers, indicators. Tests swap in the virtual clock so nothing really sleeps.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace quillon::sys {

using Millis = std::int64_t;
using Micros = std::int64_t;
inline constexpr Millis kNoDeadline = -1;

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes backwards.
    virtual Millis Now() const = 0;
    // Microseconds since the same start (the macro recorder measures pauses
    // with it); never goes backwards.
    virtual Micros NowMicros() const { return Now() * 1000; }
    // Waits the given time (the device's mandated waits go through here).
    virtual void Sleep(Millis ms) = 0;
    // With `lock` held on the mutex guarding `ready`: returns when ready() holds
    // or the clock reaches `deadline` (kNoDeadline waits for ready() only).
    // Returns ready().
    virtual bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                           Millis deadline, const std::function<bool()>& ready) = 0;
};

// Sleeps for real, on the steady clock.
class RealClock final : public Clock {
  public:
    Millis Now() const override;
    Micros NowMicros() const override;
    void Sleep(Millis ms) override;
    bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Millis deadline,
                   const std::function<bool()>& ready) override;
};

// Time that moves only when told: Sleep and deadline waits advance it at once,
// so a two-second timer or a 330 ms apply takes no real time.
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(Millis start = 0) : now_(start) {}
    Millis Now() const override;
    Micros NowMicros() const override;
    void Sleep(Millis ms) override;
    bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Millis deadline,
                   const std::function<bool()>& ready) override;

    void Advance(Millis ms);
    // Moves by a part of a millisecond too; Now() shows whole milliseconds.
    void AdvanceMicros(Micros us);
    void AdvanceTo(Millis t);
    // Sum of every Sleep so far.
    Millis TotalSlept() const;

  private:
    mutable std::mutex mutex_;
    Millis now_;
    Micros subMillis_ = 0;  // 0..999 microseconds beyond now_
    Millis slept_ = 0;
};

// The process-wide clock (the real one unless a test or tool installed another).
// Shared by the program and the libraries it loads.
Clock& GetClock();
// Installs `clock` (not owned); nullptr restores the real clock.
void SetClock(Clock* clock);

// Installs a clock for the lifetime of a scope.
class ScopedClock {
  public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

  private:
    Clock* previous_;
};

}  // namespace quillon::sys
