#include "platform/system/launch.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace quillon::sys {

LaunchResult LaunchDetached(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments) {
    LaunchResult result;
    const std::string path = program.string();
    if (::access(path.c_str(), X_OK) != 0) {
        result.error = errno;
        result.message = path + ": " + std::strerror(result.error);
        return result;
    }

    std::vector<std::string> args;
    args.reserve(arguments.size() + 1);
    args.push_back(path);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    ::posix_spawnattr_init(&attr);
    // A session of its own: the child outlives us and our terminal.
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
    ::posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        result.error = rc;
        result.message = path + ": " + std::strerror(rc);
        return result;
    }
    // Reap the child whenever it ends so it never lingers as a zombie while we run.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    result.started = true;
    return result;
}

}  // namespace quillon::sys
