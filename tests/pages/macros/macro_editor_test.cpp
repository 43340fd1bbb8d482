// The macro page's action editor: the list, the details of the selected
// action, typed values, moves, deletions, the inserted movement and its
// scrolling timer, key capture.

#include "data/key_table.h"
#include "tests/pages/macros/macro_page_fixture.h"

namespace quillon::test {
namespace {

using Strings = std::vector<std::string>;

constexpr std::uint8_t kKeyA = 4;
constexpr std::uint8_t kKeyB = 5;

// The second field is the key code, the third the kind of action and the fifth the delay.
MacroAction Press(std::uint8_t code, std::uint16_t delay) {
    return MacroAction{0, code, kActionPress, 0, delay, 0, 0, 0};
}
MacroAction Release(std::uint8_t code, std::uint16_t delay) {
    return MacroAction{0, code, kActionRelease, 0, delay, 0, 0, 0};
}
// A movement by (x, y), held in the last two fields, with key code 0xF6 and the move kind.
MacroAction Move(int x, int y, std::uint16_t delay) {
    return MacroAction{0, 0xF6, kActionMove, 0, delay, 0, x, y};
}

// Builds a macro in folder A holding `actions` and sets actionCount to their number.
MacroItem Macro(std::u16string_view name, const std::vector<MacroAction>& actions) {
    MacroItem item = MakeMacro(u"A", name);
    item.actionCount = static_cast<std::uint16_t>(actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i)
        item.actions[i] = actions[i];
    return item;
}

// Press and release of A, a left click around a movement.
const std::vector<MacroAction> kFive = {Press(kKeyA, 50), Release(kKeyA, 30),
                                        Press(kKeyLeftButton, 20), Move(-1, 5, 20),
                                        Release(kKeyLeftButton, 10)};

// Open seeds storage and starts the window on the macro. StoredActions reads back what was saved,
// and Shown reads the page's own copy, so each test can check both the store and the model.
class MacroEditorTest : public MacroPageTest {
  protected:
    // Folder A with the macro "m" holding `actions`, chosen.
    void Open(const std::vector<MacroAction>& actions) {
        Seed({MakeMacroFolder(u"A"), Macro(u"m", actions)});
        Start();
        ASSERT_TRUE(Select("macro_list", 0));
    }
    std::vector<MacroAction> StoredActions() {
        const auto stored = StoredMacros();
        // The folder comes first in the stored list, so the macro is at index 1.
        const MacroItem& m = stored.at(1);
        return {m.actions, m.actions + m.actionCount};
    }
    std::vector<MacroAction> Shown() {
        std::vector<MacroAction> actions;
        for (int i = 0; i < Page().ActionCount(); ++i)
            actions.push_back(Page().Action(i));
        return actions;
    }
    skin::CListUI& ActionList() { return *ControlAs<skin::CListUI>("macro_action_list"); }
    bool Visible(std::string_view name) { return Control(name)->IsVisible(); }
};

// Each row shows the key name, the action text and the delay. A movement row shows its offsets and
// no key picture, mouse rows use the mouse picture, and keyboard rows a key picture carrying the
// key's text.
TEST_F(MacroEditorTest, TheListShowsEveryActionAndTheLastIsChosen) {
    Open(kFive);
    ASSERT_EQ(ActionList().GetCount(), 5);
    EXPECT_EQ(ActionRow(0), (Strings{"key_A", "key_down_action", "50"}));
    EXPECT_EQ(ActionRow(1), (Strings{"key_A", "key_up_action", "30"}));
    EXPECT_EQ(ActionRow(2), (Strings{"L_Button", "key_down_action", "20"}));
    EXPECT_EQ(ActionRow(3), (Strings{"mouse_move_text", "X: -1 Y: 5", "20"}));
    EXPECT_EQ(ActionRow(4), (Strings{"L_Button", "key_up_action", "10"}));
    auto* row = dynamic_cast<skin::CContainerUI*>(ActionList().GetItemAt(2));
    EXPECT_EQ(row->GetFixedHeight(), 30);
    EXPECT_EQ(row->FindSubControl("key")->GetBkImage(), "res='skins/mouse.png' dest='2,2,28,28'");
    EXPECT_EQ(row->FindSubControl("action")->GetBkImage(),
              "res='skins/macro_key_down.png' dest='5,6,21,24'");
    auto* move = dynamic_cast<skin::CContainerUI*>(ActionList().GetItemAt(3));
    EXPECT_FALSE(move->FindSubControl("action")->IsTextKey());
    auto* key = dynamic_cast<skin::CContainerUI*>(ActionList().GetItemAt(0));
    EXPECT_EQ(key->FindSubControl("key")->GetBkImage(),
              "res='skins/keyboard_key_action.png' dest='5,6,35,24'");
    EXPECT_EQ(key->FindSubControl("key")->GetDisplayText(), "A");
    // Opening a macro selects its last action, both in the list and on the page.
    EXPECT_EQ(ActionList().GetCurSel(), 4);
    EXPECT_EQ(Page().SelectedAction(), 4);
}

// The column titles stand over the labels of the items: the key's and the
// action's texts start where the titles start, the delays end where theirs
// ends; the titles' texts are the language's.
TEST_F(MacroEditorTest, TheColumnTitlesLineUpWithTheItems) {
    Open(kFive);
    // Positions are only computed by a layout pass, so one is forced before they are compared.
    wnd->PaintManager().UpdateLayout();
    auto* row = dynamic_cast<skin::CContainerUI*>(ActionList().GetItemAt(0));
    ASSERT_NE(row, nullptr);
    const skin::Rect key = row->FindSubControl("key")->GetPos();
    const skin::Rect action = row->FindSubControl("action")->GetPos();
    const skin::Rect delay = row->FindSubControl("delay")->GetPos();
    ASSERT_GT(key.right, key.left);
    EXPECT_EQ(Control("macro_head_key")->GetPos().left, key.left);
    EXPECT_EQ(Control("macro_head_action")->GetPos().left, action.left);
    EXPECT_EQ(Control("macro_head_delay")->GetPos().right, delay.right);
    // Above the list, not over it.
    EXPECT_LE(Control("macro_head_key")->GetPos().bottom, ActionList().GetPos().top);
    for (const std::string_view name : {"macro_head_key", "macro_head_action", "macro_head_delay"})
        EXPECT_FALSE(Control(name)->GetDisplayText().empty()) << name;
}

TEST_F(MacroEditorTest, TheDetailsFollowTheSelectedAction) {
    Open(kFive);
    struct Case {
        int action;
        bool keyRow, keyEdit, mouseCombo, moveRow;
        const char* key;
        int mouseButton;
        const char* x;
        const char* y;
        const char* delay;
    };
    // A keyboard key shows the key field, a mouse button shows the button combo (0 is the left
    // button) and a movement shows the X and Y fields; the delay row is shown for all three.
    const Case cases[] = {
        {0, true, true, false, false, "A", -1, "", "", "50"},
        {2, true, false, true, false, "", 0, "", "", "20"},
        {3, false, false, false, true, "", -1, "-1", "5", "20"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Select("macro_action_list", c.action));
        EXPECT_EQ(Visible("macro_key_hor"), c.keyRow) << c.action;
        EXPECT_TRUE(Visible("macro_delay_hor"));
        EXPECT_EQ(Visible("macro_mouse_move_hor"), c.moveRow) << c.action;
        EXPECT_EQ(Control("edit_macro_delay")->GetText(), c.delay);
        if (c.keyRow) {
            EXPECT_EQ(Visible("edit_macro_action"), c.keyEdit) << c.action;
            EXPECT_EQ(Visible("macro_mouse_action_combo"), c.mouseCombo) << c.action;
        }
        if (c.keyEdit) {
            EXPECT_EQ(Control("edit_macro_action")->GetText(), c.key);
        }
        if (c.mouseCombo) {
            EXPECT_EQ(CurSel("macro_mouse_action_combo"), c.mouseButton);
        }
        if (c.moveRow) {
            EXPECT_EQ(Control("edit_macro_action_x")->GetText(), c.x);
            EXPECT_EQ(Control("edit_macro_action_y")->GetText(), c.y);
        }
    }
    // Showing a button is not choosing it: nothing was saved.
    EXPECT_EQ(StoredActions(), kFive);
}

TEST_F(MacroEditorTest, ChangingTheMouseButtonKeepsPressOrRelease) {
    Open(kFive);
    ASSERT_TRUE(Select("macro_action_list", 4));
    // Combo item 4 is the forward button. Action 4 stays a release and keeps its delay of 10.
    ASSERT_TRUE(Select("macro_mouse_action_combo", 4));
    EXPECT_EQ(StoredActions()[4], Release(kKeyForwardButton, 10));
    EXPECT_EQ(ActionRow(4), (Strings{"Forward_Button", "key_up_action", "10"}));
}

TEST_F(MacroEditorTest, TypedValuesAreBoundedShownAndSaved) {
    Open(kFive);
    struct Case {
        int action;
        const char* field;
        const char* typed;
        const char* shownWhileTyping;  // coordinates are filtered as typed
        const char* shownAfter;
    };
    // The delay and the loop count are bounded only when the field loses the focus (5 becomes 10,
    // 300 becomes 255). Coordinates are filtered with each typed character, and a lone "-" turns
    // into 0 on leaving.
    const Case cases[] = {
        {0, "edit_macro_delay", "5", "5", "10"},
        {0, "edit_macro_delay", "70000", "70000", "65535"},
        {0, "edit_macro_delay", "250", "250", "250"},
        {3, "edit_macro_action_x", "300", "127", "127"},
        {3, "edit_macro_action_x", "-500", "-127", "-127"},
        {3, "edit_macro_action_y", "1a2", "12", "12"},
        {3, "edit_macro_action_y", "-", "-", "0"},
        {0, "edit_loop_time", "0", "0", "1"},
        {0, "edit_loop_time", "300", "300", "255"},
        {0, "edit_loop_time", "7", "7", "7"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Select("macro_action_list", c.action));
        // Cleared first so that the typed text replaces the old value instead of adding to it.
        Control(c.field)->SetText("");
        ASSERT_TRUE(skin::ui::TypeText(*wnd, c.field, c.typed));
        EXPECT_EQ(Control(c.field)->GetText(), c.shownWhileTyping) << c.field << " " << c.typed;
        // Moving the focus to the list is what commits and bounds the value.
        ASSERT_TRUE(skin::ui::Focus(*wnd, "macro_action_list"));
        skin::ui::PumpPending();
        EXPECT_EQ(Control(c.field)->GetText(), c.shownAfter) << c.field << " " << c.typed;
    }
    // Only the last value typed into each field remains: delay 250, x -127, y 0 and 7 loops.
    const auto stored = StoredMacros()[1];
    EXPECT_EQ(stored.actions[0].delay, 250);
    EXPECT_EQ(stored.actions[3].x, -127);
    EXPECT_EQ(stored.actions[3].y, 0);
    EXPECT_EQ(stored.loopCount, 7);
    EXPECT_EQ(ActionRow(3), (Strings{"mouse_move_text", "X: -127 Y: 0", "20"}));
    EXPECT_EQ(ActionRow(0)[2], "250");
    // The insertion fields filter too.
    Control("edit_insert_x")->SetText("");
    ASSERT_TRUE(skin::ui::TypeText(*wnd, "edit_insert_x", "x-99999"));
    EXPECT_EQ(Control("edit_insert_x")->GetText(), "-127");
}

TEST_F(MacroEditorTest, MovingActionsUpAndDown) {
    Open(kFive);
    ASSERT_TRUE(Select("macro_action_list", 0));
    // Nothing moves at index 0. Moving down then swaps actions 0 and 1, and the selection follows
    // to index 1.
    ASSERT_TRUE(Click("btn_macro_move_up"));  // the first cannot go up
    EXPECT_EQ(StoredActions(), kFive);
    ASSERT_TRUE(Click("btn_macro_move_down"));
    EXPECT_EQ(ActionList().GetCurSel(), 1);
    EXPECT_EQ(Page().SelectedAction(), 1);
    std::vector<MacroAction> expected = kFive;
    std::swap(expected[0], expected[1]);
    EXPECT_EQ(StoredActions(), expected);
    EXPECT_EQ(ActionRow(0), (Strings{"key_A", "key_up_action", "30"}));
    EXPECT_EQ(ActionRow(1), (Strings{"key_A", "key_down_action", "50"}));
    // A swapped mouse button keeps the list's picture of it.
    ASSERT_TRUE(Select("macro_action_list", 3));
    // The movement at 3 swaps with the left-button press at 2, so row 3 now needs the mouse
    // picture again.
    ASSERT_TRUE(Click("btn_macro_move_up"));
    auto* row = dynamic_cast<skin::CContainerUI*>(ActionList().GetItemAt(3));
    EXPECT_EQ(row->FindSubControl("key")->GetBkImage(), "res='skins/mouse.png' dest='2,2,28,28'");
    ASSERT_TRUE(Select("macro_action_list", 4));
    ASSERT_TRUE(Click("btn_macro_move_down"));  // the last cannot go down
    EXPECT_EQ(ActionList().GetCurSel(), 4);
    EXPECT_EQ(StoredActions().size(), 5u);
}

TEST_F(MacroEditorTest, DeletingOneActionOrAll) {
    Open(kFive);
    ASSERT_TRUE(Select("macro_action_list", 1));
    // After a deletion the action now at the same index is selected, or the new last one when the
    // last was removed.
    ASSERT_TRUE(Click("btn_macro_action_delete"));
    EXPECT_EQ(StoredActions(), (std::vector<MacroAction>{kFive[0], kFive[2], kFive[3], kFive[4]}));
    EXPECT_EQ(Page().SelectedAction(), 1);  // the one now in its place
    ASSERT_TRUE(Select("macro_action_list", 3));
    ASSERT_TRUE(Click("btn_macro_action_delete"));
    EXPECT_EQ(Page().SelectedAction(), 2);  // the new last
    EXPECT_EQ(ActionList().GetCount(), 3);
    // Clearing all empties the macro, leaves no selection and hides the detail rows.
    ASSERT_TRUE(Click("btn_macro_clear_all"));
    EXPECT_TRUE(StoredActions().empty());
    EXPECT_EQ(ActionList().GetCount(), 0);
    EXPECT_EQ(Page().SelectedAction(), -1);
    EXPECT_FALSE(Visible("macro_delay_hor"));
    EXPECT_FALSE(Visible("macro_key_hor"));
}

TEST_F(MacroEditorTest, DeletingTheOnlyActionClearsTheDetails) {
    Open({Press(kKeyB, 10)});
    // With one action left, the selection drops to -1 and the delay field is emptied.
    ASSERT_TRUE(Click("btn_macro_action_delete"));
    EXPECT_EQ(Page().SelectedAction(), -1);
    EXPECT_FALSE(Visible("macro_delay_hor"));
    EXPECT_EQ(Control("edit_macro_delay")->GetText(), "");
    ASSERT_TRUE(Click("btn_macro_action_delete"));  // nothing left to delete
    EXPECT_TRUE(StoredActions().empty());
}

TEST_F(MacroEditorTest, AnInsertedMoveFollowsTheSelectedActionAndIsScrolledIntoView) {
    // Thirty rows are enough for the list to scroll.
    std::vector<MacroAction> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(i % 2 == 0 ? Press(kKeyA, 10) : Release(kKeyA, 10));
    Open(many);
    ASSERT_TRUE(Select("macro_action_list", 2));
    // Scrolled away from it, as the user might.
    ActionList().HomeUp();
    Control("edit_insert_x")->SetText("3");
    Control("edit_insert_y")->SetText("-4");
    // The movement is inserted after the selected action 2, so it lands at index 3 and becomes the
    // selection.
    ASSERT_TRUE(Click("btn_insert_move"));
    EXPECT_EQ(Page().ActionCount(), 31);
    EXPECT_EQ(Page().Action(3), Move(3, -4, 10));
    EXPECT_EQ(StoredActions().at(3), Move(3, -4, 10));
    EXPECT_EQ(ActionList().GetCurSel(), 3);
    EXPECT_EQ(Page().SelectedAction(), 3);
    // Timer 3 scrolls it into view 50 ms later, once.
    ActionList().HomeUp();
    skin::CPaintManagerUI& pm = wnd->PaintManager();
    EXPECT_TRUE(pm.HasTimer(&ActionList(), pages::CMacroPage::kScrollTimer));
    skin::ui::PumpFor(49);
    EXPECT_TRUE(pm.HasTimer(&ActionList(), pages::CMacroPage::kScrollTimer));
    EXPECT_EQ(ActionList().GetScrollPos(), 0);
    // Moved to the end just before the timer fires: row 3 being visible afterwards shows that the
    // timer itself scrolled to it.
    ActionList().EndDown();
    skin::ui::PumpFor(1);
    EXPECT_FALSE(pm.HasTimer(&ActionList(), pages::CMacroPage::kScrollTimer));
    const skin::Rect item = ActionList().GetItemAt(3)->GetPos();
    const skin::Rect view = ActionList().GetPos();
    EXPECT_GE(item.top, view.top);
    EXPECT_LE(item.bottom, view.bottom);

    // With nothing selected (an empty macro) it is appended, no timer.
    ASSERT_TRUE(Click("btn_macro_clear_all"));
    ASSERT_TRUE(Click("btn_insert_move"));
    EXPECT_EQ(Page().ActionCount(), 1);
    EXPECT_EQ(Page().SelectedAction(), 0);
    EXPECT_FALSE(pm.HasTimer(&ActionList(), pages::CMacroPage::kScrollTimer));
}

TEST_F(MacroEditorTest, AHandInsertedMoveNeedsFewerThan36Actions) {
    // Thirty-five actions allow one more movement to be inserted; at 36 the button adds nothing,
    // although the array holds 40.
    Open(std::vector<MacroAction>(35, Press(kKeyA, 10)));
    ASSERT_TRUE(Click("btn_insert_move"));
    EXPECT_EQ(Page().ActionCount(), 36);
    ASSERT_TRUE(Click("btn_insert_move"));
    EXPECT_EQ(Page().ActionCount(), 36);
    EXPECT_EQ(StoredActions().size(), 36u);
}

TEST_F(MacroEditorTest, TheKeyFieldCapturesAKeyThroughTheHook) {
    Open(kFive);
    ASSERT_TRUE(Select("macro_action_list", 1));
    ASSERT_TRUE(skin::ui::Focus(*wnd, "edit_macro_action"));
    skin::ui::PumpPending();
    // Focusing the key field installs the hook and turns key reporting on.
    EXPECT_EQ(hook.calls, (Strings{"installhook", "enablehook 1"}));
    ASSERT_TRUE(hook.Key('B', false));
    skin::ui::PumpPending();
    // The key code becomes B; the release and the delay of 30 are kept.
    EXPECT_EQ(StoredActions()[1], Release(kKeyB, 30));  // the key changes, the release stays
    EXPECT_EQ(Control("edit_macro_action")->GetText(), "B");
    EXPECT_EQ(ActionRow(1)[0], "key_B");
    // A key the table does not know gives no key.
    ASSERT_TRUE(hook.Key(0xFF, false));
    skin::ui::PumpPending();
    EXPECT_EQ(StoredActions()[1].keyCode, 0);
    EXPECT_EQ(Control("edit_macro_action")->GetText(), "");
    ASSERT_TRUE(skin::ui::Focus(*wnd, "macro_action_list"));
    skin::ui::PumpPending();
    // Leaving the field removes the hook, and keys pressed afterwards are no longer reported.
    EXPECT_EQ(hook.calls.back(), "removehook");
    EXPECT_FALSE(hook.Key('C', false));
}

}  // namespace
}  // namespace quillon::test
