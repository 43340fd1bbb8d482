/*
 * Tests the file dialog layer: the name helpers (default extension, filter patterns and labels,
 * file URI decoding), how the session bus address is chosen, the portal backend and the scripted
 * backend. The portal tests start a PrivateBus (their own dbus-daemon) per test, put a FakePortal
 * on it that records each OpenFile or SaveFile call and answers with a Response signal, and drive
 * PortalFileDialog::Choose through a caller loop that sleeps on this thread's message queue.
 * FakePortal's worker thread and the test thread share the recorded calls, closed handles, last
 * sender and next answer under one mutex, with a condition variable for waiting. The loop counts
 * kFileDialogWakeMessage posts to check that each answer wakes the caller once, and every test
 * drains the queue so no post leaks into the next test.
 */
#include "platform/system/file_dialog.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quillon::sys {
namespace {

namespace fs = std::filesystem;

// ---- what every backend shares ----

TEST(FileDialogNames, DefaultExtensionOnlyForANameWithoutOne) {
    // One row: the name the user typed, the filter's default extension, and what
    // WithDefaultExtension must return.
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    // Traced rows: "/d/fps." has a trailing dot, which counts as no extension, so "pbin" is added
    // as "/d/fps.pbin" and not "/d/fps..pbin"; "/d/.cfg" is a hidden name with no extension and
    // becomes "/d/.cfg.pbin"; "/d/" and "/d/.." have no file name and stay unchanged.
    for (const Case& c : {
             Case{"/d/fps", "pbin", "/d/fps.pbin"},
             Case{"/d/fps.pbin", "pbin", "/d/fps.pbin"},
             Case{"/d/fps.PBIN", "pbin", "/d/fps.PBIN"},
             Case{"/d/fps.txt", "pbin", "/d/fps.txt"},  // the user's own extension stays
             Case{"/d/fps.", "pbin", "/d/fps.pbin"},    // a trailing dot is no extension
             Case{"/d/a.b.", "pbin", "/d/a.b.pbin"},
             Case{"/d/.cfg", "pbin", "/d/.cfg.pbin"},  // a leading dot neither
             Case{"/d/fps", "", "/d/fps"},
             Case{"/d/", "pbin", "/d/"},
             Case{"/d/..", "pbin", "/d/.."},
             Case{"/d/b\xff", "mbins", "/d/b\xff.mbins"},
         }) {
        EXPECT_EQ(WithDefaultExtension(c.path, c.extension), fs::path(c.expected)) << c.path;
    }
}

TEST(FileDialogNames, FilterPatternsMatchIgnoringCaseAndShowOnce) {
    // SplitFilterPatterns splits on ';' and keeps both spellings, so matching works on either.
    const FileFilter profiles{"Profile Data", SplitFilterPatterns("*.pbin;*.PBIN")};
    EXPECT_EQ(profiles.patterns, (std::vector<std::string>{"*.pbin", "*.PBIN"}));
    // The label shows each pattern once, compared without case: "*.pbin;*.PBIN" gives "(*.pbin)".
    EXPECT_EQ(FilterLabel(profiles), "Profile Data (*.pbin)");
    // Spaces around patterns are trimmed and the empty piece after the last ';' is dropped,
    // leaving two patterns.
    EXPECT_EQ(FilterLabel(FileFilter{"Gun Data", SplitFilterPatterns(" *.gbin ; *.gbins ;")}),
              "Gun Data (*.gbin;*.gbins)");
    // With no patterns the label is the filter's name alone, and such a filter matches every name.
    EXPECT_EQ(FilterLabel(FileFilter{"All", {}}), "All");

    struct Case {
        const char* name;
        bool matches;
    };
    // Matching covers the whole name: "fps.pbins" and "fps.pbin.txt" fail, "pbin" lacks the dot,
    // and bytes that are not UTF-8 in the stem still match.
    for (const Case& c : {Case{"fps.pbin", true}, Case{"FPS.PBIN", true}, Case{"Fps.PBin", true},
                          Case{"fps.pbins", false}, Case{"fps.pbin.txt", false},
                          Case{"pbin", false}, Case{"b\xff\xfe.pbin", true}}) {
        EXPECT_EQ(MatchesFilter(c.name, profiles), c.matches) << c.name;
    }
    EXPECT_TRUE(MatchesFilter("anything", FileFilter{"All", {}}));
}

TEST(FileDialogNames, FileUrisBecomeLocalPaths) {
    struct Case {
        const char* uri;
        std::optional<std::string> path;
    };
    // FileUriToPath takes a file URI with an empty or "localhost" host, accepts the scheme in any
    // case, decodes %XX escapes to raw bytes and drops a '#' fragment. It rejects a truncated or
    // non-hex escape, an escaped NUL, any other host or scheme, and a URI with no path.
    for (const Case& c : {
             Case{"file:///home/u/fps.pbin", "/home/u/fps.pbin"},
             Case{"file://localhost/home/u/a.pbin", "/home/u/a.pbin"},
             Case{"FILE:///x", "/x"},
             Case{"file:///My%20Profiles/%C3%A9t%c3%a9.pbin",
                  "/My Profiles/\xC3\xA9t\xC3\xA9.pbin"},
             Case{"file:///raw/%FF.pbin", "/raw/\xFF.pbin"},  // bytes that are not UTF-8
             Case{"file:///a%23b.pbin", "/a#b.pbin"},
             Case{"file:///a.pbin#frag", "/a.pbin"},
             Case{"file:///bad%2", std::nullopt},
             Case{"file:///bad%zz", std::nullopt},
             Case{"file:///nul%00.pbin", std::nullopt},
             Case{"file://server/share/a.pbin", std::nullopt},
             Case{"http://host/a.pbin", std::nullopt},
             Case{"file:", std::nullopt},
             Case{"", std::nullopt},
         }) {
        const auto path = FileUriToPath(c.uri);
        // Presence is asserted first, so the path comparison below runs only when both sides have
        // a value.
        ASSERT_EQ(path.has_value(), c.path.has_value()) << c.uri;
        if (path) {
            EXPECT_EQ(path->native(), *c.path) << c.uri;
        }
    }
}

// ---- the session bus ----

// Sets (or, for nullptr, removes) an environment variable for a scope.
class ScopedEnv {
  public:
    // The old value is saved before anything changes, so the destructor can restore it; an empty
    // optional means the variable was unset and is removed again.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // Copies are deleted so the restore runs exactly once per scope.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(FileDialogBus, TheSessionBusIsTheAnnouncedOneOrTheUsersSocket) {
    // The space and comma in the folder name exercise the escaping checked further down.
    const fs::path runtime =
        fs::temp_directory_path() / ("quillon run,time " + std::to_string(getpid()));
    fs::create_directories(runtime);
    {
        // An announced address is returned as is, even when the runtime folder is also set.
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/7/bus");
        ScopedEnv dir("XDG_RUNTIME_DIR", runtime.c_str());
        EXPECT_EQ(SessionBusAddress(), "unix:path=/run/user/7/bus");
    }
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    {
        ScopedEnv dir("XDG_RUNTIME_DIR", nullptr);
        // With neither variable there is no address at all.
        EXPECT_EQ(SessionBusAddress(), "");
    }
    ScopedEnv dir("XDG_RUNTIME_DIR", runtime.c_str());
    // The runtime folder alone is not enough: its "bus" entry must exist.
    EXPECT_EQ(SessionBusAddress(), "") << "no socket there";
    // A regular file named "bus" is not taken for the bus.
    std::ofstream(runtime / "bus") << "not a socket";
    EXPECT_EQ(SessionBusAddress(), "");
    fs::remove(runtime / "bus");
    // bind creates a real socket file named "bus"; this is the only case in which the runtime
    // folder yields an address.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, (runtime / "bus").c_str(), sizeof addr.sun_path - 1);
    // Expected result: the space becomes %20 and the comma %2c, both in the folder name.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Characters an address may not hold are escaped.
    EXPECT_EQ(SessionBusAddress(), "unix:path=" + fs::temp_directory_path().string() +
                                       "/quillon%20run%2ctime%20" + std::to_string(getpid()) +
                                       "/bus");
    // Closing the socket and removing the folder leave the environment as the test found it.
    close(fd);
    fs::remove_all(runtime);
    // Without a bus nothing is available, and nothing is started.
    EXPECT_FALSE(PortalFileDialog("").Available());
    const RunLoopUntil loop = [](const std::function<bool()>& done) {
        while (!done()) {
            // 10000 ms per wait; if nothing is posted the loop gives up, so a Choose that waits
            // anyway ends instead of hanging the run.
            if (!ThisThreadQueue().WaitForMessage(GetClock().Now() + 10000))
                return false;  // a stall guard only
        }
        return true;
    };
    EXPECT_EQ(PortalFileDialog("").Choose(FileDialogRequest{}, loop).status,
              FileDialogStatus::kFailed);
    // Drains anything Choose posted so it cannot wake a later test's loop.
    Message m;
    while (ThisThreadQueue().Peek(m)) {
    }
}

// ---- the portal, against a stand-in on a private bus ----

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
// The interface whose version the backend reads through Properties.Get and whose OpenFile and
// SaveFile it calls.
constexpr char kChooser[] = "org.freedesktop.portal.FileChooser";
// The interface of request objects: the Response signal comes from it and Close is called on it.
constexpr char kRequest[] = "org.freedesktop.portal.Request";

// A session bus of the test's own: nothing on it but what the test puts
// there, and only the services of `serviceDir` can be started.
class PrivateBus {
  public:
    // The services folder is the only place the daemon looks for activatable services, so a
    // non-empty `service` makes the portal name startable and nothing else is.
    PrivateBus(const fs::path& dir, const std::string& service = {}) {
        const fs::path services = dir / "services";
        fs::create_directories(services);
        if (!service.empty())
            std::ofstream(services / "portal.service") << service;
        const fs::path config = dir / "bus.conf";
        // The config listens on a fresh socket under `dir`, uses EXTERNAL auth and a default
        // policy that allows sending to, owning and eavesdropping on any name.
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\""
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:tmpdir="
            << dir.string() << "</listen><auth>EXTERNAL</auth><servicedir>" << services.string()
            << "</servicedir><policy context=\"default\"><allow send_destination=\"*\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        // With --fork and both --print options set to fd 1, the daemon writes its address and then
        // its pid to the stdout read through popen, then runs in the background.
        const std::string command = "dbus-daemon --config-file=" + config.string() +
                                    " --fork --nosyslog --print-address=1 --print-pid=1";
        FILE* out = popen(command.c_str(), "r");
        if (out == nullptr)
            return;
        char line[512];
        // The first line is the address and the second the pid; if either is missing the field
        // keeps its default, and callers check for an empty address.
        if (fgets(line, sizeof line, out))
            address = line;
        if (fgets(line, sizeof line, out))
            pid = std::atoi(line);
        pclose(out);
        // fgets keeps the line end, which is stripped so the address can be passed on unchanged.
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
            address.pop_back();
    }
    ~PrivateBus() {
        // The pid is set only when the daemon reported one, so an unstarted bus is never
        // signalled.
        if (pid > 0)
            kill(pid, SIGTERM);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    std::string address;
    int pid = 0;
};

// What the stand-in portal saw of one OpenFile or SaveFile call.
struct PortalCall {
    std::string method;
    std::string parentWindow;
    std::string title;
    std::string token;
    bool modal = false;
    std::optional<bool> multiple;
    std::optional<std::string> currentName;
    // The portal takes the folder as a byte array, so a path that is not UTF-8 arrives unchanged
    // and a trailing NUL is part of the value.
    std::optional<std::string> currentFolder;  // the bytes, with their NUL
    // For example "Profile Data:0,*.pbin,0,*.PBIN" for one filter with two glob patterns.
    std::string filters;                       // "name:kind,glob,kind,glob|..."
    std::string currentFilter;
    // Filled in by Handle, not read from the call.
    std::string handle;  // the request object it reported
};

// Reads one filter struct (a name, then a list of (kind, pattern) structs) and appends it as
// "name:kind,pattern,kind,pattern" to `out`.
void ReadFilter(DBusMessageIter* spec, std::string& out) {
    DBusMessageIter fields, patterns, pattern;
    dbus_message_iter_recurse(spec, &fields);
    const char* name = nullptr;
    dbus_message_iter_get_basic(&fields, &name);
    out += name;
    out += ":";
    dbus_message_iter_next(&fields);
    bool first = true;
    // The inner loop stops at the first entry that is not a struct, so an empty pattern list
    // leaves just "name:".
    for (dbus_message_iter_recurse(&fields, &patterns);
         dbus_message_iter_get_arg_type(&patterns) == DBUS_TYPE_STRUCT;
         dbus_message_iter_next(&patterns)) {
        dbus_message_iter_recurse(&patterns, &pattern);
        dbus_uint32_t kind = 9;
        const char* glob = nullptr;
        dbus_message_iter_get_basic(&pattern, &kind);
        dbus_message_iter_next(&pattern);
        dbus_message_iter_get_basic(&pattern, &glob);
        if (!first)
            out += ',';
        out += std::to_string(kind);
        out += ',';
        out += glob;
        first = false;
    }
}

// The call's arguments are the parent window string, the title, then an a{sv} options dictionary;
// only the keys the tests check are read and other keys are skipped.
PortalCall ReadCall(DBusMessage* msg) {
    PortalCall call;
    call.method = dbus_message_get_member(msg);
    DBusMessageIter it, options, entry, value;
    dbus_message_iter_init(msg, &it);
    const char* s = nullptr;
    dbus_message_iter_get_basic(&it, &s);
    call.parentWindow = s;
    dbus_message_iter_next(&it);
    dbus_message_iter_get_basic(&it, &s);
    call.title = s;
    dbus_message_iter_next(&it);
    // Each dictionary entry is a string key followed by a variant, so the value is read from
    // inside the variant.
    for (dbus_message_iter_recurse(&it, &options);
         dbus_message_iter_get_arg_type(&options) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&options)) {
        dbus_message_iter_recurse(&options, &entry);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &value);
        const std::string k = key;
        dbus_bool_t b = FALSE;
        // handle_token fills the token and current_name fills its optional, which stays empty when
        // the key is absent (OpenFile in the tests).
        if (k == "handle_token" || k == "current_name") {
            dbus_message_iter_get_basic(&value, &s);
            (k == "handle_token" ? call.token : call.currentName.emplace()) = s;
        } else if (k == "modal" || k == "multiple") {
            dbus_message_iter_get_basic(&value, &b);
            if (k == "modal")
                call.modal = b;
            else
                call.multiple = b;
        } else if (k == "current_folder") {
            DBusMessageIter bytes;
            dbus_message_iter_recurse(&value, &bytes);
            const unsigned char* data = nullptr;
            int n = 0;
            // The fixed array is the whole byte string, so `n` includes any trailing NUL the
            // caller sent.
            dbus_message_iter_get_fixed_array(&bytes, &data, &n);
            call.currentFolder.emplace(reinterpret_cast<const char*>(data), n);
        } else if (k == "filters") {
            DBusMessageIter list;
            for (dbus_message_iter_recurse(&value, &list);
                 dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT;
                 dbus_message_iter_next(&list)) {
                // Several filters are joined with '|' in the order they were sent.
                if (!call.filters.empty())
                    call.filters += "|";
                ReadFilter(&list, call.filters);
            }
        } else if (k == "current_filter") {
            // current_filter is a single filter struct, read in the same format as one entry of
            // `filters`.
            ReadFilter(&value, call.currentFilter);
        }
    }
    return call;
}

// Stands in for xdg-desktop-portal: owns its name, answers for the
// FileChooser's version, hands out request objects as the real one does and
// answers each request with the Response signal (at once, or when the test
// releases it).
class FakePortal {
  public:
    struct Answer {
        dbus_uint32_t code = 0;
        std::vector<std::string> uris;
        bool hold = false;  // wait for Release()
    };

    // FakePortal's connection is used by its worker thread and by the test thread (Release,
    // Respond), so libdbus threading must be on first.
    FakePortal(const std::string& address, bool fileChooser) : m_bFileChooser(fileChooser) {
        dbus_threads_init_default();
        m_conn = dbus_connection_open_private(address.c_str(), nullptr);
        // DO_NOT_QUEUE fails at once if another client owns the portal name instead of waiting in
        // line; on any failure no worker thread starts.
        if (m_conn == nullptr || !dbus_bus_register(m_conn, nullptr) ||
            dbus_bus_request_name(m_conn, kPortal, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) !=
                DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            ADD_FAILURE() << "the stand-in portal cannot take its name";
            return;
        }
        m_thread = std::thread([this] { Run(); });
    }
    // The worker wakes at least every 20 ms to check the stop flag, so the join is prompt; it is
    // joined before the connection is closed so the thread never uses a closed connection.
    ~FakePortal() {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_conn != nullptr) {
            dbus_connection_close(m_conn);
            dbus_connection_unref(m_conn);
        }
    }

    // The answer is copied for each call and never cleared, so it applies to every following call
    // until replaced.
    void AnswerNext(Answer answer) {
        std::lock_guard lock(m_mutex);
        m_answer = std::move(answer);
    }
    // Sends the held answer of the last request.
    void Release() {
        std::string sender, handle;
        {
            std::lock_guard lock(m_mutex);
            sender = m_heldSender;
            handle = m_calls.empty() ? "" : m_calls.back().handle;
        }
        // The answer goes to the last caller on the last call's handle, as if the user had just
        // picked in the held dialog.
        Respond(sender, handle, m_answer);
    }
    // Another client of the bus sends the last caller an answer of its own.
    void Spoof(const std::string& address, const std::string& uri) {
        std::string sender, handle;
        {
            std::lock_guard lock(m_mutex);
            sender = m_heldSender;
            handle = m_calls.empty() ? "" : m_calls.back().handle;
        }
        // A separate connection has its own unique name, so this Response does not come from the
        // owner of the portal name; the dialog is expected to ignore it.
        DBusConnection* stranger = dbus_connection_open_private(address.c_str(), nullptr);
        ASSERT_NE(stranger, nullptr);
        ASSERT_TRUE(dbus_bus_register(stranger, nullptr));
        SendResponse(stranger, sender, handle, Answer{0, {uri}, false});
        dbus_connection_close(stranger);
        dbus_connection_unref(stranger);
    }
    // Waits (at most ten seconds) until `n` calls came in, or a Close.
    bool WaitForCalls(std::size_t n) {
        std::unique_lock lock(m_mutex);
        // Returns false after ten seconds without the calls arriving, letting the test fail
        // instead of hanging.
        return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_calls.size() >= n; });
    }
    bool WaitForClose() {
        std::unique_lock lock(m_mutex);
        // Close can arrive after Choose has returned, so the test must wait for it.
        return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return !m_closed.empty(); });
    }
    std::vector<PortalCall> Calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<std::string> Closed() {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

  private:
    void Run() {
        // read_write returns false once the connection is lost, which also ends the thread.
        while (!m_bStop && dbus_connection_read_write(m_conn, 20)) {
            // Every queued message is handled before blocking again, so a burst is not spread over
            // 20 ms turns.
            while (DBusMessage* msg = dbus_connection_pop_message(m_conn)) {
                Handle(msg);
                dbus_message_unref(msg);
            }
        }
    }

    // Takes ownership of `reply`; the flush makes it leave before the Response signal that may
    // follow.
    void Reply(DBusMessage* reply) {
        dbus_connection_send(m_conn, reply, nullptr);
        dbus_message_unref(reply);
        dbus_connection_flush(m_conn);
    }

    void Handle(DBusMessage* msg) {
        // Available depends on this answer: a version comes back only when the FileChooser role is
        // on and the FileChooser interface is asked for; otherwise UnknownInterface.
        if (dbus_message_is_method_call(msg, "org.freedesktop.DBus.Properties", "Get")) {
            const char *iface = nullptr, *prop = nullptr;
            dbus_message_get_args(msg, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &prop,
                                  DBUS_TYPE_INVALID);
            if (!m_bFileChooser || iface == nullptr || std::strcmp(iface, kChooser) != 0) {
                Reply(dbus_message_new_error(msg, DBUS_ERROR_UNKNOWN_INTERFACE, "no such"));
                return;
            }
            DBusMessage* reply = dbus_message_new_method_return(msg);
            DBusMessageIter it, variant;
            dbus_message_iter_init_append(reply, &it);
            dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "u", &variant);
            // The FileChooser version this fake portal reports, wrapped in a variant as
            // Properties.Get requires.
            const dbus_uint32_t version = 4;
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_UINT32, &version);
            dbus_message_iter_close_container(&it, &variant);
            Reply(reply);
        } else if (m_bFileChooser && (dbus_message_is_method_call(msg, kChooser, "OpenFile") ||
                                      dbus_message_is_method_call(msg, kChooser, "SaveFile"))) {
            PortalCall call = ReadCall(msg);
            std::string sender = dbus_message_get_sender(msg);
            // The handle is built from the caller's unique name without ':' and with '.' as '_',
            // then the token: sender ":1.42" with token "t1" gives
            // "/org/freedesktop/portal/desktop/request/1_42/t1".
            std::string unique = sender.substr(1);
            std::replace(unique.begin(), unique.end(), '.', '_');
            call.handle = std::string(kPortalPath) + "/request/" + unique + "/" + call.token;
            DBusMessage* reply = dbus_message_new_method_return(msg);
            const char* handle = call.handle.c_str();
            dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID);
            // The handle is returned before any Response is sent, so the caller knows the path
            // before the answer can arrive.
            Reply(reply);
            Answer answer;
            {
                // The answer is copied and the call recorded under the lock, then waiters are
                // notified outside it.
                std::lock_guard lock(m_mutex);
                answer = m_answer;
                m_heldSender = sender;
                m_calls.push_back(call);
            }
            m_cv.notify_all();
            // A held answer is sent later by Release, leaving the dialog open while the caller's
            // loop turns.
            if (!answer.hold)
                Respond(sender, call.handle, answer);
        } else if (dbus_message_is_method_call(msg, kRequest, "Close")) {
            {
                std::lock_guard lock(m_mutex);
                // The closed request's object path is recorded so a test can match it against the
                // handle it was given.
                m_closed.emplace_back(dbus_message_get_path(msg));
            }
            m_cv.notify_all();
            // Close may be sent without expecting a reply; a reply is sent only when one is
            // wanted.
            if (!dbus_message_get_no_reply(msg))
                Reply(dbus_message_new_method_return(msg));
        } else if (dbus_message_get_type(msg) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
            // Any other method call gets an error rather than silence, so a caller never waits on
            // it; signals are ignored.
            Reply(dbus_message_new_error(msg, DBUS_ERROR_UNKNOWN_METHOD, "no such"));
        }
    }

    void Respond(const std::string& sender, const std::string& handle, const Answer& answer) {
        SendResponse(m_conn, sender, handle, answer);
    }

    // Static so Spoof can send the same signal from another connection. The signal is sent on the
    // request's object path and unicast to `sender`; its body is the response code and an a{sv}
    // whose "uris" entry is a string array.
    static void SendResponse(DBusConnection* conn, const std::string& sender,
                             const std::string& handle, const Answer& answer) {
        DBusMessage* signal = dbus_message_new_signal(handle.c_str(), kRequest, "Response");
        dbus_message_set_destination(signal, sender.c_str());
        DBusMessageIter it, results, entry, variant, uris;
        dbus_message_iter_init_append(signal, &it);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &answer.code);
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &results);
        dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        const char* key = "uris";
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
        // An empty list still sends "uris", which the success-without-a-file case relies on.
        for (const std::string& uri : answer.uris) {
            const char* u = uri.c_str();
            dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &u);
        }
        dbus_message_iter_close_container(&variant, &uris);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&results, &entry);
        dbus_message_iter_close_container(&it, &results);
        dbus_connection_send(conn, signal, nullptr);
        dbus_message_unref(signal);
        dbus_connection_flush(conn);
    }

    bool m_bFileChooser;
    DBusConnection* m_conn = nullptr;
    std::thread m_thread;
    // Atomic because the destructor sets it while the worker thread reads it.
    std::atomic<bool> m_bStop{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    // Copied under the mutex by Handle; Release and Respond read it as set by AnswerNext.
    Answer m_answer;
    // The unique name of the last OpenFile or SaveFile caller, used by Release and Spoof.
    std::string m_heldSender;
    std::vector<PortalCall> m_calls;
    std::vector<std::string> m_closed;
};

class PortalFileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Portal tests need a real dbus-daemon to run the private bus, so they skip without one.
        if (!fs::exists("/usr/bin/dbus-daemon") && !fs::exists("/bin/dbus-daemon"))
            GTEST_SKIP() << "dbus-daemon is not installed";
        // The folder is unique per process, so concurrent runs of this binary do not share bus
        // sockets.
        m_dir = fs::temp_directory_path() / ("quillon_portal_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        m_bus = std::make_unique<PrivateBus>(m_dir);
        ASSERT_FALSE(m_bus->address.empty()) << "dbus-daemon did not start";
    }
    void TearDown() override {
        // Destroying the bus first kills the daemon before its folder is removed.
        m_bus.reset();
        // The bus removes its socket as it ends, maybe while we remove it too.
        std::error_code ec;
        // Up to ten tries, with errors ignored, since files can vanish during removal while the
        // daemon removes its own socket.
        for (int i = 0; i < 10 && !m_dir.empty() && fs::exists(m_dir, ec); ++i)
            fs::remove_all(m_dir, ec);
        Message m;
        while (ThisThreadQueue().Peek(m)) {
        }
    }

    // The caller's loop as a UI thread runs it: sleeps on its queue until a
    // post wakes it. Counts the turns and the wake-ups; `onTurn` runs at each
    // turn while the dialog is open.
    RunLoopUntil Loop(std::function<bool(int turn)> onTurn = nullptr) {
        // Each turn first runs `onTurn`, then blocks until something is posted, then drains the
        // queue, counting the dialog's wake messages in m_wakes.
        return [this, onTurn](const std::function<bool()>& done) {
            int turn = 0;
            while (!done()) {
                if (onTurn && !onTurn(++turn))
                    return false;                                  // the program quits
                const Millis deadline = GetClock().Now() + 10000;  // a stall guard only
                if (!ThisThreadQueue().WaitForMessage(deadline)) {
                    ADD_FAILURE() << "nothing woke the caller's loop";
                    return false;
                }
                Message m;
                while (ThisThreadQueue().Peek(m))
                    m_wakes += m.message == kFileDialogWakeMessage ? 1 : 0;
            }
            return true;
        };
    }

    fs::path m_dir;
    std::unique_ptr<PrivateBus> m_bus;
    int m_wakes = 0;
};

TEST_F(PortalFileDialogTest, AvailableOnlyWhenThePortalAnswersForTheFileChooser) {
    // Four ways to be unavailable: no socket at the address, no owner of the portal name, a
    // startable name whose program fails, and a portal without the FileChooser; only the last
    // client is available.
    EXPECT_FALSE(PortalFileDialog("unix:path=" + (m_dir / "no-bus").string()).Available());
    EXPECT_FALSE(PortalFileDialog(m_bus->address).Available()) << "nobody owns the name";
    {
        // The name can be started, but what starts fails.
        PrivateBus startable(m_dir / "startable", std::string("[D-BUS Service]\nName=") + kPortal +
                                                      "\nExec=/bin/false\n");
        ASSERT_FALSE(startable.address.empty());
        EXPECT_FALSE(PortalFileDialog(startable.address).Available());
    }
    {
        FakePortal withoutChooser(m_bus->address, false);
        EXPECT_FALSE(PortalFileDialog(m_bus->address).Available());
    }
    FakePortal portal(m_bus->address, true);
    EXPECT_TRUE(PortalFileDialog(m_bus->address).Available());
}

TEST_F(PortalFileDialogTest, RequestCarriesTheDialogSettingsAndTheChosenUriBecomesAPath) {
    FakePortal portal(m_bus->address, true);
    PortalFileDialog dialog(m_bus->address);

    FileDialogRequest open;
    open.mode = FileDialogMode::kOpen;
    open.title = "Import profile";
    open.filter = {"Profile Data", SplitFilterPatterns("*.pbin;*.PBIN")};
    open.startFolder = "/opt/quillon/Data";
    open.parentWindow = "x11:2a00007";
    // The URI's %20 must come back decoded as a space in the chosen path.
    portal.AnswerNext({0, {"file:///home/u/My%20Profiles/fps.pbin"}});
    FileDialogResult result = dialog.Choose(open, Loop());
    EXPECT_EQ(result.status, FileDialogStatus::kChosen);
    EXPECT_EQ(result.path, fs::path("/home/u/My Profiles/fps.pbin"));

    // The save request starts as a copy of the open one, so its filter is the same and only the
    // changed fields differ.
    FileDialogRequest save = open;
    save.mode = FileDialogMode::kSave;
    save.title = "Export profile";
    save.defaultExtension = "pbin";
    save.startFolder = "/opt/b\xff/Data";  // a folder name that is not UTF-8
    save.initialName = "fps.pbin";
    save.parentWindow.clear();
    portal.AnswerNext({0, {"file:///tmp/out.pbin"}});
    result = dialog.Choose(save, Loop());
    EXPECT_EQ(result.status, FileDialogStatus::kChosen);
    EXPECT_EQ(result.path, fs::path("/tmp/out.pbin"));

    const std::vector<PortalCall> calls = portal.Calls();
    ASSERT_EQ(calls.size(), 2u);
    const PortalCall& o = calls[0];
    EXPECT_EQ(o.method, "OpenFile");
    EXPECT_EQ(o.title, "Import profile");
    EXPECT_EQ(o.parentWindow, "x11:2a00007");
    EXPECT_FALSE(o.token.empty());
    EXPECT_TRUE(o.modal);
    EXPECT_EQ(o.multiple, std::optional<bool>(false));
    EXPECT_EQ(o.filters, "Profile Data:0,*.pbin,0,*.PBIN");
    EXPECT_EQ(o.currentFilter, "Profile Data:0,*.pbin,0,*.PBIN");
    // 18 bytes: the 17-character folder plus the NUL the backend sends with it.
    EXPECT_EQ(o.currentFolder, std::optional<std::string>(std::string("/opt/quillon/Data\0", 18)));
    EXPECT_FALSE(o.currentName.has_value());

    const PortalCall& s = calls[1];
    EXPECT_EQ(s.method, "SaveFile");
    EXPECT_EQ(s.title, "Export profile");
    EXPECT_EQ(s.parentWindow, "");
    EXPECT_NE(s.token, o.token);
    EXPECT_EQ(s.currentName, std::optional<std::string>("fps.pbin"));
    // 13 bytes: the 12 raw bytes of the folder, the byte that is not UTF-8 included, plus the NUL.
    EXPECT_EQ(s.currentFolder, std::optional<std::string>(std::string("/opt/b\xff/Data\0", 13)));
    EXPECT_EQ(s.filters, "Profile Data:0,*.pbin,0,*.PBIN");
    // SaveFile carries no "multiple" option, while OpenFile sends it as false.
    EXPECT_FALSE(s.multiple.has_value());
}

TEST_F(PortalFileDialogTest, AnswersOtherThanAFileAreCancelOrFailure) {
    FakePortal portal(m_bus->address, true);
    PortalFileDialog dialog(m_bus->address);
    FileDialogRequest request;
    request.mode = FileDialogMode::kSave;
    request.filter = {"Gun Data", {"*.gbin"}};
    struct Case {
        FakePortal::Answer answer;
        FileDialogStatus status;
    };
    // Response code 1 means cancelled and 2 failed; code 0 counts only with a file URI, so an
    // empty list or an sftp URI is a failure too, each with an empty path.
    for (const Case& c : {
             Case{{1, {}}, FileDialogStatus::kCancelled},
             Case{{2, {}}, FileDialogStatus::kFailed},
             Case{{0, {}}, FileDialogStatus::kFailed},  // success without a file
             Case{{0, {"sftp://host/x.gbin"}}, FileDialogStatus::kFailed},
         }) {
        portal.AnswerNext(c.answer);
        const FileDialogResult result = dialog.Choose(request, Loop());
        EXPECT_EQ(result.status, c.status) << c.answer.code;
        EXPECT_TRUE(result.path.empty());
    }
    // Without a portal on the bus the call fails; it does not hang.
    FileDialogRequest open;
    // Nothing listens at this address, so Choose must fail at once rather than wait for a
    // Response.
    PortalFileDialog nowhere("unix:path=" + (m_dir / "no-bus").string());
    EXPECT_EQ(nowhere.Choose(open, Loop()).status, FileDialogStatus::kFailed);
}

TEST_F(PortalFileDialogTest, TheCallersLoopRunsWhileTheDialogIsOpenAndIsWokenByTheAnswer) {
    FakePortal portal(m_bus->address, true);
    PortalFileDialog dialog(m_bus->address);
    // The answer is held, so Choose's loop turns with the dialog open until Release.
    portal.AnswerNext({0, {"file:///tmp/late.pbin"}, /*hold=*/true});
    int turnsBeforeAnswer = 0;
    // The dialog is up and the caller's loop turns; another client of the bus
    // answers (only the portal's answer counts), then the user picks.
    const auto userPicks = [&](int turn) {
        // On the first turn, once the call has reached the portal, the spoofed Response goes out
        // before the real one, so ignoring it is what makes the chosen path "/tmp/late.pbin".
        if (turn == 1) {
            EXPECT_TRUE(portal.WaitForCalls(1));
            turnsBeforeAnswer = turn;
            portal.Spoof(m_bus->address, "file:///tmp/spoofed.pbin");
            portal.Release();
        }
        return true;
    };
    const FileDialogResult result = dialog.Choose(FileDialogRequest{}, Loop(userPicks));
    EXPECT_EQ(turnsBeforeAnswer, 1);
    EXPECT_EQ(result.status, FileDialogStatus::kChosen);
    EXPECT_EQ(result.path, fs::path("/tmp/late.pbin"));
    // The spoofed signal must not wake the caller: exactly one wake message is expected, for the
    // real answer.
    EXPECT_EQ(m_wakes, 1) << "the answer is posted to the waiting thread once";
    // A dialog that ended with an answer is not closed.
    EXPECT_TRUE(portal.Closed().empty());
}

TEST_F(PortalFileDialogTest, AProgramThatQuitsWhileTheDialogIsOpenClosesItAndTakesNoFile) {
    FakePortal portal(m_bus->address, true);
    PortalFileDialog dialog(m_bus->address);
    portal.AnswerNext({0, {"file:///tmp/never.pbin"}, /*hold=*/true});
    // The loop gives up on its first turn after the call arrives, as a quitting program would.
    const FileDialogResult result = dialog.Choose(FileDialogRequest{}, Loop([&](int) {
                                                      EXPECT_TRUE(portal.WaitForCalls(1));
                                                      return false;
                                                  }));
    // Quitting counts as cancelled even though the held answer would have chosen a file.
    EXPECT_EQ(result.status, FileDialogStatus::kCancelled);
    ASSERT_TRUE(portal.WaitForClose());
    ASSERT_EQ(portal.Calls().size(), 1u);
    // The Close went to the very request object the portal handed out for this call.
    EXPECT_EQ(portal.Closed(), std::vector<std::string>{portal.Calls()[0].handle});
}

// ---- the scripted backend ----

TEST(ScriptedFileDialog, AnswersInOrderWhileTheCallersLoopRunsAndFailsWhenUnavailable) {
    ScriptedFileDialog scripted;
    FileDialogRequest request;
    request.title = "Import macro";
    int turns = 0;
    int opened = 0;
    // Every turn must find a posted wake message, so each answered Choose posts at least once
    // before its loop runs.
    const RunLoopUntil loop = [&](const std::function<bool()>& done) {
        while (!done()) {
            ++turns;
            Message m;
            EXPECT_TRUE(ThisThreadQueue().Peek(m)) << "the answer was posted";
            EXPECT_EQ(m.message, kFileDialogWakeMessage);
        }
        return true;
    };
    // The callback runs for each dialog that opens and sees the request as given.
    scripted.WhileOpen([&](const FileDialogRequest& r) {
        EXPECT_EQ(r.title, "Import macro");
        ++opened;
    });
    scripted.Answer(FileDialogResult::Chosen("/tmp/a.mbin"));
    scripted.Answer(FileDialogResult::Cancelled());
    EXPECT_EQ(scripted.Choose(request, loop).path, fs::path("/tmp/a.mbin"));
    EXPECT_EQ(scripted.Choose(request, loop).status, FileDialogStatus::kCancelled);
    // With no answers left Choose fails without opening, so the loop and the callback ran only
    // twice.
    EXPECT_EQ(scripted.Choose(request, loop).status, FileDialogStatus::kFailed) << "none left";
    EXPECT_EQ(turns, 2);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(scripted.Requests().size(), 2u);

    // An unavailable scripted dialog fails without consuming its queued answer, which stays
    // pending.
    scripted.SetAvailable(false);
    scripted.Answer(FileDialogResult::Chosen("/tmp/b.mbin"));
    EXPECT_FALSE(scripted.Available());
    EXPECT_EQ(scripted.Choose(request, loop).status, FileDialogStatus::kFailed);
    EXPECT_EQ(scripted.PendingAnswers(), 1u);
}

}  // namespace
}  // namespace quillon::sys
