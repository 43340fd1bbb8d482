/*
 * Starts Xvfb as a child process and learns its display through -displayfd. The child's fd 3 is
 * the write end of a pipe, and the constructor reads the read end until a newline, turning an
 * answer such as "99\n" into ":99". Every earlier failure leaves display_ empty: no binary found,
 * no pipe, a spawn error, or a server that closes the pipe without a newline. The destructor sends
 * SIGTERM and reaps the child whenever the spawn succeeded.
 */
#pragma once
// A private X server for a test (Xvfb, size 64x64); it tells its display
// number once it is ready. Display() is empty when Xvfb cannot be started.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/launch.h"

extern char** environ;

namespace quillon::sys {

class Xvfb {
  public:
    Xvfb() {
        const std::filesystem::path program = FindProgramOnPath("Xvfb", "/usr/bin:/bin");
        if (program.empty()) {
            return;
        }
        int fds[2];
        // O_CLOEXEC closes both pipe ends in the child at exec. The only exception is the dup2
        // copy on fd 3, which does not inherit the flag.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args{program.string(), "-displayfd", "3",       "-nolisten", "tcp",
                                      "-screen",        "0",          "64x64x24"};
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        // args[0] is the full path found above, and stdout and stderr go to /dev/null. The parent
        // closes its write end right after the spawn. If the server then dies before writing, read
        // returns end of file instead of blocking forever.
        const int rc =
            ::posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            // pid_ is reset so the destructor never signals a process that was not started.
            pid_ = 0;
            ::close(fds[0]);
            return;
        }
        // Blocks until the server has written its display number (or died).
        char buffer[16] = {};
        std::string number;
        ssize_t n = 0;
        // Reads in 16-byte chunks, joining pieces split across reads, and stops at the first
        // newline. For example, "9" followed by "9\n" gives "99\n".
        while ((n = ::read(fds[0], buffer, sizeof(buffer))) > 0) {
            number.append(buffer, static_cast<std::size_t>(n));
            if (number.find('\n') != std::string::npos) {
                break;
            }
        }
        ::close(fds[0]);
        // Only a newline-terminated answer counts. A partial number left by a dying server is
        // ignored and display_ stays empty.
        if (!number.empty() && number.back() == '\n') {
            number.pop_back();
            display_ = ':';
            display_ += number;
        }
    }
    ~Xvfb() {
        // waitpid after SIGTERM reaps the child so it does not linger as a zombie.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    const std::string& Display() const { return display_; }

  private:
    pid_t pid_ = 0;
    std::string display_;
};

}  // namespace quillon::sys
