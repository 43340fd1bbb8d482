#pragma once
// The simulated mouse worked from another process. The library that opened
// the device monitor on a state file (a running program) serves requests on a
// local socket named after that file; quillonctl sends its requests there, so
// the mouse's events happen in that program. When nobody serves the file,
// quillonctl works the stored state itself, holding the same name meanwhile:
// a program that starts then waits for it before it serves (and re-reads the
// file it loaded too early).
//
// The name is an abstract unix socket ("quillon-sim-UID-HASH", the hash of
// the state file's full path): it leaves no file beside the state and is
// released when its holder exits, however it exits. Only the user's own
// processes are answered, and quillonctl asks only a holder of its own user
// (another user who takes the name first is refused, and a program that
// cannot take the name says so in the debug output).
//
// Requests and replies are one line of text each:
//   press dpi|rate|mode  -> "ok VALUE" (the stage, report interval or button set)
//   unplug | plug        -> "ok"
//   version HIGH LOW     -> "ok"            (decimal, 0-255)
//   reset                -> "ok"
//   flush                -> "ok"            (the state file written now)
//   state                -> "ok HEX"        (the PelmontSimState bytes)
// "fail REASON": the mouse cannot do it now (unplugged, already so);
// "error REASON": not a request.

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/device_library/pelmont.h"
#include "platform/device_library/sim_backend.h"

namespace quillon::pelmont {

// Carries out one request on the mouse and gives the reply line (without the
// line end).
std::string RunSimRequest(SimBackend& sim, std::string_view request);

// The state as hex digits, and back (false, `out` untouched, when the text is
// not exactly one state).
std::string EncodeSimState(const PelmontSimState& state);
bool DecodeSimState(std::string_view hex, PelmontSimState& out);

// The socket name of a state file (without the leading zero byte).
std::string SimSocketName(const std::filesystem::path& statePath);

// Serves a state file's requests on a thread of its own while it holds the
// name. When another process holds it, the thread tries again (soon when an
// edit holds it, now and then when another program serves), so the mouse is
// served once the other is done. `onClaimed` runs on the serving thread each
// time the name is taken, before any request.
class SimControlServer {
  public:
    using Handler = std::function<std::string(std::string_view request)>;

    SimControlServer(std::filesystem::path statePath, Handler handler,
                     std::function<void()> onClaimed);
    ~SimControlServer();  // stops serving and releases the name
    SimControlServer(const SimControlServer&) = delete;
    SimControlServer& operator=(const SimControlServer&) = delete;

    // True while this server holds the name.
    bool Serving() const { return listenFd_.load() >= 0; }

  private:
    enum class Claim { kTaken, kServedElsewhere, kHeld, kFailed };
    Claim TryClaim();
    void Run();
    void Answer(int connection);

    const std::string name_;
    const Handler handler_;
    const std::function<void()> onClaimed_;
    std::atomic<int> listenFd_{-1};
    int stopFd_ = -1;
    bool claimedFirst_ = false;  // taken by the constructor; onClaimed still due
    bool toldHeld_ = false;      // another user's hold of the name was traced
    std::thread thread_;
};

// How one request went.
struct SimOutcome {
    enum Where {
        kServed,   // a running program answered
        kStored,   // nobody serves the file: done on the stored state
        kNoAnswer  // the name is held and nobody answered in time
    };
    Where where = kNoAnswer;
    std::string reply;  // the reply line; for kNoAnswer, what went wrong
};

// Sends the request to the program serving `options.statePath`, or, when none
// does, carries it out on the stored state (loaded, changed and written back
// while the name is held). Waits a few seconds at most for a busy name.
SimOutcome WorkSimulatedMouse(const SimOptions& options, std::string_view request);

}  // namespace quillon::pelmont
