/*
 * Drives the button page through the real main window of ButtonPageTest: each test calls Start,
 * then clicks set options, buttons and menu items, and checks the active profile's slot codes, the
 * button labels and which set containers are visible. Message boxes and dialogs are scripted
 * before the action that opens them, and ExpectBox records each box's text key together with
 * whether the overlay was shown under it. The left-click test walks a table and resets the active
 * profile to the default profile and refreshes the page before each case, so no case sees
 * another's codes.
 */
#include <map>

#include "data/default_functions.h"
#include "data/function_codes.h"
#include "pages/buttons/button_rules.h"
#include "tests/pages/buttons/button_page_fixture.h"

namespace quillon::test {
namespace {

using skin::ui::Click;
using skin::ui::Find;

// ---- what the page shows ---------------------------------------------------------

TEST_F(ButtonPageTest, ShowsTheSetInForceWithItsLabels) {
    Start();
    EXPECT_TRUE(Control("office_mode_left")->IsVisible());
    EXPECT_TRUE(Control("office_mode_right")->IsVisible());
    EXPECT_FALSE(Control("game_mode_left")->IsVisible());
    EXPECT_FALSE(Control("game_mode_right")->IsVisible());
    // Labels are filled for the hidden game set as well: slot 16 already shows its text while only
    // the office set is visible.
    EXPECT_EQ(Label(0), "Left click");
    EXPECT_EQ(Label(7), "Disabled");
    EXPECT_EQ(Label(16), "Fire with pattern");

    // The game set's option: the profile changes, the containers swap.
    ShowSet(1);
    // Clicking the option writes the choice into the profile, unlike the page's own ShowSet
    // further down.
    EXPECT_EQ(Active().buttonMode, 1);
    EXPECT_FALSE(Control("office_mode_left")->IsVisible());
    EXPECT_TRUE(Control("game_mode_right")->IsVisible());
    ShowSet(0);
    EXPECT_EQ(Active().buttonMode, 0);
    EXPECT_TRUE(Control("office_mode_right")->IsVisible());

    // A library change (1127) shows the profile again: set and all labels.
    Active().buttonMode = 1;
    // The profile is changed behind the page, so nothing on screen follows until the
    // library-changed message has been handled.
    Slot(3).code = 65;
    // A shortcut's label is built from its modifiers and key code: Ctrl and Shift with key code 4
    // read Ctrl+Shift+A.
    Slot(21).code = kFunctionShortcut;
    Slot(21).modifiers = kModifierCtrl | kModifierShift;
    Slot(21).keyCode = 4;
    // The message is posted, so PumpPending has to run before any check can see its effect.
    sys::PostMessage(wnd->GetHWND(), pages::kLibraryChangedMessage, 0, 0);
    skin::ui::PumpPending();
    EXPECT_TRUE(Control("game_mode_left")->IsVisible());
    // Option 2 stands for mode 1, so it is selected because buttonMode was set to 1 above.
    EXPECT_TRUE(dynamic_cast<skin::COptionUI*>(Control("button_mode_option_2"))->IsSelected());
    EXPECT_EQ(Label(3), "Play/Pause");
    EXPECT_EQ(Label(21), "Ctrl+Shift+A");
    // The built shortcut text is shown as it is, not as a text key.
    EXPECT_FALSE(Control(ButtonName(21))->IsTextKey());
    // Showing a set from outside leaves the profile alone.
    Page().ShowSet(0);
    EXPECT_EQ(Active().buttonMode, 1);
    EXPECT_TRUE(Control("office_mode_left")->IsVisible());
}

TEST_F(ButtonPageTest, HoveringAButtonLightsItsPositionOnThePicture) {
    Start();
    ShowSet(1);
    const auto shown = [this] {
        std::vector<int> pictures;
        // With nothing hovered exactly picture 0 is visible; each hover swaps it for the picture
        // of that button's position.
        for (int p = 0; p <= 16; ++p) {
            if (Control("control_button_pic_" + std::to_string(p))->IsVisible())
                pictures.push_back(p);
        }
        return pictures;
    };
    EXPECT_EQ(shown(), std::vector<int>{0});
    const auto badge = [this](int slot) {
        return Control("button" + std::to_string(slot + 1) + "_num_lbl")->GetBkColor();
    };
    // The badge colour before any hover is the reference for both lit and unlit.
    const skin::Color plain = badge(19);
    // Game slot 19 maps to picture 4, and only its own badge changes; slot 18 stays plain.
    ASSERT_TRUE(skin::ui::HoverEnter(Control(ButtonName(19))));
    EXPECT_EQ(shown(), std::vector<int>{4});
    EXPECT_NE(badge(19), plain) << "the button's number is lit too";
    EXPECT_EQ(badge(18), plain);
    ASSERT_TRUE(skin::ui::HoverLeave(Control(ButtonName(19))));
    EXPECT_EQ(shown(), std::vector<int>{0});
    EXPECT_EQ(badge(19), plain);
}

// ---- the menu ----------------------------------------------------------------------

TEST_F(ButtonPageTest, TheMenuHoldsEveryFunctionAndOpensAboveButtonsNearTheScreenBottom) {
    Start();
    OpenMenu(0);
    // Every entry of kFunctionMenu must be findable by its menu name.
    for (const FunctionMenuItem& item : kFunctionMenu)
        EXPECT_NE(Page().Menu()->FindItem(item.menuName), nullptr) << item.menuName;

    struct Case {
        int windowTop;
        int slot;
        bool above;
    };
    const skin::Rect area = Headless().WorkArea();
    // With the window at the screen's top the menu of slot 0 opens below its button; with the
    // window's bottom on the work area's bottom, slots 7 and 8 get their menus above the button.
    for (const Case c : {Case{0, 0, false}, Case{area.bottom - app::kMainWindowHeight, 7, true},
                         Case{area.bottom - app::kMainWindowHeight, 8, true}}) {
        wnd->MoveWindow(skin::Rect{100, c.windowTop, 100 + app::kMainWindowWidth,
                                   c.windowTop + app::kMainWindowHeight});
        skin::ui::PumpPending();
        OpenMenu(c.slot);
        const skin::Rect& window = wnd->GetWindowRect();
        const skin::Rect& button = Control(ButtonName(c.slot))->GetPos();
        const skin::Rect& menu = Page().Menu()->GetWindowRect();
        // Button positions are relative to the window, so the window's corner is added to compare
        // with the menu's screen position.
        EXPECT_EQ(menu.left, window.left + button.left) << c.slot;
        if (c.above)
            EXPECT_EQ(menu.bottom, window.top + button.top - pages::kMenuGapAbove) << c.slot;
        else
            EXPECT_EQ(menu.top, window.top + button.bottom) << c.slot;
        // Whichever way it opens, the menu stays inside the work area.
        EXPECT_LE(menu.bottom, area.bottom);
        EXPECT_EQ(Page().CurrentButton(), c.slot);
    }
}

TEST_F(ButtonPageTest, AMenuItemBeforeAnyMenuOpenedChangesNothing) {
    Start();
    const ProfileData before = Active();
    // Neither command may act, since no button was chosen: CurrentButton stays -1 and the profile
    // is equal to the copy taken before.
    wnd->DispatchMenuCommand("menu");
    wnd->DispatchMenuCommand("select_macro");
    skin::ui::PumpPending();
    EXPECT_EQ(Active(), before);
    EXPECT_EQ(Page().CurrentButton(), -1);
}

// ---- the left click ---------------------------------------------------------------

TEST_F(ButtonPageTest, TheSetInForceKeepsALeftClick) {
    struct Case {
        const char* what;
        int mode;
        std::map<int, std::uint8_t> codes;  // on top of the defaults
        int slot;
        const char* item;
        std::uint8_t expected;  // the slot's code afterwards
        bool refused;
    };
    // Example: in the office set slot 0 holds the only left click, so choosing menu there is
    // refused and code 1 stays; once slot 13 also has code 1 the same choice goes through and slot
    // 0 becomes 2, while codes in slots 14 and 15 do not help.
    const Case cases[] = {
        {"the only click", 0, {}, 0, "menu", 1, true},
        {"send_gun counts as a click", 0, {}, 0, "send_gun", 25, false},
        {"names match without case", 0, {}, 0, "Send_GUN", 25, false},
        {"an unknown name is a click", 0, {}, 0, "no_such_item", 1, false},
        {"the office wheel slots do not count", 0, {{14, 1}, {15, 1}}, 0, "menu", 1, true},
        {"slot 13 counts", 0, {{13, 1}}, 0, "menu", 2, false},
        {"the game set's only send_gun", 1, {}, 16, "copy", 25, true},
        {"game slot 31 counts", 1, {{31, 1}}, 16, "copy", 33, false},
        {"the game set keeps its send_gun", 1, {}, 17, "dpi_cycle", 6, false},
        {"a refused macro opens no picker", 0, {}, 0, "select_macro", 1, true},
    };
    Start();
    for (const Case& c : cases) {
        // Each case starts again from the default profile.
        Active() = wnd->Data().profiles.defaultProfile;
        for (const auto& [slot, code] : c.codes)
            Slot(slot).code = code;
        // The codes were written directly, so the page must redraw before the menu is used.
        Page().RefreshAll();
        ShowSet(c.mode);
        boxes.clear();
        overlayDuringDialogs.clear();
        // The refusal box is modal and opens while the item is chosen, so its handler has to be
        // armed first.
        if (c.refused)
            ExpectBox();
        OpenMenu(c.slot);
        // Names the menu does not hold come as the main window hands them on.
        if (Page().Menu()->FindItem(c.item) != nullptr)
            Choose(c.item);
        else
            wnd->DispatchMenuCommand(c.item);
        skin::ui::PumpPending();
        EXPECT_EQ(Slot(c.slot).code, c.expected) << c.what;
        EXPECT_EQ(boxes, c.refused ? std::vector<std::string>{"one_left_click_text"}
                                   : std::vector<std::string>{})
            << c.what;
        // A refused case sees one dialog, shown over the overlay; in every case the overlay is
        // gone afterwards.
        EXPECT_EQ(overlayDuringDialogs, std::vector<bool>(c.refused ? 1 : 0, true)) << c.what;
        EXPECT_FALSE(OverlayShown()) << c.what;
    }
}

TEST_F(ButtonPageTest, TheSetSwitchGoesOnBothSets) {
    Start();
    // The switch is written into both sets' slots, sixteen apart: office slot 5 and game slot 21.
    Assign(5, "mode_switch");
    EXPECT_EQ(Slot(5).code, pages::kFunctionModeSwitch);
    EXPECT_EQ(Slot(21).code, pages::kFunctionModeSwitch);
    EXPECT_EQ(Label(5), "Button set switch");
    EXPECT_EQ(Label(21), "Button set switch");

    // From the game set to the office set.
    ShowSet(1);
    Assign(19, "mode_switch");
    EXPECT_EQ(Slot(3).code, pages::kFunctionModeSwitch);
    EXPECT_EQ(Label(3), "Button set switch");

    // Only the set in force must keep its click: slot 16 may lose its send_gun.
    ShowSet(0);
    // Slot 1 gets a click first so slot 0 is no longer the office set's only one.
    Slot(1).code = kFunctionClick;
    Assign(0, "mode_switch");
    EXPECT_EQ(Slot(0).code, pages::kFunctionModeSwitch);
    EXPECT_EQ(Slot(16).code, pages::kFunctionModeSwitch);
}

}  // namespace
}  // namespace quillon::test
