/*
 * Checks how SdlBackend::WaitForEvents sleeps under a virtual clock. It sleeps to an absolute
 * deadline, and a queued thread message or a posted task ends the wait at once without advancing
 * time. Each test dispatches first so that events left over from creation cannot cut the wait
 * short.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/skin/sdl/sdl_backend.h"
#include "platform/system/clock.h"
#include "platform/system/messages.h"

namespace quillon::skin::sdl {
namespace {

class BackendWaitTest : public ::testing::Test {
  protected:
    // Empties the thread queue so that messages left by creating the backend cannot end a wait
    // early.
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        std::string error;
        backend_ = SdlBackend::Create(&error);
        ASSERT_NE(backend_, nullptr) << error;
        sys::Message m;
        while (sys::ThisThreadQueue().Peek(m)) {
        }
    }
    std::unique_ptr<SdlBackend> backend_;
};

TEST_F(BackendWaitTest, SleepsUntilTheDeadlineOnTheVirtualClock) {
    sys::VirtualClock clock(1000);
    sys::ScopedClock scoped(clock);
    backend_->DispatchEvents();
    // 6000 is a deadline, not a duration: starting at 1000, the clock ends at 6000, not 7000,
    // after one sleep.
    backend_->WaitForEvents(6000);
    EXPECT_EQ(clock.Now(), 6000);
    EXPECT_EQ(backend_->WaitCount(), 1u);
}

TEST_F(BackendWaitTest, APostOrATaskEndsTheWaitAtOnce) {
    sys::VirtualClock clock(0);
    sys::ScopedClock scoped(clock);
    backend_->DispatchEvents();

    const sys::ThreadId ui = sys::CurrentThreadId();
    std::thread poster([ui] { sys::PostThreadMessage(ui, sys::kUserMessage + 7, 1, 2); });
    poster.join();
    backend_->WaitForEvents(sys::kNoDeadline);  // returns: a message is queued
    sys::Message m;
    ASSERT_TRUE(sys::ThisThreadQueue().Peek(m));
    EXPECT_EQ(m.message, sys::kUserMessage + 7);
    EXPECT_EQ(clock.Now(), 0);

    bool ran = false;
    // A task posted from another thread wakes the wait, but only DispatchEvents runs it, on this
    // thread, and then returns true.
    std::thread other([tasks = backend_->Tasks(), &ran] { tasks->Post([&ran] { ran = true; }); });
    other.join();
    backend_->WaitForEvents(sys::kNoDeadline);
    EXPECT_FALSE(ran);  // tasks run on dispatch, on this thread
    EXPECT_TRUE(backend_->DispatchEvents());
    EXPECT_TRUE(ran);
    EXPECT_EQ(clock.Now(), 0);
}

}  // namespace
}  // namespace quillon::skin::sdl
