/*
 * Lets one process work the simulated mouse of another over an abstract unix socket whose name is
 * derived from the state file's path. A running program's SimControlServer holds the name, answers
 * one line per connection on its own thread and passes each request to its handler.
 * WorkSimulatedMouse first tries to bind the name itself. If that works, nobody serves the file,
 * so it runs the request on a fresh SimBackend loaded from the stored state while it still holds
 * the name. Otherwise it asks the holder, or waits while a holder that does not listen finishes
 * its own edit. Peer credentials limit both sides to the same user.
 */
#include "platform/device_library/sim_control.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/debug_output.h"

namespace quillon::pelmont {
namespace {

namespace fs = std::filesystem;

// A request line is short, but a reply may carry the hex of a whole state, so replies get the
// larger limit. Each wait for a connection to become readable or writable gives up after
// kIoTimeoutMillis.
constexpr std::size_t kMaxRequest = 256;
constexpr std::size_t kMaxReply = 64 * 1024;
constexpr int kIoTimeoutMillis = 5000;
// How long quillonctl waits for a name held by an edit of another quillonctl.
constexpr auto kBusyWait = std::chrono::seconds(5);
// A server that cannot take the name tries again after this, doubling up to
// the longest (another program may serve the same file for long).
constexpr int kFirstRetryMillis = 20;
constexpr int kLongestRetryMillis = 1000;

// Splits on spaces and tabs only and drops empty runs: "version  1\t2 " gives three words. The
// views point into `text`, so it must outlive the result.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

// At most three decimal digits are taken, so the sum cannot overflow. "256" is parsed but refused
// by the final check, and signs, spaces or an empty word are refused at once.
bool ParseByte(std::string_view text, unsigned& out) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != text.npos) {
        return false;
    }
    unsigned value = 0;
    for (char c : text) {
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    out = value;
    return value <= 0xFF;
}

// Presses through the backend, then reads the changed field back from State() for the reply. For
// example, a DPI press that moves from stage 2 to 3 gives "ok 3". A false press means the mouse is
// unplugged.
std::string Press(SimBackend& sim, bool (SimBackend::*press)(),
                  std::uint8_t PelmontSimState::*field) {
    if (!(sim.*press)()) {
        return "fail the simulated mouse is unplugged";
    }
    return "ok " + std::to_string(sim.State().*field);
}

// The abstract socket address of a name; `length` is what bind and connect take.
sockaddr_un Address(const std::string& name, socklen_t& length) {
    // Zero-initialising leaves sun_path[0] at zero, which makes the address abstract. The name
    // follows that byte, and the length counts only the family, the zero byte and the name, with
    // no terminator, because abstract names are compared by exact length.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t n = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), n);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return address;
}

int NewSocket() {
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// 0, or the errno of a failed bind.
int Bind(int fd, const std::string& name) {
    socklen_t length = 0;
    const sockaddr_un address = Address(name, length);
    return bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ? 0 : errno;
}

// A connected socket, or -1.
int Connect(const std::string& name) {
    const int fd = NewSocket();
    if (fd < 0) {
        return -1;
    }
    socklen_t length = 0;
    const sockaddr_un address = Address(name, length);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Returns true once poll reports any event, including hang-up or error, which the following recv
// or send then turns into a failure. Returns false on timeout or a failed poll. An interrupted
// poll starts again with the full timeout.
bool WaitFor(int fd, short events, int timeoutMillis) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = poll(&p, 1, timeoutMillis);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n > 0;
    }
}

// One line (without its end) of at most `limit` bytes.
bool ReadLine(int fd, std::string& line, std::size_t limit) {
    line.clear();
    char buffer[4096];
    // Bytes after the first line end are dropped, because each connection carries a single line. A
    // sender that passes the limit without a line end is refused.
    while (line.size() <= limit) {
        if (!WaitFor(fd, POLLIN, kIoTimeoutMillis)) {
            return false;
        }
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        line.append(buffer, static_cast<std::size_t>(n));
        if (const std::size_t end = line.find('\n'); end != std::string::npos) {
            line.resize(end);
            // A client that ends its line with CR LF gets the same request as one that ends it
            // with LF alone.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return true;
        }
    }
    return false;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        if (!WaitFor(fd, POLLOUT, kIoTimeoutMillis)) {
            return false;
        }
        // With MSG_NOSIGNAL, a peer that already hung up causes an EPIPE failure instead of a
        // SIGPIPE that would end this process.
        const ssize_t n = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The user of the process at the other end; none when it cannot be told.
std::optional<uid_t> PeerUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

// An unknown peer compares unequal to the effective uid, so it counts as another user.
bool SameUser(int fd) {
    return PeerUser(fd) == geteuid();
}

// Who is at the other end of `fd` when it is not this user; empty when it is.
std::string OtherUser(int fd) {
    const std::optional<uid_t> user = PeerUser(fd);
    if (user == geteuid()) {
        return {};
    }
    return user ? "another user (uid " + std::to_string(*user) + ")" : "a process of unknown user";
}

// What holds a name this process could not take, when it is not this user.
std::string HolderOf(const std::string& name) {
    // Connecting works only while the holder listens. A holder that only bound the name gives an
    // empty result, and so does a holder of this same user.
    const int fd = Connect(name);
    if (fd < 0) {
        return {};
    }
    std::string holder = OtherUser(fd);
    close(fd);
    return holder;
}

// The request carried out on the stored state, while the caller holds the name.
std::string RunOnStoredState(const SimOptions& options, std::string_view request) {
    // Serving is turned off so that this backend does not try to claim the name the caller already
    // holds.
    SimOptions stored = options;
    stored.serve = false;
    SimBackend sim(stored);
    std::string reply = RunSimRequest(sim, request);
    // A change that did not reach the file did not happen, as far as the next
    // program can tell.
    if (!sim.Flush() && reply.rfind("ok", 0) == 0) {
        reply = "fail " + sim.LastError();
    }
    return reply;
}

}  // namespace

// Word counts are checked together with each keyword, so "press" alone or "reset now" falls
// through to the unknown-request reply. Only the first 64 bytes of such a request are echoed back.
std::string RunSimRequest(SimBackend& sim, std::string_view request) {
    const std::vector<std::string_view> w = Words(request);
    if (w.empty()) {
        return "error an empty request";
    }
    if (w[0] == "press" && w.size() == 2) {
        if (w[1] == "dpi") {
            return Press(sim, &SimBackend::PressDpi, &PelmontSimState::currentStage);
        }
        if (w[1] == "rate") {
            return Press(sim, &SimBackend::PressRate, &PelmontSimState::reportRate);
        }
        if (w[1] == "mode") {
            return Press(sim, &SimBackend::PressMode, &PelmontSimState::buttonSet);
        }
        return "error no such button: " + std::string(w[1]);
    }
    if (w.size() == 1 && w[0] == "unplug") {
        return sim.Unplug() ? "ok" : "fail the simulated mouse is already unplugged";
    }
    if (w.size() == 1 && w[0] == "plug") {
        return sim.Plug() ? "ok" : "fail the simulated mouse is already plugged in";
    }
    if (w[0] == "version" && w.size() == 3) {
        unsigned high = 0;
        unsigned low = 0;
        if (!ParseByte(w[1], high) || !ParseByte(w[2], low)) {
            return "error a version is two numbers from 0 to 255";
        }
        sim.SetVersion(static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low));
        return "ok";
    }
    if (w.size() == 1 && w[0] == "reset") {
        sim.Reset();
        return "ok";
    }
    if (w.size() == 1 && w[0] == "flush") {
        return sim.Flush() ? "ok" : "fail " + sim.LastError();
    }
    if (w.size() == 1 && w[0] == "state") {
        return "ok " + EncodeSimState(sim.State());
    }
    return "error unknown request: " + std::string(request.substr(0, 64));
}

// Writes two lowercase digits per byte of the struct, high nibble first, in memory order with any
// padding included. The text is therefore 2 * sizeof(PelmontSimState) characters long and decodes
// only under the same struct layout.
std::string EncodeSimState(const PelmontSimState& state) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&state);
    std::string hex;
    hex.reserve(2 * sizeof state);
    for (std::size_t i = 0; i < sizeof state; ++i) {
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return hex;
}

bool DecodeSimState(std::string_view hex, PelmontSimState& out) {
    if (hex.size() != 2 * sizeof out) {
        return false;
    }
    // Only lowercase digits are accepted, matching EncodeSimState, so "0A" is refused.
    const auto nibble = [](char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    // The bytes are filled in a local copy so that `out` stays untouched when a bad digit turns up
    // halfway.
    PelmontSimState state{};
    auto* bytes = reinterpret_cast<std::uint8_t*>(&state);
    for (std::size_t i = 0; i < sizeof state; ++i) {
        const int high = nibble(hex[2 * i]);
        const int low = nibble(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    out = state;
    return true;
}

std::string SimSocketName(const fs::path& statePath) {
    std::error_code ec;
    // Resolving symlinks and dots gives two spellings of one file the same name. When that fails,
    // the absolute path is only normalised lexically.
    fs::path full = fs::weakly_canonical(fs::absolute(statePath, ec), ec);
    if (ec) {
        full = fs::absolute(statePath, ec).lexically_normal();
    }
    // FNV-1a: a stable short name for any path length.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : full.string()) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    // The effective uid in the name keeps different users' names apart before any credential
    // check. The hash is 16 hex digits, which together with the NUL fills `text`.
    return "quillon-sim-" + std::to_string(geteuid()) + "-" + text;
}

// ---- SimControlServer ----

SimControlServer::SimControlServer(fs::path statePath, Handler handler,
                                   std::function<void()> onClaimed)
    : name_(SimSocketName(statePath)),
      handler_(std::move(handler)),
      onClaimed_(std::move(onClaimed)) {
    // The eventfd wakes the serving thread for shutdown. If it cannot be made, no thread starts
    // and Serving stays false.
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) {
        sys::DebugTrace("Pelmont: cannot serve the simulated mouse: %s\r\n", std::strerror(errno));
        return;
    }
    // Taken here when free, so that the mouse is served when the monitor opens.
    if (TryClaim() == Claim::kTaken && onClaimed_) {
        onClaimed_();
    }
    // The name is claimed before the thread starts, so this first onClaimed runs on the
    // constructing thread. Later claims made in Run call it on the serving thread.
    thread_ = std::thread([this] { Run(); });
}

SimControlServer::~SimControlServer() {
    if (thread_.joinable()) {
        // A write to the eventfd wakes whichever poll Run is waiting in. Joining before closing
        // the listening socket keeps Run from using a closed descriptor.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    // Closing the listening socket releases the abstract name at once.
    if (const int fd = listenFd_.exchange(-1); fd >= 0) {
        close(fd);
    }
    if (stopFd_ >= 0) {
        close(stopFd_);
    }
}

// The backlog of 8 lets further clients queue, since connections are answered one at a time.
SimControlServer::Claim SimControlServer::TryClaim() {
    const int fd = NewSocket();
    if (fd < 0) {
        return Claim::kFailed;
    }
    const int error = Bind(fd, name_);
    if (error == 0 && listen(fd, 8) == 0) {
        listenFd_ = fd;
        return Claim::kTaken;
    }
    close(fd);
    // EADDRINUSE means some process holds the name: either a server or a client editing the stored
    // state. The holder is traced once, and only when it belongs to another user.
    if (error == EADDRINUSE) {
        if (const std::string holder = HolderOf(name_); !holder.empty() && !toldHeld_) {
            sys::DebugTrace("Pelmont: the simulated mouse's name %s is held by %s; "
                            "its requests are not served here\r\n",
                            name_.c_str(), holder.c_str());
            toldHeld_ = true;
        }
        return Claim::kHeld;
    }
    // Any other error gives kFailed, after which Run stops retrying.
    sys::DebugTrace("Pelmont: cannot serve the simulated mouse: %s\r\n",
                    std::strerror(error != 0 ? error : errno));
    return Claim::kFailed;
}

// Run has three modes. Without the name, it retries TryClaim after 20, 40, 80 ms and so on, up to
// 1000 ms. After a kFailed claim, it only waits for stop. While holding the name, it waits on the
// listening socket and the stop eventfd together.
void SimControlServer::Run() {
    int retry = kFirstRetryMillis;
    bool failed = false;
    for (;;) {
        const int fd = listenFd_.load();
        if (fd < 0 && !failed) {
            // Another process holds the name: look again later.
            if (WaitFor(stopFd_, POLLIN, retry)) {
                return;
            }
            retry = std::min(2 * retry, kLongestRetryMillis);
            const Claim claim = TryClaim();
            failed = claim == Claim::kFailed;
            if (claim == Claim::kTaken && onClaimed_) {
                onClaimed_();
            }
            continue;
        }
        if (fd < 0) {
            WaitFor(stopFd_, POLLIN, -1);
            return;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Stop is checked before any pending connection, so once stop is signalled no further
        // connection is accepted.
        if (fds[1].revents != 0) {
            return;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const int connection = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                // Each connection is answered on this thread before the next accept, so requests
                // run one after another, and a slow client delays the others by up to the I/O
                // timeout.
                Answer(connection);
                close(connection);
            }
        }
    }
}

void SimControlServer::Answer(int connection) {
    std::string request;
    // A peer of another or unknown user gets no reply, and neither does a line that is too long or
    // incomplete in time; the connection just closes.
    if (!SameUser(connection) || !ReadLine(connection, request, kMaxRequest)) {
        return;
    }
    WriteAll(connection, handler_(request) + "\n");
}

// ---- the client ----

SimOutcome WorkSimulatedMouse(const SimOptions& options, std::string_view request) {
    if (options.statePath.empty()) {
        return {SimOutcome::kNoAnswer,
                "the simulated mouse has no state file (set PELMONT_SIM_STATE)"};
    }
    // Binding the name is both the test and the lock. Success means no server listens and no other
    // client is editing, and the socket stays bound to keep servers and clients away until it is
    // closed.
    const std::string name = SimSocketName(options.statePath);
    const auto deadline = std::chrono::steady_clock::now() + kBusyWait;
    int pause = 5;
    for (;;) {
        const int holder = NewSocket();
        if (holder < 0) {
            return {SimOutcome::kNoAnswer, std::strerror(errno)};
        }
        const int error = Bind(holder, name);
        if (error == 0) {
            // Nobody serves the file: work the stored state, holding the name.
            SimOutcome outcome{SimOutcome::kStored, RunOnStoredState(options, request)};
            // The socket is closed only after the request and its flush, so a server that starts
            // meanwhile cannot begin to serve before the stored state is written.
            close(holder);
            return outcome;
        }
        close(holder);
        if (error != EADDRINUSE) {
            return {SimOutcome::kNoAnswer, std::strerror(error)};
        }
        // Connect succeeds only when the holder listens, which means a running program serves the
        // file.
        if (const int fd = Connect(name); fd >= 0) {
            // Only the user's own program is asked: anyone else holding the
            // name could answer anything.
            if (const std::string other = OtherUser(fd); !other.empty()) {
                close(fd);
                return {SimOutcome::kNoAnswer,
                        "the simulated mouse's name is held by " + other + "; not asking it"};
            }
            std::string reply;
            const bool answered =
                WriteAll(fd, std::string(request) + "\n") && ReadLine(fd, reply, kMaxReply);
            close(fd);
            if (answered) {
                return {SimOutcome::kServed, reply};
            }
            return {SimOutcome::kNoAnswer,
                    "the program using " + options.statePath.string() + " did not answer"};
        }
        // Held without serving: another edit of the stored state is under way.
        if (std::chrono::steady_clock::now() >= deadline) {
            return {SimOutcome::kNoAnswer, "the simulated mouse's state file " +
                                               options.statePath.string() + " stays busy"};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        // Between tries the wait grows 5, 10, 20, 40, 80 ms, then stays at 100 ms until the
        // five-second deadline.
        pause = std::min(2 * pause, 100);
    }
}

}  // namespace quillon::pelmont
