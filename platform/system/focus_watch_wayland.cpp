// The Wayland focus watcher, for compositors that offer the wlroots
// foreign-toplevel interface (sway, labwc, Wayfire, Hyprland, river, ...):
// the compositor lists every toplevel window with its app id and states; the
// one in the "activated" state has the focus. Other compositors keep this to
// themselves, and the factory then gives no watcher.

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/system/debug_output.h"
#include "platform/system/focus_watch.h"
#include "wlr-foreign-toplevel-client-protocol.h"

namespace quillon::sys {
namespace {

// The highest manager version bound; OnGlobal takes the smaller of this and the version the
// compositor offers.
constexpr std::uint32_t kManagerVersion = 2;

class WaylandFocusWatcher final : public FocusWatcher {
  public:
    explicit WaylandFocusWatcher(wl_display* display) : m_display(display) {}

    // The eventfd write wakes Run's poll so it returns; the join comes before any proxy is
    // destroyed, so the thread never dispatches onto freed objects.
    ~WaylandFocusWatcher() override {
        if (m_thread.joinable()) {
            const std::uint64_t one = 1;
            // The write is retried when a signal interrupts it; otherwise the join could wait
            // forever.
            while (::write(m_stopFd, &one, sizeof one) < 0 && errno == EINTR) {
            }
            m_thread.join();
        }
        if (m_stopFd >= 0)
            ::close(m_stopFd);
        for (auto& [handle, toplevel] : m_toplevels)
            zwlr_foreign_toplevel_handle_v1_destroy(handle);
        if (m_manager != nullptr)
            zwlr_foreign_toplevel_manager_v1_stop(m_manager);
        if (m_registry != nullptr)
            wl_registry_destroy(m_registry);
        wl_display_disconnect(m_display);
    }

    // Binds the interface and reads the toplevels there are now; false when
    // the compositor does not offer it.
    bool Bind() {
        // The first roundtrip delivers the globals, and OnGlobal binds the manager. The second
        // delivers the toplevels that already exist, so m_toplevels is filled before Start. Both
        // run on the caller's thread before the watching thread exists.
        m_registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(m_registry, &kRegistryListener, this);
        if (wl_display_roundtrip(m_display) < 0 || m_manager == nullptr)
            return false;
        zwlr_foreign_toplevel_manager_v1_add_listener(m_manager, &kManagerListener, this);
        return wl_display_roundtrip(m_display) >= 0;
    }

    // Becomes false after OnFinished or a broken connection, while the thread itself may already
    // have ended.
    bool Supported() const override { return m_bAlive.load(); }
    std::string_view Kind() const override { return "wayland"; }

    bool Start(WindowHandle window, std::uint32_t message) override {
        // A second Start is refused.
        if (m_thread.joinable())
            return false;
        m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_stopFd < 0)
            return false;
        SetTarget(window, message);
        m_thread = std::thread([this] { Run(); });
        return true;
    }

    std::vector<std::string> RunningApps() override {
        const std::lock_guard lock(m_namesMutex);
        return UniqueAppNames(m_names);
    }

  private:
    struct Toplevel {
        std::string appId;
        bool activated = false;
    };

    // Follows libwayland's read protocol. prepare_read fails while events are queued, so those are
    // dispatched first, and pending requests are flushed before sleeping. The poll has no timeout.
    // Every successful prepare_read must end in read_events or cancel_read, on each path.
    void Run() {
        const int fd = wl_display_get_fd(m_display);
        while (true) {
            while (wl_display_prepare_read(m_display) != 0)
                wl_display_dispatch_pending(m_display);
            wl_display_flush(m_display);
            pollfd fds[2] = {{m_stopFd, POLLIN, 0}, {fd, POLLIN, 0}};
            const int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR) {
                wl_display_cancel_read(m_display);
                continue;
            }
            // A readable stop eventfd, or any other poll error, ends the thread without touching
            // the focus state.
            if (ready < 0 || fds[0].revents != 0) {
                wl_display_cancel_read(m_display);
                return;
            }
            if (wl_display_read_events(m_display) < 0 ||
                wl_display_dispatch_pending(m_display) < 0) {
                DebugTrace("focus watch: the Wayland connection is gone\r\n");
                m_bAlive = false;
                // An empty application tells the UI that no window has the focus any more.
                Publish({});
                return;
            }
        }
    }

    // After a toplevel's "done" or "closed": the activated one has the focus.
    void Update() {
        // Rebuilds everything from all toplevels. If several are activated, the last in handle
        // order wins. An activated window without an app id reports "?", so a focus is never
        // mistaken for no focus. Empty ids in names are dropped later by UniqueAppNames.
        FocusedApp focused;
        std::vector<std::string> names;
        for (const auto& [handle, toplevel] : m_toplevels) {
            names.push_back(toplevel.appId);
            if (toplevel.activated)
                focused.appId = toplevel.appId.empty() ? "?" : toplevel.appId;
        }
        {
            const std::lock_guard lock(m_namesMutex);
            m_names = std::move(names);
        }
        // Called after the names lock is released; Publish takes its own mutex.
        Publish(focused);
    }

    static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t version) {
        auto* self = static_cast<WaylandFocusWatcher*>(data);
        // Only the first manager global is bound; later ones are ignored.
        if (self->m_manager != nullptr ||
            std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
            return;
        self->m_manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                             version < kManagerVersion ? version : kManagerVersion));
        self->m_bAlive = true;
    }
    static void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

    static void OnToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                           zwlr_foreign_toplevel_handle_v1* handle) {
        auto* self = static_cast<WaylandFocusWatcher*>(data);
        // Each handle gets a fresh entry, and its events fill it until a done makes them count.
        self->m_toplevels[handle] = Toplevel{};
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, self);
    }
    static void OnFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
        auto* self = static_cast<WaylandFocusWatcher*>(data);
        // The compositor sends nothing more, so the proxy is destroyed and the pointer cleared;
        // the destructor then skips the stop request.
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        self->m_manager = nullptr;
        self->m_bAlive = false;
        self->Publish({});
    }

    static void OnTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void OnAppId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId) {
        static_cast<WaylandFocusWatcher*>(data)->m_toplevels[handle].appId =
            appId != nullptr ? appId : "";
    }
    static void OnOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void OnState(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
        bool activated = false;
        // The states arrive as an array of uint32 values; the window counts as activated if any of
        // them is ACTIVATED.
        const auto* state = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i)
            activated = activated || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        static_cast<WaylandFocusWatcher*>(data)->m_toplevels[handle].activated = activated;
    }
    static void OnDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
        static_cast<WaylandFocusWatcher*>(data)->Update();
    }
    // Closing the focused window publishes an empty application unless another toplevel is
    // activated.
    static void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* self = static_cast<WaylandFocusWatcher*>(data);
        self->m_toplevels.erase(handle);
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        self->Update();
    }

    static constexpr wl_registry_listener kRegistryListener = {&OnGlobal, &OnGlobalRemove};
    static constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {&OnToplevel,
                                                                                   &OnFinished};
    // The order follows the protocol's handle events: title, app_id, output_enter, output_leave,
    // state, done, closed. OnOutput serves both output events.
    static constexpr zwlr_foreign_toplevel_handle_v1_listener kHandleListener = {
        &OnTitle, &OnAppId, &OnOutput, &OnOutput, &OnState, &OnDone, &OnClosed};

    wl_display* m_display;
    wl_registry* m_registry = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_manager = nullptr;
    // Used only by whichever thread dispatches: Bind's caller, then Run, then the destructor after
    // the join, so it has no lock.
    std::map<zwlr_foreign_toplevel_handle_v1*, Toplevel> m_toplevels;
    std::mutex m_namesMutex;
    // Written by the watching thread and read by RunningApps on the UI thread, so it is guarded by
    // m_namesMutex.
    std::vector<std::string> m_names;
    std::atomic<bool> m_bAlive{false};
    int m_stopFd = -1;
    std::thread m_thread;
};

}  // namespace

std::unique_ptr<FocusWatcher> MakeWaylandFocusWatcher(std::string_view display) {
    const std::string name(display);
    // With a null name libwayland picks the display from the environment.
    wl_display* connection = wl_display_connect(name.empty() ? nullptr : name.c_str());
    if (connection == nullptr) {
        DebugTrace("focus watch: cannot reach the Wayland compositor %s\r\n", name.c_str());
        return nullptr;
    }
    auto watcher = std::make_unique<WaylandFocusWatcher>(connection);
    if (!watcher->Bind()) {
        DebugTrace("focus watch: the compositor does not tell which window has the focus\r\n");
        // The returned watcher never started its thread, so its destructor only releases the
        // registry and disconnects.
        return nullptr;
    }
    return watcher;
}

}  // namespace quillon::sys
