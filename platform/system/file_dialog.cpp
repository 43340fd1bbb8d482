/*
 * Lets the user pick one file to open or save through the desktop portal's FileChooser, using a
 * private D-Bus session connection. It also holds helpers for filters, default extensions and file
 * URIs, and a dialog that returns queued answers. PortalFileDialog::Choose runs on the UI thread.
 * It starts a waiter thread that runs WaitForPortal, which subscribes to the request's Response
 * signal, sends OpenFile or SaveFile, and polls the bus and a stop eventfd. The waiter stores its
 * result in a shared PortalCall under its mutex and posts kFileDialogWakeMessage. The UI's run
 * loop then sees Done(), or, if the loop stops first, Choose writes the eventfd to make the waiter
 * close the request and return.
 */
#include "platform/system/file_dialog.h"

#include <dbus/dbus.h>
#include <fnmatch.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/system/debug_output.h"
#include "platform/system/text_encoding.h"

namespace quillon::sys {

namespace {

// The portal's well-known bus name and object path, and the interfaces the request uses.
constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kFileChooser[] = "org.freedesktop.portal.FileChooser";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";

// Response codes in the portal's Response signal. Any code other than these two is treated as
// failure by ParseResponse.
constexpr std::uint32_t kResponseSuccess = 0;
constexpr std::uint32_t kResponseCancelled = 1;
// Kind 0 in a filter's (us) pair marks the string as a glob pattern.
constexpr dbus_uint32_t kGlobFilter = 0;

// ASCII-only, so the current locale never changes how schemes, hosts or patterns compare.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

// Returns -1 for any character that is not a hex digit, which FileUriToPath treats as a bad
// escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// libdbus refuses strings that are not UTF-8; the bad bytes become U+FFFD.
std::string BusString(std::string_view text) {
    // The copy gives dbus_validate_utf8 a NUL-terminated string; valid text is returned unchanged.
    const std::string copy(text);
    if (dbus_validate_utf8(copy.c_str(), nullptr))
        return copy;
    return Utf16ToUtf8(Utf8ToUtf16(text));
}

// ---- the session bus ----

struct ConnectionCloser {
    // A private connection has to be closed before its last reference is dropped, so the deleter
    // does both, in that order.
    void operator()(DBusConnection* conn) const {
        dbus_connection_close(conn);
        dbus_connection_unref(conn);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;

struct MessageUnref {
    void operator()(DBusMessage* msg) const { dbus_message_unref(msg); }
};
using BusMessage = std::unique_ptr<DBusMessage, MessageUnref>;

// Frees the error after tracing it, so the same DBusError can be reused; it does nothing when no
// error is set.
void TraceError(const char* what, DBusError& error) {
    if (dbus_error_is_set(&error)) {
        DebugTrace("file dialog: %s: %s\r\n", what, error.message);
        dbus_error_free(&error);
    }
}

// A private connection of our own: the portal call runs on its own thread and
// the bus going away must never end the program.
Connection OpenBus(const std::string& address) {
    // Called before any connection is made, since connections are used from the waiter thread as
    // well as from the thread calling Available.
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    if (address.empty())
        return nullptr;  // libdbus would launch a bus of its own
    DBusConnection* conn = dbus_connection_open_private(address.c_str(), &error);
    // Registering gives the connection its unique name, which RequestPath needs; a connection that
    // cannot register is dropped.
    if (conn != nullptr && !dbus_bus_register(conn, &error)) {
        dbus_connection_close(conn);
        dbus_connection_unref(conn);
        conn = nullptr;
    }
    if (conn == nullptr) {
        TraceError("no session bus", error);
        return nullptr;
    }
    dbus_connection_set_exit_on_disconnect(conn, FALSE);
    return Connection(conn);
}

// Asks the bus daemon for every name it can start on demand and looks for the portal's name. It
// blocks for up to timeoutMs and returns false on any error or malformed reply.
bool NameIsActivatable(DBusConnection* conn, int timeoutMs) {
    BusMessage call(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "ListActivatableNames"));
    if (!call)
        return false;
    DBusError error;
    dbus_error_init(&error);
    BusMessage reply(
        dbus_connection_send_with_reply_and_block(conn, call.get(), timeoutMs, &error));
    if (!reply) {
        TraceError("ListActivatableNames", error);
        return false;
    }
    DBusMessageIter it, names;
    if (!dbus_message_iter_init(reply.get(), &it) ||
        dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return false;
    for (dbus_message_iter_recurse(&it, &names);
         dbus_message_iter_get_arg_type(&names) == DBUS_TYPE_STRING;
         dbus_message_iter_next(&names)) {
        const char* name = nullptr;
        dbus_message_iter_get_basic(&names, &name);
        if (std::strcmp(name, kPortalName) == 0)
            return true;
    }
    return false;
}

// The FileChooser interface answers for its version property.
bool FileChooserAnswers(DBusConnection* conn, int timeoutMs) {
    BusMessage call(
        dbus_message_new_method_call(kPortalName, kPortalPath, kPropertiesInterface, "Get"));
    if (!call)
        return false;
    const char* iface = kFileChooser;
    const char* property = "version";
    dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &property,
                             DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    BusMessage reply(
        dbus_connection_send_with_reply_and_block(conn, call.get(), timeoutMs, &error));
    if (!reply) {
        TraceError("FileChooser version", error);
        return false;
    }
    DBusMessageIter it, variant;
    if (!dbus_message_iter_init(reply.get(), &it) ||
        dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT)
        return false;
    dbus_message_iter_recurse(&it, &variant);
    // Only the variant's type is checked; the version number itself is not read. An error reply,
    // such as an unknown interface, gives false.
    return dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_UINT32;
}

// ---- the request ----

void AppendString(DBusMessageIter* it, const std::string& value) {
    // Goes through BusString, so text with invalid UTF-8 is sent with replacement characters
    // instead of making libdbus refuse the message.
    const std::string valid = BusString(value);
    const char* s = valid.c_str();
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &s);
}

// One entry of the options a{sv}; `fill` appends the value inside the variant.
template <class Fill>
void AppendOption(DBusMessageIter* dict, const char* key, const char* signature, Fill fill) {
    // The variant's signature must match what `fill` appends, e.g. "b" for one boolean. The
    // containers are closed innermost first.
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    fill(&variant);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

// (sa(us)): the filter's name and its globs.
void AppendFilter(DBusMessageIter* it, const FileFilter& filter) {
    // Every pattern is sent as a glob: {"Text", {"*.txt", "*.md"}} becomes ("Text", [(0, "*.txt"),
    // (0, "*.md")]).
    DBusMessageIter spec, patterns, pattern;
    dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &spec);
    AppendString(&spec, filter.name);
    dbus_message_iter_open_container(&spec, DBUS_TYPE_ARRAY, "(us)", &patterns);
    for (const std::string& glob : filter.patterns) {
        dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern);
        const dbus_uint32_t kind = kGlobFilter;
        dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &kind);
        AppendString(&pattern, glob);
        dbus_message_iter_close_container(&patterns, &pattern);
    }
    dbus_message_iter_close_container(&spec, &patterns);
    dbus_message_iter_close_container(it, &spec);
}

// A path as the portal takes it: its bytes and a terminating NUL.
void AppendPathBytes(DBusMessageIter* it, const std::filesystem::path& path) {
    // An "ay" value is not a string type, so the path's native bytes are not run through
    // BusString; names that are not UTF-8 pass through unchanged.
    const std::string& bytes = path.native();
    std::vector<unsigned char> data(bytes.begin(), bytes.end());
    data.push_back(0);
    DBusMessageIter array;
    dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "y", &array);
    const unsigned char* p = data.data();
    dbus_message_iter_append_fixed_array(&array, DBUS_TYPE_BYTE, &p, static_cast<int>(data.size()));
    dbus_message_iter_close_container(it, &array);
}

// Arguments are the parent window, the title, then an a{sv} of options. The handle_token lets the
// request path be known before sending. Only OpenFile gets "multiple"; only SaveFile gets
// "current_name". Filters and the start folder are added only when the request has them, and the
// single filter is also made the current one. Returns null if the message cannot be created.
BusMessage BuildCall(const FileDialogRequest& request, const std::string& token) {
    const bool save = request.mode == FileDialogMode::kSave;
    BusMessage call(dbus_message_new_method_call(kPortalName, kPortalPath, kFileChooser,
                                                 save ? "SaveFile" : "OpenFile"));
    if (!call)
        return nullptr;
    DBusMessageIter it, options;
    dbus_message_iter_init_append(call.get(), &it);
    AppendString(&it, request.parentWindow);
    AppendString(&it, request.title);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &options);
    AppendOption(&options, "handle_token", "s",
                 [&](DBusMessageIter* v) { AppendString(v, token); });
    AppendOption(&options, "modal", "b", [](DBusMessageIter* v) {
        const dbus_bool_t yes = TRUE;
        dbus_message_iter_append_basic(v, DBUS_TYPE_BOOLEAN, &yes);
    });
    if (!save) {
        AppendOption(&options, "multiple", "b", [](DBusMessageIter* v) {
            const dbus_bool_t no = FALSE;
            dbus_message_iter_append_basic(v, DBUS_TYPE_BOOLEAN, &no);
        });
    }
    if (!request.filter.patterns.empty()) {
        AppendOption(&options, "filters", "a(sa(us))", [&](DBusMessageIter* v) {
            DBusMessageIter list;
            dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "(sa(us))", &list);
            AppendFilter(&list, request.filter);
            dbus_message_iter_close_container(v, &list);
        });
        AppendOption(&options, "current_filter", "(sa(us))",
                     [&](DBusMessageIter* v) { AppendFilter(v, request.filter); });
    }
    if (save) {
        AppendOption(&options, "current_name", "s",
                     [&](DBusMessageIter* v) { AppendString(v, request.initialName); });
    }
    if (!request.startFolder.empty()) {
        AppendOption(&options, "current_folder", "ay",
                     [&](DBusMessageIter* v) { AppendPathBytes(v, request.startFolder); });
    }
    dbus_message_iter_close_container(&it, &options);
    return call;
}

// Where the portal puts the request object: the caller's unique name without
// its colon, dots made underscores, then the token.
std::string RequestPath(const char* uniqueName, const std::string& token) {
    // Example: unique name ":1.42" and token "quillon3" give
    // "/org/freedesktop/portal/desktop/request/1_42/quillon3". A null name gives an empty sender
    // part.
    std::string sender = uniqueName != nullptr ? uniqueName : "";
    if (!sender.empty() && sender.front() == ':')
        sender.erase(0, 1);
    std::replace(sender.begin(), sender.end(), '.', '_');
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

bool WatchResponses(DBusConnection* conn, const std::string& path) {
    // The match rule admits only the Response signal at that one path; adding the rule can fail,
    // which the caller treats as failure.
    const std::string rule = "type='signal',interface='" + std::string(kRequestInterface) +
                             "',member='Response',path='" + path + "'";
    DBusError error;
    dbus_error_init(&error);
    dbus_bus_add_match(conn, rule.c_str(), &error);
    if (dbus_error_is_set(&error)) {
        TraceError("watch the request", error);
        return false;
    }
    return true;
}

// Response(u response, a{sv} results): the first of results["uris"].
FileDialogResult ParseResponse(DBusMessage* signal) {
    // Code 1 gives Cancelled. Any other code except 0, or a malformed signal, gives Failed. On
    // success, dictionary keys other than "uris" are skipped, and only the first URI of the array
    // is taken.
    DBusMessageIter it;
    if (!dbus_message_iter_init(signal, &it) ||
        dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_UINT32)
        return FileDialogResult::Failed();
    dbus_uint32_t code = 0;
    dbus_message_iter_get_basic(&it, &code);
    if (code == kResponseCancelled)
        return FileDialogResult::Cancelled();
    if (code != kResponseSuccess || !dbus_message_iter_next(&it) ||
        dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return FileDialogResult::Failed();
    DBusMessageIter dict;
    for (dbus_message_iter_recurse(&it, &dict);
         dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
        DBusMessageIter entry, variant, uris;
        dbus_message_iter_recurse(&dict, &entry);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        if (std::strcmp(key, "uris") != 0 || !dbus_message_iter_next(&entry))
            continue;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY)
            continue;
        dbus_message_iter_recurse(&variant, &uris);
        if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING)
            continue;
        const char* uri = nullptr;
        dbus_message_iter_get_basic(&uris, &uri);
        if (auto path = FileUriToPath(uri))
            return FileDialogResult::Chosen(std::move(*path));
        // A URI that is not a local file is traced. The loop then goes on, and Failed is returned
        // unless another entry yields a path.
        DebugTrace("file dialog: the portal chose %s, which is not a local file\r\n", uri);
    }
    return FileDialogResult::Failed();
}

void CloseRequest(DBusConnection* conn, const std::string& path) {
    // Sent without expecting a reply and flushed at once, because the connection is closed right
    // after the caller returns.
    BusMessage call(
        dbus_message_new_method_call(kPortalName, path.c_str(), kRequestInterface, "Close"));
    if (!call)
        return;
    dbus_message_set_no_reply(call.get(), TRUE);
    dbus_connection_send(conn, call.get(), nullptr);
    dbus_connection_flush(conn);
}

// Shared by the UI thread and the thread that waits for the portal.
struct PortalCall {
    // Held through a shared_ptr by both threads. `done` and `result` are read and written only
    // under `mutex`, and the UI thread writes stopFd only to wake the waiter.
    std::mutex mutex;
    bool done = false;
    FileDialogResult result;
    int stopFd = -1;  // written by the UI thread: close the dialog, give up

    bool Done() {
        std::lock_guard lock(mutex);
        return done;
    }
};

// The waiting thread: asks the portal, then sleeps until its answer, the
// bus going away, or the UI thread giving up.
FileDialogResult WaitForPortal(const std::string& address, int timeoutMs,
                               const FileDialogRequest& request, int stopFd) {
    Connection conn = OpenBus(address);
    if (!conn)
        return FileDialogResult::Failed();
    // A process-wide counter, so dialogs opened one after another, or on several threads, get
    // different tokens and request paths.
    static std::atomic<unsigned> counter{0};
    const std::string token = "quillon" + std::to_string(++counter);
    // Watch the request's path before asking, so an early answer is not lost.
    const std::string expected = RequestPath(dbus_bus_get_unique_name(conn.get()), token);
    if (!WatchResponses(conn.get(), expected))
        return FileDialogResult::Failed();
    BusMessage call = BuildCall(request, token);
    // The serial identifies the reply to this call among the messages that arrive.
    dbus_uint32_t serial = 0;
    if (!call || !dbus_connection_send(conn.get(), call.get(), &serial))
        return FileDialogResult::Failed();
    dbus_connection_flush(conn.get());

    int fd = -1;
    // The connection's socket is polled directly, next to the stop eventfd.
    if (!dbus_connection_get_unix_fd(conn.get(), &fd))
        return FileDialogResult::Failed();
    std::string handle;  // the request object the portal reported
    std::string portal;  // the portal's connection: only its answer counts
    using Steady = std::chrono::steady_clock;
    // The deadline covers only the wait for the portal's reply to the call. Once the reply has
    // come, the wait has no limit, since the user may keep the dialog open for any time.
    const Steady::time_point replyDeadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        // Queued messages are drained before each poll, because libdbus may already have read
        // several into its queue.
        while (BusMessage msg{dbus_connection_pop_message(conn.get())}) {
            const int type = dbus_message_get_type(msg.get());
            // An error reply to the call means the portal refused the request outright.
            if (dbus_message_get_reply_serial(msg.get()) == serial &&
                type == DBUS_MESSAGE_TYPE_ERROR) {
                DebugTrace("file dialog: the portal refused: %s\r\n",
                           dbus_message_get_error_name(msg.get()));
                return FileDialogResult::Failed();
            }
            // The method reply carries the request object's path and, through its sender, tells
            // which connection's Response signals to believe.
            if (dbus_message_get_reply_serial(msg.get()) == serial &&
                type == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
                const char* path = nullptr;
                if (!dbus_message_get_args(msg.get(), nullptr, DBUS_TYPE_OBJECT_PATH, &path,
                                           DBUS_TYPE_INVALID))
                    return FileDialogResult::Failed();
                // A reply without a sender leaves `portal` empty, so no Response signal will then
                // be accepted.
                handle = path;
                if (const char* sender = dbus_message_get_sender(msg.get()))
                    portal = sender;
                // Older portals pick their own path.
                if (handle != expected && !WatchResponses(conn.get(), handle))
                    return FileDialogResult::Failed();
            } else if (dbus_message_is_signal(msg.get(), kRequestInterface, "Response")) {
                // The portal replies before it answers, and a bus keeps one
                // sender's messages in order.
                const char* path = dbus_message_get_path(msg.get());
                // A Response is accepted only from the same sender as the reply, and only for the
                // expected path or the one the portal reported.
                const char* sender = dbus_message_get_sender(msg.get());
                if (path != nullptr && sender != nullptr && !portal.empty() && portal == sender &&
                    (expected == path || handle == path))
                    return ParseResponse(msg.get());
            } else if (dbus_message_is_signal(msg.get(), DBUS_INTERFACE_LOCAL, "Disconnected")) {
                return FileDialogResult::Failed();
            }
        }
        // -1 makes poll wait without limit once the reply is in.
        int waitMs = -1;
        if (handle.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(replyDeadline -
                                                                                    Steady::now());
            // No reply before the deadline: the request is closed at the expected path, in case
            // the portal created it anyway.
            if (left.count() <= 0) {
                DebugTrace("file dialog: the portal did not answer\r\n");
                CloseRequest(conn.get(), expected);
                return FileDialogResult::Failed();
            }
            waitMs = static_cast<int>(left.count());
        }
        // Index 0 is the bus socket and index 1 is the stop eventfd.
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, waitMs) < 0) {
            // A signal interrupted poll; the loop drains the queue and polls again with a freshly
            // computed wait.
            if (errno == EINTR)
                continue;
            return FileDialogResult::Failed();
        }
        // The UI thread gave up: the open dialog is closed at the best-known path and the result
        // is Cancelled.
        if (fds[1].revents != 0) {
            CloseRequest(conn.get(), handle.empty() ? expected : handle);
            return FileDialogResult::Cancelled();
        }
        if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0)
            return FileDialogResult::Failed();
        // Reads whatever the socket holds into the queue without blocking; false means the
        // connection is gone.
        if (!dbus_connection_read_write(conn.get(), 0))
            return FileDialogResult::Failed();
    }
}

}  // namespace

// ---- what every backend shares ----

std::vector<std::string> SplitFilterPatterns(std::string_view list) {
    // Splits on ';' and trims spaces around each part; empty parts are dropped. "*.txt; *.md;"
    // gives {"*.txt", "*.md"}, and an empty list gives none.
    std::vector<std::string> patterns;
    std::size_t start = 0;
    // `<=` lets the last part, after the final ';' or with no ';' at all, be handled as well.
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string_view::npos)
            end = list.size();
        std::string_view part = list.substr(start, end - start);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        if (!part.empty())
            patterns.emplace_back(part);
        start = end + 1;
    }
    return patterns;
}

bool MatchesFilter(const std::filesystem::path& fileName, const FileFilter& filter) {
    // A filter without patterns lets every file through.
    if (filter.patterns.empty())
        return true;
    const std::string& name = fileName.native();
    return std::any_of(filter.patterns.begin(), filter.patterns.end(), [&](const std::string& p) {
        // FNM_CASEFOLD makes "*.TXT" match "notes.txt". The pattern is matched against the whole
        // native string passed in.
        return fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    });
}

// Duplicates are dropped case-insensitively, keeping the first spelling. Name "Images" with
// "*.png", "*.PNG", "*.jpg" gives "Images (*.png;*.jpg)"; with no patterns only the name is
// returned.
std::string FilterLabel(const FileFilter& filter) {
    std::vector<std::string> shown;
    for (const std::string& p : filter.patterns) {
        const bool seen = std::any_of(shown.begin(), shown.end(),
                                      [&](const std::string& s) { return EqualNoCase(s, p); });
        if (!seen)
            shown.push_back(p);
    }
    if (shown.empty())
        return filter.name;
    std::string label = filter.name + " (";
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i > 0)
            label += ";";
        label += shown[i];
    }
    return label + ")";
}

// Examples with extension "txt": "dir/notes" gives "dir/notes.txt", "notes.md" is unchanged,
// ".bashrc" gives ".bashrc.txt", and "report." gives "report.txt".
std::filesystem::path WithDefaultExtension(const std::filesystem::path& path,
                                           std::string_view extension) {
    std::string name = path.filename().native();
    if (extension.empty() || name.empty())
        return path;
    // Trailing dots are dropped first, so a name ending in '.' never yields "name..txt".
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    if (name.empty())
        return path;  // "." or "..": a folder, not a name
    // A dot that is not the first character starts an extension.
    if (name.find('.', 1) != std::string::npos && name.size() == path.filename().native().size())
        return path;
    name += ".";
    name += extension;
    return path.parent_path() / name;
}

std::optional<std::filesystem::path> FileUriToPath(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (uri.size() < kScheme.size() || !EqualNoCase(uri.substr(0, kScheme.size()), kScheme))
        return std::nullopt;
    std::string_view rest = uri.substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !EqualNoCase(host, "localhost"))
        return std::nullopt;
    rest = rest.substr(slash);
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string bytes;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            bytes += rest[i];
            continue;
        }
        // An escape needs two more characters after '%'; a '%' near the end rejects the whole URI.
        if (i + 2 >= rest.size())
            return std::nullopt;
        const int hi = HexValue(rest[i + 1]);
        const int lo = HexValue(rest[i + 2]);
        // A non-hex digit or an escaped NUL byte rejects the URI instead of cutting the path
        // short.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return std::nullopt;
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return std::filesystem::path(bytes);
}

// ---- the portal ----

std::string SessionBusAddress() {
    // DBUS_SESSION_BUS_ADDRESS comes first. Otherwise $XDG_RUNTIME_DIR/bus is used if it is a
    // socket, escaped as a D-Bus address value. An empty result means no bus, which Choose and
    // OpenBus both treat as failure.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0')
        return {};
    const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
    std::error_code ec;
    if (!std::filesystem::is_socket(socket, ec))
        return {};
    char* escaped = dbus_address_escape_value(socket.c_str());
    if (escaped == nullptr)
        return {};
    std::string result = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return result;
}

PortalFileDialog::PortalFileDialog(std::string busAddress, int replyTimeoutMs)
    : m_sBusAddress(std::move(busAddress)), m_nReplyTimeoutMs(replyTimeoutMs) {}

bool PortalFileDialog::Available() {
    // Each check opens and closes its own connection. The portal counts if its name is owned now
    // or can be started on demand, and then only if FileChooser answers for its version.
    Connection conn = OpenBus(m_sBusAddress);
    if (!conn)
        return false;
    DBusError error;
    dbus_error_init(&error);
    const bool owned = dbus_bus_name_has_owner(conn.get(), kPortalName, &error);
    TraceError("portal owner", error);
    if (!owned && !NameIsActivatable(conn.get(), m_nReplyTimeoutMs))
        return false;
    return FileChooserAnswers(conn.get(), m_nReplyTimeoutMs);
}

FileDialogResult PortalFileDialog::Choose(const FileDialogRequest& request,
                                          const RunLoopUntil& runUntil) {
    // With no bus address, fails without creating an eventfd or a thread.
    if (m_sBusAddress.empty())
        return FileDialogResult::Failed();
    auto call = std::make_shared<PortalCall>();
    // The eventfd is the only way the UI thread reaches the waiter once it sleeps in poll.
    call->stopFd = eventfd(0, EFD_CLOEXEC);
    if (call->stopFd < 0)
        return FileDialogResult::Failed();
    const ThreadId ui = CurrentThreadId();
    // The thread gets its own copies of the request, address and timeout; only the PortalCall is
    // shared.
    std::thread waiter([call, ui, request, address = m_sBusAddress, timeout = m_nReplyTimeoutMs] {
        FileDialogResult result = WaitForPortal(address, timeout, request, call->stopFd);
        {
            std::lock_guard lock(call->mutex);
            call->result = std::move(result);
            call->done = true;
        }
        // Wakes the UI thread's run loop so it checks Done() again.
        PostThreadMessage(ui, kFileDialogWakeMessage, 0, 0);
    });
    // runUntil returns false when the loop stopped before the predicate held, which Choose treats
    // as the program ending.
    const bool answered = runUntil([&call] { return call->Done(); });
    // Writing 1 to the eventfd makes the waiter's poll return, close the dialog and finish. It is
    // skipped when the answer has already come.
    if (!answered && !call->Done()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(call->stopFd, &one, sizeof one);
    }
    // Joined before the eventfd is closed, so the waiter never polls a closed descriptor.
    waiter.join();
    close(call->stopFd);
    // A program that is ending takes no file, whatever the user did.
    if (!answered)
        return FileDialogResult::Cancelled();
    return call->result;
}

// ---- the scripted answers ----

FileDialogResult ScriptedFileDialog::Choose(const FileDialogRequest& request,
                                            const RunLoopUntil& runUntil) {
    // With nothing queued, or when marked unavailable, the request is not recorded and the result
    // is Failed.
    if (!m_bAvailable || m_answers.empty())
        return FileDialogResult::Failed();
    m_requests.push_back(request);
    FileDialogResult answer = std::move(m_answers.front());
    m_answers.pop_front();
    // The answer arrives as the portal's does: posted, while the loop runs.
    bool opened = false;
    // The posted message makes the loop call the predicate. The first call runs m_whileOpen once
    // and returns false; the next returns true.
    PostThreadMessage(CurrentThreadId(), kFileDialogWakeMessage, 0, 0);
    const bool answered = runUntil([&] {
        if (opened)
            return true;
        opened = true;
        if (m_whileOpen)
            m_whileOpen(request);
        return false;
    });
    // The queued answer is returned only if the loop saw the predicate hold; otherwise Cancelled,
    // as with the portal.
    return answered ? answer : FileDialogResult::Cancelled();
}

}  // namespace quillon::sys
