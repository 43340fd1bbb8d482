/*
 * Tests the single-instance guard: a lock in a private folder decides whether a start is First,
 * Second or Failed, and the first start then listens on the socket quillon.sock in that folder.
 * Later starts call NotifyFirst so that the first posts a show message to its window, or send
 * command lines that the first's UI thread collects with TakeCommands and answers with Answer.
 * Helpers open raw connections to that socket and read whatever comes back until it is closed, so
 * malformed, silent and departing clients can be checked. The last tests start a separate probe
 * process to show that the role holds across processes.
 */
#include "platform/system/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

// posix_spawn gets this environment, so the probe runs with the same variables as the test.
extern char** environ;

namespace quillon::sys {
namespace {

namespace fs = std::filesystem;
using Role = SingleInstance::Role;

// The message number the listener is given for show requests; the tests only check that posts
// carry it.
constexpr std::uint32_t kShowMessage = 1037;
// Also bounds how long NotifyFirst and SendInstanceRequest may wait for an answer.
constexpr int kAnswerTimeoutMs = 5000;  // only reached when something is broken

// A fresh, not yet existing folder; the instance makes it.
fs::path InstanceFolder(const char* name) {
    // The folder is deleted but not remade, because the instance must create it itself with its
    // own mode, which the tests then check.
    const fs::path folder = fs::temp_directory_path() /
                            ("quillon_si_" + std::string(name) + "_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    return folder;
}

// Each Peek removes one message, so the loop empties the queue and returns the messages in queue
// order.
std::vector<Message> Drain(MessageQueue& queue) {
    std::vector<Message> messages;
    Message m;
    while (queue.Peek(m)) {
        messages.push_back(m);
    }
    return messages;
}

// A raw client of the instance socket, for requests no well-behaved start sends.
int Connect(const fs::path& folder) {
    // A connect failure is only recorded, and the descriptor is returned anyway so the caller's
    // reads end the test step instead of hanging.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder / "quillon.sock").string();
    // Copying size plus one bytes includes the terminating null; the temporary path is short
    // enough to fit sun_path.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0)
        << std::strerror(errno);
    return fd;
}

// Waits until the listener closes the client's connection; what it sent back.
std::string AnswerUntilClosed(int fd) {
    std::string answer;
    char buffer[64];
    while (true) {
        pollfd pfd{fd, POLLIN, 0};
        // A missed poll ends the loop with a failure, so a connection the listener never closes
        // cannot stall the test for longer than the timeout.
        if (::poll(&pfd, 1, kAnswerTimeoutMs) != 1) {
            ADD_FAILURE() << "the listener kept a connection open";
            break;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        // recv returns 0 when the listener closes its end, which is the normal end of the answer.
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

TEST(SingleInstance, FolderIsTheRuntimeDirElseOneUnderTheUsersOwnFolders) {
    struct Case {
        InstanceEnvironment env;
        const char* folder;
    };
    // An absolute runtime dir is used as it is; otherwise the state home with "quillon" appended;
    // otherwise home plus ".local/state/quillon". Relative values are ignored, and with no
    // absolute home the result is an empty path.
    const Case cases[] = {
        {{"/run/user/1000", "/s", "/home/u"}, "/run/user/1000"},
        {{"", "/home/u/state", "/home/u"}, "/home/u/state/quillon"},
        {{"", "", "/home/u"}, "/home/u/.local/state/quillon"},
        // Only absolute paths count.
        {{"relative/run", "rel", "/home/u"}, "/home/u/.local/state/quillon"},
        {{"", "", "relative"}, ""},
        {{"", "", ""}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultInstanceFolder(c.env), fs::path(c.folder)) << c.env.runtimeDir << "|"
                                                                     << c.env.stateHome << "|"
                                                                     << c.env.home;
    }
    // No folder known: no guard, and the reason.
    SingleInstance none(DefaultInstanceFolder({}));
    EXPECT_EQ(none.GetRole(), Role::Failed);
    EXPECT_NE(none.Error().find("HOME"), std::string::npos) << none.Error();
}

// Runs a shell command; its exit status.
int Shell(const std::string& command) {
    // std::system returns a wait status; a shell killed by a signal counts as -1.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another local user made the folder a guard in /tmp would use: the guard,
// in the user's own state folder, still works, and a later start is second.
TEST(SingleInstance, AnotherUsersFolderInTmpDoesNotSwitchTheGuardOff) {
    // Adding and removing users needs root, so the test is skipped otherwise.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to add a second user";
    }
    const std::string user = "qsi" + std::to_string(::getpid() % 100000);
    ASSERT_EQ(Shell("useradd -M -N -s /usr/sbin/nologin " + user + " 2>/dev/null"), 0);
    // The folder another user makes is the one named after this user's id in /tmp; the guard must
    // not use it or be stopped by it.
    const fs::path squatted = "/tmp/quillon-" + std::to_string(::getuid());
    // A folder that was already there is left in place and not removed at the end.
    const bool hadSquatted = fs::exists(squatted);
    if (!hadSquatted) {
        ASSERT_EQ(Shell("su -s /bin/sh -c 'mkdir -m 755 " + squatted.string() + "' " + user), 0);
    }
    const fs::path home = InstanceFolder("home");
    ASSERT_TRUE(fs::create_directories(home));
    {
        const InstanceEnvironment env{"", "", home.string()};
        SingleInstance first(DefaultInstanceFolder(env));
        EXPECT_EQ(first.GetRole(), Role::First) << first.Error();
        SingleInstance second(DefaultInstanceFolder(env));
        EXPECT_EQ(second.GetRole(), Role::Second) << second.Error();
        struct stat info {};
        // The guard's own folder under home was created with mode 0700 and is owned by this user.
        ASSERT_EQ(::stat(DefaultInstanceFolder(env).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, ::geteuid());
    }
    if (!hadSquatted) {
        fs::remove_all(squatted);
    }
    Shell("userdel " + user + " 2>/dev/null");
    fs::remove_all(home);
}

TEST(SingleInstance, EachLaterStartPostsExactlyOnceOnceTheFirstListens) {
    const fs::path folder = InstanceFolder("posts");
    MessageQueue queue;
    const WindowHandle window = RegisterWindowHandle(queue);
    {
        SingleInstance first(folder);
        ASSERT_EQ(first.GetRole(), Role::First) << first.Error();
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        // Still starting and not listening within the time given: a later
        // start is second and sends nothing.
        SingleInstance early(folder);
        EXPECT_EQ(early.GetRole(), Role::Second);
        // Within 60 of waiting no listener appears, so the notice fails, names the missing
        // listener and posts nothing.
        EXPECT_FALSE(early.NotifyFirst(60));
        EXPECT_NE(early.Error().find("no listener"), std::string::npos) << early.Error();
        EXPECT_TRUE(Drain(queue).empty());

        ASSERT_TRUE(first.Listen(window, kShowMessage)) << first.Error();
        // A second Listen on the same instance fails, and a Second may never listen.
        EXPECT_FALSE(first.Listen(window, kShowMessage));  // once only
        for (int start = 0; start < 3; ++start) {
            SingleInstance later(folder);
            ASSERT_EQ(later.GetRole(), Role::Second);
            EXPECT_FALSE(later.Listen(window, kShowMessage));
            ASSERT_TRUE(later.NotifyFirst(kAnswerTimeoutMs)) << later.Error();
            // Each later start must produce exactly one post, addressed to the window, with the
            // show message and both parameters 0.
            const std::vector<Message> posted = Drain(queue);
            ASSERT_EQ(posted.size(), 1u) << "start " << start;
            EXPECT_EQ(posted[0].window, window);
            EXPECT_EQ(posted[0].message, kShowMessage);
            EXPECT_EQ(posted[0].wParam, 0u);
            EXPECT_EQ(posted[0].lParam, 0);
        }

        // The window is gone: the request is refused, nothing is queued.
        UnregisterWindowHandle(window);
        SingleInstance late(folder);
        EXPECT_FALSE(late.NotifyFirst(kAnswerTimeoutMs));
        EXPECT_NE(late.Error().find("no window"), std::string::npos) << late.Error();
    }
    // The first has ended: its socket is gone and the next start is first.
    EXPECT_FALSE(fs::exists(folder / "quillon.sock"));
    SingleInstance next(folder);
    EXPECT_EQ(next.GetRole(), Role::First);
    fs::remove_all(folder);
}

TEST(SingleInstance, TheLockAloneDecidesWhoIsFirstOverStaleFiles) {
    const fs::path folder = InstanceFolder("stale");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // What a crashed first leaves: its lock file and a socket no one listens on.
    std::ofstream(folder / "quillon.lock") << "";
    {
        // Binding makes the socket file, and closing it without unlinking leaves a file that
        // nobody listens on, as after a crash.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (folder / "quillon.sock").string();
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    ASSERT_TRUE(fs::exists(folder / "quillon.sock"));

    MessageQueue queue;
    const WindowHandle window = RegisterWindowHandle(queue);
    SingleInstance first(folder);
    ASSERT_EQ(first.GetRole(), Role::First) << first.Error();
    // The new first has held the lock and removed the stale socket, so neither leftover file
    // decides the role.
    EXPECT_FALSE(fs::exists(folder / "quillon.sock"));
    SingleInstance second(folder);
    EXPECT_EQ(second.GetRole(), Role::Second);
    // With no listener yet, the notice fails after its short wait; once the first listens, the
    // same instance succeeds.
    EXPECT_FALSE(second.NotifyFirst(60));  // the old socket answers no one
    ASSERT_TRUE(first.Listen(window, kShowMessage)) << first.Error();
    EXPECT_TRUE(second.NotifyFirst(kAnswerTimeoutMs)) << second.Error();
    EXPECT_EQ(Drain(queue).size(), 1u);
    UnregisterWindowHandle(window);
    fs::remove_all(folder);
}

TEST(SingleInstance, FoldersOthersCouldTamperWithAreRefused) {
    const fs::path base = InstanceFolder("refused");
    ASSERT_TRUE(fs::create_directories(base / "good"));
    fs::permissions(base / "good", fs::perms::owner_all);
    ASSERT_TRUE(fs::create_directories(base / "open"));
    fs::permissions(base / "open", fs::perms::all);
    fs::create_directory_symlink(base / "good", base / "link");
    std::ofstream(base / "file") << "x";

    // A folder anyone can write to, a symlink to a good folder and a regular file are each
    // refused; the error names the path, neither Listen nor NotifyFirst works, and no lock file is
    // created inside.
    for (const char* name : {"open", "link", "file"}) {
        SingleInstance instance(base / name);
        EXPECT_EQ(instance.GetRole(), Role::Failed) << name;
        EXPECT_NE(instance.Error().find(name), std::string::npos) << instance.Error();
        EXPECT_FALSE(instance.Listen(0x10, kShowMessage));
        EXPECT_FALSE(instance.NotifyFirst(0));
        EXPECT_FALSE(fs::exists(base / name / "quillon.lock")) << name;
    }
    fs::remove_all(base);
}

TEST(SingleInstance, MalformedAndSilentClientsNeitherPostNorBlockTheListener) {
    const fs::path folder = InstanceFolder("hostile");
    MessageQueue queue;
    const WindowHandle window = RegisterWindowHandle(queue);
    auto first = std::make_unique<SingleInstance>(folder);
    ASSERT_EQ(first->GetRole(), Role::First);
    ASSERT_TRUE(first->Listen(window, kShowMessage));

    // 100000 bytes without a newline, to check that an oversized request is dropped rather than
    // read forever.
    const std::string junk(100000, 'x');
    // A wrong word, an unterminated line, two requests at once, upper case, an embedded NUL kept
    // by the length of 13, and the oversized junk: each must be closed with no answer and no post.
    const std::string malformed[] = {
        "hello\n",
        "quillon show",                  // cut short, then closed
        "quillon show\nquillon show\n",  // more than one request
        "QUILLON SHOW\n",
        std::string("quillon\0show\n", 13),
        junk,
    };
    for (const std::string& request : malformed) {
        const int fd = Connect(folder);
        (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        // Shutting the write side lets the listener see the end of input after a request with no
        // newline.
        if (request == "quillon show") {
            ::shutdown(fd, SHUT_WR);
        }
        EXPECT_EQ(AnswerUntilClosed(fd), "") << request.substr(0, 30);
    }
    EXPECT_TRUE(Drain(queue).empty());

    // Clients that connect and never write: the listener keeps eight waiting
    // and lets the oldest go as newer ones come.
    std::vector<int> silent;
    // Twelve silent clients against eight kept waiting means the four oldest, indexes 0 to 3, are
    // closed as the newer ones arrive.
    for (int i = 0; i < 12; ++i) {
        silent.push_back(Connect(folder));
    }
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(AnswerUntilClosed(silent[i]), "");
    }

    // A well-formed request still gets through, once.
    SingleInstance second(folder);
    ASSERT_TRUE(second.NotifyFirst(kAnswerTimeoutMs)) << second.Error();
    EXPECT_EQ(Drain(queue).size(), 1u);
    // A raw well-formed request is answered with "ok\n" and causes one more post, so the silent
    // clients did not block the listener.
    const int raw = Connect(folder);
    ASSERT_EQ(::send(raw, "quillon show\n", 13, MSG_NOSIGNAL), 13);
    EXPECT_EQ(AnswerUntilClosed(raw), "ok\n");
    EXPECT_EQ(Drain(queue).size(), 1u);

    // Ending the first closes the silent clients it still kept.
    first.reset();
    for (std::size_t i = 4; i < silent.size(); ++i) {
        EXPECT_EQ(AnswerUntilClosed(silent[i]), "");
    }
    EXPECT_TRUE(Drain(queue).empty());
    UnregisterWindowHandle(window);
    fs::remove_all(folder);
}

TEST(SingleInstance, OnlyExactCommandRequestsAreTaken) {
    struct Case {
        std::string line;
        const char* verb;  // null: refused
        std::string argument;
    };
    // An argument of exactly kMaxCommandArgument characters is accepted; one more character is
    // refused.
    const std::string longest(kMaxCommandArgument, 'a');
    // show, rules and where take no argument; use takes the rest of the line, spaces and accented
    // letters included; import needs an absolute path. Tabs, carriage returns, a NUL kept by the
    // length of 15, the bytes 0xff 0xfe, a second space, other letter case and unknown verbs are
    // refused.
    const Case cases[] = {
        {"quillon show", "show", ""},
        {"quillon rules", "rules", ""},
        {"quillon where", "where", ""},
        {"quillon use Game", "use", "Game"},
        {"quillon use 2", "use", "2"},
        {"quillon use My Profile 2", "use", "My Profile 2"},
        {"quillon use Prófil", "use", "Prófil"},
        {"quillon use " + longest, "use", longest},
        {"quillon import /home/u/a b.pbin", "import", "/home/u/a b.pbin"},
        {"quillon use", nullptr, ""},
        {"quillon use ", nullptr, ""},
        {"quillon use " + longest + "a", nullptr, ""},
        {"quillon use a\tb", nullptr, ""},
        {"quillon use a\rb", nullptr, ""},
        {"quillon use \xff\xfe", nullptr, ""},
        {std::string("quillon use a\0b", 15), nullptr, ""},
        {"quillon import a.pbin", nullptr, ""},  // only absolute paths
        {"quillon show now", nullptr, ""},
        {"quillon rules x", nullptr, ""},
        {"quillon where x", nullptr, ""},
        {"quillon Use Game", nullptr, ""},
        {"quillon  use Game", nullptr, ""},
        {"quillon delete Game", nullptr, ""},
        {"quillonuse Game", nullptr, ""},
        {"", nullptr, ""},
    };
    // A null verb marks a line that must be refused.
    for (const Case& c : cases) {
        const std::optional<InstanceCommand> command = ParseInstanceRequest(c.line);
        if (c.verb == nullptr) {
            EXPECT_FALSE(command) << c.line.substr(0, 40);
            continue;
        }
        ASSERT_TRUE(command) << c.line.substr(0, 40);
        EXPECT_EQ(command->verb, c.verb);
        EXPECT_EQ(command->argument, c.argument);
    }
}

TEST(SingleInstance, TheCommandLineGetsTheAnswerOfTheUiThread) {
    const fs::path folder = InstanceFolder("commands");
    constexpr std::uint32_t kCommandMessage = 1041;
    // No program: the command line does the work itself.
    EXPECT_EQ(SendInstanceRequest(folder, "use", "Game", 0).status,
              InstanceReply::Status::kNotRunning);
    MessageQueue queue;
    const WindowHandle window = RegisterWindowHandle(queue);
    SingleInstance first(folder);
    ASSERT_EQ(first.GetRole(), Role::First);
    // Holding the lock but not listening yet: still starting.
    const InstanceReply starting = SendInstanceRequest(folder, "use", "Game", 0);
    EXPECT_EQ(starting.status, InstanceReply::Status::kFailed);
    EXPECT_NE(starting.error.find("starting"), std::string::npos) << starting.error;
    // The third argument is the message posted when a command is waiting to be taken.
    ASSERT_TRUE(first.Listen(window, kShowMessage, kCommandMessage));

    InstanceReply reply;
    // The client blocks in its own thread until the UI thread answers; the main thread waits for
    // the command message with the deadline set as the clock's current time plus the timeout.
    std::thread client(
        [&] { reply = SendInstanceRequest(folder, "use", "My Game", kAnswerTimeoutMs); });
    ASSERT_TRUE(queue.WaitForMessage(GetClock().Now() + kAnswerTimeoutMs));
    const std::vector<Message> posted = Drain(queue);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, kCommandMessage);
    // TakeCommands hands over the waiting commands once, so a second call finds none.
    const std::vector<InstanceCommand> commands = first.TakeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].verb, "use");
    EXPECT_EQ(commands[0].argument, "My Game");
    EXPECT_TRUE(first.TakeCommands().empty());
    // The answer is sent as a single line, so the newline in "1 My\nGame" reaches the client as a
    // space.
    first.Answer(commands[0].id, true, "1 My\nGame");  // one line, always
    client.join();
    EXPECT_EQ(reply.status, InstanceReply::Status::kAnswered) << reply.error;
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.text, "1 My Game");

    // A refusal, and a client that leaves before its answer.
    std::thread refused(
        [&] { reply = SendInstanceRequest(folder, "use", "None", kAnswerTimeoutMs); });
    ASSERT_TRUE(queue.WaitForMessage(GetClock().Now() + kAnswerTimeoutMs));
    // This raw client sends rules and closes its connection before it gets an answer, to show that
    // answering a departed client does not disturb the others.
    const int gone = Connect(folder);
    ASSERT_EQ(::send(gone, "quillon rules\n", 14, MSG_NOSIGNAL), 14);
    std::vector<InstanceCommand> waiting;
    // The two commands may arrive at separate wake-ups, so commands are collected until there are
    // two or a wait ends without a message.
    while (waiting.size() < 2 && queue.WaitForMessage(GetClock().Now() + kAnswerTimeoutMs)) {
        Drain(queue);
        for (InstanceCommand& c : first.TakeCommands())
            waiting.push_back(std::move(c));
    }
    ASSERT_EQ(waiting.size(), 2u);
    ::close(gone);
    for (const InstanceCommand& c : waiting)
        first.Answer(c.id, c.verb == "rules", c.verb == "use" ? "no profile 'None'" : "");
    refused.join();
    EXPECT_EQ(reply.status, InstanceReply::Status::kAnswered);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text, "no profile 'None'");
    // Both commands may have been taken at the first wake-up; the second's
    // own message was posted before its answer went out.
    Drain(queue);

    // Requests no one sends: closed unanswered, nothing queued.
    for (const std::string& request :
         {std::string("quillon use Game\nquillon use X\n"),
          std::string("quillon import relative.pbin\n"), std::string("quillon use \x01\n")}) {
        // A second request on the same line, a relative import and a control character are each
        // closed unanswered and queue no command.
        const int fd = Connect(folder);
        (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        EXPECT_EQ(AnswerUntilClosed(fd), "") << request;
    }
    EXPECT_TRUE(Drain(queue).empty());
    EXPECT_TRUE(first.TakeCommands().empty());

    // A window that is gone refuses at once.
    UnregisterWindowHandle(window);
    // With the window gone, the listener answers at once with a refusal and queues no command.
    reply = SendInstanceRequest(folder, "use", "Game", kAnswerTimeoutMs);
    EXPECT_EQ(reply.status, InstanceReply::Status::kAnswered);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(first.TakeCommands().empty());
    fs::remove_all(folder);
}

TEST(SingleInstance, AProgramThatTakesNoCommandsRefusesThem) {
    const fs::path folder = InstanceFolder("nocommands");
    MessageQueue queue;
    const WindowHandle window = RegisterWindowHandle(queue);
    SingleInstance first(folder);
    ASSERT_TRUE(first.Listen(window, kShowMessage));
    const int fd = Connect(folder);
    // Listen was given no command message, so the command is refused with "no\n" and nothing is
    // posted.
    ASSERT_EQ(::send(fd, "quillon use 1\n", 14, MSG_NOSIGNAL), 14);
    EXPECT_EQ(AnswerUntilClosed(fd), "no\n");
    EXPECT_TRUE(Drain(queue).empty());
    UnregisterWindowHandle(window);
    fs::remove_all(folder);
}

// Runs the probe (a minimal entry point) on `folder`; its exit code.
int RunProbe(const fs::path& folder) {
    // QUILLON_SINGLE_INSTANCE_PROBE is a build-time macro holding the probe's path; the probe gets
    // the folder as its only argument.
    std::string program = QUILLON_SINGLE_INSTANCE_PROBE;
    std::string argument = folder.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return -1;
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the exit status is always read.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstance, AStartWhileTheFirstIsStillStartingReachesItOnceItListens) {
    const fs::path folder = InstanceFolder("starting");
    MessageQueue queue;
    const WindowHandle window = RegisterWindowHandle(queue);
    {
        SingleInstance first(folder);
        ASSERT_EQ(first.GetRole(), Role::First);
        SingleInstance second(folder);
        ASSERT_EQ(second.GetRole(), Role::Second);
        // The second asks before the first has its window; the first listens
        // only once the second has been turned away at least once.
        std::promise<bool> asked;
        // NotifyFirst blocks in its own thread, and the 100 ms wait times out because no one
        // listens yet; after Listen, the notice must succeed.
        std::thread starter([&] { asked.set_value(second.NotifyFirst(kAnswerTimeoutMs)); });
        std::future<bool> answer = asked.get_future();
        EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
        ASSERT_TRUE(first.Listen(window, kShowMessage));
        EXPECT_TRUE(answer.get()) << second.Error();
        starter.join();
        EXPECT_EQ(Drain(queue).size(), 1u);
    }
    UnregisterWindowHandle(window);
    fs::remove_all(folder);
}

TEST(SingleInstance, ASecondProcessEndsWithOneAndTheFirstGetsOnePost) {
    const fs::path folder = InstanceFolder("process");
    MessageQueue queue;
    const WindowHandle window = RegisterWindowHandle(queue);
    {
        SingleInstance first(folder);
        ASSERT_EQ(first.GetRole(), Role::First);
        ASSERT_TRUE(first.Listen(window, kShowMessage));
        for (int start = 0; start < 2; ++start) {
            // The probe exits with 1 as a Second, and each of its runs causes exactly one post.
            EXPECT_EQ(RunProbe(folder), 1);
            const std::vector<Message> posted = Drain(queue);
            ASSERT_EQ(posted.size(), 1u) << "start " << start;
            EXPECT_EQ(posted[0].message, kShowMessage);
        }
    }
    // After the first has ended, the probe takes the lock itself and exits with 0.
    EXPECT_EQ(RunProbe(folder), 0);  // no one holds the lock any more
    EXPECT_TRUE(Drain(queue).empty());
    UnregisterWindowHandle(window);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace quillon::sys
