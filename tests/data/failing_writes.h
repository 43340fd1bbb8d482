#pragma once
// A disk that fills up, for the test binary that includes this header (in one
// of its files only): while armed, every write(2) the program makes to a file
// in the chosen folder fails with the chosen error, as on a full file system.
// Writes anywhere else, and all writes while disarmed, go through.

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>

namespace quillon::testing {

struct FailingWritesState {
    std::atomic<bool> armed{false};
    std::mutex mutex;
    std::string folder;  // canonical, ends with '/'
    int error = ENOSPC;
};

inline FailingWritesState& FailingWrites() {
    static FailingWritesState state;
    return state;
}

// Fails the writes into `folder` (which must exist) for its lifetime.
class FullDisk {
  public:
    explicit FullDisk(const std::filesystem::path& folder, int error = ENOSPC) {
        FailingWritesState& s = FailingWrites();
        std::lock_guard lock(s.mutex);
        s.folder = std::filesystem::canonical(folder).string() + "/";
        s.error = error;
        s.armed = true;
    }
    ~FullDisk() { FailingWrites().armed = false; }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

}  // namespace quillon::testing

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    quillon::testing::FailingWritesState& s = quillon::testing::FailingWrites();
    if (s.armed.load()) {
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0) {
            std::lock_guard lock(s.mutex);
            if (std::string_view(target, static_cast<std::size_t>(n)).starts_with(s.folder)) {
                errno = s.error;
                return -1;
            }
        }
    }
    return static_cast<ssize_t>(::syscall(SYS_write, fd, data, size));
}
