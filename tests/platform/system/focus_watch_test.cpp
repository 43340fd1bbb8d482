#include "platform/system/focus_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#include <fstream>

#include "tests/platform/system/fake_window_manager.h"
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
