/*
 * Turns SIGTERM, SIGINT and SIGHUP into a quit message for one thread. Only one object at a time
 * can own the global pipe slot. Its handler writes the signal number as one byte to the pipe, and
 * the watcher thread posts kQuitMessage on the first byte. The destructor restores the earlier
 * handlers, clears the slot and writes a 0 byte to end the watcher before the pipe closes.
 */
#include "platform/system/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/system/debug_output.h"

namespace quillon::sys {
namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
// The handlers' way out: the write end of the live object's pipe.
std::atomic<int> g_signalPipe{-1};
struct sigaction g_previous[kSignals.size()];

// Only write is called here. errno is saved and restored so that the interrupted code sees its own
// value.
void OnSignal(int signal) {
    const int saved = errno;
    const int fd = g_signalPipe.load();
    if (fd >= 0) {
        // Signal numbers are at least 1, which leaves a 0 byte free to mean stop. SIGINT, for
        // example, sends 2.
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

QuitOnSignals::QuitOnSignals(ThreadId thread) {
    int expected = -1;
    if (::pipe2(pipe_, O_CLOEXEC) != 0) {
        return;
    }
    // The slot only goes from -1 to this pipe, so a second object finds it taken and stays
    // inactive.
    if (!g_signalPipe.compare_exchange_strong(expected, pipe_[1])) {
        DebugTrace("signals: already watched; this one is not\n");
        ::close(pipe_[0]);
        ::close(pipe_[1]);
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    watcher_ = std::thread([this, thread] { Watch(thread); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
    active_ = true;
}

QuitOnSignals::~QuitOnSignals() {
    if (!active_) {
        return;
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    g_signalPipe.store(-1);
    const unsigned char stop = 0;
    [[maybe_unused]] const ssize_t n = ::write(pipe_[1], &stop, 1);
    watcher_.join();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void QuitOnSignals::Watch(ThreadId thread) {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(pipe_[0], &byte, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of file, a read error or the stop byte ends the thread.
        if (n <= 0 || byte == 0) {
            return;
        }
        // The first request ends the loop; later ones find it ending.
        if (received_.exchange(byte) == 0) {
            DebugTrace("signal %d: closing\n", static_cast<int>(byte));
            PostThreadMessage(thread, kQuitMessage, 0, 0);
        }
    }
}

}  // namespace quillon::sys
