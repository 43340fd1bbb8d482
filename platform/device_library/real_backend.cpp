/*
 * Drives a real mouse through an HID enumerator. Find filters the enumerated interfaces and
 * PickInterface chooses one; OpenChannel opens a single transfer handle that both channels share,
 * and it is closed once both channels are closed. OpenMonitor records where messages go. It starts
 * a reader thread on a second handle, which decodes input reports and posts them. It also starts a
 * watcher thread that waits on an eventfd and an optional hotplug descriptor, then calls Rescan to
 * post arrivals and removals. mutex_ guards the shared state, and the *Locked helpers expect it
 * held. The watcher is always joined without the lock, because Rescan takes it.
 */
#include "platform/device_library/real_backend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/device_library/pelmont.h"
#include "platform/system/debug_output.h"

namespace quillon::pelmont {
namespace {

// Compared with >=, so every page from 0xFF00 to 0xFFFF counts as vendor-defined.
constexpr std::uint16_t kVendorUsagePage = 0xFF00;
// Largest payload accepted. The buffers below are one byte longer to hold the report ID in front.
constexpr int kMaxReport = 64;
// With udev, the watcher also rescans after 30 s without events, in case an event was missed.
constexpr int kHotplugSafetyMillis = 30000;

// Formats the ids as lowercase hex, e.g. 0x1A2B and 0x3 give "1a2b:0003". Nine characters plus the
// terminator fit in 16.
std::string Ids(std::uint16_t vendorId, std::uint16_t productId) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", vendorId, productId);
    return text;
}

}  // namespace

// Two passes. Interfaces 0 (page 0x0001), 1 (0xFF00) and 2 (0xFF01) give 1, the lowest vendor
// interface. With no vendor page among 0, 1 and 2, the result is 2. The strict comparisons keep
// the first of equal numbers. An empty list gives nullopt.
std::optional<HidInterface> PickInterface(const std::vector<HidInterface>& interfaces) {
    const HidInterface* best = nullptr;
    for (const HidInterface& i : interfaces) {
        if (i.usagePage >= kVendorUsagePage &&
            (best == nullptr || i.interfaceNumber < best->interfaceNumber)) {
            best = &i;
        }
    }
    if (best == nullptr) {
        for (const HidInterface& i : interfaces) {
            if (best == nullptr || i.interfaceNumber > best->interfaceNumber) {
                best = &i;
            }
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return *best;
}

// If eventfd fails, wakeFd_ stays -1: Kick does nothing, and the watcher only wakes when its poll
// times out.
RealBackend::RealBackend(std::unique_ptr<HidEnumerator> hid, RealOptions options)
    : hid_(std::move(hid)),
      watch_(options.watch),
      hotplug_(std::move(options.hotplug)),
      pollMillis_(options.pollMillis),
      readTimeoutMillis_(options.readTimeoutMillis),
      wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// Shutdown first, because the watcher polls wakeFd_ and must be joined before the descriptor is
// closed.
RealBackend::~RealBackend() {
    Shutdown();
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
}

// StopWatcher runs before the lock is taken: the watcher's Rescan locks mutex_, so joining it
// while holding the lock would deadlock.
void RealBackend::Shutdown() {
    StopWatcher();
    std::lock_guard lock(mutex_);
    CloseDeviceLocked();
    monitorOpen_ = false;
    target_ = MonitorTarget{};
}

// Every caller in this file holds mutex_, which guards lastError_.
void RealBackend::SetError(const std::string& text) {
    lastError_ = text;
    sys::DebugTrace("Pelmont: %s\r\n", text.c_str());
}

// Keeps only exact id matches that have a path, so the choice never falls on an interface that
// cannot be opened by path.
std::optional<HidInterface> RealBackend::Find(std::uint16_t vendorId, std::uint16_t productId) {
    std::vector<HidInterface> interfaces = hid_->Enumerate(vendorId, productId);
    std::erase_if(interfaces, [&](const HidInterface& i) {
        return i.vendorId != vendorId || i.productId != productId || i.path.empty();
    });
    return PickInterface(interfaces);
}

void RealBackend::SetIds(std::uint16_t vendorId, std::uint16_t productId) {
    std::lock_guard lock(mutex_);
    vendorId_ = vendorId;
    productId_ = productId;
}

// Enumeration runs without mutex_ held; the ids are copied out first. present_ is also true when a
// handle is already open, even if this look missed the device. Always returns true.
bool RealBackend::OpenMonitor(const MonitorTarget& target) {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    {
        std::lock_guard lock(mutex_);
        vendorId = vendorId_;
        productId = productId_;
    }
    // The state at this moment is the baseline: only later changes are posted.
    const bool found = Find(vendorId, productId).has_value();
    {
        std::lock_guard lock(mutex_);
        target_ = target;
        monitorOpen_ = true;
        present_ = found || device_ != nullptr;
        // The reader captures the target by value, so it must be restarted to post to a new one.
        StopReaderLocked();  // a running reader posts to the old target
        StartReaderLocked();
    }
    // A second OpenMonitor keeps the watcher that is already running. With watch_ false, no
    // watcher starts, and presence changes are posted only by explicit Rescan calls.
    if (watch_ && !watcher_.joinable()) {
        watcherStop_ = false;
        watcher_ = std::thread([this] { WatchLoop(); });
    }
    return true;
}

// Stops events and presence posts but leaves the transfer handle and channel flags as they are.
bool RealBackend::CloseMonitor() {
    StopWatcher();
    std::lock_guard lock(mutex_);
    StopReaderLocked();
    monitorOpen_ = false;
    target_ = MonitorTarget{};
    return true;
}

// The second channel to open reuses the existing handle. The reader starts here only if the
// monitor is already open.
bool RealBackend::OpenChannel(Channel channel) {
    std::lock_guard lock(mutex_);
    if (device_ == nullptr) {
        const std::optional<HidInterface> found = Find(vendorId_, productId_);
        if (!found) {
            SetError("no mouse " + Ids(vendorId_, productId_) + " is connected");
            return false;
        }
        OpenError error = OpenError::kNone;
        std::string message;
        std::unique_ptr<HidTransport> device = hid_->Open(found->path, error, message);
        if (device == nullptr) {
            if (error == OpenError::kPermissionDenied) {
                SetError("permission denied on " + found->path + " (mouse " +
                         Ids(vendorId_, productId_) +
                         "): install 70-quillon.rules into /etc/udev/rules.d and replug the "
                         "mouse");
            } else {
                SetError("cannot open " + found->path + ": " + message);
            }
            return false;
        }
        device_ = std::move(device);
        devicePath_ = found->path;
        StartReaderLocked();
    }
    (channel == Channel::kFeature ? featureOpen_ : reportOpen_) = true;
    return true;
}

// Closing a channel that was never open still returns true. The handle is dropped only when
// neither channel is open.
bool RealBackend::CloseChannel(Channel channel) {
    std::lock_guard lock(mutex_);
    (channel == Channel::kFeature ? featureOpen_ : reportOpen_) = false;
    if (!featureOpen_ && !reportOpen_) {
        CloseDeviceLocked();
    }
    return true;
}

// Clears both flags along with the handle, so after a forced close, such as removal in Rescan,
// every transfer refuses until a channel is reopened.
void RealBackend::CloseDeviceLocked() {
    StopReaderLocked();
    device_.reset();
    devicePath_.clear();
    featureOpen_ = false;
    reportOpen_ = false;
}

// An oversize length gets the same "not open" message as a closed channel. The report is ID 0
// followed by the payload, with the rest zeroed: a length of 8 sends 9 bytes, and all 9 must be
// accepted.
bool RealBackend::SetFeature(const std::uint8_t* command, int length) {
    std::lock_guard lock(mutex_);
    if (device_ == nullptr || !featureOpen_ || length > kMaxReport) {
        SetError("a command was sent while the feature channel is not open");
        return false;
    }
    std::uint8_t report[1 + kMaxReport] = {kReportId};
    std::memcpy(report + 1, command, length);
    if (device_->SendFeatureReport(report, length + 1) != length + 1) {
        SetError("the mouse did not take a command");
        return false;
    }
    return true;
}

// The caller's buffer is sent as the request prototype. The reply replaces it only when all
// length+1 bytes arrive, so a failed call leaves the buffer as it was.
bool RealBackend::GetFeature(std::uint8_t* buffer, int length) {
    std::lock_guard lock(mutex_);
    if (device_ == nullptr || !featureOpen_ || length > kMaxReport) {
        SetError("a reply was asked for while the feature channel is not open");
        return false;
    }
    std::uint8_t report[1 + kMaxReport] = {kReportId};
    std::memcpy(report + 1, buffer, length);
    // A short reply would leave part of the prototype in place: refuse it whole.
    if (device_->GetFeatureReport(report, length + 1) < length + 1) {
        SetError("the mouse gave no full reply");
        return false;
    }
    std::memcpy(buffer, report + 1, length);
    return true;
}

bool RealBackend::Write(const std::uint8_t* piece, int length) {
    std::lock_guard lock(mutex_);
    if (device_ == nullptr || !reportOpen_ || length > kMaxReport) {
        SetError("a data piece was sent while the report channel is not open");
        return false;
    }
    std::uint8_t report[1 + kMaxReport] = {kReportId};
    std::memcpy(report + 1, piece, length);
    if (device_->Write(report, length + 1) != length + 1) {
        SetError("the mouse did not take a data piece");
        return false;
    }
    return true;
}

// Polls the transfer handle with a zero timeout. No data, an error and no device all return 0.
// Unlike the transfers, it needs no open channel flag.
int RealBackend::Read(std::uint8_t* buffer, int length) {
    std::lock_guard lock(mutex_);
    if (device_ == nullptr) {
        return 0;
    }
    const int n = device_->Read(buffer, length, 0);
    return n > 0 ? n : 0;
}

// An open handle answers OPEN without enumerating. Otherwise a throwaway handle is opened to tell
// PRESENT from a permission or open failure, and it is dropped right away.
int RealBackend::Status() {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    {
        std::lock_guard lock(mutex_);
        if (device_ != nullptr) {
            return PELMONT_OPEN;
        }
        vendorId = vendorId_;
        productId = productId_;
    }
    const std::optional<HidInterface> found = Find(vendorId, productId);
    if (!found) {
        return PELMONT_ABSENT;
    }
    OpenError error = OpenError::kNone;
    std::string message;
    if (hid_->Open(found->path, error, message) != nullptr) {
        return PELMONT_PRESENT;
    }
    // Taken only so SetError can write lastError_; the probe above ran unlocked.
    std::lock_guard lock(mutex_);
    if (error == OpenError::kPermissionDenied) {
        SetError("permission denied on " + found->path + " (mouse " + Ids(vendorId, productId) +
                 "): install 70-quillon.rules into /etc/udev/rules.d and replug the mouse");
        return PELMONT_NO_PERMISSION;
    }
    SetError("cannot open " + found->path + ": " + message);
    return PELMONT_OPEN_FAILED;
}

std::string RealBackend::LastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

// Enumerates outside the lock, then decides under it. Both changes can happen in one call: if
// present_ is true and the node path changed, the handle is closed, 0 is posted, and then 1 is
// posted for the new node.
void RealBackend::Rescan() {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    {
        std::lock_guard lock(mutex_);
        vendorId = vendorId_;
        productId = productId_;
    }
    const std::optional<HidInterface> found = Find(vendorId, productId);
    // exchange clears the flag, so one lost read handle is acted on once.
    const bool lost = deviceLost_.exchange(false);
    std::vector<std::uintptr_t> changes;
    MonitorTarget target;
    {
        std::lock_guard lock(mutex_);
        // Gone, or gone and back between two looks (a dead handle or a new node):
        // either way the open handle is useless.
        const bool stale = device_ != nullptr && (lost || (found && found->path != devicePath_));
        if (present_ && (!found || stale)) {
            CloseDeviceLocked();
            present_ = false;
            changes.push_back(0);
        }
        if (!present_ && found) {
            present_ = true;
            changes.push_back(1);
        }
        // With the monitor closed, target stays default-constructed; if that leaves window at 0,
        // the changes are only traced.
        if (monitorOpen_) {
            target = target_;
        }
    }
    // Posting happens after the lock is released, with a copy of the target.
    for (const std::uintptr_t change : changes) {
        sys::DebugTrace("Pelmont: mouse %s\r\n", change != 0 ? "arrived" : "removed");
        if (target.window != 0) {
            sys::PostMessage(target.window, target.presenceMessage, change, 0);
        }
    }
}

// Adds 1 to the eventfd counter. Several kicks before the watcher reads coalesce into a single
// wake.
void RealBackend::Kick() {
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
    }
}

void RealBackend::StopWatcher() {
    if (!watcher_.joinable()) {
        return;
    }
    watcherStop_ = true;
    Kick();
    watcher_.join();
}

// poll ignores a descriptor of -1, so without hotplug only the eventfd and the timeout wake it.
// Every wake, including a timeout, ends in a Rescan.
void RealBackend::WatchLoop() {
    while (!watcherStop_) {
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {hotplug_ ? hotplug_->Fd() : -1, POLLIN, 0}};
        // With udev, wait for its events (and look now and then in case one
        // was lost); without, look again every pollMillis_.
        const int ready = poll(fds, 2, hotplug_ ? kHotplugSafetyMillis : pollMillis_);
        if (watcherStop_) {
            break;
        }
        if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            // Reading the eventfd resets its counter, so the next poll blocks again.
            [[maybe_unused]] const ssize_t n = read(wakeFd_, &count, sizeof count);
        }
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
            hotplug_->Drain();
        }
        Rescan();
    }
}

// Needs an open device, an open monitor and no reader already running. A second handle is opened
// on devicePath_; if that fails, transfers still work, but no input events are posted.
void RealBackend::StartReaderLocked() {
    if (device_ == nullptr || !monitorOpen_ || reader_.joinable()) {
        return;
    }
    OpenError error = OpenError::kNone;
    std::string message;
    readerDevice_ = hid_->Open(devicePath_, error, message);
    if (readerDevice_ == nullptr) {
        SetError("cannot read the mouse's events from " + devicePath_ + ": " + message);
        return;
    }
    readerStop_ = false;
    reader_ = std::thread(
        [this, transport = readerDevice_.get(), target = target_] { ReadLoop(transport, target); });
}

// readerStop_ is set before CancelRead, so the cancelled read ends the loop as a stop rather than
// counting as a device loss. The handle is reset only after join, so the reader's raw pointer
// never dangles.
void RealBackend::StopReaderLocked() {
    if (reader_.joinable()) {
        readerStop_ = true;
        readerDevice_->CancelRead();
        reader_.join();
    }
    readerDevice_.reset();
}

// A read that times out returns 0 and goes to DecodeInputReport like any other; only a negative
// result ends the loop.
void RealBackend::ReadLoop(HidTransport* transport, MonitorTarget target) {
    std::uint8_t report[kMaxReport];
    while (!readerStop_) {
        const int n = transport->Read(report, sizeof report, readTimeoutMillis_);
        if (n < 0) {
            if (!readerStop_) {
                // The interface went away under us: have the watcher look now.
                deviceLost_ = true;
                Kick();
            }
            return;
        }
        MouseEvent event;
        if (DecodeInputReport(report, n, event) && target.window != 0) {
            sys::PostMessage(target.window, target.eventMessage, event.kind, event.value);
        }
    }
}

}  // namespace quillon::pelmont
