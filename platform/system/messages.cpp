/*
 * Routes messages to per-thread queues through a process-wide registry. Each MessageQueue takes
 * the next thread id and registers itself when built. Its destructor removes both the thread id
 * and every window handle bound to it. Posts by thread id or window handle look up the queue and
 * call Post while still holding the registry lock, so the destructor, which needs the same lock,
 * cannot run mid-post. Inside a queue, one mutex guards the deque, the wake flag and the hook.
 */
#include "platform/system/messages.h"

#include <atomic>
#include <memory>
#include <unordered_map>

namespace quillon::sys {
namespace {

// Ids start at 1 and window handles at 0x10, so 0 is never handed out for either.
std::atomic<ThreadId> g_nextThreadId{1};
std::atomic<WindowHandle> g_nextWindow{0x10};

struct Registry {
    std::mutex mutex;
    std::unordered_map<ThreadId, MessageQueue*> threads;
    std::unordered_map<WindowHandle, MessageQueue*> windows;
};

Registry& GetRegistry() {
    static Registry* registry = new Registry();  // outlives every thread's queue
    return *registry;
}

}  // namespace

MessageQueue::MessageQueue() : id_(g_nextThreadId.fetch_add(1)) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    r.threads[id_] = this;
}

MessageQueue::~MessageQueue() {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    r.threads.erase(id_);
    // Dropping this queue's windows makes later posts to them return false instead of reaching a
    // destroyed queue.
    for (auto it = r.windows.begin(); it != r.windows.end();) {
        it = it->second == this ? r.windows.erase(it) : std::next(it);
    }
}

void MessageQueue::Post(const Message& message) {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
        // The hook is copied under the lock and called after the lock is released and the waiters
        // are notified.
        hook = postHook_;
    }
    cv_.notify_all();
    if (hook) {
        hook();
    }
}

bool MessageQueue::Get(Message& out) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return !messages_.empty(); });
    out = messages_.front();
    messages_.pop_front();
    return out.message != kQuitMessage;
}

bool MessageQueue::Peek(Message& out) {
    std::lock_guard lock(mutex_);
    if (messages_.empty()) {
        return false;
    }
    out = messages_.front();
    messages_.pop_front();
    return true;
}

bool MessageQueue::WaitForMessage(Millis deadline) {
    std::unique_lock lock(mutex_);
    GetClock().WaitUntil(cv_, lock, deadline, [this] { return !messages_.empty() || woken_; });
    // Clearing the flag lets one Wake end one wait. The result is false when only a Wake ended the
    // wait, so the caller can tell the two cases apart.
    woken_ = false;
    return !messages_.empty();
}

void MessageQueue::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    cv_.notify_all();
}

std::size_t MessageQueue::Size() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

void MessageQueue::SetPostHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    postHook_ = std::move(hook);
}

MessageQueue& ThisThreadQueue() {
    // Destroyed when the thread exits, which unregisters its id and its windows.
    thread_local std::unique_ptr<MessageQueue> queue = std::make_unique<MessageQueue>();
    return *queue;
}

ThreadId CurrentThreadId() { return ThisThreadQueue().Id(); }

bool PostThreadMessage(ThreadId thread, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.threads.find(thread);
    if (it == r.threads.end()) {
        return false;
    }
    it->second->Post(Message{0, message, wParam, lParam});
    return true;
}

void PostQuitMessage(int exitCode) {
    // Going through unsigned first turns -1 into 0xFFFFFFFF in wParam rather than a sign-extended
    // value.
    ThisThreadQueue().Post(
        Message{0, kQuitMessage, static_cast<std::uintptr_t>(static_cast<unsigned>(exitCode)), 0});
}

WindowHandle RegisterWindowHandle(MessageQueue& queue) {
    const WindowHandle handle = g_nextWindow.fetch_add(1);
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    r.windows[handle] = &queue;
    return handle;
}

void UnregisterWindowHandle(WindowHandle window) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    r.windows.erase(window);
}

bool IsWindowHandle(WindowHandle window) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    return r.windows.count(window) != 0;
}

bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                 std::intptr_t lParam) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(window);
    if (it == r.windows.end()) {
        return false;
    }
    it->second->Post(Message{window, message, wParam, lParam});
    return true;
}

}  // namespace quillon::sys
