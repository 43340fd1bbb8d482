/*
 * Sends desktop notifications through libdbus with the org.freedesktop.Notifications Notify call,
 * on a private connection opened on first use. Each call goes out with a pending reply instead of
 * a wait; the next Notify reads that reply, keeps the returned id in m_nLastId and passes it as
 * the id to replace. A failed send drops the connection, so the next Notify connects again.
 */
#include "platform/system/desktop_notification.h"

#include <dbus/dbus.h>

#include "platform/system/debug_output.h"

namespace quillon::sys {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// libdbus refuses strings that are not UTF-8.
const char* Valid(const std::string& text) {
    // Text that is not valid UTF-8 is sent as an empty string.
    return dbus_validate_utf8(text.c_str(), nullptr) ? text.c_str() : "";
}

}  // namespace

// A private connection, so the bus going away never ends the program, and
// the call of the last notification still waiting for its answer.
struct DesktopNotifier::Bus {
    DBusConnection* conn = nullptr;
    DBusPendingCall* pending = nullptr;

    ~Bus() {
        if (pending != nullptr) {
            // A call still waiting is cancelled before its reference goes; a private connection
            // must be closed before its last unref.
            dbus_pending_call_cancel(pending);
            dbus_pending_call_unref(pending);
        }
        if (conn != nullptr) {
            dbus_connection_close(conn);
            dbus_connection_unref(conn);
        }
    }
};

DesktopNotifier::DesktopNotifier(std::string busAddress, std::string appName, int expireMs)
    : m_sBusAddress(std::move(busAddress)), m_sAppName(std::move(appName)), m_nExpireMs(expireMs) {}

DesktopNotifier::~DesktopNotifier() = default;

bool DesktopNotifier::Notify(const std::string& summary, const std::string& body) {
    // An empty address means no bus: returns false without trying to connect.
    if (m_sBusAddress.empty())
        return false;
    if (!m_pBus) {
        // Sets up libdbus locking before the connection exists.
        dbus_threads_init_default();
        DBusError error;
        dbus_error_init(&error);
        auto bus = std::make_unique<Bus>();
        bus->conn = dbus_connection_open_private(m_sBusAddress.c_str(), &error);
        // A private connection must register on the bus before it sends calls; on failure the Bus
        // destructor closes whatever was opened.
        if (bus->conn == nullptr || !dbus_bus_register(bus->conn, &error)) {
            DebugTrace("notification: no session bus: %s\r\n",
                       dbus_error_is_set(&error) ? error.message : "?");
            dbus_error_free(&error);
            return false;
        }
        dbus_connection_set_exit_on_disconnect(bus->conn, FALSE);
        m_pBus = std::move(bus);
    }
    Bus& bus = *m_pBus;
    // The answer to the previous call, if it came: that bubble is replaced.
    dbus_connection_read_write(bus.conn, 0);
    if (bus.pending != nullptr && dbus_pending_call_get_completed(bus.pending)) {
        if (DBusMessage* reply = dbus_pending_call_steal_reply(bus.pending)) {
            dbus_uint32_t id = 0;
            if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID))
                m_nLastId = id;
            dbus_message_unref(reply);
        }
    }
    // An answer that has not come yet is dropped here, and m_nLastId keeps its older value.
    if (bus.pending != nullptr) {
        dbus_pending_call_unref(bus.pending);
        bus.pending = nullptr;
    }

    DBusMessage* call = dbus_message_new_method_call(kService, kPath, kService, "Notify");
    if (call == nullptr)
        return false;
    const char* app = Valid(m_sAppName);
    // 0 on the first call, which asks the server for a new bubble.
    const dbus_uint32_t replaces = m_nLastId;
    const char* icon = "input-mouse";
    const char* title = Valid(summary);
    const char* text = Valid(body);
    const dbus_int32_t expire = m_nExpireMs;
    DBusMessageIter args, actions, hints;
    dbus_message_iter_init_append(call, &args);
    // The arguments follow the Notify signature: app name, id to replace, icon, summary, body, an
    // empty action list, an empty hint map and the expiry in milliseconds.
    bool ok = dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &title) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &text) &&
              dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions) &&
              dbus_message_iter_close_container(&args, &actions) &&
              dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints) &&
              dbus_message_iter_close_container(&args, &hints) &&
              dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expire);
    // Waits up to 2000 ms for the reply; bus.pending receives the call to collect next time.
    ok = ok && dbus_connection_send_with_reply(bus.conn, call, &bus.pending, 2000);
    dbus_message_unref(call);
    dbus_connection_flush(bus.conn);
    if (!ok || !dbus_connection_get_is_connected(bus.conn)) {
        DebugTrace("notification: cannot be sent\r\n");
        m_pBus.reset();
        return false;
    }
    return true;
}

}  // namespace quillon::sys
