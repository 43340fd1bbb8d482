/*
 * Exercises the message queues: each thread has a queue reached by its ThreadId, and a window
 * handle is bound to the queue it was registered on until it is unregistered or that queue is
 * destroyed. Posts from other threads must arrive in order with their fields intact. A quit
 * message makes Get return false. WaitForMessage takes its deadline from whichever clock is
 * installed, so a VirtualClock can make a timeout finish without real waiting.
 */
#include "platform/system/messages.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quillon::sys {
namespace {

TEST(Messages, ThreadMessagesArriveInOrderFromAnotherThread) {
    MessageQueue& queue = ThisThreadQueue();
    const ThreadId me = CurrentThreadId();
    // The poster sends 100 messages with wParam i and lParam 2i while this thread reads them; Get
    // blocks until the next one arrives, so their order must match the loop.
    std::thread poster([me] {
        for (std::uintptr_t i = 0; i < 100; ++i) {
            ASSERT_TRUE(PostThreadMessage(me, 1648, i, static_cast<std::intptr_t>(i) * 2));
        }
    });
    for (std::uintptr_t i = 0; i < 100; ++i) {
        Message m;
        ASSERT_TRUE(queue.Get(m));
        // A message posted to a thread, not a window, carries window 0.
        EXPECT_EQ(m.window, 0u);
        EXPECT_EQ(m.message, 1648u);
        EXPECT_EQ(m.wParam, i);
        EXPECT_EQ(m.lParam, static_cast<std::intptr_t>(i) * 2);
    }
    poster.join();
}

TEST(Messages, PostToUnknownThreadOrWindowFails) {
    // The test expects neither this large value as a thread id nor 0 as a window handle to be
    // accepted.
    EXPECT_FALSE(PostThreadMessage(0xFFFFFFF0u, 1, 0, 0));
    EXPECT_FALSE(PostMessage(0, 1, 0, 0));
}

TEST(Messages, WindowPostsLandOnTheOwningQueueUntilUnregistered) {
    MessageQueue queue;
    const WindowHandle w = RegisterWindowHandle(queue);
    EXPECT_TRUE(IsWindowHandle(w));
    // The poster thread is joined before Peek, so the message is already queued when the queue is
    // read.
    std::thread([w] { EXPECT_TRUE(PostMessage(w, 1326, 1, 0)); }).join();
    Message m;
    ASSERT_TRUE(queue.Peek(m));
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(m.message, 1326u);
    EXPECT_EQ(m.wParam, 1u);
    UnregisterWindowHandle(w);
    EXPECT_FALSE(IsWindowHandle(w));
    EXPECT_FALSE(PostMessage(w, 1326, 0, 0));
    // The Peek above took the only message and the refused post added none, so the queue is now
    // empty.
    EXPECT_FALSE(queue.Peek(m));
}

TEST(Messages, QuitEndsGetAndHandlesDieWithTheirQueue) {
    WindowHandle w = 0;
    {
        MessageQueue queue;
        w = RegisterWindowHandle(queue);
        // Get reports the quit by returning false but still fills in the message, so its wParam of
        // 3 can be read.
        queue.Post(Message{0, kQuitMessage, 3, 0});
        Message m;
        EXPECT_FALSE(queue.Get(m));
        EXPECT_EQ(m.wParam, 3u);
    }
    // Destroying the queue at the end of the block also dropped the handle registered on it.
    EXPECT_FALSE(IsWindowHandle(w));
}

TEST(Messages, WaitForMessageUsesTheClockDeadline) {
    VirtualClock clock(0);
    ScopedClock scoped(clock);
    MessageQueue queue;
    // With nothing queued, the wait runs to the deadline of 500; the virtual clock, starting at 0,
    // is moved to exactly that time.
    EXPECT_FALSE(queue.WaitForMessage(500));
    EXPECT_EQ(clock.Now(), 500);
    int hooked = 0;
    // The hook runs once for each Post, which the count of 1 checks.
    queue.SetPostHook([&hooked] { ++hooked; });
    queue.Post(Message{0, 7, 0, 0});
    // A message is already waiting, so even without a deadline the wait returns at once and the
    // clock stays at 500.
    EXPECT_TRUE(queue.WaitForMessage(kNoDeadline));
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(clock.Now(), 500);
}

}  // namespace
}  // namespace quillon::sys
