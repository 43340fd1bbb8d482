#pragma once
// A second local user for one test (tests that need one run as root), removed
// afterwards. The prefix keeps users of tests that run at once apart.

#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace quillon::testing {

inline int RunShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class OtherUser {
  public:
    explicit OtherUser(const std::string& prefix)
        : name_(prefix + std::to_string(::getpid() % 100000)) {
        if (RunShell("useradd -M -N -s /usr/sbin/nologin " + name_ + " 2>/dev/null") == 0) {
            if (const passwd* entry = ::getpwnam(name_.c_str())) {
                uid_ = entry->pw_uid;
                gid_ = entry->pw_gid;
            }
        }
    }
    ~OtherUser() { RunShell("userdel " + name_ + " 2>/dev/null"); }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;
    bool Made() const { return uid_ != 0; }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }

  private:
    std::string name_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

}  // namespace quillon::testing
