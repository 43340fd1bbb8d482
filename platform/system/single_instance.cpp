/*
 * Keeps one program per user and carries requests to it. A start takes an flock on a lock file in
 * a folder it has checked: the holder becomes First, a start that finds the lock taken becomes
 * Second, and any other outcome is Failed. Once its window exists, the First calls Listen, which
 * starts a Listener thread that polls a Unix socket, a stop eventfd and the Mailbox's eventfd. A
 * "show" request posts a window message directly; other verbs go through the Mailbox to the UI
 * thread, which drains them with TakeCommands and replies with Answer. NotifyFirst and
 * SendInstanceRequest connect, send one request line and read one answer line.
 */
#include "platform/system/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/system/debug_output.h"
#include "platform/system/text_encoding.h"

namespace quillon::sys {
namespace {

constexpr const char* kLockFileName = "quillon.lock";
constexpr const char* kSocketFileName = "quillon.sock";
// What a later start sends, and the first's answers. A request is one line;
// anything else closes the connection without a post.
constexpr std::string_view kRequest = "quillon show\n";
constexpr std::string_view kRequestPrefix = "quillon ";
constexpr std::string_view kPosted = "ok\n";
constexpr std::string_view kRefused = "no\n";
// The longest request line: the prefix, the longest verb, a space, the
// argument and the newline.
constexpr std::size_t kMaxRequestBytes = 8 + 6 + 1 + kMaxCommandArgument + 1;
// The longest answer text a client reads.
constexpr std::size_t kMaxAnswerBytes = 1024;
// Connections waiting for their request; a newer one pushes out the oldest, so
// clients that connect and never write can neither block nor pile up.
constexpr std::size_t kMaxPendingClients = 8;

// Builds error texts of the form "cannot open PATH: " followed by the strerror text for `error`.
std::string Describe(const char* what, const std::filesystem::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// Setting the descriptor to -1 after closing makes a second call on the same variable do nothing.
void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The path must be shorter than sun_path so the copy, which includes the terminating NUL, fits; a
// longer path is refused rather than cut.
bool FillAddress(const std::filesystem::path& path, sockaddr_un& address) {
    const std::string text = path.string();
    if (text.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Makes `folder` and its missing parents, each 0700.
std::string MakeFolder(const std::filesystem::path& folder) {
    // EEXIST counts as success even when the name is not a directory; CheckFolder catches that
    // afterwards with lstat.
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
        return {};
    }
    // Only a missing parent is repaired; any other error, or ENOENT at the root where
    // parent_path() equals the path itself, ends the recursion with a message.
    if (errno != ENOENT || folder.parent_path() == folder) {
        return Describe("cannot create", folder, errno);
    }
    // Parents are created first, then this level is retried; EEXIST on the retry covers another
    // process creating it in between.
    if (std::string why = MakeFolder(folder.parent_path()); !why.empty()) {
        return why;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Describe("cannot create", folder, errno);
    }
    return {};
}

// The folder exists (made 0700 when missing), is a directory of ours, and no
// one else may add or replace files in it.
std::string CheckFolder(const std::filesystem::path& folder) {
    // DefaultInstanceFolder returns an empty path when no variable holds an absolute path, and
    // that path ends up here.
    if (folder.empty()) {
        return "no folder for the lock: XDG_RUNTIME_DIR, XDG_STATE_HOME and HOME are unset";
    }
    if (std::string why = MakeFolder(folder); !why.empty()) {
        return why;
    }
    struct stat info {};
    // lstat, not stat, so a symbolic link in the folder's place is reported as not a directory
    // instead of being followed.
    if (::lstat(folder.c_str(), &info) != 0) {
        return Describe("cannot inspect", folder, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder.string() + ": not a directory";
    }
    if (info.st_uid != ::geteuid()) {
        return folder.string() + ": owned by another user";
    }
    // Group or other write permission would let another user replace the lock file or the socket,
    // so such a folder is refused.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return folder.string() + ": others may write to it";
    }
    return {};
}

// The first's one-line answer; empty when none comes within `timeoutMs`.
std::string ReadAnswer(int fd, int timeoutMs) {
    // Collects bytes until the last one read is a newline; a poll timeout, an error, a closed
    // connection, or more than 16 bytes gathered without a newline all give the empty string.
    // `timeoutMs` applies to each wait, not to the whole read.
    std::string answer;
    char buffer[16];
    while (answer.empty() || answer.back() != '\n') {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return {};
        }
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        // EAGAIN can follow a readable poll on this non-blocking socket, and EINTR an interrupted
        // recv; both go back to waiting.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (n <= 0 || answer.size() > sizeof(buffer)) {
            return {};
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer;
}

// Accepts 1 to kMaxCommandArgument bytes with no C0 control byte and no DEL, and only well-formed
// UTF-8.
bool IsCleanArgument(std::string_view argument) {
    if (argument.empty() || argument.size() > kMaxCommandArgument) {
        return false;
    }
    for (char c : argument) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    // The conversion through UTF-16 turns every malformed sequence into U+FFFD, so the round trip
    // equals the input only for well-formed UTF-8; a lone 0xFF byte, for example, comes back as
    // the three bytes of U+FFFD.
    return Utf16ToUtf8(Utf8ToUtf16(argument)) == argument;
}

// A lock file whose lock someone holds: a program runs (or is starting).
bool LockIsHeld(const std::filesystem::path& folder) {
    const std::filesystem::path lockPath = folder / kLockFileName;
    // A read-only open is enough for flock; O_NOFOLLOW refuses a symbolic link, and a missing file
    // has no lock to hold.
    int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    int rc = 0;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    // Only EWOULDBLOCK means another process holds it; success, or any other error, counts as not
    // held.
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    CloseFd(fd);  // releases what this probe took
    return held;
}

// The program's one-line answer, up to `timeoutMs`; empty when none came.
std::string ReadLine(int fd, int timeoutMs) {
    // Works like ReadAnswer but for "ok TEXT" lines. It gives up once more than kMaxAnswerBytes +
    // 8 bytes have gathered without a newline, which leaves room for Answer's longest line: "ok ",
    // 1024 bytes of text and the newline, 1028 bytes.
    std::string line;
    char buffer[256];
    while (line.empty() || line.back() != '\n') {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return {};
        }
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (n <= 0 || line.size() > kMaxAnswerBytes + 8) {
            return {};
        }
        line.append(buffer, static_cast<std::size_t>(n));
    }
    return line;
}

}  // namespace

// Unset variables leave their fields empty.
InstanceEnvironment InstanceEnvironmentFromProcess() {
    InstanceEnvironment env;
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) {
        env.runtimeDir = v;
    }
    if (const char* v = std::getenv("XDG_STATE_HOME")) {
        env.stateHome = v;
    }
    if (const char* v = std::getenv("HOME")) {
        env.home = v;
    }
    return env;
}

std::filesystem::path DefaultInstanceFolder(const InstanceEnvironment& env) {
    // Relative or empty values are skipped, so the choice falls to the next variable.
    const auto absolute = [](const std::string& path) { return !path.empty() && path[0] == '/'; };
    if (absolute(env.runtimeDir)) {
        // The runtime folder is used as it is, with no program subfolder, so the lock and socket
        // names sit directly in it.
        return std::filesystem::path(env.runtimeDir);
    }
    if (absolute(env.stateHome)) {
        return std::filesystem::path(env.stateHome) / "quillon";
    }
    if (absolute(env.home)) {
        // With HOME=/home/u and the other two unset, this gives /home/u/.local/state/quillon.
        return std::filesystem::path(env.home) / ".local" / "state" / "quillon";
    }
    return {};
}

// Requests on their way to the UI thread and answers on their way back.
struct SingleInstance::Mailbox {
    // Guards both queues, which the listener thread and the UI thread both touch.
    std::mutex mutex;
    // Filled by Listener::Queue, drained by TakeCommands.
    std::deque<InstanceCommand> commands;
    // Pairs of request id and finished answer line, filled by Answer and swapped out by
    // DeliverAnswers.
    std::vector<std::pair<std::uint64_t, std::string>> answers;
    int wakeFd = -1;  // the listener's: answers are waiting

    // The mailbox is shared by SingleInstance and the Listener, so the eventfd is closed only when
    // the last of them releases it.
    ~Mailbox() { CloseFd(wakeFd); }
};

// The first's side: a thread that sleeps in poll() on the listening socket, a
// stop event, the answers' event and the connections waiting for their
// request or for the UI thread's answer.
class SingleInstance::Listener {
  public:
    Listener(int listenFd, int stopFd, WindowHandle window, std::uint32_t message,
             std::uint32_t commandMessage, std::shared_ptr<Mailbox> mailbox)
        : listenFd_(listenFd),
          stopFd_(stopFd),
          window_(window),
          message_(message),
          commandMessage_(commandMessage),
          mailbox_(std::move(mailbox)) {
        // Started in the body, after every member that Run reads has been initialised.
        thread_ = std::thread([this] { Run(); });
    }

    ~Listener() {
        const std::uint64_t one = 1;
        // Bumping the stop eventfd wakes Run's poll, which returns on fds[0]; the descriptors are
        // closed only after the join, so the thread never polls a closed one.
        while (::write(stopFd_, &one, sizeof(one)) < 0 && errno == EINTR) {
        }
        thread_.join();
        for (Client& client : clients_) {
            CloseFd(client.fd);
        }
        CloseFd(listenFd_);
        CloseFd(stopFd_);
    }

  private:
    struct Client {
        int fd = -1;
        std::string received;
        // Zero means no request is pending; Queue sets it from lastId_, which is pre-incremented
        // from 0, so a real id is never zero.
        std::uint64_t awaiting = 0;  // the request's id while the UI thread answers
    };

    void Run() {
        std::vector<pollfd> fds;
        while (true) {
            fds.clear();
            // The first kFixedFds entries are always stop, listen and wake, in this order; client
            // i sits at index i + kFixedFds.
            fds.push_back({stopFd_, POLLIN, 0});
            fds.push_back({listenFd_, POLLIN, 0});
            fds.push_back({mailbox_->wakeFd, POLLIN, 0});
            for (const Client& client : clients_) {
                fds.push_back({client.fd, POLLIN, 0});
            }
            // A timeout of -1 lets the thread sleep until one of the descriptors is ready.
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                DebugTrace("single instance: poll failed: %s\r\n", std::strerror(errno));
                return;
            }
            // A stop request wins over any other readiness.
            if (fds[0].revents != 0) {
                return;
            }
            // Serve the waiting clients first: accepting may push out the oldest.
            for (std::size_t i = fds.size(); i-- > kFixedFds;) {
                // Walking backwards keeps the indexes still to be visited valid when Drop erases
                // an entry. revents also reports hang-up and error, which Serve then sees as an
                // empty or failed recv.
                if (fds[i].revents != 0 && !Serve(clients_[i - kFixedFds])) {
                    Drop(i - kFixedFds);
                }
            }
            if (fds[2].revents != 0) {
                DeliverAnswers();
            }
            if (fds[1].revents != 0) {
                Accept();
            }
        }
    }

    // Erasing from the deque shifts later clients down by one, which is why Run walks from the
    // end.
    void Drop(std::size_t index) {
        CloseFd(clients_[index].fd);
        clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // Accepts every pending connection until accept4 fails. The new sockets are non-blocking, so
    // the single recv in Serve never waits.
    void Accept() {
        while (true) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                return;  // EAGAIN: all taken; other errors concern that one client only
            }
            // With 8 clients held, the oldest is closed to make room; a client waiting for a UI
            // answer can be pushed out too, and its answer is then discarded by DeliverAnswers.
            if (clients_.size() == kMaxPendingClients) {
                CloseFd(clients_.front().fd);
                clients_.pop_front();
            }
            clients_.push_back(Client{fd, {}, 0});
        }
    }

    // Reads what the client has sent; false when its connection is done with
    // (answered, malformed, closed or failed).
    bool Serve(Client& client) {
        char buffer[512];
        const ssize_t n = ::recv(client.fd, buffer, sizeof(buffer), 0);
        if (n < 0) {
            // EAGAIN or EINTR keeps the connection; other errors drop it.
            return errno == EAGAIN || errno == EINTR;
        }
        if (n == 0 || client.awaiting != 0) {
            return false;  // gone, or more than one request
        }
        client.received.append(buffer, static_cast<std::size_t>(n));
        const std::size_t newline = client.received.find('\n');
        if (newline == std::string::npos) {
            // Still coming: only as long as it can become a request.
            const std::size_t common = std::min(client.received.size(), kRequestPrefix.size());
            // For example, "quil" so far matches the first 4 bytes of the prefix and keeps
            // waiting, while "hello" fails at once; a line that reaches 4112 bytes without a
            // newline is dropped too.
            return client.received.size() < kMaxRequestBytes &&
                   client.received.compare(0, common, kRequestPrefix, 0, common) == 0;
        }
        std::optional<InstanceCommand> command;
        // Bytes after the newline make the request malformed, so a buffer is parsed only when it
        // ends exactly at its first newline.
        if (newline + 1 == client.received.size()) {
            command = ParseInstanceRequest(std::string_view(client.received).substr(0, newline));
        }
        if (!command) {
            DebugTrace("single instance: malformed request ignored\r\n");
            return false;
        }
        if (command->verb == "show") {
            // "show" is answered at once from this thread: "ok" when the message was posted, "no"
            // when PostMessage failed.
            const bool posted = PostMessage(window_, message_, 0, 0);
            Send(client, posted ? kPosted : kRefused);
            return false;
        }
        return Queue(client, std::move(*command));
    }

    // Hands a command to the UI thread; true while the client waits for it.
    bool Queue(Client& client, InstanceCommand command) {
        // Listen without a command message leaves this zero, so every verb but "show" is refused.
        if (commandMessage_ == 0) {
            Send(client, kRefused);
            return false;
        }
        command.id = ++lastId_;
        {
            const std::lock_guard lock(mailbox_->mutex);
            mailbox_->commands.push_back(command);
        }
        // The command is queued before the post so the UI thread finds it when the message
        // arrives; if the post fails, the same command, matched including its id, is taken back
        // out.
        if (!PostMessage(window_, commandMessage_, 0, 0)) {
            const std::lock_guard lock(mailbox_->mutex);
            std::erase(mailbox_->commands, command);
            Send(client, kRefused);
            return false;
        }
        client.awaiting = command.id;
        return true;
    }

    void DeliverAnswers() {
        std::uint64_t count = 0;
        (void)::read(mailbox_->wakeFd, &count, sizeof count);
        std::vector<std::pair<std::uint64_t, std::string>> answers;
        {
            const std::lock_guard lock(mailbox_->mutex);
            // Swapping under the lock keeps it held briefly; the sends happen outside it.
            answers.swap(mailbox_->answers);
        }
        // An answer whose client has already been dropped finds no match and is discarded.
        for (const auto& [id, line] : answers) {
            for (std::size_t i = 0; i < clients_.size(); ++i) {
                if (clients_[i].awaiting == id) {
                    Send(clients_[i], line);
                    // Each connection carries one request and one answer, so it is closed right
                    // after the send.
                    Drop(i);
                    break;
                }
            }
        }
    }

    static void Send(const Client& client, std::string_view answer) {
        // The answer fits any socket buffer; a client that has gone misses it.
        (void)::send(client.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    // Stop, listen and wake occupy the first three poll slots.
    static constexpr std::size_t kFixedFds = 3;
    int listenFd_;
    int stopFd_;
    const WindowHandle window_;
    const std::uint32_t message_;
    const std::uint32_t commandMessage_;
    std::shared_ptr<Mailbox> mailbox_;
    std::deque<Client> clients_;
    std::uint64_t lastId_ = 0;
    std::thread thread_;
};

SingleInstance::SingleInstance(const std::filesystem::path& folder) {
    TakeLock(folder);
}

void SingleInstance::TakeLock(const std::filesystem::path& folder) {
    // role_ starts as Failed, so every early return below leaves it Failed with error_ saying why.
    error_ = CheckFolder(folder);
    if (!error_.empty()) {
        return;
    }
    const std::filesystem::path lockPath = folder / kLockFileName;
    // O_NOFOLLOW refuses a symbolic link put in the lock's place. The file is created 0600 and
    // left on disk, because only the lock on it decides who is first.
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        error_ = Describe("cannot open", lockPath, errno);
        return;
    }
    socketPath_ = folder / kSocketFileName;
    int rc = 0;
    // LOCK_NB makes the attempt fail at once with EWOULDBLOCK instead of waiting for the holder;
    // only EINTR is retried.
    while ((rc = ::flock(lockFd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc == 0) {
        role_ = Role::First;
        // A socket file now can only be a crashed predecessor's.
        ::unlink(socketPath_.c_str());
        return;
    }
    if (errno == EWOULDBLOCK) {
        role_ = Role::Second;
        // A second start does not keep the lock file open; it only needs socketPath_ to reach the
        // first.
        CloseFd(lockFd_);
        return;
    }
    error_ = Describe("cannot lock", lockPath, errno);
    CloseFd(lockFd_);
}

SingleInstance::~SingleInstance() {
    // Resetting joins the listener thread before the socket file is removed, so no connection is
    // accepted after the file is gone.
    listener_.reset();
    if (role_ == Role::First) {
        ::unlink(socketPath_.c_str());
    }
    CloseFd(lockFd_);
}

bool SingleInstance::Listen(WindowHandle window, std::uint32_t message) {
    return Listen(window, message, 0);
}

bool SingleInstance::Listen(WindowHandle window, std::uint32_t message,
                            std::uint32_t commandMessage) {
    // Listen is refused for the Second and Failed roles, and for a second call as First.
    if (role_ != Role::First || listener_ != nullptr) {
        error_ = role_ != Role::First ? "not the first instance" : "already listening";
        return false;
    }
    sockaddr_un address{};
    if (!FillAddress(socketPath_, address)) {
        error_ = socketPath_.string() + ": path too long for a local socket";
        return false;
    }
    int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    auto mailbox = std::make_shared<Mailbox>();
    mailbox->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // On failure, the local mailbox goes out of scope and its destructor closes the wake eventfd;
    // the two plain descriptors are closed here.
    if (listenFd < 0 || stopFd < 0 || mailbox->wakeFd < 0) {
        error_ = std::string("cannot make the listener: ") + std::strerror(errno);
        CloseFd(listenFd);
        CloseFd(stopFd);
        return false;
    }
    ::unlink(socketPath_.c_str());
    // The old path is unlinked just before because bind fails on an existing file. chmod then
    // limits the socket to its owner, and the backlog equals kMaxPendingClients.
    if (::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(socketPath_.c_str(), 0600) != 0 ||
        ::listen(listenFd, static_cast<int>(kMaxPendingClients)) != 0) {
        error_ = Describe("cannot listen on", socketPath_, errno);
        ::unlink(socketPath_.c_str());
        CloseFd(listenFd);
        CloseFd(stopFd);
        return false;
    }
    // mailbox_ is set only once the socket listens, so TakeCommands and Answer do nothing before
    // that.
    mailbox_ = mailbox;
    listener_ =
        std::make_unique<Listener>(listenFd, stopFd, window, message, commandMessage, mailbox);
    return true;
}

std::vector<InstanceCommand> SingleInstance::TakeCommands() {
    if (!mailbox_) {
        return {};
    }
    const std::lock_guard lock(mailbox_->mutex);
    // Copies in queue order, oldest first, and empties the queue so each command is handed out
    // once.
    std::vector<InstanceCommand> commands(mailbox_->commands.begin(), mailbox_->commands.end());
    mailbox_->commands.clear();
    return commands;
}

void SingleInstance::Answer(std::uint64_t id, bool ok, std::string_view text) {
    if (!mailbox_) {
        return;
    }
    // The line starts with "ok" or "no"; any text, cut to kMaxAnswerBytes bytes, follows after one
    // space.
    std::string line = ok ? "ok" : "no";
    if (!text.empty()) {
        line += ' ';
        line += text.substr(0, kMaxAnswerBytes);
    }
    // From index 2 on, bytes below 0x20, line breaks included, become spaces, so the newline
    // appended next is the only one; ok with "a\nb" gives "ok a b\n".
    for (std::size_t i = 2; i < line.size(); ++i) {
        if (static_cast<unsigned char>(line[i]) < 0x20) {
            line[i] = ' ';
        }
    }
    line += '\n';
    {
        const std::lock_guard lock(mailbox_->mutex);
        mailbox_->answers.emplace_back(id, std::move(line));
    }
    const std::uint64_t one = 1;
    // Each write adds one to the eventfd counter and wakes the listener's poll; DeliverAnswers
    // reads the total at once.
    while (::write(mailbox_->wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool SingleInstance::NotifyFirst(int timeoutMs) {
    if (role_ != Role::Second) {
        error_ = "not a second instance";
        return false;
    }
    sockaddr_un address{};
    if (!FillAddress(socketPath_, address)) {
        error_ = socketPath_.string() + ": path too long for a local socket";
        return false;
    }
    // A first that holds the lock but does not listen yet is still starting
    // (an autostart, a double click): this start waits for it, within the
    // time given, rather than being lost.
    constexpr auto kRetry = std::chrono::milliseconds(20);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    int fd = -1;
    for (;;) {
        // Non-blocking, so a first with a full backlog cannot hold this start.
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error_ = std::string("cannot make a socket: ") + std::strerror(errno);
            return false;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            break;
        const int error = errno;
        CloseFd(fd);
        // ENOENT / ECONNREFUSED: the first has no window yet (or is ending).
        if ((error != ENOENT && error != ECONNREFUSED) ||
            std::chrono::steady_clock::now() + kRetry > deadline) {
            error_ = Describe("no listener at", socketPath_, error);
            return false;
        }
        std::this_thread::sleep_for(kRetry);
    }
    // The 13-byte request goes out in one send; a short or failed send is a failure.
    if (::send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(kRequest.size())) {
        error_ = Describe("cannot send to", socketPath_, errno);
        CloseFd(fd);
        return false;
    }
    // Reading the answer gets its own `timeoutMs` per wait, on top of the time spent connecting.
    const std::string answer = ReadAnswer(fd, timeoutMs);
    CloseFd(fd);
    // Only the exact bytes "ok\n" count as success.
    if (answer == kPosted) {
        return true;
    }
    error_ = answer == kRefused ? "the first instance has no window to show"
                                : "no answer from the first instance";
    return false;
}

}  // namespace quillon::sys

namespace quillon::sys {

std::optional<InstanceCommand> ParseInstanceRequest(std::string_view line) {
    if (!line.starts_with(kRequestPrefix)) {
        return std::nullopt;
    }
    line.remove_prefix(kRequestPrefix.size());
    // These three verbs take no argument; "quillon show x" or "quillon rules " matches neither
    // them nor the loop below and gives nullopt.
    if (line == "show" || line == "rules" || line == "where") {
        // The id stays 0 here; Listener::Queue assigns the real one.
        return InstanceCommand{0, std::string(line), {}};
    }
    for (std::string_view verb : {std::string_view("use"), std::string_view("import")}) {
        // The verb must be followed by a space and at least one more byte: "use" or "use " alone
        // is refused, and "user x" fails the space test.
        if (line.size() <= verb.size() + 1 || !line.starts_with(verb) || line[verb.size()] != ' ') {
            continue;
        }
        const std::string_view argument = line.substr(verb.size() + 1);
        // A bad argument returns nullopt at once instead of trying the other verb; an import path
        // must also start with '/'.
        if (!IsCleanArgument(argument) || (verb == "import" && argument.front() != '/')) {
            return std::nullopt;
        }
        return InstanceCommand{0, std::string(verb), std::string(argument)};
    }
    return std::nullopt;
}

InstanceReply SendInstanceRequest(const std::filesystem::path& folder, std::string_view verb,
                                  std::string_view argument, int timeoutMs) {
    InstanceReply reply;
    std::string request = std::string(kRequestPrefix) + std::string(verb);
    if (!argument.empty()) {
        request += ' ';
        request += argument;
    }
    // The request is checked with the same parser the listener uses, so a line the program would
    // close unanswered is never sent.
    if (!ParseInstanceRequest(request)) {
        reply.error = "not a request the program takes";
        return reply;
    }
    request += '\n';
    std::error_code ec;
    // With no folder there is no lock anyone could hold, so the caller does the work itself.
    if (!std::filesystem::is_directory(folder, ec)) {
        reply.status = InstanceReply::Status::kNotRunning;
        return reply;
    }
    // This ensures the socket about to be used lies in a folder owned by this user that nobody
    // else may write to.
    if (std::string why = CheckFolder(folder); !why.empty()) {
        reply.error = why;
        return reply;
    }
    sockaddr_un address{};
    if (!FillAddress(folder / kSocketFileName, address)) {
        // No program can listen there: one that runs cannot be reached.
        if (LockIsHeld(folder)) {
            reply.error =
                (folder / kSocketFileName).string() + ": path too long for a local socket";
        } else {
            reply.status = InstanceReply::Status::kNotRunning;
        }
        return reply;
    }
    // A program that holds the lock but does not listen yet is starting: it
    // gets the time given to answer.
    constexpr int kRetryMs = 20;
    for (int waited = 0;; waited += kRetryMs) {
        // This socket blocks, unlike NotifyFirst's, so connect may wait while the listener's
        // backlog is full.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            reply.error = std::string("cannot make a socket: ") + std::strerror(errno);
            return reply;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            // CloseFd takes its argument by reference, so the const descriptor is copied into a
            // variable it can reset.
            int sendFd = fd;
            const bool sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                              static_cast<ssize_t>(request.size());
            const std::string line = sent ? ReadLine(fd, timeoutMs) : std::string();
            CloseFd(sendFd);
            // Accepted lines are "ok\n", "no\n", or "ok"/"no" followed by a space, text and the
            // newline; for "ok done\n" (8 bytes) the text is substr(3, 4), "done".
            if (line.size() < 3 || (!line.starts_with("ok") && !line.starts_with("no")) ||
                (line.size() > 3 && line[2] != ' ')) {
                reply.error = "no answer from the running program";
                return reply;
            }
            reply.status = InstanceReply::Status::kAnswered;
            reply.ok = line.starts_with("ok");
            reply.text = line.size() > 3 ? line.substr(3, line.size() - 4) : std::string();
            return reply;
        }
        int closing = fd;
        CloseFd(closing);
        // A failed connect with the lock free means no program is running, or the last one has
        // ended.
        if (!LockIsHeld(folder)) {
            reply.status = InstanceReply::Status::kNotRunning;
            return reply;
        }
        // waited counts 20 ms sleeps, not real time; with timeoutMs 100, connects are tried at
        // waited 0, 20, …, 100, six in all.
        if (waited >= timeoutMs) {
            reply.error = "the running program does not listen (is it still starting?)";
            return reply;
        }
        ::usleep(kRetryMs * 1000);
    }
}

}  // namespace quillon::sys
