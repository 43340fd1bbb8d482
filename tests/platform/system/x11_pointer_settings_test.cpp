#include "platform/system/x11_pointer_settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/launch.h"

extern char** environ;

namespace quillon::sys {
namespace {

// A private X server for the test; it tells its display number once it is ready.
class Xvfb {
  public:
    Xvfb() {
        const std::filesystem::path program = FindProgramOnPath("Xvfb", "/usr/bin:/bin");
        if (program.empty()) {
            return;
        }
        int fds[2];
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
        const int rc =
            ::posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            pid_ = 0;
            ::close(fds[0]);
            return;
        }
        // Blocks until the server has written its display number (or died).
        char buffer[16] = {};
        std::string number;
        ssize_t n = 0;
        while ((n = ::read(fds[0], buffer, sizeof(buffer))) > 0) {
            number.append(buffer, static_cast<std::size_t>(n));
            if (number.find('\n') != std::string::npos) {
                break;
            }
        }
        ::close(fds[0]);
        if (!number.empty() && number.back() == '\n') {
            display_ = ":" + number.substr(0, number.size() - 1);
        }
    }
    ~Xvfb() {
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

// The core acceleration as the server now has it: numerator, denominator, threshold.
std::vector<int> CoreAcceleration(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    std::vector<int> values;
    if (xcb_connection_has_error(c) == 0) {
        xcb_get_pointer_control_reply_t* reply =
            xcb_get_pointer_control_reply(c, xcb_get_pointer_control(c), nullptr);
        if (reply != nullptr) {
            values = {reply->acceleration_numerator, reply->acceleration_denominator,
                      reply->threshold};
            std::free(reply);
        }
    }
    xcb_disconnect(c);
    return values;
}

TEST(X11PointerSettings, TheRealServerTakesCoreAccelerationAndRefusesMissingProperties) {
    Xvfb xvfb;
    ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb (package xvfb) is needed; see install-deps";
    XcbPointerServer server(xvfb.Display());
    std::string error;

    std::vector<X11Pointer> pointers;
    ASSERT_TRUE(server.ListPointers(pointers, error)) << error;
    ASSERT_FALSE(pointers.empty());
    bool sawTestPointer = false;
    for (const X11Pointer& p : pointers) {
        sawTestPointer |= p.name == "Virtual core XTEST pointer";
        EXPECT_FALSE(p.libinputSpeed) << p.name;  // no libinput driver in Xvfb
        EXPECT_FALSE(p.touchpad) << p.name;
    }
    EXPECT_TRUE(sawTestPointer);

    const std::vector<int> defaults = CoreAcceleration(xvfb.Display());
    ASSERT_EQ(defaults.size(), 3u);
    ASSERT_TRUE(server.SetCoreAcceleration(false, error)) << error;
    EXPECT_EQ(CoreAcceleration(xvfb.Display()), (std::vector<int>{1, 1, defaults[2]}));
    ASSERT_TRUE(server.SetCoreAcceleration(true, error)) << error;
    EXPECT_EQ(CoreAcceleration(xvfb.Display()), defaults);

    // A device without the libinput driver's properties refuses them, reported.
    error.clear();
    EXPECT_FALSE(server.SetLibinputSpeed(pointers[0].id, 0.5f, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(server.SetLibinputFlatProfile(pointers[0].id, true, error));
    EXPECT_FALSE(error.empty());
    // The connection survives a refused request.
    EXPECT_TRUE(server.SetCoreAcceleration(false, error)) << error;
}

TEST(X11PointerSettings, NoServerIsReportedNotPretended) {
    for (const char* display : {"", ":4999"}) {
        XcbPointerServer server(display);
        std::string error;
        std::vector<X11Pointer> pointers;
        EXPECT_FALSE(server.ListPointers(pointers, error)) << display;
        EXPECT_FALSE(error.empty()) << display;
        error.clear();
        EXPECT_FALSE(server.SetCoreAcceleration(true, error)) << display;
        EXPECT_FALSE(error.empty()) << display;
    }
}

}  // namespace
}  // namespace quillon::sys
