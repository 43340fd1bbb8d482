// Where the macro page may take keys: a recording ends (and is saved) when
// the window leaves the screen, the program ends, the mouse goes, another page
// is shown or a dialog opens over the window; the key field listens only while
// it has the focus in the active window.

#include <functional>

#include "data/function_codes.h"
#include "data/key_table.h"
#include "device/presence.h"
#include "tests/pages/macros/macro_page_fixture.h"

namespace quillon::test {
namespace {

constexpr std::uint8_t kKeyA = 4;
constexpr std::uint8_t kKeyB = 5;
constexpr std::uint8_t kKeyC = 6;

MacroAction Action(std::uint8_t code, std::uint8_t kind, std::uint16_t delay) {
    return MacroAction{0, code, kind, 0, delay, 0, 0, 0};
}

MacroItem Macro(std::u16string_view name, const std::vector<MacroAction>& actions) {
    MacroItem item = MakeMacro(u"A", name);
    item.actionCount = static_cast<std::uint16_t>(actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i)
        item.actions[i] = actions[i];
    return item;
}

// Key code and press/release of each action, the way a user reads the list.
using Keys = std::vector<std::pair<int, int>>;
Keys KeysOf(const std::vector<MacroAction>& actions) {
    Keys keys;
    for (const MacroAction& a : actions)
        keys.emplace_back(a.keyCode, a.kind);
    return keys;
}

class MacroCaptureScopeTest : public MacroPageTest {
  protected:
    void Open(const std::vector<MacroAction>& actions) {
        Seed({MakeMacroFolder(u"A"), Macro(u"m", actions)});
        Start();
        ASSERT_TRUE(Select("macro_list", 0));
        hook.calls.clear();
    }
    std::vector<MacroAction> StoredActions() {
        const auto stored = StoredMacros();
        const MacroItem& m = stored.at(1);
        return {m.actions, m.actions + m.actionCount};
    }
    // Starts a recording and presses and releases `vk` in it.
    void RecordKey(unsigned vk) {
        ASSERT_TRUE(Click("btn_record"));
        ASSERT_TRUE(Page().IsRecording());
        ASSERT_TRUE(skin::ui::HoverEnter(Control("macro_action_list")));
        skin::ui::PumpPending();
        Stroke(vk);
    }
    // A key goes down and up where the hook can see it; false when the hook
    // does not report it.
    bool Stroke(unsigned vk) {
        m_clock.AdvanceMicros(100'000);
        const bool down = hook.Key(vk, false);
        skin::ui::PumpPending();
        m_clock.AdvanceMicros(100'000);
        const bool up = hook.Key(vk, true);
        skin::ui::PumpPending();
        return down || up;
    }
    void ExpectRecordButtonIdle(const std::string& what) {
        auto* button = ControlAs<skin::CCheckBoxUI>("btn_record");
        EXPECT_FALSE(button->GetCheck()) << what;
        EXPECT_EQ(button->GetText(), "start_recording_text") << what;
    }
    void ExpectNoHook(const std::string& what) {
        EXPECT_FALSE(hook.KeyReporting()) << what;
        EXPECT_FALSE(hook.MouseReporting()) << what;
        EXPECT_FALSE(hook.Mouse(pages::kHookLeftDown)) << what;
    }
};

TEST_F(MacroCaptureScopeTest, ARecordingEndsWhenTheWindowOrThePageIsLeft) {
    struct Case {
        std::string what;
        std::function<void()> leave;
        bool windowStays;
    };
    // The tray's Exit last: the program ends there, and the mouse with it.
    const std::vector<Case> cases = {
        {"the button page", [&] { ASSERT_TRUE(Click("key_btn")); }, true},
        {"the performance page", [&] { ASSERT_TRUE(Click("performance_btn")); }, true},
        {"the recoil page", [&] { ASSERT_TRUE(Click("gun_btn")); }, true},
        {"the close button", [&] { ASSERT_TRUE(Click("exit_btn")); }, true},
        {"minimised", [&] { ASSERT_TRUE(Click("min_btn")); }, true},
        {"the mouse removed",
         [&] {
             sys::PostMessage(wnd->GetHWND(), kPresenceMessage, 0, 0);
             skin::ui::PumpPending();
             ASSERT_FALSE(wnd->IsVisible());
         },
         true},
        {"the tray's Exit",
         [&] {
             skin::ui::TrayClick(wnd->TrayIcon(), skin::WM_RBUTTONUP);
             skin::ui::PumpPending();
             ASSERT_NE(wnd->Menu(), nullptr);
             ASSERT_TRUE(skin::ui::ChooseMenuItem(*wnd->Menu(), "exit"));
             skin::ui::PumpPending();
             ASSERT_FALSE(wnd->IsWindow());
         },
         false},
    };
    for (const Case& c : cases) {
        Open({});
        RecordKey('A');
        c.leave();
        EXPECT_FALSE(Page().IsRecording()) << c.what;
        ExpectNoHook(c.what);
        // What is typed in another program now stays there.
        EXPECT_FALSE(Stroke('P')) << c.what;
        // The recording is kept as the record button would keep it.
        EXPECT_EQ(KeysOf(StoredActions()), (Keys{{kKeyA, kActionPress}, {kKeyA, kActionRelease}}))
            << c.what;
        if (c.windowStays)
            ExpectRecordButtonIdle(c.what);
        wnd.reset();
    }
}

TEST_F(MacroCaptureScopeTest, TheKeyFieldListensOnlyWhileFocusedInTheActiveWindow) {
    struct Case {
        std::string what;
        std::function<void()> leave;
        std::function<void()> comeBack;
        bool focusKept;  // the field still has the focus when the window is back
    };
    const auto show = [&] {
        sys::PostMessage(wnd->GetHWND(), app::kShowWindowMessage, 0, 0);
        skin::ui::PumpPending();
    };
    const std::vector<Case> cases = {
        {"another program", [] { skin::ui::SwitchToOtherProgram(); },
         [&] { ASSERT_TRUE(skin::ui::ActivateWindow(*wnd)); }, true},
        // The click on the close button takes the focus from the field.
        {"closed to the tray", [&] { ASSERT_TRUE(Click("exit_btn")); }, show, false},
        // As the window system reports it (the taskbar, a shortcut).
        {"minimised from the taskbar",
         [&] { wnd->SendMessage(skin::WM_SYSCOMMAND, skin::SC_MINIMIZE, 0); }, show, true},
        {"another page", [&] { ASSERT_TRUE(Click("key_btn")); },
         [&] { ASSERT_TRUE(Click("macro_btn")); }, false},
        {"hidden as the mouse goes",
         [&] {
             sys::PostMessage(wnd->GetHWND(), kPresenceMessage, 0, 0);
             skin::ui::PumpPending();
             ASSERT_FALSE(wnd->IsVisible());
         },
         [&] {
             sys::PostMessage(wnd->GetHWND(), kPresenceMessage, 1, 0);
             skin::ui::PumpFor(600);
             show();
             ASSERT_TRUE(wnd->IsVisible());
         },
         true},
    };
    const std::vector<MacroAction> recorded = {
        Action(kKeyA, kActionPress, 10), Action(kKeyA, kActionRelease, 10),
        Action(kKeyB, kActionPress, 10), Action(kKeyB, kActionRelease, 10)};
    for (const Case& c : cases) {
        Open(recorded);
        ASSERT_TRUE(Select("macro_action_list", 1));
        ASSERT_TRUE(skin::ui::Focus(*wnd, "edit_macro_action"));
        skin::ui::PumpPending();
        ASSERT_TRUE(hook.KeyReporting()) << c.what;

        c.leave();
        EXPECT_FALSE(hook.KeyReporting()) << c.what;
        // "hello" typed elsewhere: the action and macro.bin stay as they were.
        for (unsigned vk : {'H', 'E', 'L', 'L', 'O'})
            EXPECT_FALSE(Stroke(vk)) << c.what;
        EXPECT_EQ(StoredActions(), recorded) << c.what;
        EXPECT_EQ(Page().Action(1), recorded[1]) << c.what;

        c.comeBack();
        skin::ui::PumpPending();
        EXPECT_EQ(hook.KeyReporting(), c.focusKept) << c.what;
        if (!c.focusKept) {
            // The field takes keys again once it has the focus.
            ASSERT_TRUE(Select("macro_action_list", 1));
            ASSERT_TRUE(skin::ui::Focus(*wnd, "edit_macro_action"));
            skin::ui::PumpPending();
            EXPECT_TRUE(hook.KeyReporting()) << c.what;
        }
        ASSERT_TRUE(hook.Key('C', false)) << c.what;
        skin::ui::PumpPending();
        EXPECT_EQ(StoredActions()[1], Action(kKeyC, kActionRelease, 10)) << c.what;
        wnd.reset();
        EXPECT_FALSE(hook.KeyReporting()) << c.what;
    }
}

TEST_F(MacroCaptureScopeTest, TheKeyCombinationDialogFindsTheRecordingEnded) {
    // Recording, c; the key combination of button 3 with x, cancelled; back
    // on the macro page d and e: the recording ended with c when the page was
    // left, and neither x nor d nor e reach the macro.
    Open({});
    wnd->Data().ActiveProfile().buttons[1].code = kFunctionClick;  // button 4 may lose its own
    RecordKey('C');
    ASSERT_TRUE(Click("key_btn"));
    ASSERT_TRUE(Click("button4_btn"));
    ASSERT_NE(wnd->m_buttonPage.Menu(), nullptr);
    bool opened = false;
    skin::ui::WhenModal("ShortcutWnd", [&](skin::CWindowWnd& dialog) {
        opened = true;
        EXPECT_FALSE(Page().IsRecording());
        ASSERT_TRUE(skin::ui::Focus(dialog, "edit_key"));
        ASSERT_TRUE(hook.Key('X', false));
        skin::ui::PumpPending();
        EXPECT_EQ(skin::ui::Find(dialog, "edit_key")->GetText(), "X");
        EXPECT_TRUE(skin::ui::Click(dialog, "cancel_btn"));
    });
    ASSERT_TRUE(skin::ui::ChooseMenuItem(*wnd->m_buttonPage.Menu(), "shortcut"));
    skin::ui::PumpPending();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(Click("macro_btn"));
    EXPECT_FALSE(Stroke('D'));
    EXPECT_FALSE(Stroke('E'));
    EXPECT_FALSE(Page().IsRecording());
    ExpectRecordButtonIdle("after the dialog");
    ExpectNoHook("after the dialog");
    EXPECT_EQ(KeysOf(StoredActions()), (Keys{{kKeyC, kActionPress}, {kKeyC, kActionRelease}}));
}

TEST_F(MacroCaptureScopeTest, ADialogOverTheWindowEndsTheRecordingBeforeItOpens) {
    // Dialogs that can open while the macro page shows: the key combination
    // (as the button page runs it for the last button clicked) and the reset
    // question of the profile bar.
    struct Case {
        std::string what;
        std::string dialogClass;
        std::string typedField;  // "" where nothing is typed
        std::function<void()> open;
    };
    const std::vector<Case> cases = {
        {"key combination", "ShortcutWnd", "edit_key",
         [&] { wnd->m_buttonPage.AssignFunction("shortcut"); }},
        {"reset question", "MsgWnd", "", [&] { ASSERT_TRUE(Click("btn_reset_profile")); }},
    };
    for (const Case& c : cases) {
        Open({});
        wnd->Data().ActiveProfile().buttons[1].code = kFunctionClick;
        // The button whose function the menu would set.
        ASSERT_TRUE(Click("key_btn"));
        ASSERT_TRUE(Click("button4_btn"));
        ASSERT_TRUE(skin::ui::DismissPopup(*wnd->m_buttonPage.Menu()));
        skin::ui::PumpPending();
        ASSERT_TRUE(Click("macro_btn"));
        RecordKey('C');
        bool opened = false;
        skin::ui::WhenModal(c.dialogClass, [&](skin::CWindowWnd& dialog) {
            opened = true;
            EXPECT_FALSE(Page().IsRecording()) << c.what;
            EXPECT_FALSE(hook.MouseReporting()) << c.what;
            if (!c.typedField.empty()) {
                ASSERT_TRUE(skin::ui::Focus(dialog, c.typedField));
                ASSERT_TRUE(hook.Key('X', false));
                skin::ui::PumpPending();
            } else {
                EXPECT_FALSE(hook.KeyReporting()) << c.what;
            }
            EXPECT_TRUE(skin::ui::Click(dialog, "cancel_btn"));
        });
        c.open();
        skin::ui::PumpPending();
        ASSERT_TRUE(opened) << c.what;
        EXPECT_FALSE(Stroke('D')) << c.what;
        EXPECT_FALSE(Page().IsRecording()) << c.what;
        ExpectRecordButtonIdle(c.what);
        ExpectNoHook(c.what);
        EXPECT_EQ(KeysOf(StoredActions()), (Keys{{kKeyC, kActionPress}, {kKeyC, kActionRelease}}))
            << c.what;
        wnd.reset();
    }
}

}  // namespace
}  // namespace quillon::test
