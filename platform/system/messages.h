#pragma once
// Window and thread messages: every thread that receives messages owns one
// queue; windows are handles registered against the queue of their thread, so
// PostMessage works from any thread (the apply worker, the device and input
// libraries) and wakes the receiving loop.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/system/clock.h"

namespace quillon::sys {

using WindowHandle = std::uintptr_t;  // 0 = no window
using ThreadId = std::uint32_t;       // 0 = no thread

inline constexpr std::uint32_t kQuitMessage = 0x0012;   // ends a message loop
inline constexpr std::uint32_t kTimerMessage = 0x0113;  // a window timer fired
inline constexpr std::uint32_t kUserMessage = 0x0400;   // first private number

struct Message {
    WindowHandle window = 0;  // 0 for a thread message
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

class MessageQueue {
public:
    MessageQueue();
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    ThreadId Id() const { return id_; }

    void Post(const Message& message);
    // Blocks until a message arrives; false when it is the quit message
    // (which is still returned in `out`).
    bool Get(Message& out);
    // Takes the next message if there is one.
    bool Peek(Message& out);
    // Waits until a message is queued or the clock reaches `deadline`
    // (kNoDeadline waits for a message only). True when a message is queued.
    bool WaitForMessage(Millis deadline);
    // Wakes a waiter without queueing anything (an input event arrived).
    void Wake();
    std::size_t Size() const;

    // Called after every Post, from the posting thread; a UI backend uses it to
    // wake its own event wait. Set it before other threads post. The hook runs
    // under the handle registry's lock, so it must only wake, never post.
    void SetPostHook(std::function<void()> hook);

private:
    const ThreadId id_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Message> messages_;
    bool woken_ = false;
    std::function<void()> postHook_;
};

// The calling thread's queue, created on first use and registered under its id
// until the thread ends.
MessageQueue& ThisThreadQueue();
ThreadId CurrentThreadId();

// Queues a thread message (window 0); false when no such thread queue exists.
bool PostThreadMessage(ThreadId thread, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam);
// Queues the quit message on the calling thread's queue.
void PostQuitMessage(int exitCode);

// Window handles. The owner of a window registers it on its thread's queue;
// posts to a handle land there with `window` set.
WindowHandle RegisterWindowHandle(MessageQueue& queue);
void UnregisterWindowHandle(WindowHandle window);
bool IsWindowHandle(WindowHandle window);
// False when the handle is unknown (window gone): the message is dropped.
bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                 std::intptr_t lParam);

}  // namespace quillon::sys
