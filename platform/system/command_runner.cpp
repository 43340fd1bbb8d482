/*
 * Runs helper programs with posix_spawn and waits for them, or, in RecordingRunner, only records
 * the argument lists and answers from a list of planned failures. ProcessRunner sends the child's
 * standard input and output to /dev/null and its standard error into an in-memory file, read back
 * only when the run did not succeed, to fill the result's message.
 */
#include "platform/system/command_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillon::sys {
namespace {

constexpr std::size_t kMaxMessage = 1024;

// The pointers point into `strings`, which must stay alive and unchanged until the spawn; the
// trailing nullptr ends the list as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// What the program wrote to standard error, first line(s) only, trimmed.
std::string ReadMessage(int fd) {
    std::string text(kMaxMessage, '\0');
    // Reads from offset 0, because the child's writes moved the shared offset to the end; at most
    // kMaxMessage bytes, and a failed read gives an empty text.
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

ProcessRunner::ProcessRunner(std::vector<std::string> environment)
    : environment_(std::move(environment)) {}

CommandResult ProcessRunner::Run(const std::vector<std::string>& argv) {
    CommandResult result;
    if (argv.empty()) {
        result.message = "no program to run";
        return result;
    }
    // Standard error goes to an anonymous file, not a pipe: a helper that leaves
    // a daemon behind holding it cannot keep us waiting.
    const int errorFd = ::memfd_create("quillon-command-stderr", MFD_CLOEXEC);
    if (errorFd < 0) {
        result.message = std::string("memfd_create: ") + std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, errorFd, 2);

    // Copies, since posix_spawn takes non-const char pointers.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment_;
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    pid_t pid = 0;
    const int rc =
        ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argp.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself rather than setting errno.
    if (rc != 0) {
        result.message = args[0] + ": " + std::strerror(rc);
        ::close(errorFd);
        return result;
    }
    result.ran = true;
    int status = 0;
    // Retries when a signal interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal keeps exitCode -1, so it never counts as succeeded.
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    if (!result.Succeeded()) {
        result.message = ReadMessage(errorFd);
        if (result.message.empty()) {
            result.message = WIFEXITED(status)
                                 ? args[0] + ": exit code " + std::to_string(result.exitCode)
                                 : args[0] + ": ended by a signal";
        }
    }
    ::close(errorFd);
    return result;
}

CommandResult RecordingRunner::Run(const std::vector<std::string>& argv) {
    std::lock_guard lock(mutex_);
    if (argv.empty()) {
        return CommandResult{false, -1, "no program to run"};
    }
    // Recorded before the failure check, so failing commands appear in Commands() too; an empty
    // argv is not recorded.
    commands_.push_back(argv);
    for (const Failure& failure : failures_) {
        // argv[0] is never matched, and the first planned failure in FailWhen order wins.
        if (std::find(argv.begin() + 1, argv.end(), failure.argument) != argv.end()) {
            return CommandResult{true, failure.exitCode, failure.message};
        }
    }
    return CommandResult{true, 0, {}};
}

void RecordingRunner::FailWhen(const std::string& argument, int exitCode,
                               const std::string& message) {
    std::lock_guard lock(mutex_);
    failures_.push_back(Failure{argument, exitCode, message});
}

std::vector<std::vector<std::string>> RecordingRunner::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void RecordingRunner::Clear() {
    std::lock_guard lock(mutex_);
    // Planned failures stay in place.
    commands_.clear();
}

std::vector<std::string> EnvironmentEntries(char** environment) {
    std::vector<std::string> entries;
    // A null block gives no entries.
    for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

}  // namespace quillon::sys
