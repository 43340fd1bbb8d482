#pragma once
// Tovrin.so loaded with dlopen as the program loads it, a window of the test
// thread to post to, and a private X server for the X11 source.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/input_hook/tovrin.h"
#include "platform/system/clock.h"
#include "platform/system/launch.h"
#include "platform/system/messages.h"

extern char** environ;

namespace quillon::tovrin::testing {

// Threads of this process now.
inline int ThreadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            count += entry->d_name[0] != '.';
        }
        closedir(dir);
    }
    return count;
}

// Sets or clears environment variables for a test, and puts them back.
class ScopedEnvironment {
  public:
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had) {
                setenv(it->name.c_str(), it->value.c_str(), 1);
            } else {
                unsetenv(it->name.c_str());
            }
        }
    }
    // nullptr clears.
    void Set(const char* name, const char* value) {
        const char* old = getenv(name);
        saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

  private:
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    std::vector<Saved> saved_;
};

class TovrinLibrary {
  public:
    TovrinLibrary() { Load(); }
    ~TovrinLibrary() { Unload(); }

    void Load() {
        lib_ = dlopen(TOVRIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
#define BIND(name) name = Bind<decltype(&::name)>(#name)
        BIND(installhook);
        BIND(removehook);
        BIND(enablehook);
        BIND(installmousehook);
        BIND(removemousehook);
        BIND(enablemousehook);
        BIND(MouseMoveHook);
        BIND(Tovrin_Source);
        BIND(Tovrin_Capture);
        BIND(Tovrin_LastError);
        BIND(Tovrin_FeedKey);
        BIND(Tovrin_FeedButton);
        BIND(Tovrin_FeedWheel);
        BIND(Tovrin_ScriptEvent);
#undef BIND
    }

    // Unloads and checks that the library is really gone.
    void Unload() {
        if (lib_ == nullptr) {
            return;
        }
        ASSERT_EQ(dlclose(lib_), 0);
        lib_ = nullptr;
        void* still = dlopen(TOVRIN_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still, nullptr);
        if (still != nullptr) {
            dlclose(still);
        }
    }

    decltype(&::installhook) installhook = nullptr;
    decltype(&::removehook) removehook = nullptr;
    decltype(&::enablehook) enablehook = nullptr;
    decltype(&::installmousehook) installmousehook = nullptr;
    decltype(&::removemousehook) removemousehook = nullptr;
    decltype(&::enablemousehook) enablemousehook = nullptr;
    decltype(&::MouseMoveHook) MouseMoveHook = nullptr;
    decltype(&::Tovrin_Source) Tovrin_Source = nullptr;
    decltype(&::Tovrin_Capture) Tovrin_Capture = nullptr;
    decltype(&::Tovrin_LastError) Tovrin_LastError = nullptr;
    decltype(&::Tovrin_FeedKey) Tovrin_FeedKey = nullptr;
    decltype(&::Tovrin_FeedButton) Tovrin_FeedButton = nullptr;
    decltype(&::Tovrin_FeedWheel) Tovrin_FeedWheel = nullptr;
    decltype(&::Tovrin_ScriptEvent) Tovrin_ScriptEvent = nullptr;

  private:
    template <typename F>
    F Bind(const char* name) {
        void* f = dlsym(lib_, name);
        EXPECT_NE(f, nullptr) << name;
        return reinterpret_cast<F>(f);
    }

    void* lib_ = nullptr;
};

// A window of the test thread; what the hook posts to it, in order.
class TestWindow {
  public:
    TestWindow() : handle_(sys::RegisterWindowHandle(queue_)) {}
    ~TestWindow() { sys::UnregisterWindowHandle(handle_); }
    sys::WindowHandle Handle() const { return handle_; }

    // message, wParam, lParam of each posted message.
    using Posted = std::vector<std::vector<long long>>;

    Posted Take() {
        Posted out;
        sys::Message m;
        while (queue_.Peek(m)) {
            out.push_back({m.message, static_cast<long long>(m.wParam), m.lParam});
        }
        return out;
    }

    // Waits for `count` messages from another thread; the bound only keeps a
    // broken capture from hanging the test.
    Posted TakeAtLeast(std::size_t count) {
        Posted out;
        const sys::Millis giveUp = sys::GetClock().Now() + 20000;
        while (out.size() < count && sys::GetClock().Now() < giveUp) {
            queue_.WaitForMessage(giveUp);
            for (auto& m : Take()) {
                out.push_back(m);
            }
        }
        return out;
    }

  private:
    sys::MessageQueue queue_;
    sys::WindowHandle handle_;
};

// A private X server; it tells its display number once it is ready. Empty
// Display() when Xvfb is not installed or would not start. The number is
// picked away from the low ones that other X servers on a shared machine
// take for themselves, since two servers on one number would part the
// typist from the hook.
class Xvfb {
  public:
    Xvfb() {
        const std::filesystem::path program = sys::FindProgramOnPath("Xvfb", "/usr/bin:/bin");
        if (program.empty()) {
            return;
        }
        const unsigned seed =
            static_cast<unsigned>(getpid()) * 7919u + static_cast<unsigned>(time(nullptr));
        for (unsigned attempt = 0; attempt < 10 && display_.empty(); ++attempt) {
            Start(program, ":" + std::to_string(200 + (seed + attempt * 131u) % 700));
        }
    }
    ~Xvfb() { Stop(); }
    const std::string& Display() const { return display_; }

  private:
    void Start(const std::filesystem::path& program, const std::string& display) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args{program.string(), display, "-displayfd", "3",
                                      "-nolisten",      "tcp",   "-screen",    "0",
                                      "64x64x24"};
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            pid_ = 0;
            close(fds[0]);
            return;
        }
        // Blocks until the server has written its number, or has ended (the
        // number was taken).
        char buffer[16] = {};
        std::string number;
        ssize_t n = 0;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
            number.append(buffer, static_cast<std::size_t>(n));
            if (number.find('\n') != std::string::npos) {
                break;
            }
        }
        close(fds[0]);
        if (!number.empty() && number.back() == '\n') {
            display_ = ":" + number.substr(0, number.size() - 1);
        } else {
            Stop();
        }
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = 0;
        }
    }

    pid_t pid_ = 0;
    std::string display_;
};

}  // namespace quillon::tovrin::testing
