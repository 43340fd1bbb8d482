#include "platform/system/focus_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#include <fstream>

#include "tests/platform/system/xvfb_server.h"

namespace quillon::sys {
namespace {

constexpr std::uint32_t kFocusMessage = 1042;

std::vector<Message> Drain(MessageQueue& queue) {
    std::vector<Message> messages;
    Message m;
    while (queue.Peek(m))
        messages.push_back(m);
    return messages;
}

TEST(FocusWatch, ABurstPostsOnceUntilTheNewestIsTakenAndTheSameAppNotAgain) {
    MessageQueue queue;
    const WindowHandle window = RegisterWindowHandle(queue);
    ScriptedFocusWatcher watcher;
    const FocusedApp game{"game", "Game", "", "game.exe"};
    const FocusedApp editor{"", "", "org.editor", ""};
    watcher.Focus(game);  // before Start: remembered, nothing posted
    EXPECT_TRUE(Drain(queue).empty());
    ASSERT_TRUE(watcher.Start(window, kFocusMessage));
    // What had the focus already counts as the first change.
    ASSERT_EQ(Drain(queue).size(), 1u);
    EXPECT_EQ(watcher.TakeChange(), game);

    watcher.Focus(editor);
    watcher.Focus(game);
    watcher.Focus(editor);
    const std::vector<Message> posted = Drain(queue);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, window);
    EXPECT_EQ(posted[0].message, kFocusMessage);
    EXPECT_EQ(watcher.TakeChange(), editor);
    watcher.Focus(editor);  // no change
    EXPECT_TRUE(Drain(queue).empty());
    watcher.Focus({});  // no window has the focus: a change too
    EXPECT_EQ(Drain(queue).size(), 1u);
    EXPECT_TRUE(watcher.TakeChange().Empty());
    UnregisterWindowHandle(window);

    ScriptedFocusWatcher unsupported(false);
    EXPECT_FALSE(unsupported.Start(window, kFocusMessage));
}

TEST(FocusWatch, TheSessionDecidesTheBackendAndAWaylandSessionIsNeverWatchedThroughX11) {
    EXPECT_EQ(MakeFocusWatcher("", "")->Kind(), "none");
    // A Wayland session whose compositor cannot be reached (or lacks the
    // interface): an X server there sees only its own clients.
    const auto wayland = MakeFocusWatcher("quillon-test-no-such-compositor", ":0");
    EXPECT_EQ(wayland->Kind(), "none");
    EXPECT_FALSE(wayland->Supported());
    EXPECT_EQ(MakeFocusWatcher("", ":987654")->Kind(), "none");  // no such X server
}

TEST(FocusWatch, AppNamesAreOfferedSortedAndOnceEach) {
    EXPECT_EQ(UniqueAppNames({"xmessage", "", "Blender", "XMessage", "blender", "cs2"}),
              (std::vector<std::string>{"Blender", "cs2", "xmessage"}));
    // This process's own program.
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    EXPECT_EQ(ExecutableOfProcess(static_cast<std::uint32_t>(::getpid())).substr(0, 15), name);
    EXPECT_EQ(ExecutableOfProcess(0), "");
}

// A window manager's part, played by the test on a private X server: it
// announces EWMH and sets _NET_ACTIVE_WINDOW as a real one would.
class FakeWindowManager {
  public:
    explicit FakeWindowManager(const std::string& display) {
        c = xcb_connect(display.c_str(), nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        active = Atom("_NET_ACTIVE_WINDOW");
        supported = Atom("_NET_SUPPORTED");
        check = Atom("_NET_SUPPORTING_WM_CHECK");
        pid = Atom("_NET_WM_PID");
        clients = Atom("_NET_CLIENT_LIST");
    }
    ~FakeWindowManager() { xcb_disconnect(c); }

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r->atom;
        std::free(r);
        return atom;
    }
    xcb_window_t Window() {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    }
    void Set32(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
               const std::vector<std::uint32_t>& items) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32,
                            static_cast<std::uint32_t>(items.size()), items.data());
        xcb_flush(c);
    }
    void Announce() {
        const xcb_window_t w = Window();
        Set32(w, check, XCB_ATOM_WINDOW, {w});
        Set32(root, check, XCB_ATOM_WINDOW, {w});
        Set32(root, supported, XCB_ATOM_ATOM, {clients, active});
    }
    xcb_window_t App(std::string_view wmClass, std::uint32_t processId) {
        const xcb_window_t w = Window();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
        if (processId != 0)
            Set32(w, pid, XCB_ATOM_CARDINAL, {processId});
        listed.push_back(w);
        Set32(root, clients, XCB_ATOM_WINDOW, listed);
        return w;
    }
    void Activate(xcb_window_t w) { Set32(root, active, XCB_ATOM_WINDOW, {w}); }

    xcb_connection_t* c;
    xcb_window_t root;
    xcb_atom_t active, supported, check, pid, clients;
    std::vector<std::uint32_t> listed;
};

// Waits (real time; only a broken watcher makes it wait long) for a post.
bool WaitForPost(MessageQueue& queue) {
    return queue.WaitForMessage(GetClock().Now() + 5000);
}

TEST(FocusWatch, X11FollowsTheWindowManagersActiveWindow) {
    Xvfb xvfb;
    ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb (package xvfb) is needed; see install-deps";
    FakeWindowManager wm(xvfb.Display());
    // No window manager yet: the desktop does not tell.
    const std::unique_ptr<FocusWatcher> watcher = MakeX11FocusWatcher(xvfb.Display());
    EXPECT_EQ(watcher->Kind(), "x11");
    EXPECT_FALSE(watcher->Supported());

    MessageQueue queue;
    const WindowHandle window = RegisterWindowHandle(queue);
    ASSERT_TRUE(watcher->Start(window, kFocusMessage));
    const xcb_window_t xmessage = wm.App(std::string_view("xmessage\0Xmessage\0", 18),
                                         static_cast<std::uint32_t>(::getpid()));
    const xcb_window_t game = wm.App(std::string_view("steam_app_730\0steam_app_730\0", 28), 0);
    wm.Activate(xmessage);  // unannounced: ignored
    // A window manager that starts later is noticed.
    wm.Announce();
    ASSERT_TRUE(WaitForPost(queue));
    EXPECT_TRUE(watcher->Supported());
    Drain(queue);
    FocusedApp app = watcher->TakeChange();
    EXPECT_EQ(app.instance, "xmessage");
    EXPECT_EQ(app.wmClass, "Xmessage");
    EXPECT_EQ(app.executable, ExecutableOfProcess(static_cast<std::uint32_t>(::getpid())));
    EXPECT_EQ(app.appId, "");

    // A burst: the newest is what the UI thread takes.
    wm.Activate(game);
    wm.Activate(xmessage);
    wm.Activate(game);
    while (watcher->Current().instance != "steam_app_730" && WaitForPost(queue))
        Drain(queue);
    app = watcher->TakeChange();
    EXPECT_EQ(app, (FocusedApp{"steam_app_730", "steam_app_730", "", ""}));

    wm.Activate(XCB_WINDOW_NONE);  // the desktop itself
    while (!watcher->Current().Empty() && WaitForPost(queue))
        Drain(queue);
    EXPECT_TRUE(watcher->TakeChange().Empty());

    EXPECT_EQ(watcher->RunningApps(), (std::vector<std::string>{"steam_app_730", "xmessage"}));
    UnregisterWindowHandle(window);
}

}  // namespace
}  // namespace quillon::sys
