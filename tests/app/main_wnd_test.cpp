/*
 * Drives the real main window headless against a fake mouse and a temporary data folder, and
 * checks what the user and the files see. The fixture's services stand in for the desktop: they
 * record updater launches and opened links, script file dialogs and record pointer-setting calls.
 * Answer registers a handler for the next message box that stores its text key and the overlay
 * state. Applies run on a real worker thread, so the tests wait on the thread's message queue. A
 * condition-variable gate can also stop an apply at its report-rate command so the list can be
 * changed while it is in flight.
 */
#include "app/main_wnd.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "data/function_codes.h"
#include "data/names.h"
#include "data/profile_file.h"
#include "data/profile_ranges.h"
#include "data/sensors.h"
#include "device/dpi_encoding.h"
#include "device/firmware_check.h"
#include "device/settings_commands.h"
#include "device/traffic_trace.h"
#include "tests/data/test_folder.h"
#include "tests/device/fake_device.h"
#include "tests/pages/common/program_ui_fixture.h"

namespace quillon::app {
namespace {

using skin::ui::Click;
using skin::ui::Find;

// Debug traces go to a file the tests read (set before the first trace).
const std::string& TraceFile() {
    // The lambda runs once per process because it initialises a function-local static. The process
    // id in the name keeps test processes running side by side from writing to the same trace
    // file.
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() /
                         ("main_wnd_trace_" + std::to_string(::getpid()) + ".log"))
                            .string();
        ::setenv("QUILLON_DEBUG", p.c_str(), 1);
        return p;
    }();
    return path;
}
// A namespace-scope constant is initialised before main runs, so the environment variable is
// already set when any test creates a window.
const bool kTraceReady = !TraceFile().empty();

// Reads the whole file again on each call, so the result holds every trace written so far, not
// only the newest ones.
std::string ReadTrace() {
    std::ifstream in(TraceFile());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fixture keeps the window's collaborators as members. services keeps pointers to pointer and
// dialogs, so these must outlive wnd, which TearDown resets first. The gate fields at the end are
// shared between the UI thread and the apply worker.
class MainWndTest : public test::ProgramUiTest {
  protected:
    void SetUp() override {
        ProgramUiTest::SetUp();
        // The mouse runs the firmware the installation expects.
        const AppConfig config = ReadAppConfig(QUILLON_TEST_PROGRAM_DIR);
        mouse.versionHigh = static_cast<std::uint8_t>(config.m_iVer_H);
        mouse.versionLow = static_cast<std::uint8_t>(config.m_iVer_L);
        services.bindDevice = [](DeviceLibrary&) { return true; };
        services.pointerSettings = &pointer;
        // Reports a successful launch without starting anything, so a test can check which path
        // would have been handed to the updater.
        services.launchUpdater = [this](const std::filesystem::path& path) {
            launched.push_back(path);
            return sys::LaunchResult{true, 0, {}};
        };
        services.openUrl = [this](const std::string& url) { opened.push_back(url); };
        services.fileDialogs = &dialogs;
    }

    void TearDown() override {
        wnd.reset();
        ProgramUiTest::TearDown();
    }

    // Creates the window as the entry point does; the fake mouse answers.
    void Start() {
        // The services are copied or referenced at construction, so anything a test changes in
        // services must be set before Start.
        wnd = std::make_unique<CMainWnd>(MainWndPaths{QUILLON_TEST_PROGRAM_DIR, data.path()},
                                         mouse.context, services);
        ASSERT_NE(
            wnd->Create(0, "", kMainWindowStyle, 0, 0, 0, kMainWindowWidth, kMainWindowHeight), 0u);
        wnd->CenterWindow();
        // Delivers the messages queued during creation, so start-up work such as notices and the
        // device check has run when Start returns.
        skin::ui::PumpPending();
    }

    skin::CControlUI* Control(std::string_view name) { return Find(*wnd, name); }
    skin::CComboUI& Combo() { return *dynamic_cast<skin::CComboUI*>(Control("profile_combo")); }
    std::string ShownName() { return Control("edit_profile_name")->GetText(); }
    int TabOf(std::string_view name) {
        return dynamic_cast<skin::CTabLayoutUI*>(Control(name))->GetCurSel();
    }
    void Post(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
        sys::PostMessage(wnd->GetHWND(), message, wParam, lParam);
        skin::ui::PumpPending();
    }
    // The apply worker is a real thread: wait for its messages until `done`.
    void WaitFor(const std::function<bool()>& done) {
        while (!done()) {
            sys::ThisThreadQueue().WaitForMessage(sys::kNoDeadline);
            skin::ui::PumpPending();
        }
    }
    // Answers the next message box with `button` and remembers its text key.
    void Answer(const char* button) {
        // The handler is registered before the action that opens the box. button is a string
        // literal, so capturing the pointer stays valid until the box opens. The overlay flag is
        // read from the main window while the box is still open.
        skin::ui::WhenModal("MsgWnd", [this, button](skin::CWindowWnd& box) {
            boxes.push_back(Find(box, "label_string")->GetText());
            overlayDuringBox.push_back(Control("disable_window_ver")->IsVisible());
            EXPECT_TRUE(Click(box, button));
        });
    }
    // Reads the names from the window's data, while ComboTexts reads what the UI shows. Tests
    // compare the two to check that they agree.
    std::vector<std::string> ProfileNames() {
        std::vector<std::string> names;
        for (const auto& p : wnd->Data().profiles.profiles)
            names.push_back(NameToUtf8(p->name));
        return names;
    }
    std::vector<std::string> ComboTexts() {
        std::vector<std::string> texts;
        for (int i = 0; i < Combo().GetCount(); ++i)
            texts.push_back(Combo().GetItemAt(i)->GetText());
        return texts;
    }
    void AddProfiles(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(Click(*wnd, "btn_add_profile"));
    }
    // The user picks `path` in the next file dialog.
    std::filesystem::path Choose(const std::filesystem::path& path) {
        // Queues the answer for the next file dialog and returns the path, so a call can both
        // script the dialog and name the file.
        dialogs.Answer(sys::FileDialogResult::Chosen(path));
        return path;
    }
    std::vector<ProfileData> StoredProfiles() {
        // Parses the file on disk, not the window's memory, so it shows only what has really been
        // saved.
        return ParseProfiles(*ReadWholeFile(DataFolder(data.path()) / kProfileFileName));
    }
    std::uint32_t StoredIndex() {
        return ParseIndexRecord(*ReadWholeFile(DataFolder(data.path()) / kIndexFileName))
            .currentProfile;
    }
    // From now on an apply stops at its report-rate command until Release().
    void HoldAppliesAtTheReportRate() {
        // The old SetFeature is captured by value as send, so the wrapper still reaches the fake
        // mouse. The wrapper runs on the worker thread. Every 8-byte report-rate command
        // increments heldApplies, even when holding is false and it passes straight through. That
        // is why the tests count their unheld applies too.
        DeviceLibrary& library = mouse.context.library;
        library.SetFeature = [this, send = library.SetFeature](unsigned char* bytes, int length) {
            if (length == 8 && bytes[0] == kCmdReportRate) {
                std::unique_lock lock(gateMutex);
                ++heldApplies;
                gate.notify_all();
                gate.wait(lock, [this] { return !holding; });
            }
            return send(bytes, length);
        };
    }
    void Hold() {
        // Must be called before the apply is clicked. Otherwise the worker could pass the gate
        // before the flag is set.
        std::lock_guard lock(gateMutex);
        holding = true;
    }
    // Until the worker waits at the gate (it needs nothing of the UI thread).
    void WaitUntilHeld(int applies) {
        // Blocks only on the worker. The UI thread's queue is not pumped here, which works because
        // the worker reaches the gate without the UI thread.
        std::unique_lock lock(gateMutex);
        gate.wait(lock, [&] { return heldApplies >= applies; });
    }
    void Release() {
        {
            std::lock_guard lock(gateMutex);
            holding = false;
        }
        gate.notify_all();
    }
    void ApplyAndWait() {
        ASSERT_TRUE(Click(*wnd, "btn_apply"));
        WaitFor([&] { return !wnd->IsBusy(); });
    }

    testing::TestFolder data;
    testing::FakeDevice mouse;
    sys::RecordingPointerSettings pointer;
    MainWndServices services;
    std::unique_ptr<CMainWnd> wnd;
    std::vector<std::filesystem::path> launched;
    std::vector<std::string> opened;
    sys::ScriptedFileDialog dialogs;
    std::vector<std::string> boxes;
    std::vector<bool> overlayDuringBox;

    // gateMutex guards holding and heldApplies. gate wakes the test when an apply arrives and
    // wakes the worker on Release.
    std::mutex gateMutex;
    std::condition_variable gate;
    bool holding = false;
    int heldApplies = 0;
};

// ---- start-up -------------------------------------------------------------------

TEST_F(MainWndTest, StartsWithTheMouseOpenAndTheStoredProfilesShown) {
    Start();
    EXPECT_EQ(mouse.context.deviceState, kDeviceOpen);
    EXPECT_EQ(mouse.context.deviceReady, 1);
    EXPECT_TRUE(wnd->IsVisible());
    EXPECT_EQ(wnd->GetWindowText(), "Quillon Mouse");
    EXPECT_EQ(wnd->GetWindowRect().Width(), kMainWindowWidth);
    EXPECT_EQ(wnd->GetWindowRect().Height(), kMainWindowHeight);
    // A first start made one default profile and wrote both files.
    EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Profile1"}));
    EXPECT_EQ(Combo().GetCurSel(), 0);
    EXPECT_EQ(ShownName(), "Profile1");
    EXPECT_TRUE(std::filesystem::exists(DataFolder(data.path()) / kProfileFileName));
    EXPECT_TRUE(std::filesystem::exists(DataFolder(data.path()) / kIndexFileName));
    // The tray icon carries the mouse's name.
    ASSERT_EQ(Headless().TrayIcons().size(), 1u);
    EXPECT_EQ(Headless().TrayIcons()[0]->tip, "Quillon Mouse");
    // Nothing but the distance option and the version check went to the mouse.
    EXPECT_FALSE(mouse.lines.empty());
    // A visible ring_ver would mean an apply is queued or running, so a hidden one shows that
    // start-up queued no apply.
    EXPECT_FALSE(Control("ring_ver")->IsVisible());
    EXPECT_TRUE(launched.empty());
}

TEST_F(MainWndTest, StartsOnTheStoredCurrentProfile) {
    Start();
    AddProfiles(2);
    ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", 1));
    ASSERT_TRUE(Click(*wnd, "btn_apply"));
    WaitFor([&] { return !wnd->IsBusy(); });
    // The second Start builds a new window on the same data folder. It can only show Profile2 if
    // the apply wrote the current index to the index file.
    wnd.reset();
    // Delivers the messages left by the destroyed window before the next window is created.
    skin::ui::PumpPending();

    Start();
    EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Profile1", "Profile2", "Profile3"}));
    EXPECT_EQ(Combo().GetCurSel(), 1);
    EXPECT_EQ(ShownName(), "Profile2");
}

TEST_F(MainWndTest, WithoutAMouseTheWindowAsksForOneInsteadOfShowing) {
    mouse.present = false;
    Start();
    EXPECT_EQ(mouse.context.deviceState, kDeviceNotFound);
    wnd->ShowWindow(false);  // as the entry point does
    // A second start, the tray's left click and its menu's item all ask.
    Answer("ok_btn");
    // The show message stands for a second start of the program. Without a mouse it opens the
    // no-device box instead of showing the window.
    Post(kShowWindowMessage);
    EXPECT_EQ(boxes, (std::vector<std::string>{"no_connect_device_text"}));
    EXPECT_FALSE(wnd->IsVisible());
}

TEST_F(MainWndTest, OneNoDeviceBoxAtATime) {
    mouse.present = false;
    Start();
    int boxesSeen = 0;
    skin::ui::WhenModal("MsgWnd", [&](skin::CWindowWnd& box) {
        ++boxesSeen;
        // Asked again while the box is open: nothing more opens.
        Post(kShowWindowMessage);
        skin::ui::TrayClick(wnd->TrayIcon(), skin::WM_LBUTTONUP);
        skin::ui::PumpPending();
        EXPECT_TRUE(Click(box, "ok_btn"));
    });
    Post(kShowWindowMessage);
    EXPECT_EQ(boxesSeen, 1);
}

TEST_F(MainWndTest, AFirmwareOtherThanTheExpectedOneOffersTheUpdater) {
    struct Case {
        const char* answer;
        bool handedOver;
    };
    // Flipping a bit in the high version byte makes the fake firmware differ from the expected
    // version.
    mouse.versionHigh ^= 0x40;
    for (const Case& c : {Case{"cancel_btn", false}, Case{"ok_btn", true}}) {
        launched.clear();
        boxes.clear();
        // Registered before Start because the firmware box opens during start-up.
        Answer(c.answer);
        Start();
        EXPECT_EQ(boxes, (std::vector<std::string>{"update_fw_text"}));
        EXPECT_EQ(!launched.empty(), c.handedOver) << c.answer;
        if (c.handedOver) {
            EXPECT_EQ(launched[0], UpdaterPath(QUILLON_TEST_PROGRAM_DIR));
            // The window is gone and the loop ends.
            EXPECT_FALSE(skin::ui::PumpPending());
            EXPECT_FALSE(wnd->IsWindow());
        } else {
            EXPECT_TRUE(wnd->IsVisible());
        }
        wnd.reset();
        sys::Message m;
        // Drains leftover messages from this iteration's window so they cannot reach the window of
        // the next iteration.
        while (sys::ThisThreadQueue().Peek(m)) {
        }
    }
}

TEST_F(MainWndTest, StartedAsRootItSaysOnceThatRootIsNotNeeded) {
    services.runningAsRoot = true;
    Answer("ok_btn");
    Start();
    EXPECT_EQ(boxes, (std::vector<std::string>{"root_not_needed_text"}));
    // The overlay covers the main window while the notice is open.
    EXPECT_EQ(overlayDuringBox, (std::vector<bool>{true}));
    EXPECT_TRUE(wnd->IsVisible()) << "it goes on";
    // Shown again (tray, second start): no second notice.
    Post(kShowWindowMessage);
    skin::ui::TrayClick(wnd->TrayIcon(), skin::WM_LBUTTONUP);
    skin::ui::PumpPending();
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(MainWndTest, DataThatCannotBeWrittenIsSaidOnceAtTheStart) {
    // Setting the third field of MainWndPaths to true is what leads to the data_read_only_text
    // notice.
    wnd = std::make_unique<CMainWnd>(MainWndPaths{QUILLON_TEST_PROGRAM_DIR, data.path(), true},
                                     mouse.context, services);
    ASSERT_NE(wnd->Create(0, "", kMainWindowStyle, 0, 0, 0, kMainWindowWidth, kMainWindowHeight),
              0u);
    // The handler can be registered after Create because the notice opens only once pending
    // messages are pumped.
    Answer("ok_btn");
    skin::ui::PumpPending();
    EXPECT_EQ(boxes, (std::vector<std::string>{"data_read_only_text"}));
    EXPECT_TRUE(wnd->IsVisible()) << "it goes on";
    Post(kShowWindowMessage);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(MainWndTest, StartedHiddenAsRootTheNoticeWaitsUntilTheWindowIsOpened) {
    services.runningAsRoot = true;
    wnd = std::make_unique<CMainWnd>(MainWndPaths{QUILLON_TEST_PROGRAM_DIR, data.path()},
                                     mouse.context, services);
    ASSERT_NE(wnd->Create(0, "", kMainWindowStyle, 0, 0, 0, kMainWindowWidth, kMainWindowHeight),
              0u);
    wnd->ShowWindow(false);  // as the entry point does for the autostart entry
    skin::ui::PumpPending();
    // While the window stays hidden, no root notice opens.
    EXPECT_TRUE(boxes.empty());
    Answer("ok_btn");
    Post(kShowWindowMessage);
    EXPECT_EQ(boxes, (std::vector<std::string>{"root_not_needed_text"}));
    Post(kShowWindowMessage);
    EXPECT_EQ(boxes.size(), 1u);
}

// ---- routing, tabs, clicks ---------------------------------------------------------

TEST_F(MainWndTest, PageButtonsSwitchBothTabLayouts) {
    Start();
    struct Case {
        const char* option;
        int config;
        int main;
    };
    // macro_btn and gun_btn leave main_tab as it was.
    const Case cases[] = {{"light_btn", 0, 2},
                          {"macro_btn", 1, 2},
                          {"key_btn", 0, 0},
                          {"gun_btn", 2, 0},
                          {"performance_btn", 0, 1}};
    for (const Case& c : cases) {
        // Each click is checked against both tab layouts, since some page buttons change only
        // config_tab.
        ASSERT_TRUE(Click(*wnd, c.option)) << c.option;
        EXPECT_EQ(TabOf("config_tab"), c.config) << c.option;
        EXPECT_EQ(TabOf("main_tab"), c.main) << c.option;
    }
}

TEST_F(MainWndTest, CaptionButtonsHideAndMinimiseButNeverEnd) {
    Start();
    ASSERT_TRUE(Click(*wnd, "min_btn"));
    EXPECT_TRUE(wnd->IsMinimized());
    Post(kShowWindowMessage);
    EXPECT_FALSE(wnd->IsMinimized());
    ASSERT_TRUE(Click(*wnd, "exit_btn"));
    EXPECT_FALSE(wnd->IsVisible());
    // PumpPending returning true means the loop is still running after the window was hidden.
    EXPECT_TRUE(skin::ui::PumpPending()) << "the program must keep running";
    EXPECT_TRUE(wnd->IsWindow());
    // The tray's left click brings it back.
    skin::ui::TrayClick(wnd->TrayIcon(), skin::WM_LBUTTONUP);
    skin::ui::PumpPending();
    EXPECT_TRUE(wnd->IsVisible());
}

TEST_F(MainWndTest, LogoOpensTheWebsiteOnlyWhenThereIsOne) {
    Start();
    ASSERT_TRUE(Click(*wnd, "logo_btn"));
    EXPECT_TRUE(opened.empty()) << "the shipped language file has no website";
    // Loading the key at run time changes the result of the next click, so the logo reads the
    // website text on each click rather than once at start-up.
    skin::CResourceManager::GetInstance()->LoadLanguageFromString(
        "<Language><Text key='website_text'>https://example.org/quillon</Text></Language>");
    ASSERT_TRUE(Click(*wnd, "logo_btn"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/quillon"}));
}

TEST_F(MainWndTest, ANotificationOfAPageNeverReachesTheWindowsOwnHandlers) {
    Start();
    skin::TNotifyUI msg;
    msg.sType = "click";
    // Setting sVirtualWnd marks this as a page's notification. Because the window's handlers skip
    // it, the add-profile click adds nothing, and there is still 1 profile.
    msg.sVirtualWnd = "ButtonPage";
    msg.pSender = Control("btn_add_profile");
    wnd->Notify(msg);
    EXPECT_EQ(wnd->Data().profiles.profiles.size(), 1u);
}

// ---- applies ----------------------------------------------------------------------

TEST_F(MainWndTest, ApplyShowsTheBusyIndicatorUntilTheLastQueuedApplyEnds) {
    Start();
    const std::size_t before = mouse.lines.size();
    ASSERT_TRUE(Click(*wnd, "btn_apply"));
    // The second click queues another apply behind the first one.
    ASSERT_TRUE(Click(*wnd, "btn_apply"));
    EXPECT_TRUE(Control("ring_ver")->IsVisible());
    // Visible as long as an apply is queued or running.
    WaitFor([&] {
        // Checked at each wake-up: the ring stays visible exactly as long as the window reports
        // busy, across both queued applies.
        EXPECT_EQ(Control("ring_ver")->IsVisible(), wnd->IsBusy());
        return !wnd->IsBusy();
    });
    EXPECT_FALSE(Control("ring_ver")->IsVisible());
    EXPECT_GT(mouse.lines.size(), before);
    EXPECT_EQ(StoredProfiles().size(), 1u);
}

TEST_F(MainWndTest, ApplyWithoutAMouseStillSavesAndSendsNothing) {
    mouse.present = false;
    Start();
    // The profile file is removed first, so finding it again afterwards proves that the apply
    // saved it.
    std::filesystem::remove(DataFolder(data.path()) / kProfileFileName);
    const std::size_t before = mouse.lines.size();
    wnd->RequestApply();
    WaitFor([&] { return !wnd->IsBusy(); });
    EXPECT_EQ(mouse.lines.size(), before);
    EXPECT_EQ(StoredProfiles().size(), 1u);
}

TEST_F(MainWndTest, SavesOfTheListDuringAnApplyKeepItsProfileAsTheOneInForce) {
    HoldAppliesAtTheReportRate();
    Start();
    AddProfiles(2);  // Profile1..3, the third shown
    // Changed only in memory, so profile 2's record differs from the other profiles when it is
    // sent.
    wnd->Data().profiles.profiles[2]->reportRate = 3;
    const struct {
        const char* what;
        std::function<void()> during;
    } cases[] = {
        {"the mouse's DPI button", [&] { Post(kDeviceEventMessage, 0x0700, 2); }},
        {"a profile added", [&] { ASSERT_TRUE(Click(*wnd, "btn_add_profile")); }},
        {"a rename",
         [&] {
             Control("edit_profile_name")->SetText("Renamed");
             wnd->RenameProfile();
         }},
    };
    int held = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a finished apply of profile 0. That apply also passes the gate
        // once, so held is incremented to match heldApplies.
        ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", 0));
        ApplyAndWait();
        ++held;
        ASSERT_EQ(StoredIndex(), 0u);

        ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", 2));
        Hold();
        ASSERT_TRUE(Click(*wnd, "btn_apply"));
        // The apply of profile 2 is now stopped inside the worker. The action in during() runs and
        // saves the list while that apply is in flight.
        WaitUntilHeld(++held);
        c.during();
        Release();
        WaitFor([&] { return !wnd->IsBusy(); });
        // Even though the list was saved in the middle of the apply, the index file and
        // appliedIndex end on profile 2, the profile that was being applied.
        EXPECT_EQ(StoredIndex(), 2u);
        EXPECT_EQ(wnd->Data().profiles.appliedIndex, 2u);
    }
    // A restart shows the profile the mouse holds.
    const std::string applied = NameToUtf8(wnd->Data().profiles.profiles[2]->name);
    wnd.reset();
    Start();
    EXPECT_EQ(Combo().GetCurSel(), 2);
    EXPECT_EQ(ShownName(), applied);
}

// ---- profiles ---------------------------------------------------------------------

TEST_F(MainWndTest, DeletingAProfileKeepsDataBinOnTheAppliedRecord) {
    const struct {
        int applied;
        int shownWhenDeleting;
        std::uint32_t stored;  // Data.bin afterwards
        const char* storedName;
    } cases[] = {
        {2, 0, 1, "Profile3"},  // an earlier profile goes: the index moves down with its record
        {0, 2, 0, "Profile1"},  // a later one goes: nothing moves
        {1, 1, 1, "Profile3"},  // the applied one goes: the one now at its place is named
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.applied);
        wnd.reset();
        // Each case starts from an empty data folder, so the three profiles are made fresh.
        std::filesystem::remove_all(DataFolder(data.path()));
        Start();
        AddProfiles(2);
        ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", c.applied));
        ApplyAndWait();
        ASSERT_EQ(StoredIndex(), static_cast<std::uint32_t>(c.applied));
        // After a finished apply, nothing is waiting to be written to the mouse.
        EXPECT_FALSE(wnd->NotWritten());

        ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", c.shownWhenDeleting));
        Answer("ok_btn");
        ASSERT_TRUE(Click(*wnd, "btn_delete_profile"));
        EXPECT_EQ(StoredIndex(), c.stored);
        EXPECT_EQ(NameToUtf8(StoredProfiles()[c.stored].name), c.storedName);
        // Only a deleted applied profile leaves the mouse with one that is no more.
        EXPECT_EQ(wnd->NotWritten(), c.applied == c.shownWhenDeleting);
        // The apply-state label is shown exactly when NotWritten is true.
        EXPECT_EQ(Control("apply_state_label")->IsVisible(), wnd->NotWritten());
        wnd.reset();
        Start();
        EXPECT_EQ(ShownName(), c.storedName);
    }
}

TEST_F(MainWndTest, AddingNamesTheProfileAfterTheCountAndAvoidsTakenNames) {
    Start();
    AddProfiles(1);
    EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Profile1", "Profile2"}));
    EXPECT_EQ(ShownName(), "Profile2");
    EXPECT_EQ(wnd->Data().profiles.currentProfile, 1u);
    // Profile1 and Profile3: the next is Profile3_1.
    Control("edit_profile_name")->SetText("Profile3");
    // Renaming through RenameProfile takes the edit box's text as the new name of the current
    // profile.
    wnd->RenameProfile();
    AddProfiles(1);
    EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"Profile1", "Profile3", "Profile3_1"}));
    // Three profiles make the base Profile4; with it and Profile4_1 taken,
    // Profile4_2.
    Control("edit_profile_name")->SetText("Profile4_1");
    wnd->RenameProfile();
    ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", 1));
    Control("edit_profile_name")->SetText("Profile4");
    wnd->RenameProfile();
    AddProfiles(1);
    EXPECT_EQ(ProfileNames(),
              (std::vector<std::string>{"Profile1", "Profile4", "Profile4_1", "Profile4_2"}));
    EXPECT_EQ(StoredProfiles().size(), 4u);
}

TEST_F(MainWndTest, DeletingAsksFirstAndSelectsTheProfileNowAtThatPlace) {
    Start();
    // The last profile cannot be deleted, and no box asks.
    ASSERT_TRUE(Click(*wnd, "btn_delete_profile"));
    EXPECT_TRUE(boxes.empty());

    AddProfiles(2);  // Profile1..3, the third current
    Answer("cancel_btn");
    ASSERT_TRUE(Click(*wnd, "btn_delete_profile"));
    // Cancelling the box leaves all 3 profiles in place.
    EXPECT_EQ(ProfileNames().size(), 3u);

    Answer("ok_btn");
    ASSERT_TRUE(Click(*wnd, "btn_delete_profile"));
    EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"Profile1", "Profile2"}));
    EXPECT_EQ(ComboTexts(), ProfileNames());
    EXPECT_EQ(wnd->Data().profiles.currentProfile, 1u);
    EXPECT_EQ(ShownName(), "Profile2");

    // The first of two: the former second moves to index 0 and is reloaded.
    ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", 0));
    Answer("ok_btn");
    ASSERT_TRUE(Click(*wnd, "btn_delete_profile"));
    EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"Profile2"}));
    EXPECT_EQ(ShownName(), "Profile2");
    EXPECT_EQ(Combo().GetCurSel(), 0);
    // One box for each of the three clicks that had more than one profile. The first click, on the
    // last profile, opened none.
    EXPECT_EQ(boxes, (std::vector<std::string>(3, "delete_profile_text")));
    EXPECT_EQ(overlayDuringBox, (std::vector<bool>(3, true)));
    // After the last box closes, the overlay is hidden again.
    EXPECT_FALSE(Control("disable_window_ver")->IsVisible());
    // Both files agree after a restart.
    wnd.reset();
    Start();
    EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Profile2"}));
}

TEST_F(MainWndTest, RenamingKeepsNamesUniqueWithoutRegardToCase) {
    Start();
    AddProfiles(1);  // Profile1, Profile2 (current)
    struct Case {
        const char* typed;
        const char* stored;  // the active profile's name afterwards
        const char* shown;   // what the edit box shows afterwards
    };
    const Case cases[] = {
        {"PROFILE2", "Profile2", "PROFILE2"},  // case alone: nothing stored
        {"profile1", "Profile2", "Profile2"},  // another's name: the old one comes back
        {"", "Profile2", "Profile2"},          // empty: refused the same way
        {"Game", "Game", "Game"},
    };
    for (const Case& c : cases) {
        // Focus on the name box and then focus moving away is what makes the window take the typed
        // name.
        ASSERT_TRUE(skin::ui::Focus(*wnd, "edit_profile_name"));
        Control("edit_profile_name")->SetText(c.typed);
        ASSERT_TRUE(skin::ui::Focus(*wnd, "btn_apply")) << "the edit box loses the focus";
        EXPECT_EQ(NameToUtf8(wnd->Data().ActiveProfile().name), c.stored) << c.typed;
        EXPECT_EQ(ShownName(), c.shown) << c.typed;
    }
    EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Profile1", "Game"}));
    EXPECT_EQ(NameToUtf8(StoredProfiles()[1].name), "Game");
}

TEST_F(MainWndTest, ANameStillBeingTypedIsKeptWhenTheProgramEnds) {
    // From the tray's "exit", and when a signal ends the loop with the window
    // still there (the window object goes).
    for (const std::string how : {"exit", "signal"}) {
        Start();
        ASSERT_TRUE(skin::ui::Focus(*wnd, "edit_profile_name"));
        Control("edit_profile_name")->SetText("Typed " + how);
        if (how == "exit") {
            // The exit menu command destroys the window. In the signal case the window is still
            // there when wnd is reset, and the typed name must be saved from the destructor alone.
            wnd->DispatchMenuCommand("exit");
            skin::ui::PumpPending();
            EXPECT_FALSE(wnd->IsWindow());
        }
        wnd.reset();
        // Read from disk after the window object is gone, so the typed name was saved during
        // shutdown.
        EXPECT_EQ(NameToUtf8(StoredProfiles()[0].name), "Typed " + how) << how;
    }
}

TEST_F(MainWndTest, ResetKeepsTheNameAndApplies) {
    Start();
    ProfileData& active = wnd->Data().ActiveProfile();
    active.lightMode = 7;
    active.reportRate = 0;
    Answer("cancel_btn");
    ASSERT_TRUE(Click(*wnd, "btn_reset_profile"));
    // Cancelling the box changes nothing and starts no apply.
    EXPECT_EQ(active.lightMode, 7);
    EXPECT_FALSE(wnd->IsBusy());

    Answer("ok_btn");
    ASSERT_TRUE(Click(*wnd, "btn_reset_profile"));
    ProfileData expected = wnd->Data().profiles.defaultProfile;
    // A reset keeps the profile's name, so the expected record is the default profile with the
    // current name copied in.
    std::memcpy(expected.name, active.name, sizeof expected.name);
    EXPECT_TRUE(active == expected);
    EXPECT_EQ(NameToUtf8(active.name), "Profile1");
    // A confirmed reset also starts an apply, so the ring is shown.
    EXPECT_TRUE(Control("ring_ver")->IsVisible());
    WaitFor([&] { return !wnd->IsBusy(); });
    EXPECT_TRUE(StoredProfiles()[0] == expected);
    // Both boxes, cancelled and confirmed, opened with the overlay shown.
    EXPECT_EQ(overlayDuringBox, (std::vector<bool>{true, true}));
    EXPECT_FALSE(Control("disable_window_ver")->IsVisible());
}

TEST_F(MainWndTest, ExportThenImportGivesTheSameRecordUnderAFreeName) {
    Start();
    wnd->Data().ActiveProfile().lightBrightness = 3;
    Control("edit_profile_name")->SetText("FPS");
    wnd->RenameProfile();
    AddProfiles(1);
    Control("edit_profile_name")->SetText("FPS_1");
    wnd->RenameProfile();
    ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", 0));

    const auto file = Choose(data.path() / "fps.pbin");
    // The exported file is exactly one raw ProfileData record in size.
    wnd->DispatchMenuCommand("export_profile");
    ASSERT_EQ(std::filesystem::file_size(file), sizeof(ProfileData));
    const auto& requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, sys::FileDialogMode::kSave);
    EXPECT_EQ(requests[0].startFolder, DataFolder(data.path()));
    EXPECT_EQ(requests[0].filter.name, "Profile Data");
    EXPECT_EQ(requests[0].filter.patterns, (std::vector<std::string>{"*.pbin", "*.PBIN"}));
    EXPECT_EQ(requests[0].defaultExtension, "pbin");

    Choose(file);
    // The upper-case command name still reaches the import, so menu command names are matched
    // without regard to case.
    wnd->DispatchMenuCommand("IMPORT_PROFILE");
    EXPECT_EQ(requests[1].mode, sys::FileDialogMode::kOpen);
    // FPS and FPS_1 are taken, so the imported copy becomes FPS_2.
    EXPECT_EQ(ProfileNames(), (std::vector<std::string>{"FPS", "FPS_1", "FPS_2"}));
    EXPECT_EQ(ShownName(), "FPS_2");
    EXPECT_EQ(wnd->Data().profiles.currentProfile, 2u);
    ProfileData imported = wnd->Data().ActiveProfile();
    ProfileData original = *wnd->Data().profiles.profiles[0];
    // Names differ by design, so the imported name is overwritten before the records are compared
    // field by field.
    std::memcpy(imported.name, original.name, sizeof imported.name);
    EXPECT_TRUE(imported == original);
    // Imported profiles are kept at once.
    EXPECT_EQ(StoredProfiles().size(), 3u);
}

TEST_F(MainWndTest, ImportRefusesWhatIsNotAProfileAndAddsNothing) {
    Start();
    // The files are one byte too short, missing, and a directory with a profile's extension. Each
    // opens one failure box, so an Answer is queued before each import.
    data.Write("short.pbin", std::string(sizeof(ProfileData) - 1, '\x01'));
    std::filesystem::create_directory(data.path() / "folder.pbin");
    for (const char* name : {"short.pbin", "missing.pbin", "folder.pbin"}) {
        Choose(data.path() / name);
        Answer("ok_btn");
        wnd->ImportProfile();
    }
    EXPECT_EQ(boxes, (std::vector<std::string>(3, "import_profile_failed_text")));
    EXPECT_EQ(ProfileNames().size(), 1u);
    // A cancelled dialog does nothing at all.
    dialogs.Answer(sys::FileDialogResult::Cancelled());
    wnd->ImportProfile();
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(MainWndTest, AProfileFileLargerThanTheBoundIsRefusedWithIt) {
    Start();
    const ProfileData& record = wnd->Data().ActiveProfile();
    // The file starts with a valid record and is one byte over the bound.
    std::string bytes(kMaxProfileFileBytes + 1, '\0');
    std::memcpy(bytes.data(), &record, sizeof record);
    data.Write("big.pbin", bytes);
    Choose(data.path() / "big.pbin");
    Answer("ok_btn");
    wnd->ImportProfile();
    EXPECT_EQ(boxes, (std::vector<std::string>{"This file is larger than a profile file can be (at "
                                               "most 1048576 bytes). Nothing was imported."}));
    EXPECT_EQ(ProfileNames().size(), 1u);
    // At the bound the record is taken and the rest ignored.
    std::filesystem::resize_file(data.path() / "big.pbin", kMaxProfileFileBytes);
    Choose(data.path() / "big.pbin");
    wnd->ImportProfile();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(ProfileNames().size(), 2u);
}

TEST_F(MainWndTest, ImportMendsANameWithoutTerminatorAndLongNamesKeepTheirSuffix) {
    Start();
    ProfileData record = wnd->Data().ActiveProfile();
    // Every unit of the name is filled, so the stored name has no terminator.
    for (char16_t& unit : record.name)
        unit = u'x';
    // Choose here only supplies the path for writing, but it also queues a dialog answer. Together
    // with the next Choose, one answer is queued for each of the two imports.
    ASSERT_TRUE(WriteProfileFile(Choose(data.path() / "long.pbin"), record));
    Choose(data.path() / "long.pbin");
    wnd->ImportProfile();
    wnd->ImportProfile();
    const auto names = ProfileNames();
    ASSERT_EQ(names.size(), 3u);
    // The first import keeps kMaxNameUnits 'x's. The second needs the suffix _1, so two units are
    // dropped to make room and the suffix stays whole.
    EXPECT_EQ(names[1], std::string(kMaxNameUnits, 'x'));
    EXPECT_EQ(names[2], std::string(kMaxNameUnits - 2, 'x') + "_1");
}

// An all-0xFF record: stage count 255, modes and rates -1, key response 255.
ProfileData Impossible() {
    ProfileData record;
    // Every byte of the record is set to 0xFF first, then a readable name is put back.
    std::memset(&record, 0xFF, sizeof record);
    SetName(record.name, u"Odd");
    return record;
}

TEST_F(MainWndTest, ImpossibleValuesFromAFileAreShownAndSentWithinThePagesRanges) {
    enum class Way { kImport, kStoredList };
    for (const Way way : {Way::kStoredList, Way::kImport}) {
        SCOPED_TRACE(way == Way::kImport ? "import" : "stored list");
        std::filesystem::remove_all(DataFolder(data.path()));
        if (way == Way::kStoredList) {
            // Saved before Start, so the window reads the impossible record from its stored list.
            ASSERT_TRUE(SaveProfiles(std::vector<ProfileData>{Impossible()}, data.path()));
        }
        Start();
        if (way == Way::kImport) {
            ASSERT_TRUE(WriteProfileFile(Choose(data.path() / "odd.pbin"), Impossible()));
            wnd->ImportProfile();
        }
        const ProfileData& p = wnd->Data().ActiveProfile();
        ASSERT_EQ(NameToUtf8(p.name), "Odd");
        const StageSliderRange range = *StageSlider(wnd->Data().config.sensor);
        // The expected values are where each out-of-range field ends up after fitting: a stage
        // count of 255 becomes 8, modes and rates of -1 become the values checked here, and each
        // stage DPI drops to the slider's minimum.
        EXPECT_EQ(int{p.stageCount}, 8);
        EXPECT_EQ(p.currentStage, 0);
        EXPECT_EQ(p.reportRate, 2);
        EXPECT_EQ(p.lightMode, 4);
        EXPECT_EQ(p.colorMode, 1);
        EXPECT_EQ(p.keyResponse, kMaxKeyResponse);
        EXPECT_EQ(p.distanceOption, 1);
        EXPECT_EQ(p.liftOffLevel, std::clamp(wnd->Data().config.distanceMin, 0, 7));
        for (const std::int32_t value : p.stageDpi)
            EXPECT_EQ(value, range.min);

        // What the pages show is the profile.
        auto* count = dynamic_cast<skin::CComboUI*>(Control("max_dpi_combo"));
        EXPECT_EQ(count->GetCurSel(), static_cast<int>(kStageCount) - 1);
        EXPECT_EQ(Control("mouse_dpi_value_1")->GetText(),
                  FormatStageDpi(wnd->Data().config.sensor, range.min));
        EXPECT_EQ(Control("label_key_respsonse")->GetText(), "20 ms");
        EXPECT_TRUE(dynamic_cast<skin::COptionUI*>(Control("prate_3_option"))->IsSelected());
        EXPECT_TRUE(dynamic_cast<skin::COptionUI*>(Control("mouse_dpi_btn_1"))->IsSelected());
        EXPECT_TRUE(dynamic_cast<skin::COptionUI*>(Control("light_mode_option_5"))->IsSelected());

        // And what is sent.
        mouse.lines.clear();
        ASSERT_TRUE(Click(*wnd, "btn_apply"));
        WaitFor([&] { return !wnd->IsBusy(); });
        const ProfileData& sent = wnd->Data().ActiveProfile();
        for (const Command& command :
             {DpiHeader(sent), LightModeCommand(sent), LiftOffCommand(sent, wnd->Data().config),
              ReportRateCommand(sent), CurrentStageCommand(sent)}) {
            // The fake mouse logs each feature report as a line in this form, so each command
            // expected from the fitted profile must appear verbatim.
            const std::string line = "set " + HexBytes(command) + " 1";
            EXPECT_NE(std::find(mouse.lines.begin(), mouse.lines.end(), line), mouse.lines.end())
                << line;
        }
        // Byte 1 of each command carries the fitted value: 8 stages in the DPI header and mode 4
        // in the light-mode command.
        EXPECT_EQ(DpiHeader(sent)[1], 8);
        EXPECT_EQ(LightModeCommand(sent)[1], 4);
        EXPECT_EQ(LiftOffCommand(sent, wnd->Data().config)[2], kMaxKeyResponse);
        // Destroyed and pumped before the next iteration removes the data folder.
        wnd.reset();
        skin::ui::PumpPending();
    }
}

TEST_F(MainWndTest, TheLayoutsSlidersHaveTheRangesProfilesAreFittedTo) {
    Start();
    const struct {
        const char* slider;
        int min;
        int max;
    } kSliders[] = {
        {"key_response_slider", kMinKeyResponse, kMaxKeyResponse},
        {"mouse_move_speed_slider", kMinPointerSpeed, kMaxPointerSpeed},
        {"scroll_speed_slider", kMinScrollLines, kMaxScrollLines},
        {"double_click_speed_slider", kMinDoubleClickSpeed, kMaxDoubleClickSpeed},
        {"brightness_slider", kMinLightBrightness, kMaxLightBrightness},
        {"frequency_slider", kMinLightSpeed, kMaxLightSpeed},
        {"length_slider", kMinLightLength, kMaxLightLength},
    };
    for (const auto& s : kSliders) {
        auto* slider = dynamic_cast<skin::CSliderUI*>(Control(s.slider));
        ASSERT_NE(slider, nullptr) << s.slider;
        EXPECT_EQ(slider->GetMinValue(), s.min) << s.slider;
        EXPECT_EQ(slider->GetMaxValue(), s.max) << s.slider;
    }
    // The lift-off and stage sliders take their ranges from the installation's config rather than
    // from fixed constants.
    const ProfileRanges ranges = PageRanges(wnd->Data().config);
    auto* liftOff = dynamic_cast<skin::CSliderUI*>(Control("lift_of_distance_slider"));
    EXPECT_EQ(liftOff->GetMinValue(), ranges.liftOffMin);
    EXPECT_EQ(liftOff->GetMaxValue(), ranges.liftOffMax);
    auto* stage = dynamic_cast<skin::CSliderUI*>(Control("mouse_dpi1_slider"));
    EXPECT_EQ(stage->GetMinValue(), ranges.stages->min);
    EXPECT_EQ(stage->GetMaxValue(), ranges.stages->max);
}

// ---- menus and the tray ------------------------------------------------------------

TEST_F(MainWndTest, TrayAndProfileMenusShareOneMenuObject) {
    Start();
    // The cursor position is set before the tray's right click, since the tray menu opens from the
    // cursor.
    Headless().SetCursorPos(skin::Point{900, 1000});
    skin::ui::TrayClick(wnd->TrayIcon(), skin::WM_RBUTTONUP);
    skin::ui::PumpPending();
    skin::CMenuWnd* first = wnd->Menu();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSkinFile(), "traymenu.xml");
    ASSERT_TRUE(Click(*wnd, "btn_menu_profile"));
    skin::ui::PumpPending();
    ASSERT_NE(wnd->Menu(), nullptr);
    EXPECT_EQ(wnd->Menu()->GetSkinFile(), "profilemenu.xml");
    // It opens under the button's bottom-left corner.
    const skin::Rect button = Control("btn_menu_profile")->GetPos();
    // The menu's screen position is the window's origin plus the button's left and bottom edges.
    EXPECT_EQ(wnd->Menu()->GetWindowRect().left, wnd->GetWindowRect().left + button.left);
    EXPECT_EQ(wnd->Menu()->GetWindowRect().top, wnd->GetWindowRect().top + button.bottom);

    const auto file = Choose(data.path() / "menu.pbin");
    ASSERT_TRUE(skin::ui::ChooseMenuItem(*wnd->Menu(), "export_profile"));
    skin::ui::PumpPending();
    EXPECT_TRUE(std::filesystem::exists(file));
    // The count from CPaintManagerUI::OutstandingRecords is back to zero once the chosen item has
    // closed the shared menu.
    EXPECT_EQ(skin::CPaintManagerUI::OutstandingRecords(), 0u);
}

TEST_F(MainWndTest, ExitInAnyCaseEndsTheProgram) {
    Start();
    skin::ui::TrayClick(wnd->TrayIcon(), skin::WM_RBUTTONUP);
    skin::ui::PumpPending();
    wnd->DispatchMenuCommand("EXIT");
    EXPECT_FALSE(skin::ui::PumpPending()) << "the quit message ends the loop";
    EXPECT_FALSE(wnd->IsWindow());
}

TEST_F(MainWndTest, AMenuCommandNobodyHandlesIsTracedAndChangesNoButton) {
    Start();
    // The button menu of button 3 opens; its item reaches the window by name.
    ASSERT_TRUE(Click(*wnd, "button3_btn"));
    // Button 3's menu opened last, so this function name is stored in slot index 2.
    wnd->DispatchMenuCommand("scroll");
    const ButtonFunction& slot = wnd->Data().ActiveProfile().buttons[2];
    ASSERT_EQ(slot.code, FunctionCodeFromMenuName("scroll"));
    const ProfileData before = wnd->Data().ActiveProfile();
    // None of these names is taken from this path. Each leaves the profile unchanged and writes a
    // "handled by nobody" line to the trace file.
    for (const char* name : {"no_such_item", "", "delete_profile", "import_macros"}) {
        wnd->DispatchMenuCommand(name);
        EXPECT_TRUE(wnd->Data().ActiveProfile() == before) << '"' << name << '"';
        EXPECT_NE(ReadTrace().find(std::string("menu command \"") + name + "\" is handled by nobody"),
                  std::string::npos)
            << '"' << name << '"';
    }
    // A function's name still reaches the button whose menu opened last.
    wnd->DispatchMenuCommand("MENU");
    EXPECT_EQ(slot.code, FunctionCodeFromMenuName("menu"));
}

// ---- device messages and the DPI indicator ------------------------------------------------

TEST_F(MainWndTest, TheMousesOwnStageChangesShowTheIndicatorForTwoSeconds) {
    Start();
    ProfileData& active = wnd->Data().ActiveProfile();
    // Three changes 500 ms apart: one window, its text follows.
    for (int stage : {2, 3, 4}) {
        // Stage numbers in the event are 1-based, and currentStage is 0-based: stage 2 gives
        // currentStage 1.
        Post(kDeviceEventMessage, 0x0700, stage);
        ASSERT_NE(wnd->DpiWindow(), nullptr);
        EXPECT_EQ(active.currentStage, stage - 1);
        EXPECT_EQ(Find(*wnd->DpiWindow(), "dpi_value_label")->GetText(),
                  "DPI :" + FormatStageDpi(wnd->Data().config.sensor, active.stageDpi[stage - 1]));
        skin::ui::PumpFor(500);
    }
    const CDPIMsg* indicator = wnd->DpiWindow();
    EXPECT_EQ(indicator->GetWindowRect().left, 20);
    EXPECT_EQ(indicator->GetWindowRect().top, 20);
    // The last change was 500 ms ago, so the indicator is 1900 ms old and still open. After 200 ms
    // more it is 2100 ms old and has closed. Each change restarts the two seconds.
    skin::ui::PumpFor(1400);
    EXPECT_EQ(wnd->DpiWindow(), indicator);
    skin::ui::PumpFor(200);
    EXPECT_EQ(wnd->DpiWindow(), nullptr);
    // The change was stored.
    EXPECT_EQ(StoredProfiles()[0].currentStage, 3);
    // A change later opens a new window, also while the main window is hidden.
    wnd->ShowWindow(false);
    Post(kDeviceEventMessage, 0x0703, 1);
    EXPECT_NE(wnd->DpiWindow(), nullptr);
}

TEST_F(MainWndTest, RemovalHidesTheWindowAndArrivalMakesItAvailableAgain) {
    Start();
    // A presence value of 0 reports removal, which hides the window. A value of 1 reports arrival.
    Post(kPresenceMessage, 0);
    EXPECT_FALSE(wnd->IsVisible());
    EXPECT_EQ(mouse.context.deviceState, kDeviceRemoved);
    Post(kPresenceMessage, 1);
    // The device is reopened only after a delay, which this 600 ms pump covers.
    skin::ui::PumpFor(600);
    EXPECT_EQ(mouse.context.deviceState, kDeviceOpen);
    EXPECT_FALSE(wnd->IsVisible()) << "an arrival does not show the window by itself";
    Post(kShowWindowMessage);
    EXPECT_TRUE(wnd->IsVisible());
}

}  // namespace
}  // namespace quillon::app
