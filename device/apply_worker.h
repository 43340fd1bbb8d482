#pragma once
// The apply worker: a thread of its own that runs applies one at a time, in
// the order asked for. Each request carries copies of the profile list and
// the configuration taken on the UI thread, so edits made during an apply
// neither tear what is sent nor what is saved. The worker never touches a
// control: when a request is done it posts kApplyDoneMessage to the main
// window, which then hides its busy indicator ("ring_ver").

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "device/apply_sequence.h"
#include "platform/system/messages.h"
#include "platform/system/pointer_settings.h"

namespace quillon {

// Thread message that asks for an apply (wParam 0, lParam 0). Any other
// wParam, and any other message, is ignored.
inline constexpr std::uint32_t kApplyRequestMessage = 1648;
// Posted to the main window after each request: wParam the request's number
// (from RequestApply), lParam bit 0 = sent to the mouse, bit 1 = files saved,
// bit 2 = every transfer went through (the mouse holds the whole profile).
inline constexpr std::uint32_t kApplyDoneMessage = sys::kUserMessage + 0x250;
inline constexpr std::intptr_t kApplyDoneSent = 1;
inline constexpr std::intptr_t kApplyDoneSaved = 2;
inline constexpr std::intptr_t kApplyDoneComplete = 4;

// Asks the kernel to wake the calling thread on time from its waits (no timer
// slack): an apply is a chain of short mandated waits whose lateness adds up.
void UsePreciseWaits();

class ApplyWorker {
  public:
    // `settings` null: the process-wide pointer settings backend.
    ApplyWorker(DeviceContext& device, sys::WindowHandle mainWindow,
                sys::PointerSettings* settings = nullptr);
    ~ApplyWorker();  // stops the thread if it still runs
    ApplyWorker(const ApplyWorker&) = delete;
    ApplyWorker& operator=(const ApplyWorker&) = delete;

    // Starts the thread; returns once its queue exists.
    void Start();
    // Drops the queued requests that were not started, posts the quit message
    // and waits for the current apply to end. Requests are refused from then on.
    void Stop();
    sys::ThreadId ThreadId() const;  // 0 when not running
    std::thread::id NativeThreadId() const { return thread_.get_id(); }

    // The profile of the previous apply (at start-up: the active one as loaded).
    void SetAppliedProfile(const ProfileData& profile);
    ProfileData AppliedProfile() const;

    // UI thread: queues `request` and posts 1648 to the worker. Returns the
    // request's number (1, 2, ...), or 0 when the worker is not running.
    std::uint64_t RequestApply(ApplyRequest request);
    // UI thread, on kApplyDoneMessage: the outcome of request `number`, once.
    std::optional<ApplyOutcome> TakeOutcome(std::uint64_t number);

  private:
    void Run(std::promise<sys::ThreadId>* started);

    DeviceContext& device_;
    const sys::WindowHandle mainWindow_;
    sys::PointerSettings* settings_;
    std::thread thread_;

    mutable std::mutex mutex_;
    sys::ThreadId threadId_ = 0;
    std::deque<std::pair<std::uint64_t, ApplyRequest>> requests_;
    std::uint64_t nextNumber_ = 1;
    std::deque<std::pair<std::uint64_t, ApplyOutcome>> outcomes_;  // not taken yet
    ProfileData applied_{};
};

}  // namespace quillon
