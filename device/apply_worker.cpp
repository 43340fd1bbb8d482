#include "device/apply_worker.h"

#include <sys/prctl.h>

#include <future>

namespace quillon {

void UsePreciseWaits() { ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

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
    thread_ = std::thread([this, &started] { Run(&started); });
    threadId_ = id.get();
}

void ApplyWorker::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    sys::PostThreadMessage(threadId_, sys::kQuitMessage, 0, 0);
    thread_.join();
    std::lock_guard lock(mutex_);
    requests_.clear();
    threadId_ = 0;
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
    {
        std::lock_guard lock(mutex_);
        if (threadId_ == 0) {
            return 0;
        }
        number = nextNumber_++;
        requests_.emplace_back(number, std::move(request));
    }
    if (!sys::PostThreadMessage(threadId_, kApplyRequestMessage, 0, 0)) {
        std::lock_guard lock(mutex_);
        requests_.pop_back();
        return 0;
    }
    return number;
}

void ApplyWorker::Run(std::promise<sys::ThreadId>* started) {
    UsePreciseWaits();
    sys::MessageQueue& queue = sys::ThisThreadQueue();
    started->set_value(queue.Id());
    sys::Message message;
    while (queue.Get(message)) {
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
            applied = applied_;
        }
        sys::PointerSettings& settings =
            settings_ != nullptr ? *settings_ : sys::GetPointerSettings();
        const ApplyOutcome outcome = RunApply(next.second, applied, device_, settings);
        {
            std::lock_guard lock(mutex_);
            applied_ = applied;
        }
        const std::intptr_t flags =
            (outcome.sent ? kApplyDoneSent : 0) | (outcome.saved ? kApplyDoneSaved : 0);
        sys::PostMessage(mainWindow_, kApplyDoneMessage, static_cast<std::uintptr_t>(next.first),
                         flags);
    }
}

}  // namespace quillon
