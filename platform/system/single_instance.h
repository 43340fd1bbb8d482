#pragma once
// One running program per user. The first start holds a lock file for its
// whole life; a later start finds the lock taken, asks the first over a local
// socket to show its window, and ends with exit code 1. No D-Bus needed.
//
// The instance folder holds "quillon.lock" (flock; kept on disk, the lock
// alone decides who is first) and "quillon.sock" (the first's listening
// socket, there only while it listens; a stale one left by a crash is
// replaced). The first starts listening only once its window exists
// (Listen); until then a later start reaches nobody, sends nothing and still
// learns that it is second.
//
// Typical use in the entry point:
//   SingleInstance instance(DefaultInstanceFolder(InstanceEnvironmentFromProcess()));
//   if (instance.GetRole() == SingleInstance::Role::Second) {
//       instance.NotifyFirst(2000);
//       return 1;
//   }
//   if (instance.GetRole() == SingleInstance::Role::Failed) {
//       ... say instance.Error() and end: unguarded, two programs would
//       overwrite each other's saves ...
//   }
//   ... create the main window ...
//   instance.Listen(mainWindowHandle, 1037);
//
// The command line reaches the running program over the same socket
// (quillonctl use, import, rule ...): a request names a verb and its
// argument; the first queues it for the UI thread, posts a message, and sends
// the UI thread's one-line answer back. Only exact requests are taken (see
// ParseInstanceRequest); anything else closes the connection unanswered.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/messages.h"

namespace quillon::sys {

// A request of the command line for the running program.
struct InstanceCommand {
    std::uint64_t id = 0;  // for the answer
    std::string verb;      // "use", "import", "rules", "where"
    std::string argument;  // use: a profile index or name; import: an absolute
                           // file path; rules, where: empty
    friend bool operator==(const InstanceCommand&, const InstanceCommand&) = default;
};

// Longest argument taken, in bytes.
inline constexpr std::size_t kMaxCommandArgument = 4096;

// One request line without its newline: "quillon show" (verb "show"),
// "quillon use ARG", "quillon import /ABS/PATH", "quillon rules", "quillon
// where" (the answer names the folder that holds the program's Data/). The
// argument is 1..kMaxCommandArgument bytes of UTF-8 without control
// characters. None for anything else.
std::optional<InstanceCommand> ParseInstanceRequest(std::string_view line);

// What the UI thread does with the requests (SingleInstance implements it).
class InstanceCommandInbox {
  public:
    virtual ~InstanceCommandInbox() = default;
    // The requests waiting, oldest first; each is to be answered once.
    virtual std::vector<InstanceCommand> TakeCommands() = 0;
    // The answer to request `id`: "ok TEXT" or "no TEXT" as one line (line
    // breaks in `text` become spaces). A client that has gone misses it.
    virtual void Answer(std::uint64_t id, bool ok, std::string_view text) = 0;
};

// The answer of a running program to a request.
struct InstanceReply {
    enum class Status {
        kAnswered,    // ok and text hold its answer
        kNotRunning,  // no program holds the lock: do the work directly
        kFailed,      // a program runs but did not answer (error says why)
    };
    Status status = Status::kFailed;
    bool ok = false;
    std::string text;
    std::string error;
};

// Sends one request to the program holding the lock in `folder` and waits up
// to `timeoutMs` for its answer (a program still starting gets that long to
// listen). Never takes the lock itself.
InstanceReply SendInstanceRequest(const std::filesystem::path& folder, std::string_view verb,
                                  std::string_view argument, int timeoutMs);

// What decides where the lock and the socket live.
struct InstanceEnvironment {
    std::string runtimeDir;  // $XDG_RUNTIME_DIR, may be empty
    std::string stateHome;   // $XDG_STATE_HOME, may be empty
    std::string home;        // $HOME, may be empty
};

// The environment of this process.
InstanceEnvironment InstanceEnvironmentFromProcess();

// The folder for the lock and the socket, always one that only the user can
// make: the runtime folder when it is an absolute path, else
// $XDG_STATE_HOME/quillon, else ~/.local/state/quillon. Never a shared
// folder such as /tmp, where another user could make the folder first. Empty
// when none of them is known.
std::filesystem::path DefaultInstanceFolder(const InstanceEnvironment& env);

class SingleInstance final : public InstanceCommandInbox {
  public:
    enum class Role {
        First,   // holds the lock: run, and Listen once the main window exists
        Second,  // another process holds it: NotifyFirst, then end with exit code 1
        Failed,  // the folder or the lock file cannot be used (Error() says why);
                 // the program must not run unguarded
    };

    // Takes the lock in `folder`, creating it and its missing parents with mode
    // 0700. A folder that is not a real directory owned by this user, or that
    // others may write to, is refused (Failed): they could replace the socket.
    // An empty `folder` is Failed too.
    explicit SingleInstance(const std::filesystem::path& folder);
    // Stops the listener, removes the socket file (first only), then releases
    // the lock, in this order so a successor's fresh socket is never removed.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Role GetRole() const { return role_; }
    // Why the role is Failed or the last Listen / NotifyFirst failed.
    const std::string& Error() const { return error_; }

    // First only, once: from now on each request of a later start is posted as
    // `message` (wParam 0, lParam 0) to `window` by a listener thread, exactly
    // once per request. The listener sleeps in poll() until a connection comes
    // and ignores (closes) anything but a well-formed request; it never blocks
    // on a client. False when not first, already listening, or the socket
    // cannot be made.
    bool Listen(WindowHandle window, std::uint32_t message);
    // Also takes the command line's requests: each posts `commandMessage`
    // (wParam 0, lParam 0) to `window`; the UI thread takes them with
    // TakeCommands and answers each.
    bool Listen(WindowHandle window, std::uint32_t message, std::uint32_t commandMessage);

    std::vector<InstanceCommand> TakeCommands() override;
    void Answer(std::uint64_t id, bool ok, std::string_view text) override;

    // Second only: asks the first to show its window, waiting up to
    // `timeoutMs` real milliseconds for a first that is still starting to
    // listen and for its answer. True once the first has posted the message;
    // false when it does not listen in time, refuses (its window is gone) or
    // does not answer in time.
    bool NotifyFirst(int timeoutMs);

  private:
    class Listener;
    struct Mailbox;

    void TakeLock(const std::filesystem::path& folder);

    Role role_ = Role::Failed;
    std::string error_;
    std::filesystem::path socketPath_;
    int lockFd_ = -1;
    std::shared_ptr<Mailbox> mailbox_;
    std::unique_ptr<Listener> listener_;
};

}  // namespace quillon::sys
