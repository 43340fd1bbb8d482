/*
 * Starts a program detached and finds one on a PATH-style list. LaunchDetached checks that the
 * file is executable, builds an argv that starts with the path, and spawns the child in a new
 * session. A detached thread then waits for the child. Failures come back in LaunchResult as an
 * errno value and a message, never as an exception.
 */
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
    // Checked before spawning so that a missing or non-executable file is reported with its own
    // errno, such as ENOENT or EACCES, next to the path.
    if (::access(path.c_str(), X_OK) != 0) {
        result.error = errno;
        result.message = path + ": " + std::strerror(result.error);
        return result;
    }

    // The strings are copied so that the char pointers in argv stay valid and writable until
    // posix_spawn returns. argv[0] is the program path and the list ends in nullptr.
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
    // posix_spawn returns the error number itself rather than setting errno.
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

std::filesystem::path FindProgramOnPath(std::string_view name, std::string_view searchPath) {
    if (name.empty() || name.find('/') != std::string_view::npos) {
        return {};
    }
    // Example: "/usr/bin::bin:/opt" checks /usr/bin, skips the empty entry and the relative one,
    // then checks /opt. A trailing ':' just ends the loop.
    while (!searchPath.empty()) {
        const std::size_t colon = searchPath.find(':');
        const std::string_view folder = searchPath.substr(0, colon);
        searchPath =
            colon == std::string_view::npos ? std::string_view{} : searchPath.substr(colon + 1);
        if (folder.empty() || folder.front() != '/') {
            continue;
        }
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code ec;
        // The error_code form makes an unreadable folder count as no match instead of throwing.
        if (std::filesystem::is_regular_file(candidate, ec) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

}  // namespace quillon::sys
