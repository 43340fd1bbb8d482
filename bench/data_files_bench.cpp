// A large profile.bin (zeros, made sparse in a temporary folder so it costs
// no disk): the time and peak memory of loading it as a start does (in a
// process of its own) and of `quillonctl profiles` listing it. Reading is
// bound to be linear in the file and to need about the file's size in memory.
//
//   build/bench/data_files_bench [MB ...]     (default: 100 1000)

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/data_files.h"

extern char** environ;

namespace {

using namespace quillon;
namespace fs = std::filesystem;

struct Cost {
    double seconds = 0;
    double peakMb = 0;
    int status = -1;
};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits for `pid`; its wall time since `start` and its peak resident memory.
Cost Reap(pid_t pid, double start) {
    Cost cost;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    cost.seconds = Now() - start;
    cost.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return cost;
}

// Loads the folder's profile set read-only in a child process.
Cost LoadInChild(const fs::path& folder, std::size_t& count) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {};
    }
    const double start = Now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ProfileSet set;
        LoadProfileSet(
            set, 3335, [](std::string_view) { return std::string("Profile"); }, folder,
            LoadMode::kReadOnly);
        const std::size_t n = set.profiles.size();
        [[maybe_unused]] const ssize_t w = ::write(fds[1], &n, sizeof n);
        ::_exit(0);
    }
    ::close(fds[1]);
    if (::read(fds[0], &count, sizeof count) != static_cast<ssize_t>(sizeof count)) {
        count = 0;
    }
    ::close(fds[0]);
    return Reap(pid, start);
}

#ifdef QUILLON_CTL
// quillonctl --dir FOLDER profiles, its output thrown away.
Cost ListWithCtl(const fs::path& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = QUILLON_CTL;
    const std::string dir = folder.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--dir"),
                    const_cast<char*>(dir.c_str()), const_cast<char*>("profiles"), nullptr};
    pid_t pid = -1;
    const double start = Now();
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return {};
    }
    return Reap(pid, start);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uint64_t> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (sizes.empty()) {
        sizes = {100, 1000};
    }
    std::string pattern = (fs::temp_directory_path() / "quillon-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    std::printf("profile.bin of zeros (sparse), %zu-byte records\n", sizeof(ProfileData));
    for (const std::uint64_t mb : sizes) {
        fs::create_directories(DataFolder(folder));
        const fs::path file = DataFolder(folder) / kProfileFileName;
        fs::remove(file);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(mb << 20)) != 0) {
            std::perror("profile.bin");
            return 1;
        }
        ::close(fd);
        std::size_t count = 0;
        const Cost load = LoadInChild(folder, count);
        std::printf("%6llu MB: load %7.2f s, peak %7.0f MB (%zu profiles)\n",
                    static_cast<unsigned long long>(mb), load.seconds, load.peakMb, count);
#ifdef QUILLON_CTL
        const Cost ctl = ListWithCtl(folder);
        std::printf("          quillonctl profiles %7.2f s, peak %7.0f MB (exit %d)\n", ctl.seconds,
                    ctl.peakMb, ctl.status);
#endif
        std::fflush(stdout);
    }
    fs::remove_all(folder);
    return 0;
}
