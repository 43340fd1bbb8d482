// Recording through the input hook: the three delay modes with scripted
// events at known virtual times, insertion into a macro, the 40-action
// limit, the record button's hover, and what refuses to record.

#include "data/key_table.h"
#include "platform/skin/label.h"
#include "tests/pages/macros/macro_page_fixture.h"

namespace quillon::test {
namespace {

using Strings = std::vector<std::string>;
using pages::kHookLeftDown;
using pages::kHookLeftUp;

constexpr std::uint8_t kKeyA = 4;
constexpr std::uint8_t kKeyB = 5;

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

class MacroRecordingTest : public MacroPageTest {
  protected:
    void Open(const std::vector<MacroItem>& macros, int chosen = 0) {
        std::vector<MacroItem> records = {MakeMacroFolder(u"A")};
        records.insert(records.end(), macros.begin(), macros.end());
        Seed(records);
        Start();
        ASSERT_TRUE(Select("macro_list", chosen));
    }
    skin::CCheckBoxUI& RecordButton() { return *ControlAs<skin::CCheckBoxUI>("btn_record"); }
    void ClickRecord() { ASSERT_TRUE(Click("btn_record")); }
    // Takes the pointer off the record button (the mouse hook reports again).
    void LeaveRecordButton() {
        ASSERT_TRUE(skin::ui::HoverEnter(Control("macro_action_list")));
        skin::ui::PumpPending();
    }
    // `us` microseconds pass, then a key goes down or up.
    void KeyAfter(sys::Micros us, unsigned vk, bool up) {
        m_clock.AdvanceMicros(us);
        ASSERT_TRUE(hook.Key(vk, up));
        skin::ui::PumpPending();
    }
    void MouseAfter(sys::Micros us, std::uintptr_t message, std::intptr_t extra = 0) {
        m_clock.AdvanceMicros(us);
        ASSERT_TRUE(hook.Mouse(message, extra));
        skin::ui::PumpPending();
    }
    std::vector<MacroAction> StoredActions(int index = 1) {
        const auto stored = StoredMacros();
        const MacroItem& m = stored.at(index);
        return {m.actions, m.actions + m.actionCount};
    }
};

TEST_F(MacroRecordingTest, EachDelayModeFillsThePausesItsWay) {
    Open({Macro(u"m", {})});
    struct Case {
        int option;
        const char* defaultDelay;
        std::vector<std::uint16_t> delays;
    };
    const Case cases[] = {
        {1, "35", {10, 10, 10, 10}},
        {2, "35", {35, 35, 35, 10}},
        // Measured: 250.499 ms, 0.501 ms and 10.5 ms, to the nearest millisecond.
        {3, "35", {250, 1, 11, 10}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Click("macro_delay_option_" + std::to_string(c.option)));
        EXPECT_EQ(static_cast<int>(Page().GetDelayMode()), c.option - 1);
        Control("edit_default_delay")->SetText(c.defaultDelay);
        ASSERT_TRUE(Click("btn_macro_clear_all"));
        ClickRecord();
        ASSERT_TRUE(Page().IsRecording());
        EXPECT_TRUE(RecordButton().GetCheck());
        EXPECT_EQ(RecordButton().GetText(), "stop_recording_text");
        LeaveRecordButton();
        KeyAfter(100'000, 'A', false);
        KeyAfter(250'499, 'A', true);
        MouseAfter(501, kHookLeftDown);
        MouseAfter(10'500, kHookLeftUp);
        EXPECT_EQ(Page().ActionCount(), 4);
        EXPECT_TRUE(StoredActions().empty()) << "nothing is saved while recording";
        // Back on the button its clicks are not recorded; its click stops.
        ASSERT_TRUE(skin::ui::HoverEnter(&RecordButton()));
        skin::ui::PumpPending();
        EXPECT_FALSE(hook.Mouse(kHookLeftDown));
        ClickRecord();
        EXPECT_FALSE(Page().IsRecording());
        EXPECT_FALSE(RecordButton().GetCheck());
        EXPECT_EQ(RecordButton().GetText(), "start_recording_text");
        const std::vector<MacroAction> expected = {
            Action(kKeyA, kActionPress, c.delays[0]), Action(kKeyA, kActionRelease, c.delays[1]),
            Action(kKeyLeftButton, kActionPress, c.delays[2]),
            Action(kKeyLeftButton, kActionRelease, c.delays[3])};
        EXPECT_EQ(StoredActions(), expected) << "option " << c.option;
        EXPECT_EQ(Page().SelectedAction(), 3);
    }
}

TEST_F(MacroRecordingTest, HeldKeysWheelsAndExtraButtons) {
    Open({Macro(u"m", {})});
    ASSERT_TRUE(Click("macro_delay_option_3"));
    ClickRecord();
    LeaveRecordButton();
    KeyAfter(1000, 'A', false);
    KeyAfter(30'000, 'A', false);  // auto-repeat
    MouseAfter(5000, pages::kHookWheel);
    KeyAfter(30'000, 'A', false);                                 // still the same key held
    KeyAfter(0, 'A', true);                                       // 65 ms after the press
    MouseAfter(0, pages::kHookExtraDown, pages::kHookExtraBack);  // no pause at all
    MouseAfter(2000, pages::kHookExtraUp, pages::kHookExtraForward);
    ClickRecord();
    const std::vector<MacroAction> expected = {
        Action(kKeyA, kActionPress, 65), Action(kKeyA, kActionRelease, 0),
        Action(kKeyBackwardButton, kActionPress, 2), Action(kKeyForwardButton, kActionRelease, 10)};
    EXPECT_EQ(StoredActions(), expected);
}

TEST_F(MacroRecordingTest, RecordingAfterASelectedActionInsertsInOrder) {
    std::vector<MacroAction> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(Action(static_cast<std::uint8_t>(20 + i), kActionPress, 100));
    Open({Macro(u"m", five)});
    ASSERT_TRUE(Select("macro_action_list", 3));
    Control("edit_default_delay")->SetText("35");
    ClickRecord();
    LeaveRecordButton();
    KeyAfter(1000, 'B', false);
    KeyAfter(1000, 'B', true);
    ClickRecord();
    std::vector<MacroAction> expected = {five[0],
                                         five[1],
                                         five[2],
                                         five[3],
                                         Action(kKeyB, kActionPress, 35),
                                         Action(kKeyB, kActionRelease, 10),
                                         five[4]};
    // The pause up to the first event went to the action that followed the
    // selected one.
    expected[6].delay = 35;
    EXPECT_EQ(StoredActions(), expected);
    EXPECT_EQ(Page().SelectedAction(), 5);
}

TEST_F(MacroRecordingTest, TheFortiethActionEndsTheRecording) {
    Open({Macro(u"m", {})});
    ASSERT_TRUE(Click("macro_delay_option_1"));
    ClickRecord();
    for (int i = 0; i < 40; ++i)
        KeyAfter(1000, 'A', i % 2 == 1);
    EXPECT_FALSE(Page().IsRecording());
    EXPECT_FALSE(RecordButton().GetCheck());
    EXPECT_EQ(StoredActions().size(), 40u);
    EXPECT_FALSE(hook.Key('B', false)) << "the hooks are gone";
    // A full macro does not start again.
    hook.calls.clear();
    ClickRecord();
    EXPECT_FALSE(Page().IsRecording());
    EXPECT_FALSE(RecordButton().GetCheck());
    EXPECT_TRUE(hook.calls.empty());
}

TEST_F(MacroRecordingTest, TheHooksAsTheRecordingUsesThem) {
    Open({Macro(u"m", {})});
    Control("edit_default_delay")->SetText("99999");
    ClickRecord();
    EXPECT_EQ(Control("edit_default_delay")->GetText(), "65535");
    // Started with the pointer on the record button: no mouse events yet.
    EXPECT_EQ(hook.calls,
              (Strings{"installhook", "installmousehook", "enablehook 1", "enablemousehook 0"}));
    LeaveRecordButton();
    ASSERT_TRUE(skin::ui::HoverEnter(&RecordButton()));
    skin::ui::PumpPending();
    hook.calls.clear();
    ClickRecord();
    EXPECT_EQ(hook.calls,
              (Strings{"removehook", "removemousehook", "enablemousehook 0", "enablehook 0"}));
    // Started and stopped at once: the macro is empty, and saved so.
    EXPECT_TRUE(StoredActions().empty());
    EXPECT_EQ(Page().ActionCount(), 0);
    // Hovering the button outside a recording changes nothing.
    hook.calls.clear();
    LeaveRecordButton();
    EXPECT_TRUE(hook.calls.empty());
}

TEST_F(MacroRecordingTest, KeysThatWorkTheWindowDoNotStopTheRecording) {
    Open({Macro(u"m", {})});
    ClickRecord();
    // The record button keeps no focus: Space and Enter go to the macro only.
    for (std::uint32_t key : {skin::VK_SPACE, skin::VK_RETURN}) {
        skin::ui::KeyDown(*wnd, key);
        skin::ui::PumpPending();
        EXPECT_TRUE(Page().IsRecording()) << key;
    }
    KeyAfter(1000, skin::VK_SPACE, false);
    EXPECT_EQ(Page().ActionCount(), 1);
}

TEST_F(MacroRecordingTest, ChoosingAnotherMacroEndsTheRecordingInItsOwnMacro) {
    Open({Macro(u"m1", {}), Macro(u"m2", {Action(kKeyB, kActionPress, 10)})});
    ClickRecord();
    KeyAfter(1000, 'A', false);
    ASSERT_TRUE(Select("macro_list", 1));
    EXPECT_FALSE(Page().IsRecording());
    EXPECT_EQ(StoredActions(1), (std::vector<MacroAction>{Action(kKeyA, kActionPress, 10)}));
    EXPECT_EQ(StoredActions(2), (std::vector<MacroAction>{Action(kKeyB, kActionPress, 10)}));
    EXPECT_EQ(Page().ActionCount(), 1);
    EXPECT_FALSE(hook.Key('C', false));
}

TEST_F(MacroRecordingTest, WhatRefusesToRecord) {
    MacroItem locked = Macro(u"locked", {Action(kKeyA, kActionPress, 10)});
    locked.locked = 1;
    Seed({MakeMacroFolder(u"A"), Macro(u"m", {}), locked});
    Start();
    // No macro chosen yet.
    ClickRecord();
    EXPECT_FALSE(Page().IsRecording());
    EXPECT_FALSE(RecordButton().GetCheck());
    // A protected macro.
    ASSERT_TRUE(Select("macro_list", 1));
    ClickRecord();
    EXPECT_FALSE(Page().IsRecording());
    EXPECT_FALSE(RecordButton().GetCheck());
    EXPECT_TRUE(hook.calls.empty());
    EXPECT_EQ(*Macros()[2], locked);
    // Without the hook library: said so, and the hook is never called.
    hook.available = false;
    ASSERT_TRUE(Select("macro_list", 0));
    Answer("ok_btn");
    ClickRecord();
    EXPECT_EQ(boxes, Strings{"capture_unavailable_text"});
    EXPECT_FALSE(Page().IsRecording());
    EXPECT_FALSE(RecordButton().GetCheck());
    EXPECT_TRUE(hook.calls.empty());
}

}  // namespace
}  // namespace quillon::test
