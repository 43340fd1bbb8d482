#include "platform/system/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "platform/system/debug_output.h"

namespace quillon::sys {
namespace {

constexpr const char* kLockFileName = "quillon.lock";
constexpr const char* kSocketFileName = "quillon.sock";
// What a later start sends, and the first's answers. A request is one line;
// anything else closes the connection without a post.
constexpr std::string_view kRequest = "quillon show\n";
constexpr std::string_view kPosted = "ok\n";
constexpr std::string_view kRefused = "no\n";
// Connections waiting for their request; a newer one pushes out the oldest, so
// clients that connect and never write can neither block nor pile up.
constexpr std::size_t kMaxPendingClients = 8;

std::string Describe(const char* what, const std::filesystem::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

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

// The folder exists (made 0700 when missing), is a directory of ours, and no
// one else may add or replace files in it.
std::string CheckFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Describe("cannot create", folder, errno);
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return Describe("cannot inspect", folder, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder.string() + ": not a directory";
    }
    if (info.st_uid != ::geteuid()) {
        return folder.string() + ": owned by another user";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return folder.string() + ": others may write to it";
    }
    return {};
}

// The first's one-line answer; empty when none comes within `timeoutMs`.
std::string ReadAnswer(int fd, int timeoutMs) {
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

}  // namespace

std::filesystem::path DefaultInstanceFolder(std::string_view runtimeDir, uid_t uid) {
    if (!runtimeDir.empty() && runtimeDir.front() == '/') {
        return std::filesystem::path(runtimeDir);
    }
    return std::filesystem::path("/tmp") / ("quillon-" + std::to_string(uid));
}

// The first's side: a thread that sleeps in poll() on the listening socket, a
// stop event and the connections waiting for their request.
class SingleInstance::Listener {
  public:
    Listener(int listenFd, int stopFd, WindowHandle window, std::uint32_t message)
        : listenFd_(listenFd), stopFd_(stopFd), window_(window), message_(message) {
        thread_ = std::thread([this] { Run(); });
    }

    ~Listener() {
        const std::uint64_t one = 1;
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
    };

    void Run() {
        std::vector<pollfd> fds;
        while (true) {
            fds.clear();
            fds.push_back({stopFd_, POLLIN, 0});
            fds.push_back({listenFd_, POLLIN, 0});
            for (const Client& client : clients_) {
                fds.push_back({client.fd, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                DebugTrace("single instance: poll failed: %s\r\n", std::strerror(errno));
                return;
            }
            if (fds[0].revents != 0) {
                return;
            }
            // Serve the waiting clients first: accepting may push out the oldest.
            for (std::size_t i = fds.size(); i-- > 2;) {
                if (fds[i].revents != 0 && !Serve(clients_[i - 2])) {
                    CloseFd(clients_[i - 2].fd);
                    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i - 2));
                }
            }
            if (fds[1].revents != 0) {
                Accept();
            }
        }
    }

    void Accept() {
        while (true) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                return;  // EAGAIN: all taken; other errors concern that one client only
            }
            if (clients_.size() == kMaxPendingClients) {
                CloseFd(clients_.front().fd);
                clients_.pop_front();
            }
            clients_.push_back(Client{fd, {}});
        }
    }

    // Reads what the client has sent; false when its connection is done with
    // (answered, malformed, closed or failed).
    bool Serve(Client& client) {
        char buffer[64];
        const ssize_t n = ::recv(client.fd, buffer, sizeof(buffer), 0);
        if (n < 0) {
            return errno == EAGAIN || errno == EINTR;
        }
        if (n == 0) {
            return false;
        }
        client.received.append(buffer, static_cast<std::size_t>(n));
        if (client.received.size() < kRequest.size()) {
            return kRequest.starts_with(client.received);
        }
        if (client.received != kRequest) {
            DebugTrace("single instance: malformed request ignored\r\n");
            return false;
        }
        const bool posted = PostMessage(window_, message_, 0, 0);
        const std::string_view answer = posted ? kPosted : kRefused;
        // The answer fits any socket buffer; a client that has gone misses it.
        (void)::send(client.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return false;
    }

    int listenFd_;
    int stopFd_;
    const WindowHandle window_;
    const std::uint32_t message_;
    std::deque<Client> clients_;
    std::thread thread_;
};

SingleInstance::SingleInstance(const std::filesystem::path& folder) {
    TakeLock(folder);
}

void SingleInstance::TakeLock(const std::filesystem::path& folder) {
    error_ = CheckFolder(folder);
    if (!error_.empty()) {
        return;
    }
    const std::filesystem::path lockPath = folder / kLockFileName;
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        error_ = Describe("cannot open", lockPath, errno);
        return;
    }
    socketPath_ = folder / kSocketFileName;
    int rc = 0;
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
        CloseFd(lockFd_);
        return;
    }
    error_ = Describe("cannot lock", lockPath, errno);
    CloseFd(lockFd_);
}

SingleInstance::~SingleInstance() {
    listener_.reset();
    if (role_ == Role::First) {
        ::unlink(socketPath_.c_str());
    }
    CloseFd(lockFd_);
}

bool SingleInstance::Listen(WindowHandle window, std::uint32_t message) {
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
    if (listenFd < 0 || stopFd < 0) {
        error_ = std::string("cannot make the listener: ") + std::strerror(errno);
        CloseFd(listenFd);
        CloseFd(stopFd);
        return false;
    }
    ::unlink(socketPath_.c_str());
    if (::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(socketPath_.c_str(), 0600) != 0 ||
        ::listen(listenFd, static_cast<int>(kMaxPendingClients)) != 0) {
        error_ = Describe("cannot listen on", socketPath_, errno);
        ::unlink(socketPath_.c_str());
        CloseFd(listenFd);
        CloseFd(stopFd);
        return false;
    }
    listener_ = std::make_unique<Listener>(listenFd, stopFd, window, message);
    return true;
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
    // Non-blocking, so a first with a full backlog cannot hold this start.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = std::string("cannot make a socket: ") + std::strerror(errno);
        return false;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // ENOENT / ECONNREFUSED: the first has no window yet (or is ending).
        error_ = Describe("no listener at", socketPath_, errno);
        CloseFd(fd);
        return false;
    }
    if (::send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(kRequest.size())) {
        error_ = Describe("cannot send to", socketPath_, errno);
        CloseFd(fd);
        return false;
    }
    const std::string answer = ReadAnswer(fd, timeoutMs);
    CloseFd(fd);
    if (answer == kPosted) {
        return true;
    }
    error_ = answer == kRefused ? "the first instance has no window to show"
                                : "no answer from the first instance";
    return false;
}

}  // namespace quillon::sys
