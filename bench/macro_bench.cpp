// Prints what the macro page costs and how well it measures:
//  - recording with measured delays on the real clock: a thread standing in
//    for the input hook posts key events at scripted times, and the pauses
//    the page stored are compared with the scripted ones (error in ms);
//  - listing a folder of 1,000 macros (choosing it in the folder combo box,
//    with the layout pass), goal under 10 ms.
//
//   build/bench/macro_bench [--rounds N]
//
// The page runs headless in a window built from the program's main.xml.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pages/macros/macro_page.h"
#include "platform/skin/controls.h"
#include "platform/skin/headless_backend.h"
#include "platform/skin/user_actions.h"
#include "platform/system/clock.h"

using namespace quillon;
using namespace quillon::skin;
using Steady = std::chrono::steady_clock;

namespace {

// Converts a steady-clock duration to fractional milliseconds, so 1,500 µs gives 1.5.
double Ms(Steady::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Summary of one list of samples, all in milliseconds.
struct Stats {
    double median = 0, best = 0, worst = 0, mean = 0;
};

// Takes the samples by value so sorting leaves the caller's list alone. The list must not be
// empty, because front(), back() and v[size/2] all index into it. For an even count the median is
// the upper middle value: for {1, 2, 3, 4} it picks 3.
Stats Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v)
        sum += x;
    return Stats{v[v.size() / 2], v.front(), v.back(), sum / static_cast<double>(v.size())};
}

// Answers 0 for every virtual key, so the page never gets a scan code from this layout.
class NoLayout final : public sys::KeyboardLayout {
  public:
    unsigned ScanCodeOfVirtualKey(unsigned) const override { return 0; }
};

// Reports to the window it was given, from a thread of its own, as the hook
// library does.
class ThreadHook final : public pages::IInputHook {
  public:
    bool Available() const override { return true; }
    // Remembers the window that hook events are posted to. RemoveKeyHook sets it back to 0, so
    // Target() reads 0 while no key hook is installed.
    void InstallKeyHook(sys::WindowHandle target) override { m_target = target; }
    void RemoveKeyHook() override { m_target = 0; }
    void EnableKeyHook(bool) override {}
    void InstallMouseHook(sys::WindowHandle) override {}
    void RemoveMouseHook() override {}
    void EnableMouseHook(bool) override {}
    sys::WindowHandle Target() const { return m_target; }

  private:
    std::atomic<sys::WindowHandle> m_target{0};
};

// The main window as far as the macro page needs it.
class BenchWnd : public WindowImplBase, public pages::IPageHost {
  public:
    // Registers the page under its virtual window name so that notifications tagged with that name
    // reach it. The destructor body unregisters it while the page member is still alive.
    BenchWnd() { AddVirtualWnd(pages::CMacroPage::kVirtualWnd, &page); }
    ~BenchWnd() override { RemoveVirtualWnd(pages::CMacroPage::kVirtualWnd); }
    std::string_view GetWindowClassName() const override { return "QuillonMacroBench"; }
    std::string GetSkinFile() override { return "main.xml"; }
    void OnFinalMessage(sys::WindowHandle) override {}
    // Notifications without a virtual window name are dropped here and never reach the page.
    void Notify(TNotifyUI& msg) override {
        if (!msg.sVirtualWnd.empty())
            NotifyPump(msg);
    }
    // Routes the hook's key and mouse messages to the page with their raw wParam and lParam. Any
    // other message is left with bHandled false, so default processing still sees it.
    LRESULT HandleCustomMessage(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam,
                                bool& bHandled) override {
        bHandled = uMsg == pages::kHookKeyMessage || uMsg == pages::kHookMouseMessage;
        if (bHandled)
            page.OnHookEvent(wParam, lParam);
        return 0;
    }
    CPaintManagerUI& PaintManager() override { return m_pm; }
    sys::WindowHandle OwnerWindow() const override { return GetHWND(); }
    void ShowOverlay(bool) override {}
    void PostLibraryChanged() override {}
    void ReportSave(const SaveReport&) override {}

    pages::CMacroPage page;
};

// wnd is declared last, so it is destroyed first, while hook (given to the page by pointer) and
// the other members are still alive.
struct Bench {
    std::filesystem::path dataRoot;
    pages::ProgramData data;
    sys::RealClock clock;
    NoLayout keys;
    ThreadHook hook;
    BenchWnd wnd;

    // dataRoot must be set before this is called. Returns false only when Create yields no window,
    // and the page is initialised only after that. The order matters: Init, then LoadFolders, then
    // tab selection, then a pump, so the page is filled and shown before a benchmark touches its
    // controls.
    bool Open(MacroList library) {
        data.programFolder = QUILLON_PROGRAM_DIR;
        data.dataRoot = dataRoot;
        // Text lookups go through the language file that main loads before any bench runs.
        data.text = [](std::string_view key) {
            return CResourceManager::GetInstance()->GetText(key);
        };
        data.macros = std::move(library);
        data.profiles.profiles.push_back(std::make_unique<ProfileData>());
        if (wnd.Create(0, "", UI_WNDSTYLE_DIALOG, 0, 0, 0, 800, 572) == 0)
            return false;
        wnd.page.Init(
            wnd, data,
            pages::MacroPageServices{
                .inputHook = &hook, .clock = clock, .keyboard = keys, .fileDialogs = nullptr});
        wnd.page.LoadFolders();
        // The macro page is the second page of the tab layout.
        if (auto* tab = wnd.PaintManager().FindControlAs<CTabLayoutUI>("config_tab"))
            tab->SelectItem(1);
        ui::PumpPending();
        return true;
    }
    CControlUI* Find(std::string_view name) { return wnd.PaintManager().FindControl(name); }
};

// Scripted pauses in ms between successive key events (40 events: 39 pauses).
std::vector<int> ScriptedPauses() {
    std::vector<int> pauses;
    unsigned seed = 12345;
    for (int i = 0; i < 39; ++i) {
        seed = seed * 1103515245u + 12345u;
        pauses.push_back(static_cast<int>(seed >> 16) % 150);  // 0 .. 149 ms
    }
    return pauses;
}

// Each round builds a new window with its own data folder and one macro in folder Bench. It
// selects that macro, chooses delay option 3 and starts recording. A second thread then posts 40
// 'A' key events with lParam alternating 0 and 1. Each stored action delay is compared with the
// scripted pause that follows that event.
void RecordingError(const std::filesystem::path& root, int rounds) {
    std::vector<double> errors;
    int exact = 0;
    for (int round = 0; round < rounds; ++round) {
        Bench bench;
        bench.dataRoot = root / ("recording" + std::to_string(round));
        MacroList library;
        library.push_back(std::make_unique<MacroItem>(MakeMacroFolder(u"Bench")));
        library.push_back(std::make_unique<MacroItem>(MakeMacro(u"Bench", u"m")));
        if (!bench.Open(std::move(library))) {
            std::fprintf(stderr, "cannot build the window\n");
            return;
        }
        ui::SelectItem(bench.Find("macro_list"), 0);
        ui::Click(bench.Find("macro_delay_option_3"));
        ui::Click(bench.Find("btn_record"));
        ui::PumpPending();
        const std::vector<int> pauses = ScriptedPauses();
        const sys::WindowHandle target = bench.hook.Target();
        // pauses is captured by reference, which holds because the thread is joined before the
        // vector leaves scope.
        std::thread hookThread([&pauses, target] {
            // Post times are absolute and advanced by each pause, so if one sleep wakes late the
            // next post does not drift. The first event is sent 20 ms after the thread starts.
            auto at = Steady::now() + std::chrono::milliseconds(20);
            for (std::size_t i = 0; i <= pauses.size(); ++i) {
                std::this_thread::sleep_until(at);
                sys::PostMessage(target, pages::kHookKeyMessage, 'A',
                                 static_cast<std::intptr_t>(i % 2));
                if (i < pauses.size())
                    at += std::chrono::milliseconds(pauses[i]);
            }
        });
        // Dispatches the posted hook messages through HandleCustomMessage to the page, and returns
        // only once the page reports that it is no longer recording.
        CPaintManagerUI::MessageLoopUntil([&] { return !bench.wnd.page.IsRecording(); });
        hookThread.join();
        for (std::size_t i = 0; i < pauses.size(); ++i) {
            // Action i is compared with pause i, the gap between event i and event i + 1.
            const double error = bench.wnd.page.Action(static_cast<int>(i)).delay - pauses[i];
            errors.push_back(std::abs(error));
            exact += error == 0 ? 1 : 0;
        }
        // The window is closed and the pump is run inside the round, so it is torn down before
        // Bench goes out of scope.
        bench.wnd.Close();
        ui::PumpPending();
    }
    const Stats s = Summarise(errors);
    std::printf("recording, measured delays (real clock, %zu pauses of 0-149 ms):\n",
                errors.size());
    std::printf(
        "  |stored - scripted|: mean %.2f ms, median %.0f ms, worst %.0f ms; exact %d (%.0f%%)\n",
        s.mean, s.median, s.worst, exact, 100.0 * exact / static_cast<double>(errors.size()));
}

// The library holds one window with two folders. All 1,000 macros are in Big, and Small is empty.
// Each round selects combo item 0 and lays out untimed, then times only the switch to item 1 and
// its layout pass. This way every timed step is a real change of folder, never a reselection.
void FolderListing(const std::filesystem::path& root, int rounds) {
    Bench bench;
    bench.dataRoot = root / "listing";
    MacroList library;
    library.push_back(std::make_unique<MacroItem>(MakeMacroFolder(u"Small")));
    library.push_back(std::make_unique<MacroItem>(MakeMacroFolder(u"Big")));
    for (int i = 0; i < 1000; ++i) {
        library.push_back(std::make_unique<MacroItem>(
            MakeMacro(std::string_view("Big"), "macro " + std::to_string(i))));
    }
    if (!bench.Open(std::move(library))) {
        std::fprintf(stderr, "cannot build the window\n");
        return;
    }
    // These lookups need main.xml to declare macro_combo as a CComboUI and macro_list as a
    // CListUI.
    auto* combo = dynamic_cast<CComboUI*>(bench.Find("macro_combo"));
    auto* list = dynamic_cast<CListUI*>(bench.Find("macro_list"));
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        combo->SelectItem(0);
        bench.wnd.PaintManager().UpdateLayout();
        const auto start = Steady::now();
        combo->SelectItem(1);
        bench.wnd.PaintManager().UpdateLayout();
        times.push_back(Ms(Steady::now() - start));
    }
    const Stats s = Summarise(times);
    // The count is read after the last round, so it is the number of rows that combo item 1
    // actually listed.
    std::printf("listing a folder of %d macros (select and lay out, %d rounds):\n",
                list->GetCount(), rounds);
    std::printf("  median %.2f ms, best %.2f ms, worst %.2f ms (goal under 10 ms)\n", s.median,
                s.best, s.worst);
    bench.wnd.Close();
    ui::PumpPending();
}

}  // namespace

// --rounds is read only when a value follows it, and the last one given wins. A non-number or
// negative value clamps to 1. The listing bench runs four times as many rounds, 20 by default.
int main(int argc, char** argv) {
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    // The resource path and language must be set before any window is built, because both the skin
    // and the page text are loaded through them.
    CPaintManagerUI::SetResourcePath(std::string(QUILLON_PROGRAM_DIR) + "/res/");
    CResourceManager::GetInstance()->LoadLanguage(std::string(QUILLON_PROGRAM_DIR) +
                                                  "/Language/lan.xml");
    DefaultHeadlessBackend().SetWorkArea(Rect{0, 0, 1920, 1080});
    // The process id keeps parallel runs out of each other's folders. The folder is removed only
    // after Term has shut the skin library down.
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("quillon_macro_bench_" + std::to_string(::getpid()));
    RecordingError(root, rounds);
    FolderListing(root, rounds * 4);
    CPaintManagerUI::Term();
    std::filesystem::remove_all(root);
    return 0;
}
