/*
 * Simulates the mouse in a SimFirmware image guarded by mutex_ and kept in a state file. Each
 * settings change calls MarkDirtyLocked, which lazily starts a flusher thread. That thread waits
 * for a quiet period and then calls Flush, which replaces the file through a temporary and a
 * rename. fileMutex_ serialises Flush, Reload and ReloadIfClean, and is always taken before
 * mutex_. Transfers pass through Transfer, which counts them, checks plug and channel state, and
 * can fail one on purpose. Button presses queue input reports and post events. While the monitor
 * is open, a SimControlServer on the state path runs requests from other processes and calls
 * ReloadIfClean.
 */
#include "platform/device_library/sim_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/device_library/sim_control.h"
#include "platform/system/debug_output.h"

namespace quillon::pelmont {
namespace {

namespace fs = std::filesystem;

// Bounds the queue of unread input reports: a 17th unread press drops the oldest.
constexpr std::size_t kMaxInputReports = 16;

// At most `limit` bytes: a state file is small, and whatever the path names
// must not be read whole.
std::optional<std::vector<std::uint8_t>> ReadFile(const fs::path& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(limit);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Temporary file beside the target, flushed to disk, then renamed over it: a
// reader sees the old image or the new one, never a torn one. 0 or an errno.
int WriteAtomically(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // Process id plus a per-process counter keeps temporary names apart across threads and
    // processes, e.g. "sim-mouse.bin.tmp-4242-0".
    static std::atomic<unsigned> serial{0};
    std::error_code ec;
    // An error here is not reported on its own; the open below then fails and returns its errno.
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
    }
    fs::path temp = path;
    temp += ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno;
    }
    std::size_t done = 0;
    // Cleared so that a write returning 0 without setting errno is reported as EIO.
    errno = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    int error = done == bytes.size() ? 0 : (errno != 0 ? errno : EIO);
    // Flushed before the rename, so the name never points at a file whose data is not yet on disk.
    if (error == 0 && fsync(fd) != 0) {
        error = errno;
    }
    close(fd);
    if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        fs::remove(temp, ec);
    }
    return error;
}

// An empty variable counts as unset.
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

// Path precedence: PELMONT_SIM_STATE, then XDG_STATE_HOME, then HOME. With none of them set,
// statePath stays empty, so nothing is saved and no control server starts. Any PELMONT_SIM_PRESENT
// other than "0" means plugged. The version must be exactly "H.L": "1.2" parses, "1.2x" yields 3
// fields and "300.1" is out of range, so both are rejected with a trace.
SimOptions SimOptionsFromEnvironment() {
    SimOptions options;
    if (const char* path = Env("PELMONT_SIM_STATE")) {
        options.statePath = path;
    } else if (const char* state = Env("XDG_STATE_HOME")) {
        options.statePath = fs::path(state) / "quillon" / "sim-mouse.bin";
    } else if (const char* home = Env("HOME")) {
        options.statePath = fs::path(home) / ".local" / "state" / "quillon" / "sim-mouse.bin";
    }
    if (const char* present = Env("PELMONT_SIM_PRESENT")) {
        options.plugged = std::strcmp(present, "0") != 0;
    }
    options.serve = true;
    if (const char* version = Env("PELMONT_SIM_VERSION")) {
        unsigned high = 0;
        unsigned low = 0;
        char end = 0;
        if (std::sscanf(version, "%u.%u%c", &high, &low, &end) == 2 && high <= 255 && low <= 255) {
            options.versionHigh = static_cast<int>(high);
            options.versionLow = static_cast<int>(low);
        } else {
            sys::DebugTrace("Pelmont: PELMONT_SIM_VERSION \"%s\" is not H.L\r\n", version);
        }
    }
    return options;
}

SimBackend::SimBackend(SimOptions options)
    : statePath_(std::move(options.statePath)),
      flushQuiet_(options.flushQuietMillis),
      serve_(options.serve) {
    std::lock_guard lock(mutex_);
    firmware_.state().plugged = 1;  // unless the state file says otherwise
    LoadLocked(true);
    // An explicit PELMONT_SIM_PRESENT overrides whatever the state file held.
    if (options.plugged) {
        firmware_.state().plugged = *options.plugged ? 1 : 0;
    }
    // versionHigh is -1 unless the environment set a version. Marking the image dirty writes the
    // override back to the state file.
    if (options.versionHigh >= 0) {
        firmware_.state().versionHigh = static_cast<std::uint8_t>(options.versionHigh);
        firmware_.state().versionLow = static_cast<std::uint8_t>(options.versionLow);
        MarkDirtyLocked();
    }
}

SimBackend::~SimBackend() {
    Shutdown();
}

// The server stops first, because its requests may take mutex_ and mark changes. stopping_ then
// makes the flusher return without writing, and the final Flush writes what is left. Calling it
// again is harmless: the server is gone, the flusher is joined, and Flush does nothing on a clean
// image.
void SimBackend::Shutdown() {
    StopServing();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    flushCv_.notify_all();
    if (flusher_.joinable()) {
        flusher_.join();
    }
    Flush();
}

// A missing file silently leaves factory settings; an invalid one leaves factory settings and sets
// lastError_. With takePlug false, the current plug state survives the load.
void SimBackend::LoadLocked(bool takePlug) {
    const std::uint8_t plugged = firmware_.state().plugged;
    firmware_.FactoryReset();
    if (!statePath_.empty()) {
        // One byte more than an image: a longer file is refused, not cut to size.
        const auto image = ReadFile(statePath_, SimFirmware::kImageSize + 1);
        if (image && !firmware_.LoadSettings(*image)) {
            lastError_ = "the simulated mouse's state file " + statePath_.string() +
                         " is not one; factory settings instead";
            sys::DebugTrace("Pelmont: %s\r\n", lastError_.c_str());
        }
    }
    if (!takePlug) {
        firmware_.state().plugged = plugged;
    }
}

// Skipped while changes are unsaved, so they are not overwritten. The comparison with SaveSettings
// also skips the file this process just wrote.
void SimBackend::ReloadIfClean() {
    std::lock_guard fileLock(fileMutex_);
    std::lock_guard lock(mutex_);
    if (dirty_ || statePath_.empty()) {
        return;
    }
    // Only a file that differs: reading it drops a block half received.
    const auto image = ReadFile(statePath_, SimFirmware::kImageSize + 1);
    if (image && *image != firmware_.SaveSettings()) {
        LoadLocked(false);
    }
}

// The server is moved out under serverMutex_ and destroyed after that lock is released.
void SimBackend::StopServing() {
    std::unique_ptr<SimControlServer> server;
    {
        std::lock_guard lock(serverMutex_);
        server = std::move(server_);
    }
    server.reset();  // waits for a request being answered, which may need mutex_
}

bool SimBackend::Serving() const {
    std::lock_guard lock(serverMutex_);
    return server_ != nullptr && server_->Serving();
}

// Does nothing without a state path, so dirty_ stays false and nothing is ever written. No new
// flusher starts once stopping_ is set.
void SimBackend::MarkDirtyLocked() {
    if (statePath_.empty()) {
        return;
    }
    dirty_ = true;
    ++changes_;
    if (!flusher_.joinable() && !stopping_) {
        flusher_ = std::thread([this] { FlushLoop(); });
    }
    // Only an idle writer needs waking: one counting down a quiet time looks
    // at the count when it is over, so a burst of commands costs no wake-ups.
    if (flusherIdle_) {
        flushCv_.notify_all();
    }
}

// Each quiet pass waits the whole flushQuiet_, because the wait_for predicate looks only at
// stopping_. With 200 ms and changes at 0 and 150 ms, the pass ending at 200 sees a new count and
// waits again. The pass ending at 400 sees none, so the write happens then.
void SimBackend::FlushLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // After a failed write, only a new change tries again.
        flusherIdle_ = true;
        // A failed Flush sets failedChanges_ to changes_, so this stays false until another change
        // bumps the count.
        flushCv_.wait(lock, [this] { return stopping_ || (dirty_ && changes_ != failedChanges_); });
        flusherIdle_ = false;
        // Wait until a whole quiet time passes without a change (real time:
        // the mouse's own pace).
        for (std::uint64_t seen = changes_ - 1; !stopping_ && seen != changes_;) {
            seen = changes_;
            flushCv_.wait_for(lock, flushQuiet_, [this] { return stopping_; });
        }
        if (stopping_) {
            return;  // the destructor writes what is left
        }
        // Flush takes fileMutex_ before mutex_; keeping mutex_ held here would reverse the order
        // Reload uses.
        lock.unlock();
        Flush();
        lock.lock();
    }
}

// The image is snapshotted and dirty_ cleared under mutex_, then written under fileMutex_ alone,
// so transfers are not held up by disk I/O. A change during the write sets dirty_ again. A failure
// restores dirty_ and returns false; a clean image returns true.
bool SimBackend::Flush() {
    std::lock_guard fileLock(fileMutex_);
    std::vector<std::uint8_t> image;
    {
        std::lock_guard lock(mutex_);
        if (!dirty_ || statePath_.empty()) {
            return true;
        }
        image = firmware_.SaveSettings();
        dirty_ = false;
    }
    const int error = WriteAtomically(statePath_, image);
    if (error == 0) {
        return true;
    }
    std::lock_guard lock(mutex_);
    dirty_ = true;
    failedChanges_ = changes_;
    lastError_ = "cannot write the simulated mouse's state file " + statePath_.string() + ": " +
                 std::strerror(error);
    sys::DebugTrace("Pelmont: %s\r\n", lastError_.c_str());
    return false;
}

void SimBackend::SetIds(std::uint16_t, std::uint16_t) {
    // The simulated mouse answers to whatever ids the program looks for.
}

// The server is made once, and only with serving enabled and a state path. Always returns true.
bool SimBackend::OpenMonitor(const MonitorTarget& target) {
    {
        std::lock_guard lock(mutex_);
        target_ = target;
        firmware_.state().monitorOpen = 1;
    }
    // The program watching the mouse is where other processes' presses go.
    if (serve_ && !statePath_.empty()) {
        std::lock_guard lock(serverMutex_);
        if (server_ == nullptr) {
            server_ = std::make_unique<SimControlServer>(
                statePath_,
                [this](std::string_view request) { return RunSimRequest(*this, request); },
                [this] { ReloadIfClean(); });
        }
    }
    return true;
}

// The server goes before mutex_ is taken, since a request it is answering may need mutex_.
bool SimBackend::CloseMonitor() {
    StopServing();
    std::lock_guard lock(mutex_);
    target_ = MonitorTarget{};
    firmware_.state().monitorOpen = 0;
    return true;
}

// Refused only when unplugged; reopening an open channel is harmless.
bool SimBackend::OpenChannel(Channel channel) {
    std::lock_guard lock(mutex_);
    PelmontSimState& s = firmware_.state();
    if (!s.plugged) {
        lastError_ = "the simulated mouse is unplugged";
        return false;
    }
    (channel == Channel::kFeature ? s.featureOpen : s.reportOpen) = 1;
    return true;
}

// Flushes at once, so a program started next finds every change without waiting out the quiet
// time.
bool SimBackend::CloseChannel(Channel channel) {
    {
        std::lock_guard lock(mutex_);
        PelmontSimState& s = firmware_.state();
        (channel == Channel::kFeature ? s.featureOpen : s.reportOpen) = 0;
    }
    Flush();
    return true;
}

// Every attempt counts in transfers, refused ones included. The checks run in order: plug,
// channel, injected failure, then the firmware. After FailTransfer(3), the third transfer that
// passes the plug and channel checks fails, and only those transfers advance the countdown.
template <typename Apply>
bool SimBackend::Transfer(Kind kind, Apply&& apply) {
    std::lock_guard lock(mutex_);
    PelmontSimState& s = firmware_.state();
    ++s.transfers;
    const bool open = kind == Kind::kWrite ? s.reportOpen : s.featureOpen;
    bool ok = false;
    if (!s.plugged) {
        lastError_ = "the simulated mouse is unplugged";
    } else if (!open) {
        lastError_ = kind == Kind::kWrite ? "the report channel is not open"
                                          : "the feature channel is not open";
    } else if (failCountdown_ > 0 && --failCountdown_ == 0) {
        lastError_ = "transfer failed on purpose";
    } else {
        ok = apply();
        if (!ok) {
            lastError_ = "the simulated mouse refused a malformed transfer";
        }
    }
    if (!ok) {
        ++s.rejected;
    }
    return ok;
}

bool SimBackend::SetFeature(const std::uint8_t* command, int length) {
    return Transfer(Kind::kSet, [&] {
        if (!firmware_.Command(command, length)) {
            return false;
        }
        // Commands whose first byte has bit 0x80 set leave the image clean and are not saved.
        if ((command[0] & 0x80) == 0) {
            MarkDirtyLocked();
        }
        return true;
    });
}

bool SimBackend::GetFeature(std::uint8_t* buffer, int length) {
    return Transfer(Kind::kGet, [&] { return firmware_.Reply(buffer, length); });
}

bool SimBackend::Write(const std::uint8_t* piece, int length) {
    return Transfer(Kind::kWrite, [&] {
        if (!firmware_.Piece(piece, length)) {
            return false;
        }
        MarkDirtyLocked();
        return true;
    });
}

// Events are handed out only while plugged with a channel open. Each event is two bytes: the high
// byte of kind, then value. A length of 1 copies only the first byte, and the event is still
// removed from the queue.
int SimBackend::Read(std::uint8_t* buffer, int length) {
    std::lock_guard lock(mutex_);
    const PelmontSimState& s = firmware_.state();
    if (!s.plugged || (!s.featureOpen && !s.reportOpen) || inputReports_.empty()) {
        return 0;
    }
    const MouseEvent event = inputReports_.front();
    inputReports_.pop_front();
    const std::uint8_t report[2] = {static_cast<std::uint8_t>(event.kind >> 8), event.value};
    const int n = std::min(length, 2);
    std::memcpy(buffer, report, n);
    return n;
}

// Only ABSENT, PRESENT or OPEN; the simulation never reports a permission or open failure.
int SimBackend::Status() {
    std::lock_guard lock(mutex_);
    const PelmontSimState& s = firmware_.state();
    if (!s.plugged) {
        return PELMONT_ABSENT;
    }
    return s.featureOpen || s.reportOpen ? PELMONT_OPEN : PELMONT_PRESENT;
}

std::string SimBackend::LastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

PelmontSimState SimBackend::State() const {
    std::lock_guard lock(mutex_);
    return firmware_.state();
}

// The target is copied under the lock and posted outside it. The member pointer picks which
// message number is sent.
void SimBackend::Post(std::uint32_t MonitorTarget::*message, std::uintptr_t wParam,
                      std::intptr_t lParam) {
    MonitorTarget target;
    {
        std::lock_guard lock(mutex_);
        target = target_;
    }
    if (target.window != 0) {
        sys::PostMessage(target.window, target.*message, wParam, lParam);
    }
}

// Refused while unplugged. The event is queued for Read and posted to the monitor window, so both
// paths see it.
bool SimBackend::Press(MouseEvent (SimFirmware::*press)()) {
    MouseEvent event;
    {
        std::lock_guard lock(mutex_);
        if (!firmware_.state().plugged) {
            return false;
        }
        event = (firmware_.*press)();
        if (inputReports_.size() == kMaxInputReports) {
            inputReports_.pop_front();
        }
        inputReports_.push_back(event);
        MarkDirtyLocked();
    }
    Post(&MonitorTarget::eventMessage, event.kind, event.value);
    return true;
}

bool SimBackend::PressDpi() {
    return Press(&SimFirmware::PressDpi);
}

bool SimBackend::PressRate() {
    return Press(&SimFirmware::PressRate);
}

bool SimBackend::PressMode() {
    return Press(&SimFirmware::PressMode);
}

// Flushes at once so other processes see the removal; the channels close and unread events are
// dropped.
bool SimBackend::Unplug() {
    {
        std::lock_guard lock(mutex_);
        PelmontSimState& s = firmware_.state();
        if (!s.plugged) {
            return false;
        }
        s.plugged = 0;
        s.featureOpen = 0;
        s.reportOpen = 0;
        inputReports_.clear();
        MarkDirtyLocked();  // the next program finds it unplugged too
    }
    Flush();
    Post(&MonitorTarget::presenceMessage, 0, 0);
    return true;
}

// Unlike Unplug, no immediate Flush: the flusher saves this after its quiet time.
bool SimBackend::Plug() {
    {
        std::lock_guard lock(mutex_);
        PelmontSimState& s = firmware_.state();
        if (s.plugged) {
            return false;
        }
        s.plugged = 1;
        MarkDirtyLocked();
    }
    Post(&MonitorTarget::presenceMessage, 1, 0);
    return true;
}

void SimBackend::FailTransfer(int n) {
    std::lock_guard lock(mutex_);
    // Zero or a negative n turns injected failures off.
    failCountdown_ = n > 0 ? n : 0;
}

void SimBackend::SetVersion(std::uint8_t high, std::uint8_t low) {
    std::lock_guard lock(mutex_);
    firmware_.state().versionHigh = high;
    firmware_.state().versionLow = low;
    MarkDirtyLocked();
}

// Also clears the counters, the countdown and the queue, and forces plugged. The hook runs after
// mutex_ is released. An arrival is posted only if the mouse was unplugged before.
void SimBackend::Reset() {
    bool wasUnplugged = false;
    {
        std::lock_guard lock(mutex_);
        firmware_.FactoryReset();
        PelmontSimState& s = firmware_.state();
        wasUnplugged = !s.plugged;
        s.plugged = 1;
        s.transfers = 0;
        s.rejected = 0;
        failCountdown_ = 0;
        inputReports_.clear();
        lastError_.clear();
        MarkDirtyLocked();
    }
    Flush();
    if (resetHook_) {
        resetHook_();
    }
    if (wasUnplugged) {
        Post(&MonitorTarget::presenceMessage, 1, 0);
    }
}

void SimBackend::Reload() {
    std::lock_guard fileLock(fileMutex_);  // not while a write is under way
    std::lock_guard lock(mutex_);
    // Cleared first, so unsaved changes are dropped in favour of the file; the plug state is kept.
    dirty_ = false;
    LoadLocked(false);
}

}  // namespace quillon::pelmont
