/*
 * Runs applies on a thread of its own, driven by that thread's message queue. RequestApply queues
 * a numbered request under the mutex and posts one kApplyRequestMessage. For each such message,
 * Run pops one request, calls RunApply outside the lock, stores the outcome and posts
 * kApplyDoneMessage. TakeOutcome then hands that outcome to the UI thread once. The mutex guards
 * the thread id, both queues, the number counter and the applied profile. A threadId_ of 0 marks
 * the worker as refusing requests.
 */
#include "device/apply_worker.h"

#include <sys/prctl.h>

#include <future>
#include <utility>

namespace quillon {

void UsePreciseWaits() {
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

ApplyWorker::ApplyWorker(DeviceContext& device, sys::WindowHandle mainWindow,
                         sys::PointerSettings* settings)
    : device_(device), mainWindow_(mainWindow), settings_(settings) {}

ApplyWorker::~ApplyWorker() {
    Stop();
}

void ApplyWorker::Start() {
    if (thread_.joinable()) {
        return;
    }
    std::promise<sys::ThreadId> started;
    std::future<sys::ThreadId> id = started.get_future();
    // The lambda captures the local promise by reference. Start blocks on id.get() below until Run
    // has set the value, and Run does not touch the promise after that, so the promise outlives
    // every use of it.
    thread_ = std::thread([this, &started] { Run(&started); });
    const sys::ThreadId threadId = id.get();
    std::lock_guard lock(mutex_);
    // threadId_ is set only after the worker's queue exists, so RequestApply cannot post to a
    // queue that does not exist yet.
    threadId_ = threadId;
}

void ApplyWorker::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    sys::ThreadId threadId = 0;
    {
        // Requests not started yet are dropped now, so the worker reads its
        // queued 1648s as bare ones and reaches the quit message at once; no
        // request is accepted from here on.
        std::lock_guard lock(mutex_);
        requests_.clear();
        // Zeroing the id makes RequestApply return 0 from here on.
        threadId = std::exchange(threadId_, 0);
    }
    // The quit message ends Run's loop once the current apply returns, and join waits for that.
    sys::PostThreadMessage(threadId, sys::kQuitMessage, 0, 0);
    thread_.join();
}

sys::ThreadId ApplyWorker::ThreadId() const {
    std::lock_guard lock(mutex_);
    return threadId_;
}

void ApplyWorker::SetAppliedProfile(const ProfileData& profile) {
    std::lock_guard lock(mutex_);
    applied_ = profile;
}

ProfileData ApplyWorker::AppliedProfile() const {
    std::lock_guard lock(mutex_);
    return applied_;
}

std::uint64_t ApplyWorker::RequestApply(ApplyRequest request) {
    std::uint64_t number = 0;
    sys::ThreadId threadId = 0;
    {
        std::lock_guard lock(mutex_);
        if (threadId_ == 0) {
            return 0;
        }
        threadId = threadId_;
        // Numbers start at 1 and only grow, so 0 is free to mean refused.
        number = nextNumber_++;
        requests_.emplace_back(number, std::move(request));
    }
    if (!sys::PostThreadMessage(threadId, kApplyRequestMessage, 0, 0)) {
        std::lock_guard lock(mutex_);  // Stop may have dropped it already
        // This removes only this request, found by its number. If Stop has already cleared the
        // queue, it finds nothing.
        std::erase_if(requests_, [number](const auto& r) { return r.first == number; });
        return 0;
    }
    return number;
}

std::optional<ApplyOutcome> ApplyWorker::TakeOutcome(std::uint64_t number) {
    std::lock_guard lock(mutex_);
    for (auto it = outcomes_.begin(); it != outcomes_.end(); ++it) {
        if (it->first == number) {
            ApplyOutcome outcome = std::move(it->second);
            outcomes_.erase(it);
            return outcome;
        }
    }
    return std::nullopt;
}

void ApplyWorker::Run(std::promise<sys::ThreadId>* started) {
    UsePreciseWaits();
    sys::MessageQueue& queue = sys::ThisThreadQueue();
    started->set_value(queue.Id());
    sys::Message message;
    while (queue.Get(message)) {
        // Each valid message takes exactly one request, so messages and queued requests pair up in
        // order.
        if (message.message != kApplyRequestMessage || message.wParam != 0) {
            continue;
        }
        std::pair<std::uint64_t, ApplyRequest> next;
        ProfileData applied;
        {
            std::lock_guard lock(mutex_);
            if (requests_.empty()) {
                continue;  // a bare 1648 without a request of ours
            }
            next = std::move(requests_.front());
            requests_.pop_front();
            // The applied profile is copied under the lock, but RunApply runs without it. The UI
            // thread can therefore call RequestApply, TakeOutcome or AppliedProfile during a long
            // apply.
            applied = applied_;
        }
        sys::PointerSettings& settings =
            settings_ != nullptr ? *settings_ : sys::GetPointerSettings();
        const ApplyOutcome outcome = RunApply(next.second, applied, device_, settings);
        {
            std::lock_guard lock(mutex_);
            // The profile is written back so that the next apply compares against this one.
            applied_ = applied;
            // A window that never takes them keeps only the latest few.
            constexpr std::size_t kKeptOutcomes = 16;
            // Once 16 outcomes are waiting, the oldest is dropped, and TakeOutcome for its number
            // then returns nullopt.
            if (outcomes_.size() == kKeptOutcomes) {
                outcomes_.pop_front();
            }
            outcomes_.emplace_back(next.first, outcome);
        }
        const std::intptr_t flags = (outcome.sent ? kApplyDoneSent : 0) |
                                    (outcome.saved ? kApplyDoneSaved : 0) |
                                    (outcome.complete ? kApplyDoneComplete : 0);
        // The request number travels in wParam so the window can fetch the matching outcome. For
        // example, sent and saved but not complete gives lParam 1 | 2 = 3.
        sys::PostMessage(mainWindow_, kApplyDoneMessage, static_cast<std::uintptr_t>(next.first),
                         flags);
    }
}

}  // namespace quillon
