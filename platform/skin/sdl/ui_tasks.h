#pragma once
// Work handed to the UI thread from other threads (the tray's D-Bus thread):
// queued here, the UI thread's wait is woken, and the backend runs the tasks
// when it next dispatches events. Shared by pointer so a late post after the
// backend has gone is dropped, not a crash.

#include <functional>
#include <mutex>
#include <vector>

namespace quillon::skin::sdl {

class UiTasks {
  public:
    // `wake` wakes the UI thread's wait; it must be callable from any thread.
    explicit UiTasks(std::function<void()> wake) : wake_(std::move(wake)) {}

    void Post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return;
            tasks_.push_back(std::move(task));
        }
        if (wake_)
            wake_();
    }
    // On the UI thread: runs what was posted so far; true when it ran any.
    bool RunPending() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(tasks_);
        }
        for (auto& task : batch)
            task();
        return !batch.empty();
    }
    bool HasPending() const {
        std::lock_guard lock(mutex_);
        return !tasks_.empty();
    }
    // Drops queued tasks and refuses new ones.
    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        tasks_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    std::function<void()> wake_;
    bool closed_ = false;
};

}  // namespace quillon::skin::sdl
