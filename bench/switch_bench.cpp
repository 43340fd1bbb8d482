// The automatic profile switch, timed from the focus change to the first
// command of the switch: a private X server, the bench as the window manager
// setting _NET_ACTIVE_WINDOW, the real X11 focus watcher, the real main
// window (headless skin, real clock) and an apply worker whose first
// SetFeature marks the end. Goal: under 20 ms. Prints figures; not a test.
//
//   build/bench/switch_bench [ROUNDS]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/main_wnd.h"
#include "platform/skin/headless_backend.h"
#include "platform/skin/user_actions.h"
#include "tests/data/test_folder.h"
#include "tests/device/fake_device.h"
#include "tests/platform/system/fake_window_manager.h"
#include "tests/platform/system/xvfb_server.h"

namespace {

using namespace quillon;
using Clock = std::chrono::steady_clock;

// Time of the first SetFeature after a focus change, in steady_clock ticks, where 0 means none
// yet. It is atomic because the apply worker writes it while the main thread polls it.
std::atomic<Clock::rep> g_firstCommand{0};

// Both values must come from the steady clock's epoch; their difference is converted to fractional
// milliseconds.
double Millis(Clock::rep from, Clock::rep to) {
    return std::chrono::duration<double, std::milli>(Clock::duration(to - from)).count();
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument makes atoi return 0, which is raised to 1; with no argument, 40
    // rounds run.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    sys::Xvfb xvfb;
    // An empty display name means the server did not start.
    if (xvfb.Display().empty()) {
        std::fprintf(stderr, "switch_bench: Xvfb is needed\n");
        return 1;
    }
    sys::FakeWindowManager wm(xvfb.Display());
    wm.Announce();
    // The explicit lengths keep the embedded NULs that separate instance and class; built from the
    // literal alone, the view would stop at the first NUL.
    const auto game = wm.App(std::string_view("xmessage\0Xmessage\0", 18), 0);
    const auto self = wm.App(std::string_view("quillon\0Quillon\0", 16), 0);
    // The bench's own window has the focus first, so the first round's activation of the game is a
    // real change.
    wm.Activate(self);

    skin::CPaintManagerUI::SetResourcePath(std::string(QUILLON_PROGRAM_DIR) + "/res/");
    skin::CResourceManager::GetInstance()->LoadLanguage(std::string(QUILLON_PROGRAM_DIR) +
                                                        "/Language/lan.xml");
    testing::TestFolder data;
    testing::FakeDevice mouse;
    mouse.versionHigh = 1;
    mouse.versionLow = 0;
    DeviceLibrary& library = mouse.context.library;
    // Wraps the library's SetFeature. compare_exchange stores only while the value is still 0, so
    // only the first command after a reset is timed; later commands of the same switch pass
    // through unrecorded.
    library.SetFeature = [send = library.SetFeature](unsigned char* bytes, int length) {
        Clock::rep expected = 0;
        g_firstCommand.compare_exchange_strong(expected, Clock::now().time_since_epoch().count());
        return send(bytes, length);
    };
    const std::unique_ptr<sys::FocusWatcher> watcher = sys::MakeX11FocusWatcher(xvfb.Display());
    sys::RecordingPointerSettings pointer;
    app::MainWndServices services;
    services.bindDevice = [](DeviceLibrary&) { return true; };
    services.pointerSettings = &pointer;
    services.focusWatcher = watcher.get();
    app::CMainWnd wnd({QUILLON_PROGRAM_DIR, data.path()}, mouse.context, services);
    wnd.Create(0, "", app::kMainWindowStyle, 0, 0, 0, app::kMainWindowWidth,
               app::kMainWindowHeight);
    // Adds a second profile for the rule to target, then selects profile 0 so that focusing the
    // game must switch away from it.
    skin::ui::Click(wnd, "btn_add_profile");
    skin::ui::SelectItem(wnd, "profile_combo", 0);
    AppRules rules;
    SetRule(rules, "xmessage", NameToUtf8(wnd.Data().profiles.profiles[1]->name));
    wnd.AutoSwitch().SetRules(rules);

    // Pumps until the window is idle, so a previous switch's remaining commands finish and are not
    // counted in the next round.
    const auto settle = [&] {
        while (wnd.IsBusy()) {
            sys::ThisThreadQueue().WaitForMessage(sys::GetClock().Now() + 100);
            skin::ui::PumpPending();
        }
    };
    std::vector<double> latencies;
    for (int i = 0; i < rounds; ++i) {
        settle();
        g_firstCommand = 0;
        const Clock::rep start = Clock::now().time_since_epoch().count();
        // Even rounds focus the game and odd rounds the bench's own window, so every round moves
        // the focus.
        wm.Activate(i % 2 == 0 ? game : self);
        // The switch reaches the worker through this thread's message queue, so the loop pumps it
        // in 5 ms waits until the worker stamps a time.
        while (g_firstCommand == 0) {
            sys::ThisThreadQueue().WaitForMessage(sys::GetClock().Now() + 5);
            skin::ui::PumpPending();
        }
        latencies.push_back(Millis(start, g_firstCommand));
    }
    settle();
    std::sort(latencies.begin(), latencies.end());
    // Takes index floor(q·n), clamped to n-1. With 40 samples, q=0.9 picks index 36 and q=0.5
    // picks index 20.
    const auto at = [&](double q) {
        return latencies[std::min(latencies.size() - 1,
                                  static_cast<std::size_t>(q * latencies.size()))];
    };
    std::printf("focus change to the first command of the switch, %d switches (goal < 20 ms):\n",
                rounds);
    std::printf("  median %.2f ms, 90th percentile %.2f ms, max %.2f ms\n", at(0.5), at(0.9),
                latencies.back());
    // Pumping after destruction runs the messages it posted before the process exits.
    wnd.DestroyWindow();
    skin::ui::PumpPending();
    return 0;
}
