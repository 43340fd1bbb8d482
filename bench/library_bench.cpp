// Large libraries: 1,000 profiles, 10,000 macros in 100 folders and 10,000
// recoil patterns in 100 folders, written by the data files' own writers.
// Prints the time to load each data file, to start the main window on them
// (headless skin, a fake mouse), to fill each list the user opens, and the
// resident memory. Goals: each list under 10 ms; the program's start under
// 300 ms and its memory under 60 MB are measured by app_bench.sh, which
// starts the real program on the files `--write` makes.
//
//   build/bench/library_bench [--rounds N]
//   build/bench/library_bench --write FOLDER [--profiles N]
//       writes FOLDER/Data (profile.bin, Data.bin, macro.bin, gun.bin) and stops

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "data/app_config.h"
#include "data/data_files.h"
#include "pages/buttons/select_gun_wnd.h"
#include "pages/buttons/select_macro_wnd.h"
#include "platform/skin/headless_backend.h"
#include "platform/skin/user_actions.h"
#include "tests/data/test_folder.h"
#include "tests/device/fake_device.h"

namespace {

using namespace quillon;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

// The defaults give 1000 profiles, 100 × 100 = 10,000 macros and 100 × 100 = 10,000 patterns; only
// the profile count can be set, through --profiles.
struct LibrarySize {
    int profiles = 1000;
    int macroFolders = 100;
    int macrosPerFolder = 100;
    int patternFolders = 100;
    int patternsPerFolder = 100;
};

// "<before><n><after>", built by appending (GCC 12 at -O3 warns on
// "literal" + std::string).
std::string Numbered(const char* before, std::size_t n, const char* after = "") {
    // For example, Numbered("macro.bin, ", 10100, " records") gives "macro.bin, 10100 records".
    return std::string(before).append(std::to_string(n)).append(after);
}

double Ms(Steady::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The wall time on the steady clock, including anything that work pumps.
double TimeMs(const std::function<void()>& work) {
    const auto start = Steady::now();
    work();
    return Ms(Steady::now() - start);
}

struct Stats {
    double median = 0, best = 0, worst = 0;
};

// The vector is taken by value so sorting leaves the caller's samples alone. It needs at least one
// sample. The median is the element at size/2, the upper of the two middle ones for even counts:
// with 20 samples it is sorted index 10.
Stats Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return Stats{v[v.size() / 2], v.front(), v.back()};
}

void PrintRow(const char* what, const std::vector<double>& times, double goal) {
    const Stats s = Summarise(times);
    // A goal of 0 means none; the flag is shown when the median is at or above the goal, so a
    // median of exactly 10.00 against 10 is flagged.
    std::printf("  %-46s median %7.2f ms, best %7.2f, worst %7.2f%s\n", what, s.median, s.best,
                s.worst, goal > 0 && s.median >= goal ? "  (over the goal)" : "");
}

long ResidentKb() {
    // VmRSS is read from this process's status file in kB, parsing after the six characters of
    // "VmRSS:"; 0 comes back if the line or file is absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// Every macro has 20 actions and every pattern 30 bullets, as recorded ones do.
bool WriteLibraries(const fs::path& root, const LibrarySize& size) {
    const ProfileData model = ReadDefaultProfile(QUILLON_PROGRAM_DIR);
    // Every profile starts as a copy of the default profile, then is named from 1, so 1000
    // profiles run "Profile 1" to "Profile 1000".
    std::vector<ProfileData> profiles(static_cast<std::size_t>(size.profiles), model);
    for (std::size_t i = 0; i < profiles.size(); ++i)
        SetName(profiles[i].name, std::string_view(Numbered("Profile ", i + 1)));

    MacroList macros;
    for (int f = 0; f < size.macroFolders; ++f) {
        const std::string folder = Numbered("Macros ", f + 1);
        // Each folder record is pushed just before its macros, so the flat list holds each folder
        // followed by its items.
        macros.push_back(std::make_unique<MacroItem>(MakeMacroFolder(std::string_view(folder))));
        for (int m = 0; m < size.macrosPerFolder; ++m) {
            auto item = std::make_unique<MacroItem>(
                MakeMacro(std::string_view(folder), std::string_view(Numbered("macro ", m + 1))));
            item->actionCount = 20;
            for (std::size_t a = 0; a < 20; ++a) {
                // Actions come in press/release pairs of one key: a = 0 and 1 use key code 4, a =
                // 2 and 3 use 5, up to 13 for a = 18 and 19.
                item->actions[a].keyCode = static_cast<std::uint8_t>(4 + a / 2);
                item->actions[a].kind = a % 2 == 0 ? kActionPress : kActionRelease;
                item->actions[a].delay = 30;
            }
            // m = 9, 19, … 99 are locked, so 10 macros in each folder.
            item->locked = m % 10 == 9 ? 1 : 0;
            macros.push_back(std::move(item));
        }
    }
    GunList guns;
    for (int f = 0; f < size.patternFolders; ++f) {
        const std::string folder = Numbered("Patterns ", f + 1);
        guns.push_back(std::make_unique<GunItem>(MakeGunFolder(std::string_view(folder))));
        for (int p = 0; p < size.patternsPerFolder; ++p) {
            auto item = std::make_unique<GunItem>(MakePattern(
                std::string_view(folder), std::string_view(Numbered("pattern ", p + 1))));
            item->bulletCount = kMaxBullets;
            for (std::size_t b = 0; b < kMaxBullets; ++b)
                item->bullets[b] = BulletStep{static_cast<std::int32_t>(b % 5) - 2, 3, 0, 90};
            guns.push_back(std::move(item));
        }
    }
    // The && chain stops at the first failed write, in the order profiles, index, macros, guns.
    return SaveProfiles(std::span<const ProfileData>(profiles), root) &&
           SaveCurrentProfileIndex(IndexRecord{}, root) && SaveMacros(macros, root) &&
           SaveGuns(guns, root);
}

// Loading each file as a start does, in the data layer alone.
void DataLayer(const fs::path& root, int rounds) {
    std::printf("data files, read into their records (%d rounds):\n", rounds);
    std::vector<double> profiles, macros, guns;
    std::size_t nProfiles = 0, nMacros = 0, nGuns = 0;
    // Every round loads into fresh containers, so no round reuses the previous one's memory; the
    // printed counts come from the last round.
    for (int r = 0; r < rounds; ++r) {
        ProfileSet set;
        profiles.push_back(TimeMs([&] {
            LoadProfileSet(
                set, 3335, [](std::string_view) { return std::string("Profile"); }, root,
                LoadMode::kReadOnly);
        }));
        MacroList macroList;
        macros.push_back(TimeMs([&] { LoadMacros(macroList, root); }));
        GunList gunList;
        guns.push_back(TimeMs([&] { LoadGuns(gunList, root); }));
        nProfiles = set.profiles.size();
        nMacros = macroList.size();
        nGuns = gunList.size();
    }
    const std::string p = Numbered("profile.bin, ", nProfiles, " profiles");
    const std::string m = Numbered("macro.bin, ", nMacros, " records");
    const std::string g = Numbered("gun.bin, ", nGuns, " records");
    PrintRow(p.c_str(), profiles, 0);
    PrintRow(m.c_str(), macros, 0);
    PrintRow(g.c_str(), guns, 0);
}

// m_wnd is declared last, so it is built after and destroyed before the fake mouse, the pointer
// settings and the services it holds references to.
class Window {
  public:
    explicit Window(const fs::path& root) {
        const AppConfig config = ReadAppConfig(QUILLON_PROGRAM_DIR);
        m_mouse.versionHigh = static_cast<std::uint8_t>(config.m_iVer_H);
        m_mouse.versionLow = static_cast<std::uint8_t>(config.m_iVer_L);
        // Binding reports success without touching the library, so the window goes on with the
        // fake device's context.
        m_services.bindDevice = [](DeviceLibrary&) { return true; };
        m_services.pointerSettings = &m_pointer;
        m_wnd = std::make_unique<app::CMainWnd>(app::MainWndPaths{QUILLON_PROGRAM_DIR, root},
                                                m_mouse.context, m_services);
    }
    ~Window() {
        // A pending apply is let finish first, and pumping afterwards runs what destroying the
        // window queued.
        Settle();
        m_wnd->DestroyWindow();
        skin::ui::PumpPending();
    }

    // Built and shown as the entry point does with the mouse there.
    bool Create() {
        // Create returning 0 means the window was not built.
        if (m_wnd->Create(0, "", app::kMainWindowStyle, 0, 0, 0, app::kMainWindowWidth,
                          app::kMainWindowHeight) == 0)
            return false;
        m_wnd->CenterWindow();
        m_wnd->ShowWindow(true);
        return true;
    }
    app::CMainWnd& operator*() { return *m_wnd; }
    app::CMainWnd* operator->() { return m_wnd.get(); }
    template <typename T>
    T* Find(std::string_view name) {
        return dynamic_cast<T*>(m_wnd->PaintManager().FindControl(name));
    }
    // Lets the apply a profile switch started finish.
    void Settle() {
        // Each turn waits up to 100 ms for a message and pumps; the final pump handles whatever
        // the finished apply posted.
        while (m_wnd->IsBusy()) {
            sys::ThisThreadQueue().WaitForMessage(sys::GetClock().Now() + 100);
            skin::ui::PumpPending();
        }
        skin::ui::PumpPending();
    }

  private:
    testing::FakeDevice m_mouse;
    sys::RecordingPointerSettings m_pointer;
    app::MainWndServices m_services;
    std::unique_ptr<app::CMainWnd> m_wnd;
};

// Start: the window built, the data files loaded, the profile list and the
// pages filled, first layout done.
void Start(const fs::path& root, int rounds) {
    std::vector<double> times;
    long residentKb = 0;
    // A new Window in each round makes each time cover building, loading and the first layout;
    // main passes max(3, rounds / 4), e.g. 5 for 20 rounds.
    for (int r = 0; r < rounds; ++r) {
        Window wnd(root);
        bool created = false;
        times.push_back(TimeMs([&] {
            created = wnd.Create();
            skin::ui::PumpPending();
        }));
        if (!created) {
            std::fprintf(stderr, "cannot build the main window\n");
            std::exit(1);
        }
        // The peak over the rounds is read while that round's window is still alive.
        residentKb = std::max(residentKb, ResidentKb());
    }
    std::printf("main window on them (headless, %d starts):\n", rounds);
    PrintRow("start: files loaded, lists filled, laid out", times, 0);
    std::printf("  resident memory after the starts: %ld MB (%ld kB)\n", residentKb / 1024,
                residentKb);
}

// A folder combo box and its item list: the folder list filled by `fill`,
// then each round another folder chosen (a selection from code notifies as
// the user's does).
void FolderAndList(const char* title, skin::CComboUI* combo, skin::CListUI* list,
                   const std::function<void()>& fill, int rounds) {
    if (combo == nullptr || list == nullptr) {
        std::printf("%s: its folder combo box or item list is missing\n", title);
        return;
    }
    std::vector<double> fills, folders;
    // A null fill skips this stage; the pickers pass none because opening them fills the folder
    // list.
    for (int r = 0; fill && r < rounds; ++r) {
        fills.push_back(TimeMs([&] {
            fill();
            skin::ui::PumpPending();
        }));
    }
    const int count = combo->GetCount();
    // Alternating between two neighbouring folders needs at least two.
    if (count < 2) {
        std::printf("%s: %d folders listed, nothing to measure\n", title, count);
        return;
    }
    for (int r = 0; r < rounds; ++r) {
        // With 100 folders the rounds alternate between 50 and 51, so every selection is a real
        // change that refills the list.
        const int folder = count / 2 + r % 2;
        bool chosen = false;
        folders.push_back(TimeMs([&] {
            chosen = combo->SelectItem(folder);
            skin::ui::PumpPending();
        }));
        if (!chosen || combo->GetCurSel() != folder) {
            std::printf("%s: folder %d cannot be chosen\n", title, folder);
            return;
        }
    }
    const std::string f = Numbered("folder list filled (", count, " folders)");
    // The item count is the list after the last choice.
    const std::string l = Numbered("another folder chosen (", list->GetCount(), " items)");
    if (fill) {
        std::printf("%s:\n", title);
        PrintRow(f.c_str(), fills, 10);
    }
    PrintRow(l.c_str(), folders, 10);
}

void Lists(const fs::path& root, int rounds) {
    Window wnd(root);
    if (!wnd.Create()) {
        std::fprintf(stderr, "cannot build the main window\n");
        std::exit(1);
    }
    skin::ui::PumpPending();
    std::printf("lists of the main window (%d rounds each; goal under 10 ms):\n", rounds);

    // The profile list: the combo box's drop-down, and a switch to another
    // profile (the pages show it; the apply it starts runs on the worker).
    auto* profiles = wnd.Find<skin::CComboUI>("profile_combo");
    if (profiles == nullptr) {
        std::fprintf(stderr, "library_bench: the main window has no profile list\n");
        return;
    }
    std::vector<double> opens, switches;
    for (int r = 0; r < rounds; ++r) {
        // The list closed last round goes on the next turns of the loop.
        for (int turn = 0; turn < 10 && profiles->GetDropDown() != nullptr; ++turn)
            skin::ui::PumpPending();
        const bool closed = profiles->GetDropDown() == nullptr;
        const double open = TimeMs([&] {
            profiles->Activate();
            skin::ui::PumpPending();
        });
        // A click that did not open the list is no figure.
        if (closed && profiles->GetDropDown() != nullptr)
            opens.push_back(open);
        profiles->CloseDropDown();
        skin::ui::PumpPending();
        wnd.Settle();
        // With 1000 profiles this alternates between 500 and 501, so each round is a switch.
        const int next = profiles->GetCount() / 2 + r % 2;
        switches.push_back(TimeMs([&] {
            profiles->SelectItem(next);
            skin::ui::PumpPending();
        }));
        // The combo's index must become the data's current profile, or the time would not be a
        // switch.
        if (wnd->Data().profiles.currentProfile != static_cast<std::uint32_t>(next)) {
            std::printf("profile %d cannot be chosen\n", next);
            return;
        }
        // Settling here keeps the apply that the switch started out of the next round's times.
        wnd.Settle();
    }
    std::printf("profiles:\n");
    if (opens.empty()) {
        std::printf("  the profile list did not open\n");
        return;
    }
    const std::string o = Numbered("profile list opened (", profiles->GetCount(), ")");
    PrintRow(o.c_str(), opens, 10);
    PrintRow("another profile chosen (the pages show it)", switches, 10);

    // The macro page's library (the second page of the tab layout).
    if (auto* tab = wnd.Find<skin::CTabLayoutUI>("config_tab"))
        tab->SelectItem(1);
    FolderAndList(
        "macro page", wnd.Find<skin::CComboUI>("macro_combo"),
        wnd.Find<skin::CListUI>("macro_list"), [&] { wnd->m_macroPage.LoadFolders(); }, rounds);
    // The recoil page's library.
    if (auto* tab = wnd.Find<skin::CTabLayoutUI>("config_tab"))
        tab->SelectItem(2);
    FolderAndList(
        "recoil page", wnd.Find<skin::CComboUI>("gun_combo"), wnd.Find<skin::CListUI>("gun_list"),
        [&] { wnd->m_gunPage.LoadFolders(); }, rounds);

    // The button page's pickers, opened over the window as a button's menu
    // opens them (shown, without the modal loop): opening fills the folder
    // list, choosing a folder fills the item list.
    const auto picker = [&](const char* title,
                            const std::function<std::unique_ptr<pages::CLibraryPickerWnd>()>& make,
                            const char* combo, const char* list) {
        std::vector<double> pickerOpens;
        for (int r = 0; r < rounds; ++r) {
            // A fresh picker each round; its open time runs from Create to the pump that lays it
            // out.
            std::unique_ptr<pages::CLibraryPickerWnd> w = make();
            pickerOpens.push_back(TimeMs([&] {
                w->Create(wnd->GetHWND(), w->GetWindowClassName(), skin::UI_WNDSTYLE_DIALOG,
                          skin::WS_EX_TOOLWINDOW, 0, 0, 0, 0);
                w->CenterWindow();
                w->ShowWindow(true);
                skin::ui::PumpPending();
            }));
            // Only the last round prints and measures folder changes, while its window is still
            // open.
            if (r + 1 == rounds) {
                auto* c = dynamic_cast<skin::CComboUI*>(w->GetPaintManager()->FindControl(combo));
                auto* l = dynamic_cast<skin::CListUI*>(w->GetPaintManager()->FindControl(list));
                const std::string t = std::string(title) + " (" +
                                      std::to_string(c != nullptr ? c->GetCount() : 0) +
                                      " folders)";
                std::printf("%s:\n", t.c_str());
                PrintRow("opened, folder list filled", pickerOpens, 10);
                FolderAndList(t.c_str(), c, l, nullptr, rounds);
            }
            w->Close(skin::IDCANCEL);
            skin::ui::PumpPending();
        }
    };
    picker(
        "button page, macro picker",
        [&] {
            return std::make_unique<pages::CSelectMacroWnd>(wnd->Data().macros,
                                                            pages::LibraryChoice{});
        },
        "macro_combo", "macro_list");
    picker(
        "button page, recoil pattern picker",
        [&] {
            return std::make_unique<pages::CSelectGunWnd>(*wnd, wnd->Data().guns,
                                                          pages::GunChoice{});
        },
        "gun_combo", "gun_list");
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 20;
    LibrarySize size;
    const char* writeTo = nullptr;
    // i + 1 < argc means every option needs a following value; a last lone option is ignored.
    // Values that atoi reads as 0 or less are raised to 1.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--write") == 0)
            writeTo = argv[i + 1];
        else if (std::strcmp(argv[i], "--profiles") == 0)
            size.profiles = std::max(1, std::atoi(argv[i + 1]));
    }
    // --write stops once the files are written; it does no skin setup and takes no measurements.
    if (writeTo != nullptr) {
        if (!WriteLibraries(writeTo, size)) {
            std::fprintf(stderr, "cannot write the data files in %s\n", writeTo);
            return 1;
        }
        return 0;
    }

    // The resource path and language must be set before any window loads its skin.
    skin::CPaintManagerUI::SetResourcePath(std::string(QUILLON_PROGRAM_DIR) + "/res/");
    skin::CResourceManager::GetInstance()->LoadLanguage(std::string(QUILLON_PROGRAM_DIR) +
                                                        "/Language/lan.xml");
    // A 1920 × 1080 work area gives CenterWindow something to center the headless windows in.
    skin::DefaultHeadlessBackend().SetWorkArea(skin::Rect{0, 0, 1920, 1080});
    testing::TestFolder data;
    if (!WriteLibraries(data.path(), size)) {
        std::fprintf(stderr, "cannot write the data files\n");
        return 1;
    }
    std::printf("library: %d profiles, %d macros in %d folders, %d recoil patterns in %d folders\n",
                size.profiles, size.macroFolders * size.macrosPerFolder, size.macroFolders,
                size.patternFolders * size.patternsPerFolder, size.patternFolders);
    DataLayer(data.path(), rounds);
    Start(data.path(), std::max(3, rounds / 4));
    Lists(data.path(), rounds);
    // Term comes after every Window has gone out of scope in the functions above.
    skin::CPaintManagerUI::Term();
    return 0;
}
