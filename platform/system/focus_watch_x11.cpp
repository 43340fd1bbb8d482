// The X11 focus watcher: the window manager keeps the focused window in the
// root window's _NET_ACTIVE_WINDOW property; a PropertyNotify on the root
// wakes the watching thread, which reads that window's WM_CLASS and
// _NET_WM_PID. Only a window manager that announces _NET_ACTIVE_WINDOW in
// _NET_SUPPORTED, and whose _NET_SUPPORTING_WM_CHECK window is alive, counts.

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/system/debug_output.h"
#include "platform/system/focus_watch.h"

namespace quillon::sys {
namespace {

// Owns a reply that xcb allocated with malloc and frees it with std::free when the scope ends, so
// every early return in the readers below still releases it. operator bool is false when the
// request failed and no reply came back.
template <typename T>
struct Freed {
    T* p = nullptr;
    ~Freed() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Atom numbers interned once per watcher. A field stays XCB_ATOM_NONE when its intern request got
// no reply.
struct Atoms {
    xcb_atom_t active = XCB_ATOM_NONE;
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t check = XCB_ATOM_NONE;
    xcb_atom_t pid = XCB_ATOM_NONE;
    xcb_atom_t clients = XCB_ATOM_NONE;
};

// only_if_exists is 0, so the server creates the atom if it does not exist yet. The request is
// sent and awaited at once, so each call costs one round trip.
xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
    Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr)};
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Five round trips, made once by the watcher's constructor; RunningApps reuses the result on its
// second connection.
Atoms InternAtoms(xcb_connection_t* c) {
    Atoms a;
    a.active = InternAtom(c, "_NET_ACTIVE_WINDOW");
    a.supported = InternAtom(c, "_NET_SUPPORTED");
    a.check = InternAtom(c, "_NET_SUPPORTING_WM_CHECK");
    a.pid = InternAtom(c, "_NET_WM_PID");
    a.clients = InternAtom(c, "_NET_CLIENT_LIST");
    return a;
}

// The 32-bit items of a property (windows, atoms, cardinals); empty when it
// is missing or of another format.
std::vector<std::uint32_t> Items(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                 xcb_atom_t type, std::uint32_t maxItems) {
    // maxItems is the request length in 32-bit units, so a longer property is cut to its first
    // maxItems items instead of failing. A property of another type comes back with no value and
    // gives an empty result.
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, type, 0, maxItems), nullptr)};
    if (!reply || reply->format != 32)
        return {};
    const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.p));
    // The value length is in bytes, so dividing by 4 gives the number of items.
    const int count = xcb_get_property_value_length(reply.p) / 4;
    return std::vector<std::uint32_t>(items, items + count);
}

// Returns 0 both for a missing property and for a stored 0; callers read 0 as no window or no
// process.
std::uint32_t OneItem(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                      xcb_atom_t type) {
    const std::vector<std::uint32_t> items = Items(c, window, property, type, 1);
    return items.empty() ? 0 : items.front();
}

// An EWMH window manager runs and keeps _NET_ACTIVE_WINDOW.
bool ManagerAnnouncesFocus(xcb_connection_t* c, xcb_window_t root, const Atoms& a) {
    // EWMH liveness test: the root names a check window, and that window must name itself in the
    // same property. A stale id left behind by a manager that exited fails here, because reading
    // from a destroyed window gives no reply.
    const xcb_window_t check = OneItem(c, root, a.check, XCB_ATOM_WINDOW);
    if (check == 0 || OneItem(c, check, a.check, XCB_ATOM_WINDOW) != check)
        return false;
    // Up to 4096 atoms of _NET_SUPPORTED are scanned; the manager counts only if
    // _NET_ACTIVE_WINDOW is among them.
    for (std::uint32_t atom : Items(c, root, a.supported, XCB_ATOM_ATOM, 4096)) {
        if (atom == a.active)
            return true;
    }
    return false;
}

// Window 0, meaning no active window, gives an empty record. Otherwise WM_CLASS fills instance and
// wmClass, and the _NET_WM_PID value, 0 when missing, is passed to ExecutableOfProcess.
FocusedApp DescribeWindow(xcb_connection_t* c, xcb_window_t window, const Atoms& a) {
    FocusedApp app;
    if (window == 0)
        return app;
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr)};
    if (reply && reply->format == 8) {
        // "instance\0class\0"
        std::string_view value(static_cast<const char*>(xcb_get_property_value(reply.p)),
                               static_cast<std::size_t>(xcb_get_property_value_length(reply.p)));
        // For "xterm\0XTerm\0", nul is 5, instance gets "xterm", and after the prefix is removed
        // wmClass gets "XTerm". With no NUL at all, the whole value becomes instance and the min
        // clamps leave wmClass empty.
        const std::size_t nul = std::min(value.find('\0'), value.size());
        app.instance.assign(value.data(), nul);
        value.remove_prefix(std::min(nul + 1, value.size()));
        app.wmClass.assign(value.data(), std::min(value.find('\0'), value.size()));
    }
    app.executable = ExecutableOfProcess(OneItem(c, window, a.pid, XCB_ATOM_CARDINAL));
    // The '?' keeps a focused but unnamed window apart from the empty record that is published
    // when no manager is present.
    if (app.Empty())
        app.instance.push_back('?');  // a window without a name still has the focus
    return app;
}

// Takes ownership of the connection from the factory and disconnects it in the destructor. The
// constructor subscribes to root property changes and publishes the first state on the calling
// thread; Start then runs Run on a thread of its own, which handles every later change.
class X11FocusWatcher final : public FocusWatcher {
  public:
    X11FocusWatcher(xcb_connection_t* c, xcb_window_t root, std::string display)
        : m_c(c), m_root(root), m_display(std::move(display)), m_atoms(InternAtoms(c)) {
        // Selecting PropertyChange on the root makes the server send the PropertyNotify events
        // that Concerns filters.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        // Runs before any thread exists, so Supported() and the first published app are ready as
        // soon as construction ends.
        Refresh();
    }

    // Shutdown order: signal the eventfd, join the thread, then close the fd and disconnect.
    // Disconnecting before the join would pull the connection away from a running Run. The write
    // is retried only on EINTR.
    ~X11FocusWatcher() override {
        if (m_thread.joinable()) {
            const std::uint64_t one = 1;
            while (::write(m_stopFd, &one, sizeof one) < 0 && errno == EINTR) {
            }
            m_thread.join();
        }
        if (m_stopFd >= 0)
            ::close(m_stopFd);
        xcb_disconnect(m_c);
    }

    bool Supported() const override { return m_bSupported.load(); }
    std::string_view Kind() const override { return "x11"; }

    // A second call returns false while the thread object is joinable, even after Run has
    // returned. The eventfd exists before the thread starts, so Run can poll it from its first
    // pass.
    bool Start(WindowHandle window, std::uint32_t message) override {
        if (m_thread.joinable())
            return false;
        m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_stopFd < 0)
            return false;
        SetTarget(window, message);
        m_thread = std::thread([this] { Run(); });
        return true;
    }

    // On a connection of its own: the watching thread owns m_c's events.
    std::vector<std::string> RunningApps() override {
        // An empty display name lets xcb choose the default display. m_root and the atom numbers
        // from the main connection are used on this one.
        int screen = 0;
        xcb_connection_t* c = xcb_connect(m_display.empty() ? nullptr : m_display.c_str(), &screen);
        std::vector<std::string> names;
        if (xcb_connection_has_error(c) == 0) {
            for (std::uint32_t window : Items(c, m_root, m_atoms.clients, XCB_ATOM_WINDOW, 4096)) {
                const FocusedApp app = DescribeWindow(c, window, m_atoms);
                // Uses the instance name when it is a real one and the executable otherwise, so
                // the '?' placeholder never becomes a name. The list goes to UniqueAppNames with
                // duplicates included.
                names.push_back(!app.instance.empty() && app.instance != "?" ? app.instance
                                                                             : app.executable);
            }
        }
        // Runs even after a failed connect, because xcb_connect still returns a connection object
        // that has to be freed.
        xcb_disconnect(c);
        return UniqueAppNames(std::move(names));
    }

  private:
    // Checks the manager again on each call, so a manager that exits or starts while the watcher
    // runs flips m_bSupported; with no manager an empty app is published.
    void Refresh() {
        const bool supported = ManagerAnnouncesFocus(m_c, m_root, m_atoms);
        m_bSupported = supported;
        if (!supported) {
            Publish({});
            return;
        }
        Publish(
            DescribeWindow(m_c, OneItem(m_c, m_root, m_atoms.active, XCB_ATOM_WINDOW), m_atoms));
    }

    bool Concerns(const xcb_generic_event_t* event) const {
        // The high bit of response_type marks events sent through SendEvent; masking it off lets
        // those through as well.
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        // Only the active-window, supported-list and check-window properties of the root trigger a
        // refresh, since these are the only ones Refresh depends on.
        return e->window == m_root && (e->atom == m_atoms.active || e->atom == m_atoms.supported ||
                                       e->atom == m_atoms.check);
    }

    // Drains every queued event before acting, so a burst of focus changes costs a single Refresh.
    // It then sleeps in poll on the stop eventfd and the X socket with no timeout.
    void Run() {
        const int fd = xcb_get_file_descriptor(m_c);
        while (true) {
            bool changed = false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
                changed = changed || Concerns(event);
                std::free(event);
            }
            if (xcb_connection_has_error(m_c) != 0) {
                DebugTrace("focus watch: the X connection is gone\r\n");
                m_bSupported = false;
                Publish({});
                return;
            }
            if (changed) {
                Refresh();  // replies may queue more events: drain again first
                continue;
            }
            // Slot 0, the stop eventfd, is checked first after waking, so a stop request wins even
            // when X data is also ready. An interrupted poll leaves revents at 0 and loops back to
            // drain again; any other poll error ends the thread.
            pollfd fds[2] = {{m_stopFd, POLLIN, 0}, {fd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[0].revents != 0)
                return;
        }
    }

    // Used only by Run once Start has been called; RunningApps opens a connection of its own.
    xcb_connection_t* m_c;
    xcb_window_t m_root;
    std::string m_display;
    Atoms m_atoms;
    // Written by Refresh on the constructing thread and then on the watching thread, and read by
    // Supported from any thread.
    std::atomic<bool> m_bSupported{false};
    // -1 until Start succeeds; the destructor closes it only after it has been set.
    int m_stopFd = -1;
    std::thread m_thread;
};

}  // namespace

// Returns UnsupportedFocusWatcher when the server cannot be reached or the screen number in the
// display name has no screen; otherwise the watcher takes ownership of the connection.
std::unique_ptr<FocusWatcher> MakeX11FocusWatcher(std::string_view display) {
    const std::string name(display);
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(name.empty() ? nullptr : name.c_str(), &screenNumber);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        DebugTrace("focus watch: cannot reach the X server %s\r\n", name.c_str());
        return std::make_unique<UnsupportedFocusWatcher>();
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Walks to the screen that the display name selected. On a server with two screens,
    // screenNumber 1 skips one screen and leaves rem at 1, while screenNumber 2 runs rem down to 0
    // and ends up unsupported.
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0) {
        xcb_disconnect(c);
        return std::make_unique<UnsupportedFocusWatcher>();
    }
    return std::make_unique<X11FocusWatcher>(c, it.data->root, name);
}

}  // namespace quillon::sys
