// quillonctl sim: the simulated mouse worked from outside, on a stored state
// file and on the mouse of a running program (this test process, with the
// device library loaded and its monitor open on a window of ours).

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/device_library/pelmont.h"
#include "platform/system/messages.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Message numbers handed to Open_DevMonitor in StartProgram; the posted messages later show button
// events coming back as kEventMessage and plug and unplug changes as kPresenceMessage.
constexpr std::uint32_t kEventMessage = 1325;
constexpr std::uint32_t kPresenceMessage = 1326;

// Result of one tool run; exitCode stays -1 when the spawn fails or the child does not end by
// exiting (for example when it is killed by a signal).
struct CtlRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads the whole file byte for byte; a file that cannot be opened yields an empty string instead
// of an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets its own temporary folder and points the simulated mouse's state file into it
// through PELMONT_SIM_STATE, so tests never share a mouse.
class CtlSim : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after the test, and any leftovers from an earlier aborted run are
        // removed before it is made again.
        dir_ = fs::path(::testing::TempDir()) / (std::string("quillonctl_sim_") + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ::setenv("PELMONT_SIM_STATE", StatePath().c_str(), 1);
        // Start-up conditions of a program's mouse: the tool works the stored state.
        ::setenv("PELMONT_SIM_PRESENT", "0", 1);
        ::setenv("PELMONT_SIM_VERSION", "9.9", 1);
    }
    // Each resource is released only if the test acquired it, and every variable is unset, so the
    // next test starts from SetUp alone.
    void TearDown() override {
        if (library_ != nullptr) {
            dlclose(library_);
        }
        if (window_ != 0) {
            sys::UnregisterWindowHandle(window_);
        }
        ::unsetenv("PELMONT_SIM_STATE");
        ::unsetenv("PELMONT_SIM_PRESENT");
        ::unsetenv("PELMONT_SIM_VERSION");
        ::unsetenv("PELMONT_DEVICE");
        fs::remove_all(dir_);
    }

    // The state file lies in a subfolder the tool must create; tests check whether it exists to
    // tell whether a command wrote anything.
    fs::path StatePath() const { return dir_ / "state" / "sim-mouse.bin"; }

    // Spawns the tool binary with the given arguments and the current environment, so the
    // PELMONT_* variables set here reach the child. Stdout and stderr go to files that are
    // truncated on each run, so their text comes only from this run.
    CtlRun Run(std::vector<std::string> args) const {
        args.insert(args.begin(), QUILLONCTL_PATH);
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        const fs::path outFile = dir_ / "out.txt";
        const fs::path errFile = dir_ / "err.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        CtlRun run;
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        run.out = ReadText(outFile);
        run.err = ReadText(errFile);
        return run;
    }

    // Asks the tool for the mouse state as JSON; if the output is not JSON, parse throws and the
    // test fails.
    json State() const {
        const CtlRun run = Run({"sim", "state", "--json"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return json::parse(run.out);
    }

    // The running program: the device library loaded here, its monitor open
    // on a window of this thread's queue, the feature channel open.
    void StartProgram() {
        ::setenv("PELMONT_DEVICE", "sim", 1);
        // RTLD_LOCAL keeps the library's symbols out of the global namespace, so each entry point
        // is fetched through dlsym.
        library_ = dlopen(PELMONT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        // Messages posted to window_ land in queue_, which Posted drains.
        window_ = sys::RegisterWindowHandle(queue_);
        auto open = reinterpret_cast<Open_DevMonitor_t>(dlsym(library_, "Open_DevMonitor"));
        auto feature =
            reinterpret_cast<Open_FeatureDevice_t>(dlsym(library_, "Open_FeatureDevice"));
        ASSERT_NE(open, nullptr);
        ASSERT_NE(feature, nullptr);
        // Both entry points must return 1; after this the library posts to window_ with the two
        // message numbers given here.
        ASSERT_EQ(open(window_, kEventMessage, kPresenceMessage), 1);
        ASSERT_EQ(feature(), 1);
    }
    // Reads the loaded library's in-memory mouse, not the state file. If the symbol is missing, it
    // records a failure and returns a zeroed state.
    PelmontSimState ProgramState() const {
        auto get = reinterpret_cast<Sim_GetState_t>(dlsym(library_, "Sim_GetState"));
        PelmontSimState s{};
        EXPECT_NE(get, nullptr);
        if (get != nullptr) {
            EXPECT_EQ(get(&s), 1);
        }
        return s;
    }
    // Takes every waiting message off the queue, so each call sees only what was posted since the
    // previous call.
    std::vector<sys::Message> Posted() {
        std::vector<sys::Message> out;
        sys::Message m;
        while (queue_.Peek(m)) {
            out.push_back(m);
        }
        return out;
    }

    // library_ is non-null and window_ non-zero only after StartProgram; TearDown decides what to
    // release from these two fields.
    fs::path dir_;
    void* library_ = nullptr;
    sys::MessageQueue queue_;
    sys::WindowHandle window_ = 0;
};

// The steps share one state file and run in order, each depending on the last. The stage starts at
// 1, so two dpi presses give 2 and then 3. Once the mouse is unplugged, a press fails with exit 1,
// and unplugging twice or plugging in twice fails the same way.
TEST_F(CtlSim, CommandsChangeTheStoredState) {
    struct Step {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        // An empty errPart means stderr must be empty; otherwise it must hold exactly one line
        // containing this text.
        std::string errPart;  // in the one error line
    };
    const Step steps[] = {
        {{"sim", "press", "dpi"}, 0, "currentStage 2\n", ""},
        {{"sim", "press", "dpi"}, 0, "currentStage 3\n", ""},
        {{"sim", "press", "rate"}, 0, "reportRate 1\n", ""},
        {{"sim", "press", "mode"}, 0, "buttonSet 2\n", ""},
        {{"sim", "version", "3", "14"}, 0, "versionHigh 3\nversionLow 14\n", ""},
        {{"sim", "unplug"}, 0, "plugged 0\n", ""},
        {{"sim", "press", "dpi"}, 1, "", "unplugged"},
        {{"sim", "unplug"}, 1, "", "already unplugged"},
        {{"sim", "plug"}, 0, "plugged 1\n", ""},
        {{"sim", "plug"}, 1, "", "already plugged in"},
    };
    for (const Step& step : steps) {
        // The trace label is only the last argument; "dpi" repeats, so the other expectations in a
        // failure message tell those steps apart.
        SCOPED_TRACE(step.args.back());
        const CtlRun run = Run(step.args);
        EXPECT_EQ(run.exitCode, step.exitCode) << run.err;
        EXPECT_EQ(run.out, step.out);
        if (step.errPart.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(step.errPart), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
    ASSERT_TRUE(fs::exists(StatePath()));
    json s = State();
    EXPECT_EQ(s["currentStage"], 3);
    EXPECT_EQ(s["reportRate"], 1);
    EXPECT_EQ(s["buttonSet"], 2);
    EXPECT_EQ(s["versionHigh"], 3);
    EXPECT_EQ(s["versionLow"], 14);
    EXPECT_EQ(s["plugged"], 1);

    // reset prints nothing and restores the factory values: stage 1, reportRate 2, versionHigh 1.
    const CtlRun reset = Run({"sim", "reset"});
    EXPECT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_EQ(reset.out, "");
    s = State();
    EXPECT_EQ(s["currentStage"], 1);
    EXPECT_EQ(s["reportRate"], 2);
    EXPECT_EQ(s["versionHigh"], 1);
}

// ordered_json keeps keys in the order the tool printed them, so this comparison checks the order
// of the fields as well as their names.
TEST_F(CtlSim, StateNamesEveryFieldOfTheMouse) {
    const json s = State();
    std::vector<std::string> keys;
    for (const auto& [key, value] : s.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "reportRate",  "buttonSet",    "register3",  "liftOff",  "keyResponse",
                        "rangeFlags",  "currentStage", "color",      "lighting", "cycleColors",
                        "stageColors", "recoilColors", "stageCount", "dpiCodes", "keyMap",
                        "pages",       "versionHigh",  "versionLow", "plugged",  "featureOpen",
                        "reportOpen",  "monitorOpen",  "transfers",  "rejected"}));
    // Each byte array must have its length in bytes and hold integers, not strings.
    const struct {
        const char* name;
        std::size_t bytes;
    } arrays[] = {{"register3", 6},    {"color", 3},         {"lighting", 3}, {"cycleColors", 24},
                  {"stageColors", 24}, {"recoilColors", 12}, {"dpiCodes", 8}};
    for (const auto& a : arrays) {
        SCOPED_TRACE(a.name);
        ASSERT_TRUE(s[a.name].is_array());
        EXPECT_EQ(s[a.name].size(), a.bytes);
        EXPECT_TRUE(s[a.name][0].is_number_integer());
    }
    ASSERT_EQ(s["keyMap"].size(), 2u);
    ASSERT_EQ(s["pages"].size(), 16u);
    // keyMap entries and pages come out as strings: keyMap[1] is 128 '0' characters, and the last
    // page is 256 characters long.
    EXPECT_EQ(s["keyMap"][1], std::string(128, '0'));
    EXPECT_EQ(s["pages"][15].get<std::string>().size(), 256u);
    // The factory mouse.
    EXPECT_EQ(s["dpiCodes"], json::parse("[9,19,39,49,0,0,0,0]"));
    EXPECT_EQ(s["register3"], json::parse("[2,16,0,64,1,0]"));
    EXPECT_EQ(s["stageCount"], 4);
    EXPECT_EQ(s["plugged"], 1);
    EXPECT_EQ(s["monitorOpen"], 0);

    // The text form prints one "name: value" line per field, with arrays written compactly as in
    // JSON.
    const CtlRun text = Run({"sim", "state"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("\ncurrentStage: 1\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\ndpiCodes: [9,19,39,49,0,0,0,0]\n"), std::string::npos);
    // Only looked at: nothing written.
    EXPECT_FALSE(fs::exists(StatePath()));
}

// Each case is a usage error: a missing subcommand or button, an unknown button, a version part of
// 256, too few or non-numeric version parts, an unknown format, or an extra argument. Each must
// exit 2, print nothing on stdout, write one stderr line and create no state file.
TEST_F(CtlSim, BadArgumentsExitTwoWithOneLine) {
    const std::vector<std::vector<std::string>> cases = {
        {"sim"},
        {"sim", "press"},
        {"sim", "press", "wheel"},
        {"sim", "version", "256", "0"},
        {"sim", "version", "1"},
        {"sim", "version", "a", "b"},
        {"sim", "state", "--yaml"},
        {"sim", "unplug", "now"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const CtlRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_FALSE(fs::exists(StatePath()));
}

// Removing the start-up conditions set in SetUp lets the loaded library's mouse start on its own.
// The tool then works this process's mouse, which the posted messages and ProgramState confirm.
TEST_F(CtlSim, ARunningProgramsMouseIsWorkedAndPostsItsEvents) {
    ::unsetenv("PELMONT_SIM_PRESENT");
    ::unsetenv("PELMONT_SIM_VERSION");
    StartProgram();

    CtlRun run = Run({"sim", "press", "dpi"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "currentStage 2\n");
    std::vector<sys::Message> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, window_);
    EXPECT_EQ(posted[0].message, kEventMessage);
    EXPECT_EQ(posted[0].wParam, 0x0700u);
    // The event's lParam carries the new stage, 2, matching the tool's output.
    EXPECT_EQ(posted[0].lParam, 2);
    EXPECT_EQ(ProgramState().currentStage, 2);

    run = Run({"sim", "unplug"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, kPresenceMessage);
    // Presence messages carry 0 in wParam after an unplug and 1 after a plug.
    EXPECT_EQ(posted[0].wParam, 0u);

    // The program's live state: what only the running mouse knows.
    json s = State();
    EXPECT_EQ(s["plugged"], 0);
    // monitorOpen is 1 only for the live program; the stored-file test sees 0.
    EXPECT_EQ(s["monitorOpen"], 1);
    EXPECT_EQ(s["currentStage"], 2);

    run = Run({"sim", "plug"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, kPresenceMessage);
    EXPECT_EQ(posted[0].wParam, 1u);
    // A version change posts no message but still reaches the program's mouse.
    EXPECT_EQ(Run({"sim", "version", "4", "2"}).exitCode, 0);
    EXPECT_EQ(ProgramState().versionHigh, 4);
    EXPECT_TRUE(Posted().empty());

    // The program ends; its mouse's settings stay in the state file.
    ASSERT_EQ(dlclose(library_), 0);
    library_ = nullptr;
    // With the library gone, the tool works the file, which kept stage 2 from the live session, so
    // this press gives 3; versionHigh 4 has been kept too.
    run = Run({"sim", "press", "dpi"});
    EXPECT_EQ(run.out, "currentStage 3\n");
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(State()["versionHigh"], 4);
}

// The name the simulated mouse of `statePath` is served under, for this user:
// "quillon-sim-UID-" and the FNV-1a hash of the state file's full path.
std::string SimName(const fs::path& statePath) {
    std::error_code ec;
    // The error_code overload turns a path that cannot be resolved into a silent failure instead
    // of an exception.
    const fs::path full = fs::weakly_canonical(fs::absolute(statePath), ec);
    // These are the 64-bit FNV-1a offset basis and prime; each byte is XORed in and then
    // multiplied, wrapping modulo 2^64.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : full.string()) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    // 16 hex digits, zero-padded, plus the terminating nul.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return "quillon-sim-" + std::to_string(::geteuid()) + "-" + text;
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another local user takes the name first and answers every request: the
// tool does not believe it, and says who holds the name.
TEST_F(CtlSim, AnotherUserHoldingTheNameIsNotAsked) {
    // Adding a user and switching to its uid need root.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to add a second user";
    }
    // The user name varies with the pid, so separate runs are unlikely to collide.
    const std::string user = "qsim" + std::to_string(::getpid() % 100000);
    ASSERT_EQ(Shell("useradd -M -N -s /usr/sbin/nologin " + user + " 2>/dev/null"), 0);
    const passwd* entry = ::getpwnam(user.c_str());
    ASSERT_NE(entry, nullptr);
    const uid_t otherUid = entry->pw_uid;
    const gid_t otherGid = entry->pw_gid;

    const std::string name = SimName(StatePath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays zero from value-initialisation, which makes this a Linux abstract socket
    // name. The length counts the leading zero and the name without a terminator.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    // The child writes one byte once it is listening, so the tool runs only after the name is
    // taken. If the child exits early, read returns 0 and listening becomes false.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The other user: binds the name and answers "ok 7" to anything.
        ::close(ready[0]);
        // setgid must come first; after setuid drops root, the group can no longer be changed.
        if (::setgid(otherGid) != 0 || ::setuid(otherUid) != 0) {
            ::_exit(3);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
            ::listen(fd, 4) != 0) {
            ::_exit(4);
        }
        (void)::write(ready[1], "r", 1);
        // Serves until the parent kills it with SIGKILL.
        for (;;) {
            const int c = ::accept(fd, nullptr, nullptr);
            if (c >= 0) {
                char buffer[256];
                (void)::read(c, buffer, sizeof buffer);
                (void)::send(c, "ok 7\n", 5, MSG_NOSIGNAL);
                ::close(c);
            }
        }
    }
    ::close(ready[1]);
    char byte = 0;
    const bool listening = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);

    CtlRun run;
    std::string trace;
    if (listening) {
        run = Run({"sim", "press", "dpi"});
        // A program that opens the mouse on that state file says who keeps
        // it from serving.
        const fs::path traceFile = dir_ / "debug.txt";
        ::setenv("QUILLON_DEBUG", traceFile.c_str(), 1);
        ::unsetenv("PELMONT_SIM_PRESENT");
        StartProgram();
        ::unsetenv("QUILLON_DEBUG");
        trace = ReadText(traceFile);
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // Cleanup runs before any assertion, so a failing ASSERT cannot leave the holder process or
    // the added user behind.
    Shell("userdel " + user + " 2>/dev/null");

    ASSERT_TRUE(listening) << "the other user's process could not take the name";
    // The tool refuses with exit 1 and a single line naming the holder's uid, and the library's
    // debug trace reports the same holder.
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("another user (uid " + std::to_string(otherUid) + ")"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(trace.find("is held by another user (uid " + std::to_string(otherUid) + ")"),
              std::string::npos)
        << trace;
}

}  // namespace
}  // namespace quillon
