// A profile per application, driven through the real window headless: the
// focus watcher is scripted, the mouse is the fake one, time is virtual.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/main_wnd.h"
#include "data/names.h"
#include "data/profile_file.h"
#include "device/settings_commands.h"
#include "tests/app/ask_running_program.h"
#include "tests/data/test_folder.h"
#include "tests/device/fake_device.h"
#include "tests/pages/common/program_ui_fixture.h"

namespace quillon::app {
namespace {

using skin::ui::Click;
using skin::ui::Find;

// kXmessage matches the rule that Start sets up; kQuillon matches no rule, so focusing it brings
// the user's profile back.
const sys::FocusedApp kXmessage{"xmessage", "Xmessage", "", ""};
const sys::FocusedApp kQuillon{"quillon", "Quillon", "", "quillon"};
const sys::FocusedApp kTerminal{"", "", "org.terminal", "terminal"};

// Runs the real window over the fake mouse with scripted services. The worker's report-rate
// commands are recorded, and the first can be held at a gate so an apply stays running.
class AutoSwitchTest : public test::ProgramUiTest {
  protected:
    void SetUp() override {
        ProgramUiTest::SetUp();
        // The fake mouse reports the version named in the program's config.
        const AppConfig config = ReadAppConfig(QUILLON_TEST_PROGRAM_DIR);
        mouse.versionHigh = static_cast<std::uint8_t>(config.m_iVer_H);
        mouse.versionLow = static_cast<std::uint8_t>(config.m_iVer_L);
        // Binding always succeeds.
        services.bindDevice = [](DeviceLibrary&) { return true; };
        services.pointerSettings = &pointer;
        services.fileDialogs = &dialogs;
        services.focusWatcher = &watcher;
        services.notifier = &notifier;
        // Each report-rate command tells which profile an apply sends; the
        // first one can be held to keep an apply running.
        DeviceLibrary& library = mouse.context.library;
        // The previous SetFeature is captured by value, and every call is forwarded to it. Only
        // 8-byte report-rate commands are recorded: their byte 1 is stored, and the worker then
        // waits while `holding` is set.
        library.SetFeature = [this, send = library.SetFeature](unsigned char* bytes, int length) {
            if (length == 8 && bytes[0] == kCmdReportRate) {
                std::unique_lock lock(gateMutex);
                rates.push_back(bytes[1]);
                // The wait releases `gateMutex` while blocked, so the test thread can still call
                // Hold, Release and Rates.
                gate.wait(lock, [this] { return !holding; });
            }
            return send(bytes, length);
        };
    }

    void TearDown() override {
        // Opens the gate first so a worker blocked in SetFeature can finish before the window is
        // destroyed.
        Release();
        wnd.reset();
        ProgramUiTest::TearDown();
    }

    // The window with Profile1 (report rate as stored) and Game (1000/s),
    // Profile1 chosen, and a rule xmessage -> Game.
    void Start(bool withRule = true) {
        wnd = std::make_unique<CMainWnd>(MainWndPaths{QUILLON_TEST_PROGRAM_DIR, data.path()},
                                         mouse.context, services);
        ASSERT_NE(
            wnd->Create(0, "", kMainWindowStyle, 0, 0, 0, kMainWindowWidth, kMainWindowHeight), 0u);
        skin::ui::PumpPending();
        ASSERT_TRUE(Click(*wnd, "btn_add_profile"));
        // Gives the added profile its own stored report rate, so the recorded bytes show which
        // profile an apply sent.
        wnd->Data().profiles.profiles[1]->reportRate = 3;
        ASSERT_TRUE(skin::ui::Focus(*wnd, "edit_profile_name"));
        Find(*wnd, "edit_profile_name")->SetText("Game");
        // Focus leaves the name edit after its text is set, as a user leaving the field would.
        ASSERT_TRUE(skin::ui::Focus(*wnd, "btn_apply"));
        // Profile1 becomes the user's choice, the one restored when no rule applies.
        ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", 0));
        if (withRule) {
            AppRules rules;
            SetRule(rules, "xmessage", "Game");
            ASSERT_TRUE(wnd->AutoSwitch().SetRules(rules));
        }
        // Waits for any apply these steps started; `rates` is then cleared so each test counts
        // only its own commands.
        Settle();
        rates.clear();
    }

    void Focus(const sys::FocusedApp& app) {
        watcher.Focus(app);
        // Pumping lets the window handle the focus change before Focus returns.
        skin::ui::PumpPending();
    }
    // Until no apply runs (the worker is a real thread).
    void Settle() {
        // The worker is a real thread: WaitForMessage blocks until something is posted, and
        // PumpPending dispatches it.
        while (wnd->IsBusy()) {
            sys::ThisThreadQueue().WaitForMessage(sys::kNoDeadline);
            skin::ui::PumpPending();
        }
    }
    void Hold() {
        std::lock_guard lock(gateMutex);
        holding = true;
    }
    void Release() {
        {
            std::lock_guard lock(gateMutex);
            holding = false;
        }
        gate.notify_all();
    }
    std::uint8_t RateOf(int profile) {
        // Byte 1 of the profile's report-rate command, the same byte the SetFeature wrapper
        // records.
        return ReportRateCommand(*wnd->Data().profiles.profiles[profile])[1];
    }
    std::vector<std::uint8_t> Rates() {
        // Copied under the lock because the worker thread appends to `rates`.
        std::lock_guard lock(gateMutex);
        return rates;
    }
    std::string ShownName() { return Find(*wnd, "edit_profile_name")->GetText(); }
    int Selected() {
        return dynamic_cast<skin::CComboUI*>(Find(*wnd, "profile_combo"))->GetCurSel();
    }

    testing::TestFolder data;
    testing::FakeDevice mouse;
    sys::RecordingPointerSettings pointer;
    sys::ScriptedFileDialog dialogs;
    sys::ScriptedFocusWatcher watcher;
    sys::RecordingNotifier notifier;
    MainWndServices services;
    std::unique_ptr<CMainWnd> wnd;

    std::mutex gateMutex;
    std::condition_variable gate;
    bool holding = false;
    std::vector<std::uint8_t> rates;
};

TEST_F(AutoSwitchTest,
       TheFocusedApplicationsRuleSelectsAndAppliesItsProfileAndItsEndGivesTheUsersBack) {
    Start();
    // The rule matches an upper-case spelling and a match in another field as well as the exact
    // entry.
    for (const sys::FocusedApp& app : {kXmessage, sys::FocusedApp{"", "XMESSAGE", "", ""},
                                       sys::FocusedApp{"", "", "", "xmessage"}}) {
        Focus(app);
        EXPECT_EQ(ShownName(), "Game") << app.wmClass;
        EXPECT_EQ(Selected(), 1);
        // Busy right after the focus change shows that the switch started an apply, not just a
        // selection.
        EXPECT_TRUE(wnd->IsBusy()) << "applied";
        Settle();
        Focus(kQuillon);
        EXPECT_EQ(ShownName(), "Profile1");
        Settle();
    }
    // Six applies alternating Game and Profile1, one per focus change.
    EXPECT_EQ(Rates(), (std::vector<std::uint8_t>{RateOf(1), RateOf(0), RateOf(1), RateOf(0),
                                                  RateOf(1), RateOf(0)}));
    // The apply stored the profile in force, as a user's apply would.
    EXPECT_EQ(LoadRules(data.path()).rules.size(), 1u);
    // One notification per switch while notify is on.
    ASSERT_EQ(notifier.sent.size(), 6u);
    EXPECT_EQ(notifier.sent[0].body, "Profile: Game");
    EXPECT_EQ(notifier.sent[1].body, "Profile: Profile1");

    // Moving between applications without rules sends nothing.
    rates.clear();
    Focus(kTerminal);
    // A FocusedApp with every field empty matches no rule either.
    Focus({});
    EXPECT_FALSE(wnd->IsBusy());
    EXPECT_TRUE(Rates().empty());

    // Switched off, or notifications off: as the settings say.
    AppRules rules = wnd->AutoSwitch().Rules();
    rules.notify = false;
    ASSERT_TRUE(wnd->AutoSwitch().SetRules(rules));
    Focus(kXmessage);
    Settle();
    // With notify off the switch still happens, but no seventh notification is sent.
    EXPECT_EQ(notifier.sent.size(), 6u);
    Focus(kQuillon);
    Settle();
    rules.automatic = false;
    ASSERT_TRUE(wnd->AutoSwitch().SetRules(rules));
    Focus(kXmessage);
    // With automatic off the focused rule is ignored and no apply starts.
    EXPECT_EQ(ShownName(), "Profile1");
    EXPECT_FALSE(wnd->IsBusy());
}

TEST_F(AutoSwitchTest, SwitchesWaitForTheRunningApplyAndTheNewestReplacesThoseWaiting) {
    Start();
    Hold();
    Focus(kXmessage);  // starts at once; its apply is held at the first command
    ASSERT_TRUE(wnd->IsBusy());
    EXPECT_EQ(ShownName(), "Game");
    // A burst while it runs: each takes the place of the one waiting, and the
    // window keeps showing what the mouse gets.
    for (const sys::FocusedApp& app : {kQuillon, kXmessage, kTerminal, kXmessage, kTerminal}) {
        Focus(app);
        // Virtual time moves on and due timers run, so a switch waiting on a timer would show up
        // here.
        m_clock.Advance(7);
        skin::ui::PumpFor(0);
        // The window keeps showing the profile being written while the apply is held.
        EXPECT_EQ(ShownName(), "Game");
    }
    Release();
    Settle();
    // Once released, only the newest waiting switch (kTerminal, back to Profile1) is left to run.
    EXPECT_EQ(ShownName(), "Profile1");
    // The second apply starts only after the first ends, so it needs its own wait.
    Settle();
    // One for the first change, one for the newest: not one per change.
    EXPECT_EQ(Rates(), (std::vector<std::uint8_t>{RateOf(1), RateOf(0)}));

    // A burst that ends where it began sends nothing more.
    rates.clear();
    Hold();
    Focus(kXmessage);
    Focus(kQuillon);
    Focus(kXmessage);
    Release();
    Settle();
    EXPECT_EQ(ShownName(), "Game");
    // The waiting switches cancelled out, and the final target equals the running apply, so only
    // Game's command was sent.
    EXPECT_EQ(Rates(), (std::vector<std::uint8_t>{RateOf(1)}));
}

TEST_F(AutoSwitchTest, ADialogOfTheWindowHoldsSwitchesUntilItCloses) {
    Start();
    // Runs while the reset question is open: the focus change arrives but must not switch under
    // the modal box.
    skin::ui::WhenModal("MsgWnd", [this](skin::CWindowWnd& box) {
        watcher.Focus(kXmessage);
        skin::ui::PumpPending();
        EXPECT_EQ(ShownName(), "Profile1") << "nothing changes under the reset question";
        EXPECT_TRUE(Click(box, "cancel_btn"));
    });
    ASSERT_TRUE(Click(*wnd, "btn_reset_profile"));
    skin::ui::PumpPending();
    // After the box closes, the switch held back during it is carried out.
    EXPECT_EQ(ShownName(), "Game");
    Settle();
    EXPECT_EQ(Rates(), (std::vector<std::uint8_t>{RateOf(1)}));
}

TEST_F(AutoSwitchTest, RulesFollowARenamedProfileAndADeletedOneTakesThemAlong) {
    Start();
    ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", 1));
    ASSERT_TRUE(skin::ui::Focus(*wnd, "edit_profile_name"));
    Find(*wnd, "edit_profile_name")->SetText("Shooter");
    ASSERT_TRUE(skin::ui::Focus(*wnd, "btn_apply"));
    // Renaming the profile rewrites the rule in memory and on disk.
    const std::vector<AppRule> renamed{{"xmessage", "Shooter"}};
    EXPECT_EQ(wnd->AutoSwitch().Rules().rules, renamed);
    EXPECT_EQ(LoadRules(data.path()).rules, renamed);

    // The renamed profile is still the one the rule calls for.
    ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", 0));
    Focus(kXmessage);
    EXPECT_EQ(ShownName(), "Shooter");
    Settle();
    Focus(kQuillon);
    Settle();

    // The handler must be registered before the click that opens the confirmation box.
    skin::ui::WhenModal("MsgWnd", [](skin::CWindowWnd& box) { EXPECT_TRUE(Click(box, "ok_btn")); });
    ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", 1));
    ASSERT_TRUE(Click(*wnd, "btn_delete_profile"));
    // Deleting the profile removes its rule in memory and on disk.
    EXPECT_TRUE(wnd->AutoSwitch().Rules().rules.empty());
    EXPECT_TRUE(LoadRules(data.path()).rules.empty());
    // A new profile of the same name gets no rule.
    ASSERT_TRUE(Click(*wnd, "btn_add_profile"));
    ASSERT_TRUE(skin::ui::Focus(*wnd, "edit_profile_name"));
    Find(*wnd, "edit_profile_name")->SetText("Shooter");
    ASSERT_TRUE(skin::ui::Focus(*wnd, "btn_apply"));
    ASSERT_TRUE(skin::ui::SelectItem(*wnd, "profile_combo", 0));
    rates.clear();
    Focus(kXmessage);
    // The rule went with the old profile, so the new "Shooter" gets nothing and no command is
    // sent.
    EXPECT_EQ(ShownName(), "Profile1");
    EXPECT_TRUE(Rates().empty());
}

// ---- the settings dialog -------------------------------------------------------------

std::vector<std::string> Lines(skin::CWindowWnd& dialog, std::string_view name) {
    // Texts of the named container's items; empty when the control is missing or is not a
    // container.
    std::vector<std::string> lines;
    auto* owner = dynamic_cast<skin::CContainerUI*>(Find(dialog, name));
    for (int i = 0; owner != nullptr && i < owner->GetCount(); ++i)
        lines.push_back(owner->GetItemAt(i)->GetText());
    return lines;
}

TEST_F(AutoSwitchTest, TheSettingsDialogAddsChangesAndRemovesRulesAndSetsTheSwitches) {
    // These running applications fill the dialog's app_combo in this order.
    watcher.SetRunning({"blender", "xmessage"});
    Start();
    bool overlay = false;
    skin::ui::WhenModal("SettingsWnd", [&](skin::CWindowWnd& dialog) {
        // Read inside the modal callback, so it records the main window's overlay while the dialog
        // is open.
        overlay = Find(*wnd, "disable_window_ver")->IsVisible();
        EXPECT_FALSE(Find(dialog, "label_focus_status")->IsVisible());
        EXPECT_EQ(Lines(dialog, "rule_list"), (std::vector<std::string>{"xmessage  →  Game"}));
        EXPECT_EQ(Lines(dialog, "app_combo"), (std::vector<std::string>{"blender", "xmessage"}));
        EXPECT_EQ(Lines(dialog, "rule_profile_combo"),
                  (std::vector<std::string>{"Profile1", "Game"}));
        // A running application picked, a profile chosen, added.
        ASSERT_TRUE(skin::ui::SelectItem(dialog, "app_combo", 0));
        EXPECT_EQ(Find(dialog, "edit_app")->GetText(), "blender");
        ASSERT_TRUE(skin::ui::SelectItem(dialog, "rule_profile_combo", 0));
        ASSERT_TRUE(Click(dialog, "btn_add_rule"));
        // A name typed.
        ASSERT_TRUE(skin::ui::TypeText(dialog, "edit_app", "x"));
        Find(dialog, "edit_app")->SetText(" cs2 ");
        ASSERT_TRUE(skin::ui::SelectItem(dialog, "rule_profile_combo", 1));
        ASSERT_TRUE(Click(dialog, "btn_add_rule"));
        // Nothing typed: nothing added.
        Find(dialog, "edit_app")->SetText("  ");
        ASSERT_TRUE(Click(dialog, "btn_add_rule"));
        EXPECT_EQ(Lines(dialog, "rule_list"),
                  (std::vector<std::string>{"xmessage  →  Game", "blender  →  Profile1",
                                            "cs2  →  Game"}));
        // The first rule's profile changed.
        ASSERT_TRUE(skin::ui::SelectItem(dialog, "rule_list", 0));
        EXPECT_EQ(Find(dialog, "edit_app")->GetText(), "xmessage");
        // Changes the selected xmessage rule's profile from Game to Profile1.
        ASSERT_TRUE(skin::ui::SelectItem(dialog, "rule_profile_combo", 0));
        // Picking a running application that has a rule shows that rule.
        ASSERT_TRUE(skin::ui::SelectItem(dialog, "app_combo", 0));
        // Index 0 of app_combo is blender, whose rule is the list's second entry, so picking it
        // selects that rule.
        EXPECT_EQ(dynamic_cast<skin::CListUI*>(Find(dialog, "rule_list"))->GetCurSel(), 1);
        ASSERT_TRUE(Click(dialog, "btn_remove_rule"));
        EXPECT_EQ(Lines(dialog, "rule_list"),
                  (std::vector<std::string>{"xmessage  →  Profile1", "cs2  →  Game"}));
        // Turns notifications off, which becomes `expected.notify = false`.
        ASSERT_TRUE(Click(dialog, "check_notify"));
        EXPECT_TRUE(Click(dialog, "ok_btn"));
    });
    ASSERT_TRUE(Click(*wnd, "setting_btn"));
    skin::ui::PumpPending();
    EXPECT_TRUE(overlay);
    EXPECT_FALSE(Find(*wnd, "disable_window_ver")->IsVisible());
    AppRules expected;
    expected.notify = false;
    expected.rules = {{"xmessage", "Profile1"}, {"cs2", "Game"}};
    EXPECT_EQ(wnd->AutoSwitch().Rules(), expected);
    EXPECT_EQ(LoadRules(data.path()), expected);
    // The new cs2 rule takes effect as soon as the dialog is confirmed.
    Focus({"", "", "", "cs2"});
    EXPECT_EQ(ShownName(), "Game");
    Settle();

    // Cancel keeps everything as it was.
    skin::ui::WhenModal("SettingsWnd", [](skin::CWindowWnd& dialog) {
        ASSERT_TRUE(skin::ui::SelectItem(dialog, "rule_list", 0));
        ASSERT_TRUE(Click(dialog, "btn_remove_rule"));
        ASSERT_TRUE(Click(dialog, "check_auto"));
        EXPECT_TRUE(Click(dialog, "cancel_btn"));
    });
    ASSERT_TRUE(Click(*wnd, "setting_btn"));
    skin::ui::PumpPending();
    EXPECT_EQ(wnd->AutoSwitch().Rules(), expected);
}

TEST_F(AutoSwitchTest, ARulesFileBeyondTheBoundIsRefusedAndTheUserToldOnce) {
    std::string text = R"({"rules": [)";
    // kMaxRules + 1 entries, one more than the bound allows.
    for (std::size_t i = 0; i <= kMaxRules; ++i)
        text += (i == 0 ? "" : ",") + (R"({"app": "app)" + std::to_string(i) + R"(", "profile": "Game"})");
    data.Write(std::filesystem::path("Data") / kRulesFileName, text + "]}");
    // No rule is set in Start, so any rules present could only come from the file.
    Start(false);
    EXPECT_TRUE(wnd->AutoSwitch().Rules().rules.empty());
    // The refused file is kept under a new name rather than deleted.
    EXPECT_TRUE(std::filesystem::exists(DataFolder(data.path()) / "rules.json.unreadable"));
    const std::string words =
        "The application rules were not read: rules.json holds more than 1000 rules or more than "
        "1048576 bytes. It was set aside as unreadable, and no rule switches profiles until new "
        "ones are made.";
    ASSERT_EQ(notifier.sent.size(), 1u);
    EXPECT_EQ(notifier.sent[0].body, words);
    // The settings, where the rules are, say it once more before they open.
    std::vector<std::string> order;
    skin::ui::WhenModal("MsgWnd", [&](skin::CWindowWnd& box) {
        order.push_back(Find(box, "label_string")->GetText());
        EXPECT_TRUE(Click(box, "ok_btn"));
    });
    skin::ui::WhenModal("SettingsWnd", [&](skin::CWindowWnd& dialog) {
        order.push_back("settings");
        EXPECT_TRUE(Click(dialog, "exit_btn"));
    });
    ASSERT_TRUE(Click(*wnd, "setting_btn"));
    skin::ui::PumpPending();
    EXPECT_EQ(order, (std::vector<std::string>{words, "settings"}));
    skin::ui::WhenModal("SettingsWnd", [&](skin::CWindowWnd& dialog) {
        order.push_back("settings");
        EXPECT_TRUE(Click(dialog, "exit_btn"));
    });
    ASSERT_TRUE(Click(*wnd, "setting_btn"));
    skin::ui::PumpPending();
    // The second opening shows only the dialog, so the message is given once.
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(AutoSwitchTest, WhereTheDesktopDoesNotTellTheDialogSaysSo) {
    // A watcher constructed with false stands for a desktop that cannot report the focused
    // application.
    sys::ScriptedFocusWatcher blind(false);
    services.focusWatcher = &blind;
    Start(false);
    skin::ui::WhenModal("SettingsWnd", [](skin::CWindowWnd& dialog) {
        EXPECT_TRUE(Find(dialog, "label_focus_status")->IsVisible());
        // With no running applications known, the application picker is disabled.
        EXPECT_FALSE(Find(dialog, "app_combo")->IsEnabled()) << "nothing to offer";
        EXPECT_TRUE(Click(dialog, "exit_btn"));
    });
    ASSERT_TRUE(Click(*wnd, "setting_btn"));
    skin::ui::PumpPending();
}

// ---- the command line through the single-instance socket -------------------------------

TEST_F(AutoSwitchTest, UseImportAndRulesReachTheRunningProgramThroughItsSocket) {
    testing::TestFolder run;
    const std::filesystem::path folder = run.path() / "instance";
    sys::SingleInstance instance(folder);
    ASSERT_EQ(instance.GetRole(), sys::SingleInstance::Role::First);
    services.commands = &instance;
    Start();
    ASSERT_TRUE(instance.Listen(wnd->GetHWND(), kShowWindowMessage, kInstanceCommandMessage));

    const auto ask = [&](const std::string& verb, const std::string& argument) {
        return testing::AskRunningProgram(folder, wnd->GetHWND(), verb, argument);
    };

    // The folder of its data, for the command line to compare with its own.
    EXPECT_EQ(ask("where", ""), std::make_pair(true, data.path().string()));

    // As if the user had chosen it: shown, applied, and their choice from now on.
    EXPECT_EQ(ask("use", "Game"), std::make_pair(true, std::string("1 Game")));
    EXPECT_EQ(ShownName(), "Game");
    Settle();
    Focus(kTerminal);
    // Choosing Game through "use" makes it the user's choice, so focusing a rule-less application
    // keeps it.
    EXPECT_EQ(ShownName(), "Game");
    // Profile names are matched case-insensitively; the answer gives the index and the stored
    // name.
    EXPECT_EQ(ask("use", "PROFILE1"), std::make_pair(true, std::string("0 Profile1")));
    EXPECT_EQ(Selected(), 0);
    Settle();
    EXPECT_EQ(Rates(), (std::vector<std::uint8_t>{RateOf(1), RateOf(0)}));
    // "7" is no profile's index or name, so it fails the same way as an unknown name.
    EXPECT_EQ(ask("use", "7"), std::make_pair(false, std::string("no profile '7'")));
    EXPECT_EQ(ask("use", "Nothing"), std::make_pair(false, std::string("no profile 'Nothing'")));
    // The failed uses started no apply.
    EXPECT_FALSE(wnd->IsBusy());

    // An import is named as the window's import names it and saved at once.
    const std::filesystem::path file = run.path() / "game.pbin";
    ASSERT_TRUE(WriteProfileFile(file, *wnd->Data().profiles.profiles[1]));
    // The imported profile's name clashes with "Game", so it becomes "Game_1" at index 2, and the
    // selection stays on Profile1.
    EXPECT_EQ(ask("import", file.string()), std::make_pair(true, std::string("2 Game_1")));
    EXPECT_EQ(ask("import", (run.path() / "missing.pbin").string()).first, false);
    EXPECT_EQ(wnd->Data().profiles.profiles.size(), 3u);
    EXPECT_EQ(Selected(), 0);
    // The import is already written to the profiles file.
    EXPECT_EQ(ParseProfiles(*ReadWholeFile(DataFolder(data.path()) / kProfileFileName)).size(), 3u);

    // Rules changed on disk are read again when the command line says so.
    AppRules rules;
    SetRule(rules, "terminal", "Game_1");
    ASSERT_TRUE(SaveRules(rules, data.path()));
    // kTerminal is still focused, so the rule reloaded by "rules" applies to it at once.
    EXPECT_EQ(ask("rules", ""), std::make_pair(true, std::string()));
    EXPECT_EQ(ShownName(), "Game_1") << "the focused application's new rule holds at once";
    Settle();
}

}  // namespace
}  // namespace quillon::app
