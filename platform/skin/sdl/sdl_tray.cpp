/*
 * Publishes the program's notification-area icon as a StatusNotifierItem object on the session
 * D-Bus, or falls back to an icon that only stores what it is told. Start opens a private bus
 * connection, takes a unique name, registers the object path and a signal filter, and announces
 * itself to the watcher. It then runs a thread that dispatches incoming calls until an eventfd
 * wakes it for shutdown. Panels read properties through OnMessage and AppendProperty, under a
 * mutex shared with the UI-thread setters, which emit change signals. Clicks become button down/up
 * pairs posted through UiTasks to the UI thread, guarded by a shared ClickTarget so late clicks
 * reach no destroyed icon.
 */
#include "platform/skin/sdl/sdl_tray.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <dbus/dbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/skin/ui_base.h"
#include "platform/system/debug_output.h"

namespace quillon::skin::sdl {

namespace {

// Every call and signal of the item uses this one object path; the watcher is handed only the bus
// name.
constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kIntrospectableInterface[] = "org.freedesktop.DBus.Introspectable";

// Used as the middle-button down/up pair for SecondaryActivate, alongside the WM_ left and right
// button constants.
constexpr std::uint32_t kMiddleButtonDown = 0x0207;
constexpr std::uint32_t kMiddleButtonUp = 0x0208;

// Returned verbatim by Introspect; it lists the same nine properties that AppendProperty answers
// and GetAll loops over, so a change to one must be made in all three.
constexpr char kIntrospection[] =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
    "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node><interface name=\"org.kde.StatusNotifierItem\">"
    "<property name=\"Category\" type=\"s\" access=\"read\"/>"
    "<property name=\"Id\" type=\"s\" access=\"read\"/>"
    "<property name=\"Title\" type=\"s\" access=\"read\"/>"
    "<property name=\"Status\" type=\"s\" access=\"read\"/>"
    "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
    "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
    "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
    "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
    "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
    "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
    "<signal name=\"NewIcon\"/><signal name=\"NewToolTip\"/><signal name=\"NewTitle\"/>"
    "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
    "</interface><interface name=\"org.freedesktop.DBus.Properties\">"
    "<method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"v\" direction=\"out\"/></method>"
    "<method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"a{sv}\" direction=\"out\"/></method>"
    "</interface><interface name=\"org.freedesktop.DBus.Introspectable\">"
    "<method name=\"Introspect\"><arg type=\"s\" direction=\"out\"/></method>"
    "</interface></node>";

// ARGB32 in network byte order, as the item's pixmaps are defined.
struct Pixmap {
    // Zero sizes with empty bytes mean no icon; AppendPixmaps then sends an empty array.
    int width = 0, height = 0;
    std::vector<unsigned char> argb;
};

// Empty path, failed load or failed conversion all return the empty Pixmap. Otherwise every pixel
// is written alpha first and big-endian, e.g. 0x80FF0000 becomes the bytes 80 FF 00 00.
Pixmap LoadPixmap(const std::string& png) {
    Pixmap pixmap;
    if (png.empty())
        return pixmap;
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded)
        return pixmap;
    // A loaded PNG may be in any pixel format; after conversion each pixel is exactly one Uint32
    // in ARGB order.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb)
        return pixmap;
    pixmap.width = argb->w;
    pixmap.height = argb->h;
    // Four bytes per pixel, e.g. a 32x32 icon reserves 4096 bytes.
    pixmap.argb.reserve(static_cast<std::size_t>(argb->w) * argb->h * 4);
    for (int y = 0; y < argb->h; ++y) {
        // Rows are stepped by pitch, not width times four, because a surface row may carry
        // padding.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                          y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
            Uint32 p = row[x];
            // Shifts 24, 16, 8, 0 emit A, R, G, B in that order whatever the host's byte order.
            for (int shift = 24; shift >= 0; shift -= 8) {
                pixmap.argb.push_back(static_cast<unsigned char>(p >> shift));
            }
        }
    }
    SDL_FreeSurface(argb);
    return pixmap;
}

// libdbus takes string values as a pointer to a char pointer and copies the text into the message,
// so `value` only needs to live through the call.
void AppendString(DBusMessageIter* it, int type, const std::string& value) {
    const char* s = value.c_str();
    dbus_message_iter_append_basic(it, type, &s);
}

// a(iiay): one pixmap, or none.
void AppendPixmaps(DBusMessageIter* it, const Pixmap& pixmap) {
    // Containers are closed on their parent iterator in reverse order of opening; the outer array
    // is always closed, so an empty pixmap still yields a valid empty a(iiay).
    DBusMessageIter array, entry, bytes;
    dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "(iiay)", &array);
    if (!pixmap.argb.empty()) {
        dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
        dbus_int32_t w = pixmap.width, h = pixmap.height;
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &w);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &h);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "y", &bytes);
        const unsigned char* data = pixmap.argb.data();
        // The fixed-array call takes the address of the data pointer and an int element count.
        dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data,
                                             static_cast<int>(pixmap.argb.size()));
        dbus_message_iter_close_container(&entry, &bytes);
        dbus_message_iter_close_container(&array, &entry);
    }
    dbus_message_iter_close_container(it, &array);
}

// The session bus named by the environment now (libdbus remembers the address
// of its first use in the process, which may predate a change), else the
// one libdbus finds by itself.
DBusConnection* OpenSessionBus(DBusError& error) {
    // An empty variable is treated like an unset one. Both routes give a private connection, which
    // the destructor can close without touching any shared one.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    // Opening by address skips the bus handshake, so dbus_bus_register must follow before the
    // connection has a unique name and may request names.
    DBusConnection* conn = dbus_connection_open_private(address, &error);
    if (!conn)
        return nullptr;
    // A private connection must be closed before its last reference is dropped.
    if (!dbus_bus_register(conn, &error)) {
        dbus_connection_close(conn);
        dbus_connection_unref(conn);
        return nullptr;
    }
    return conn;
}

// Clicks travel to the UI thread; the icon may be gone when they arrive.
struct ClickTarget {
    // Set false by the destructor; tasks already posted check it before calling onMouse, and hold
    // the ClickTarget alive through their shared_ptr.
    bool alive = true;  // UI thread only
    std::function<void(std::uint32_t)> onMouse;
};

class StatusNotifierItem final : public INativeTrayIcon {
  public:
    // The initial icon is loaded here, before any thread exists, so no lock is needed yet.
    StatusNotifierItem(const TrayParams& params, std::shared_ptr<UiTasks> tasks)
        : tip_(params.tip),
          pixmap_(LoadPixmap(params.iconPng)),
          tasks_(std::move(tasks)),
          target_(std::make_shared<ClickTarget>()) {
        target_->onMouse = params.onMouse;
    }

    // Order matters: mark the target dead, wake and join the thread, and only then close the
    // eventfd and the connection, so the thread never touches released handles.
    ~StatusNotifierItem() override {
        target_->alive = false;
        if (thread_.joinable()) {
            std::uint64_t one = 1;
            // Adding 1 to the eventfd counter makes it readable, which Run's poll reports on its
            // second descriptor.
            [[maybe_unused]] auto n = write(stopFd_, &one, sizeof one);
            thread_.join();
        }
        // Still -1 when Start failed or was never called.
        if (stopFd_ >= 0)
            close(stopFd_);
        if (conn_) {
            dbus_connection_close(conn_);
            dbus_connection_unref(conn_);
        }
    }

    // Returns false on any failure; a connection opened by then stays in conn_ and is released by
    // the destructor. Handlers are in place before the watcher is told, and the thread starts
    // last.
    bool Start(bool requireHost) {
        // Enables libdbus's locking so the UI thread (Emit) and the D-Bus thread can use one
        // connection together.
        dbus_threads_init_default();
        DBusError error;
        dbus_error_init(&error);
        conn_ = OpenSessionBus(error);
        if (!conn_)
            return Fail(error);
        // Keeps the process running if the bus goes away.
        dbus_connection_set_exit_on_disconnect(conn_, FALSE);
        // When the watcher name merely has no owner, no error is set and Fail logs nothing.
        if (requireHost && !dbus_bus_name_has_owner(conn_, kWatcherName, &error)) {
            return Fail(error);
        }
        // Shared by every item in the process, so with the pid each name is unique, e.g. pid
        // 4242's second item is org.kde.StatusNotifierItem-4242-2.
        static std::atomic<int> counter{0};
        busName_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
                   std::to_string(++counter);
        // DO_NOT_QUEUE fails at once if the name is taken instead of waiting in line for it.
        if (dbus_bus_request_name(conn_, busName_.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            return Fail(error);
        }
        // Only the message function is set; the table is static so it outlives the registration,
        // and `this` is passed as its user data.
        static const DBusObjectPathVTable vtable = {
            nullptr, &StatusNotifierItem::OnMessage, nullptr, nullptr, nullptr, nullptr};
        // Fails if this path is already registered on the connection.
        if (!dbus_connection_try_register_object_path(conn_, kItemPath, &vtable, this, &error)) {
            return Fail(error);
        }
        // A panel that starts (or restarts) later learns of the icon too.
        dbus_bus_add_match(conn_,
                           "type='signal',sender='org.freedesktop.DBus',"
                           "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                           "arg0='org.kde.StatusNotifierWatcher'",
                           &error);
        // add_match reports failure only through the error.
        if (dbus_error_is_set(&error))
            return Fail(error);
        // The filter sees each incoming message before object handlers and never consumes it.
        dbus_connection_add_filter(conn_, &StatusNotifierItem::OnFilter, this, nullptr);
        RegisterWithWatcher();

        // Created only after all bus setup; a failure here leaves no thread to stop.
        stopFd_ = eventfd(0, EFD_CLOEXEC);
        if (stopFd_ < 0)
            return false;
        // The thread uses `this`; the destructor joins it before any member is destroyed.
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    const std::string& BusName() const { return busName_; }

    // The PNG is decoded outside the lock so the D-Bus thread is not held up, then the panel is
    // told to read IconPixmap again.
    void SetIcon(const std::string& pngPath) override {
        Pixmap pixmap = LoadPixmap(pngPath);
        {
            std::lock_guard lock(mutex_);
            pixmap_ = std::move(pixmap);
        }
        Emit("NewIcon", nullptr);
    }
    // The tip backs both Title and ToolTip, so both change signals are sent.
    void SetTip(const std::string& utf8) override {
        {
            std::lock_guard lock(mutex_);
            tip_ = utf8;
        }
        Emit("NewToolTip", nullptr);
        Emit("NewTitle", nullptr);
    }
    // Visibility is reported only as Status, Active or Passive, carried in the signal itself.
    void SetVisible(bool visible) override {
        {
            std::lock_guard lock(mutex_);
            visible_ = visible;
        }
        Emit("NewStatus", visible ? "Active" : "Passive");
    }

  private:
    // Always false, so callers can write `return Fail(error)`; an unset error logs nothing.
    bool Fail(DBusError& error) {
        if (dbus_error_is_set(&error)) {
            sys::DebugTrace("skin: no notification-area icon: %s\r\n", error.message);
            dbus_error_free(&error);
        }
        return false;
    }

    // Runs from Start on the calling thread and from OnFilter on the D-Bus thread each time the
    // watcher gains an owner.
    void RegisterWithWatcher() {
        DBusMessage* call = dbus_message_new_method_call(kWatcherName, kWatcherPath, kWatcherName,
                                                         "RegisterStatusNotifierItem");
        if (!call)
            return;
        // No reply is expected, so neither thread waits on the watcher.
        dbus_message_set_no_reply(call, TRUE);
        // Without a panel the call goes nowhere; the bus must not start one.
        dbus_message_set_auto_start(call, FALSE);
        DBusMessageIter it;
        dbus_message_iter_init_append(call, &it);
        AppendString(&it, DBUS_TYPE_STRING, busName_);
        dbus_connection_send(conn_, call, nullptr);
        dbus_message_unref(call);
        // Flushed so the call goes out now rather than at the thread's next read_write.
        dbus_connection_flush(conn_);
    }

    void Emit(const char* name, const char* stringArg) {
        // Setters may run before Start or after it failed; then there is nothing to send.
        if (!conn_)
            return;
        DBusMessage* signal = dbus_message_new_signal(kItemPath, kItemInterface, name);
        if (!signal)
            return;
        if (stringArg) {
            DBusMessageIter it;
            dbus_message_iter_init_append(signal, &it);
            AppendString(&it, DBUS_TYPE_STRING, stringArg);
        }
        dbus_connection_send(conn_, signal, nullptr);
        dbus_message_unref(signal);
        dbus_connection_flush(conn_);
    }

    // The D-Bus thread: sleeps until the bus has data or the icon goes away.
    void Run() {
        // Messages read during Start's blocking calls may already be queued, so each round
        // dispatches first and only then sleeps in poll with no timeout.
        int fd = -1;
        if (!dbus_connection_get_unix_fd(conn_, &fd))
            return;
        while (true) {
            // Each dispatch handles one message; the loop drains the queue.
            while (dbus_connection_dispatch(conn_) == DBUS_DISPATCH_DATA_REMAINS) {
            }
            pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
            // An interrupted poll restarts the round; any other poll error ends the thread.
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Any event on the stop descriptor ends the thread; the counter is never read back.
            if (fds[1].revents)
                return;
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
                return;
            // A zero timeout reads what poll saw and writes pending output; false means the
            // connection is gone.
            if (!dbus_connection_read_write(conn_, 0))
                return;
        }
    }

    // Hands mouse messages to the program on the UI thread.
    void Deliver(std::vector<std::uint32_t> messages) {
        // Runs on the D-Bus thread. alive is checked before each message, so if the first
        // message's handler destroys the icon, the button-up after it is dropped.
        tasks_->Post([target = target_, messages = std::move(messages)] {
            for (std::uint32_t m : messages) {
                if (!target->alive || !target->onMouse)
                    return;
                target->onMouse(m);
            }
        });
    }

    // Reads tip_, visible_ and pixmap_ under the mutex and appends one variant. Unknown names
    // return false with nothing appended, which lets Get answer with an error instead.
    bool AppendProperty(DBusMessageIter* it, const std::string& name) {
        std::lock_guard lock(mutex_);
        DBusMessageIter variant;
        auto str = [&](const std::string& value) {
            dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "s", &variant);
            AppendString(&variant, DBUS_TYPE_STRING, value);
            dbus_message_iter_close_container(it, &variant);
        };
        if (name == "Category") {
            str("Hardware");
        } else if (name == "Id") {
            str("quillon");
        } else if (name == "Title") {
            str(tip_);
        } else if (name == "Status") {
            str(visible_ ? "Active" : "Passive");
        } else if (name == "IconName") {
            str("");
        } else if (name == "WindowId") {
            dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "i", &variant);
            dbus_int32_t zero = 0;
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT32, &zero);
            dbus_message_iter_close_container(it, &variant);
        } else if (name == "ItemIsMenu") {
            dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "b", &variant);
            dbus_bool_t no = FALSE;
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &no);
            dbus_message_iter_close_container(it, &variant);
        } else if (name == "IconPixmap") {
            dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "a(iiay)", &variant);
            AppendPixmaps(&variant, pixmap_);
            dbus_message_iter_close_container(it, &variant);
        } else if (name == "ToolTip") {
            DBusMessageIter tip;
            dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "(sa(iiay)ss)", &variant);
            dbus_message_iter_open_container(&variant, DBUS_TYPE_STRUCT, nullptr, &tip);
            AppendString(&tip, DBUS_TYPE_STRING, "");
            AppendPixmaps(&tip, Pixmap{});
            AppendString(&tip, DBUS_TYPE_STRING, tip_);
            AppendString(&tip, DBUS_TYPE_STRING, "");
            dbus_message_iter_close_container(&variant, &tip);
            dbus_message_iter_close_container(it, &variant);
        } else {
            return false;
        }
        return true;
    }

    // Takes ownership of the reply; a null reply (failed allocation) still counts as handled.
    static DBusHandlerResult Reply(DBusConnection* conn, DBusMessage* reply) {
        if (reply) {
            dbus_connection_send(conn, reply, nullptr);
            dbus_message_unref(reply);
        }
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    // Called during dispatch on the D-Bus thread; signals and messages without a member are left
    // for others.
    static DBusHandlerResult OnMessage(DBusConnection* conn, DBusMessage* msg, void* data) {
        auto* self = static_cast<StatusNotifierItem*>(data);
        const char* iface = dbus_message_get_interface(msg);
        const char* member = dbus_message_get_member(msg);
        if (!member || dbus_message_get_type(msg) != DBUS_MESSAGE_TYPE_METHOD_CALL) {
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        }
        std::string m(member);
        // A call without an interface becomes the empty string, which the item methods below
        // accept.
        std::string i(iface ? iface : "");

        if (i == kIntrospectableInterface && m == "Introspect") {
            DBusMessage* reply = dbus_message_new_method_return(msg);
            DBusMessageIter it;
            dbus_message_iter_init_append(reply, &it);
            AppendString(&it, DBUS_TYPE_STRING, kIntrospection);
            return Reply(conn, reply);
        }
        if (i == kPropertiesInterface && (m == "Get" || m == "GetAll")) {
            const char* askedIface = nullptr;
            const char* prop = nullptr;
            // Get reads interface and property name, GetAll only the interface; the pointers refer
            // into msg.
            bool ok = m == "Get"
                          ? dbus_message_get_args(msg, nullptr, DBUS_TYPE_STRING, &askedIface,
                                                  DBUS_TYPE_STRING, &prop, DBUS_TYPE_INVALID)
                          : dbus_message_get_args(msg, nullptr, DBUS_TYPE_STRING, &askedIface,
                                                  DBUS_TYPE_INVALID);
            // Only the item interface has properties here.
            if (!ok || std::strcmp(askedIface, kItemInterface) != 0) {
                return Reply(conn, dbus_message_new_error(msg, DBUS_ERROR_INVALID_ARGS,
                                                          "no such interface"));
            }
            DBusMessage* reply = dbus_message_new_method_return(msg);
            DBusMessageIter it;
            dbus_message_iter_init_append(reply, &it);
            if (m == "Get") {
                // The half-built reply is dropped and an error sent in its place.
                if (!self->AppendProperty(&it, prop)) {
                    dbus_message_unref(reply);
                    return Reply(conn, dbus_message_new_error(msg, DBUS_ERROR_UNKNOWN_PROPERTY,
                                                              "no such property"));
                }
            } else {
                DBusMessageIter dict, entry;
                dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
                // Each name becomes a {name, variant} dict entry, in the same set as the
                // introspection.
                for (const char* name : {"Category", "Id", "Title", "Status", "WindowId",
                                         "IconName", "IconPixmap", "ToolTip", "ItemIsMenu"}) {
                    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
                    AppendString(&entry, DBUS_TYPE_STRING, name);
                    self->AppendProperty(&entry, name);
                    dbus_message_iter_close_container(&dict, &entry);
                }
                dbus_message_iter_close_container(&it, &dict);
            }
            return Reply(conn, reply);
        }
        // Each click method gets an empty return; Scroll is accepted but does nothing, and other
        // members are left unhandled for libdbus to answer.
        if (i == kItemInterface || i.empty()) {
            if (m == "Activate") {
                // Activate sends a left down/up pair, ContextMenu a right pair, SecondaryActivate
                // a middle pair.
                self->Deliver({WM_LBUTTONDOWN, WM_LBUTTONUP});
            } else if (m == "ContextMenu") {
                self->Deliver({WM_RBUTTONDOWN, WM_RBUTTONUP});
            } else if (m == "SecondaryActivate") {
                self->Deliver({kMiddleButtonDown, kMiddleButtonUp});
            } else if (m != "Scroll") {
                return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
            }
            return Reply(conn, dbus_message_new_method_return(msg));
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    // Re-announces the item when the watcher gains a non-empty owner; an empty new owner means the
    // watcher left. The message always passes on to other handlers.
    static DBusHandlerResult OnFilter(DBusConnection*, DBusMessage* msg, void* data) {
        if (dbus_message_is_signal(msg, "org.freedesktop.DBus", "NameOwnerChanged")) {
            const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
            if (dbus_message_get_args(msg, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING,
                                      &oldOwner, DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID) &&
                std::strcmp(name, kWatcherName) == 0 && newOwner && *newOwner) {
                static_cast<StatusNotifierItem*>(data)->RegisterWithWatcher();
            }
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    // Guards only the three fields below; the rest are set before the thread starts.
    std::mutex mutex_;  // guards what the D-Bus thread reads
    std::string tip_;
    Pixmap pixmap_;
    bool visible_ = true;

    std::shared_ptr<UiTasks> tasks_;
    std::shared_ptr<ClickTarget> target_;
    DBusConnection* conn_ = nullptr;
    std::string busName_;
    int stopFd_ = -1;
    std::thread thread_;
};

// Keeps what the program set, for a desktop without a notification area.
class KeptTrayIcon final : public INativeTrayIcon {
  public:
    // Stores what it is given and shows nothing.
    explicit KeptTrayIcon(const TrayParams& params) : icon_(params.iconPng), tip_(params.tip) {}
    void SetIcon(const std::string& pngPath) override { icon_ = pngPath; }
    void SetTip(const std::string& utf8) override { tip_ = utf8; }
    void SetVisible(bool visible) override { visible_ = visible; }

  private:
    std::string icon_;
    std::string tip_;
    bool visible_ = true;
};

}  // namespace

std::unique_ptr<INativeTrayIcon> CreateStatusNotifierItem(const TrayParams& params,
                                                          std::shared_ptr<UiTasks> tasks,
                                                          bool requireHost) {
    auto item = std::make_unique<StatusNotifierItem>(params, std::move(tasks));
    // On failure the unique_ptr destroys the item, which releases whatever Start had opened.
    if (!item->Start(requireHost))
        return nullptr;
    return item;
}

std::unique_ptr<INativeTrayIcon> CreateDesktopTrayIcon(const TrayParams& params,
                                                       std::shared_ptr<UiTasks> tasks) {
    // Uses the default requireHost of true, so a bus without a watcher also falls back to the kept
    // icon.
    if (auto item = CreateStatusNotifierItem(params, std::move(tasks)))
        return item;
    return std::make_unique<KeptTrayIcon>(params);
}

}  // namespace quillon::skin::sdl
