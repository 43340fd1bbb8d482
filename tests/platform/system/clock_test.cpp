/*
 * Checks the clock types: a virtual clock that moves only when told to, where sleeps, advances and
 * deadline waits shift its time at once; a real clock whose millisecond and microsecond readings
 * agree; and a scoped installer that swaps the process-wide clock and puts the previous one back
 * when it leaves scope.
 */
#include "platform/system/clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace quillon::sys {
namespace {

TEST(VirtualClock, SleepAdvancesAtOnceAndIsCounted) {
    // Starting at 100 ms, the sleep of 20 and the advance of 7 reach 127. The zero and negative
    // sleeps neither move the clock nor add to the slept total.
    VirtualClock clock(100);
    clock.Sleep(20);
    clock.Sleep(0);
    clock.Sleep(-5);
    clock.Advance(7);
    EXPECT_EQ(clock.Now(), 127);
    EXPECT_EQ(clock.TotalSlept(), 20);
    clock.AdvanceTo(50);  // never backwards
    EXPECT_EQ(clock.Now(), 127);
}

TEST(VirtualClock, MicrosecondsMoveWithTheMillisecondsAndNeverBack) {
    VirtualClock clock(100);
    EXPECT_EQ(clock.NowMicros(), 100'000);
    // 1'499 µs on top of 100'000 crosses one whole millisecond, so Now() reads 101 while the
    // leftover 499 µs remain visible in NowMicros().
    clock.AdvanceMicros(1'499);
    EXPECT_EQ(clock.Now(), 101);
    EXPECT_EQ(clock.NowMicros(), 101'499);
    clock.AdvanceMicros(501);
    EXPECT_EQ(clock.NowMicros(), 102'000);
    clock.Advance(3);
    clock.AdvanceMicros(250);
    EXPECT_EQ(clock.NowMicros(), 105'250);
    clock.AdvanceTo(105);  // not later: nothing moves
    EXPECT_EQ(clock.NowMicros(), 105'250);
    // A later target moves the clock to the start of that millisecond, which drops the 250 µs held
    // past 105.
    clock.AdvanceTo(106);
    EXPECT_EQ(clock.NowMicros(), 106'000);
    clock.AdvanceMicros(-40);
    EXPECT_EQ(clock.NowMicros(), 106'000);
}

TEST(RealClock, MicrosecondsAgreeWithMilliseconds) {
    RealClock clock;
    const Micros before = clock.NowMicros();
    const Millis ms = clock.Now();
    const Micros after = clock.NowMicros();
    EXPECT_LE(before, after);
    // The millisecond reading is taken between the two microsecond reads, so once both are divided
    // down to milliseconds they must bracket it.
    EXPECT_LE(before / 1000, ms);
    EXPECT_LE(ms, after / 1000);
}

TEST(VirtualClock, DeadlineWaitJumpsToDeadlineWhenNothingIsReady) {
    VirtualClock clock;
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock lock(m);
    // With a predicate that is never true, the virtual wait moves the clock straight to the
    // deadline and reports a timeout instead of blocking.
    EXPECT_FALSE(clock.WaitUntil(cv, lock, 2000, [] { return false; }));
    EXPECT_EQ(clock.Now(), 2000);
    EXPECT_TRUE(clock.WaitUntil(cv, lock, 5000, [] { return true; }));
    EXPECT_EQ(clock.Now(), 2000);
}

TEST(ScopedClock, InstallsAndRestoresTheProcessClock) {
    Clock* before = &GetClock();
    {
        VirtualClock clock(42);
        ScopedClock scoped(clock);
        EXPECT_EQ(GetClock().Now(), 42);
    }
    EXPECT_EQ(&GetClock(), before);
}

TEST(RealClock, DeadlineWaitTimesOut) {
    RealClock clock;
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock lock(m);
    const Millis start = clock.Now();
    EXPECT_FALSE(clock.WaitUntil(cv, lock, start + 5, [] { return false; }));
    EXPECT_GE(clock.Now(), start + 5);
}

}  // namespace
}  // namespace quillon::sys
