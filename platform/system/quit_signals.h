#pragma once
// Ends a thread's message loop when the process is asked to stop (SIGTERM,
// SIGINT, SIGHUP): the program then closes as through its tray menu's exit,
// joining its threads and releasing what it holds, so the data files and the
// sanitizers see a normal end. The handlers only write the signal's number to
// a pipe; a thread of the object's own posts the quit message. Signal
// handlers belong to the whole process: make one at a time (the entry point
// owns it); the earlier handlers come back when it goes.

#include <atomic>
#include <thread>

#include "platform/system/messages.h"

namespace quillon::sys {

class QuitOnSignals {
  public:
    // `thread`: whose loop ends (its queue gets kQuitMessage).
    explicit QuitOnSignals(ThreadId thread);
    ~QuitOnSignals();
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

    // False when the handlers could not be installed.
    bool Active() const { return active_; }
    // The signal that asked the loop to end, 0 while none did.
    int Received() const { return received_.load(); }

  private:
    void Watch(ThreadId thread);

    bool active_ = false;
    int pipe_[2] = {-1, -1};
    std::atomic<int> received_{0};
    std::thread watcher_;
};

}  // namespace quillon::sys
