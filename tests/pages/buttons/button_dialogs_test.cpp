// The three dialogs of the button page as the page runs them: the key
// combination with scripted hook events, the macro and recoil pattern pickers
// with their preselection on virtual time, the limits and fallbacks.

#include <algorithm>

#include "data/default_functions.h"
#include "data/function_codes.h"
#include "pages/buttons/library_picker_wnd.h"
#include "tests/pages/buttons/button_page_fixture.h"

namespace quillon::test {
namespace {

using skin::ui::Click;
using skin::ui::Find;
using Calls = std::vector<std::string>;

// Windows virtual-key codes, as the scripted hook reports them; the slot stores another code for
// the same key, so B (0x42) ends up as keyCode 5, Delete (0x2E) as 76 and Tab (0x09) as 43 in the
// tests below.
constexpr unsigned kVkA = 0x41, kVkB = 0x42, kVkDelete = 0x2E, kVkControl = 0xA2, kVkTab = 0x09;

// Text of the named control of a dialog, which the dialog's layout is expected to contain.
std::string Text(skin::CWindowWnd& dialog, std::string_view name) {
    return Find(dialog, name)->GetText();
}
// The named control taken as a combo box; the result is dereferenced at once, so the name must
// belong to one.
skin::CComboUI& Combo(skin::CWindowWnd& picker, std::string_view name) {
    return *dynamic_cast<skin::CComboUI*>(Find(picker, name));
}
skin::CListUI& List(skin::CWindowWnd& picker, std::string_view name) {
    return *dynamic_cast<skin::CListUI*>(Find(picker, name));
}
// The window handle as decimal text, matching how the scripted hook library records its
// installhook calls.
std::string Handle(skin::CWindowWnd& window) {
    return std::to_string(window.GetHWND());
}

// ---- the key combination ------------------------------------------------------------

TEST_F(ButtonPageTest, TheKeyFieldCapturesTheLastKeyPressedWhileItHasTheFocus) {
    Start();
    Slot(1).code = kFunctionClick;  // slot 3 may lose its function freely
    // WhenOpen registers the callback before Assign opens the dialog; the callback runs while the
    // dialog is open, and the checks after Assign see what it left behind.
    WhenOpen("ShortcutWnd", [this](skin::CWindowWnd& dialog) {
        EXPECT_EQ(Text(dialog, "edit_key"), "");
        // No hook until the key field has the focus.
        EXPECT_TRUE(hookLibrary.calls.empty());
        // Before the field has the focus no hook is installed, so a key has no receiver and Key
        // returns false.
        EXPECT_FALSE(hookLibrary.Key(kVkA));
        ASSERT_TRUE(skin::ui::Focus(dialog, "edit_key"));
        // Taking the focus installs the hook for this dialog's window and then enables it, in that
        // order.
        EXPECT_EQ(hookLibrary.calls,
                  (Calls{"installhook(" + Handle(dialog) + ")", "enablehook(1)"}));
        EXPECT_EQ(hookLibrary.Target(), dialog.GetHWND());
        // A, then B with its release and a held Ctrl's release: B stays.
        ASSERT_TRUE(hookLibrary.Key(kVkA));
        skin::ui::PumpPending();
        EXPECT_EQ(Text(dialog, "edit_key"), "A");
        ASSERT_TRUE(hookLibrary.Key(kVkB));
        // Releases, of B and of a Ctrl never pressed here, do not replace the captured key, so the
        // field keeps B.
        ASSERT_TRUE(hookLibrary.Key(kVkB, true));
        ASSERT_TRUE(hookLibrary.Key(kVkControl, true));
        skin::ui::PumpPending();
        EXPECT_EQ(Text(dialog, "edit_key"), "B");
        // The field leaves the focus: the hook goes, keys are no longer taken.
        ASSERT_TRUE(skin::ui::Focus(dialog, "ok_btn"));
        // Losing the focus appends exactly the removal and the disable, making four calls in all.
        EXPECT_EQ(hookLibrary.calls.size(), 4u);
        EXPECT_EQ(hookLibrary.calls[2], "removehook()");
        EXPECT_EQ(hookLibrary.calls[3], "enablehook(0)");
        // With the hook gone the key is not delivered, so Key returns false again.
        EXPECT_FALSE(hookLibrary.Key(kVkA));
        EXPECT_TRUE(Click(dialog, "ok_btn"));
    });
    Assign(3, "shortcut");
    // B, 0x42 as a virtual key, is stored as keyCode 5 with no modifiers, while the label shows
    // the key's name.
    EXPECT_EQ(Slot(3).code, kFunctionShortcut);
    EXPECT_EQ(Slot(3).keyCode, 5);
    EXPECT_EQ(Slot(3).modifiers, 0);
    EXPECT_EQ(Label(3), "B");
    // One entry per dialog opened: the overlay was up while this single dialog was open, and it is
    // down again afterwards.
    EXPECT_EQ(overlayDuringDialogs, std::vector<bool>{true});
    EXPECT_FALSE(OverlayShown());
    // OK finds no hook left to remove, since the focus change already removed it.
    EXPECT_EQ(hookLibrary.calls.size(), 4u) << "nothing more to remove";
}

TEST_F(ButtonPageTest, TheKeyFieldStopsListeningWhileAnotherProgramHasTheKeyboard) {
    Start();
    Slot(1).code = kFunctionClick;
    WhenOpen("ShortcutWnd", [this](skin::CWindowWnd& dialog) {
        ASSERT_TRUE(skin::ui::Focus(dialog, "edit_key"));
        ASSERT_TRUE(hookLibrary.Reporting());
        // Switching programs stops the hook's reporting while the field keeps the focus, so a key
        // typed elsewhere never reaches the field.
        skin::ui::SwitchToOtherProgram();
        EXPECT_FALSE(hookLibrary.Reporting());
        EXPECT_FALSE(hookLibrary.Key(kVkA)) << "typed in another program";
        skin::ui::PumpPending();
        EXPECT_EQ(Text(dialog, "edit_key"), "");
        // Back in the dialog: the field still has the focus and listens again.
        ASSERT_TRUE(skin::ui::ActivateWindow(dialog));
        EXPECT_TRUE(hookLibrary.Reporting());
        EXPECT_EQ(hookLibrary.Target(), dialog.GetHWND());
        ASSERT_TRUE(hookLibrary.Key(kVkB));
        skin::ui::PumpPending();
        EXPECT_EQ(Text(dialog, "edit_key"), "B");
        // Switched away again and the dialog closed from the taskbar: nothing
        // is left listening.
        skin::ui::SwitchToOtherProgram();
        EXPECT_FALSE(hookLibrary.Reporting());
        EXPECT_TRUE(skin::ui::CloseWindow(dialog));
    });
    Assign(3, "shortcut");
    // Closing from the taskbar is not OK, so the slot keeps its old function.
    EXPECT_NE(Slot(3).code, kFunctionShortcut) << "closed without OK";
    EXPECT_FALSE(hookLibrary.Reporting());
    // Across focus, switch, return and close, removehook is recorded exactly twice.
    EXPECT_EQ(std::count(hookLibrary.calls.begin(), hookLibrary.calls.end(), "removehook()"), 2)
        << "each hook installed is removed once";
}

TEST_F(ButtonPageTest, TickedBoxesGiveTheModifiers) {
    Start();
    Slot(1).code = kFunctionClick;
    WhenOpen("ShortcutWnd", [this](skin::CWindowWnd& dialog) {
        // Boxes 1 and 3 are ticked before any key; their bits combine into the modifiers OK
        // stores.
        EXPECT_TRUE(Click(dialog, "check_flag_1"));
        EXPECT_TRUE(Click(dialog, "check_flag_3"));
        ASSERT_TRUE(skin::ui::Focus(dialog, "edit_key"));
        ASSERT_TRUE(hookLibrary.Key(kVkDelete));
        skin::ui::PumpPending();
        // Closed with the field focused.
        EXPECT_TRUE(Click(dialog, "ok_btn"));
    });
    Assign(3, "shortcut");
    // 5 holds the bits of boxes 1 and 3; unticking box 3 below leaves only kModifierCtrl and the
    // label loses Alt, so box 1 is Ctrl and box 3 Alt.
    EXPECT_EQ(Slot(3).modifiers, 5);
    // Delete, 0x2E as a virtual key, is stored as 76.
    EXPECT_EQ(Slot(3).keyCode, 76);
    EXPECT_EQ(Label(3), "Ctrl+Alt+Delete");
    // The field lost the focus as the window went: the hook went with it.
    EXPECT_FALSE(hookLibrary.Reporting());
    ASSERT_GE(hookLibrary.calls.size(), 2u);
    // The removal is the second-last call; the last one is the disable that follows it.
    EXPECT_EQ(hookLibrary.calls[hookLibrary.calls.size() - 2], "removehook()");

    // Opened again: the boxes and the key as stored. OK without a key keeps them;
    // a box unticked drops its bit.
    WhenOpen("ShortcutWnd", [](skin::CWindowWnd& dialog) {
        // Reopening rebuilds the field's text from the stored key code and the boxes from the
        // stored bits.
        EXPECT_EQ(Text(dialog, "edit_key"), "Delete");
        EXPECT_TRUE(dynamic_cast<skin::CCheckBoxUI*>(Find(dialog, "check_flag_1"))->GetCheck());
        EXPECT_FALSE(dynamic_cast<skin::CCheckBoxUI*>(Find(dialog, "check_flag_2"))->GetCheck());
        // This click unticks box 3; OK with no new key keeps keyCode 76.
        EXPECT_TRUE(Click(dialog, "check_flag_3"));
        EXPECT_TRUE(Click(dialog, "ok_btn"));
    });
    Assign(3, "shortcut");
    EXPECT_EQ(Slot(3).modifiers, kModifierCtrl);
    EXPECT_EQ(Slot(3).keyCode, 76);
    EXPECT_EQ(Label(3), "Ctrl+Delete");
}

TEST_F(ButtonPageTest, TabIsAKeyLikeAnyOtherInTheKeyField) {
    Start();
    Slot(1).code = kFunctionClick;
    WhenOpen("ShortcutWnd", [this](skin::CWindowWnd& dialog) {
        ASSERT_TRUE(skin::ui::Focus(dialog, "edit_key"));
        // The window's own Tab does not move the focus away (and the hook with it).
        skin::ui::KeyDown(dialog, skin::VK_TAB, skin::MK_SHIFT);
        EXPECT_TRUE(hookLibrary.Reporting());
        ASSERT_TRUE(hookLibrary.Key(kVkTab));
        skin::ui::PumpPending();
        EXPECT_EQ(Text(dialog, "edit_key"), "Tab");
        EXPECT_TRUE(Click(dialog, "ok_btn"));
    });
    Assign(3, "shortcut");
    // Tab, 0x09 as a virtual key, is stored as 43.
    EXPECT_EQ(Slot(3).keyCode, 43);
    EXPECT_EQ(Label(3), "Tab");
}

TEST_F(ButtonPageTest, CancellingTheKeyCombinationKeepsTheButton) {
    Start();
    Slot(1).code = kFunctionClick;
    // A shortcut set up by hand, Alt plus code 61, to compare against after each way of
    // cancelling.
    Slot(3).code = kFunctionShortcut;
    Slot(3).modifiers = kModifierAlt;
    Slot(3).keyCode = 61;
    const ButtonFunction before = Slot(3);
    // Each way out without OK is tried on the same slot, and each must leave it unchanged even
    // after a key was captured and a box ticked.
    for (const char* how : {"cancel_btn", "exit_btn", "window"}) {
        WhenOpen("ShortcutWnd", [this, how](skin::CWindowWnd& dialog) {
            ASSERT_TRUE(skin::ui::Focus(dialog, "edit_key"));
            ASSERT_TRUE(hookLibrary.Key(kVkA));
            EXPECT_TRUE(Click(dialog, "check_flag_2"));
            skin::ui::PumpPending();
            if (std::string_view(how) == "window")
                EXPECT_TRUE(skin::ui::CloseWindow(dialog));
            else
                EXPECT_TRUE(Click(dialog, how));
        });
        Assign(3, "shortcut");
        EXPECT_EQ(Slot(3), before) << how;
        EXPECT_FALSE(OverlayShown()) << how;
        EXPECT_FALSE(hookLibrary.Reporting()) << how;
    }
    // Three dialogs, and the overlay was up during each of them.
    EXPECT_EQ(overlayDuringDialogs, std::vector<bool>(3, true));
}

TEST_F(ButtonPageTest, WithoutCaptureTheDialogStillSetsModifiersAndSaysWhy) {
    // For each case: whether a hook library is present, how far it reports it can capture, the
    // note the dialog should show and whether the key field can take the focus.
    struct Case {
        const char* what;
        bool library;
        int capture;
        const char* note;
        bool fieldEnabled;
    };
    const Case cases[] = {
        {"no library", false, TOVRIN_CAPTURE_EVERYWHERE, "capture_unavailable_text", false},
        {"no source", true, TOVRIN_CAPTURE_NONE, "capture_unavailable_text", false},
        {"focus only", true, TOVRIN_CAPTURE_FOCUS, "capture_focus_only_text", true},
        {"everywhere", true, TOVRIN_CAPTURE_EVERYWHERE, "shortcut_hint_text", true},
    };
    for (const Case& c : cases) {
        // Set before Start, so the page that Start builds sees this library and capture reach.
        hookLibrary.capture = c.capture;
        hookLibrary.calls.clear();
        services.inputHook = c.library ? &pagesHook : nullptr;
        Start();
        Slot(1).code = kFunctionClick;
        WhenOpen("ShortcutWnd", [&c](skin::CWindowWnd& dialog) {
            EXPECT_EQ(Text(dialog, "capture_note_lbl"), c.note) << c.what;
            skin::CControlUI* field = Find(dialog, "edit_key");
            EXPECT_EQ(field->IsEnabled(), c.fieldEnabled) << c.what;
            // Focus succeeds only on an enabled field, so the result mirrors fieldEnabled.
            EXPECT_EQ(skin::ui::Focus(field), c.fieldEnabled) << c.what;
            // Box 4 works whatever the capture: OK stores kModifierWin alone, with keyCode 0.
            EXPECT_TRUE(Click(dialog, "check_flag_4"));
            EXPECT_TRUE(Click(dialog, "ok_btn"));
        });
        Assign(3, "shortcut");
        EXPECT_EQ(Slot(3).code, kFunctionShortcut) << c.what;
        EXPECT_EQ(Slot(3).modifiers, kModifierWin) << c.what;
        EXPECT_EQ(Slot(3).keyCode, 0) << c.what;
        // The library is asked how far it reaches and, only where the field
        // takes the focus, hooked.
        const bool hooked = !hookLibrary.calls.empty();
        EXPECT_EQ(hooked, c.fieldEnabled) << c.what;
        // The page is dropped and pending messages drained, so the next case's Start builds a
        // fresh one.
        wnd.reset();
        skin::ui::PumpPending();
    }
}

// ---- the pickers -------------------------------------------------------------------

TEST_F(ButtonPageTest, AChosenMacroIsCopiedIntoTheButton) {
    Start();
    AddMacroFolder("Work");
    AddMacroFolder("Games");
    AddMacro("Work", "Mail", 2);
    // The folder is given in lower case yet the macro lists under Games; the slot keeps this
    // spelling as its dirName below.
    const int fire = AddMacro("games", "Fire", 4, true);
    Slot(1).code = kFunctionClick;
    WhenOpen("SelectMacroWnd", [](skin::CWindowWnd& picker) {
        // Two folders listed and none selected, so the list is empty and the note asks for a
        // folder until one is chosen.
        EXPECT_EQ(Combo(picker, "macro_combo").GetCount(), 2);
        EXPECT_EQ(Combo(picker, "macro_combo").GetCurSel(), -1);
        EXPECT_EQ(List(picker, "macro_list").GetCount(), 0);
        EXPECT_TRUE(dynamic_cast<skin::COptionUI*>(Find(picker, "repeat_1"))->IsSelected());
        EXPECT_TRUE(Find(picker, "picker_note_lbl")->IsVisible());
        EXPECT_EQ(Text(picker, "picker_note_lbl"), "picker_choose_folder_text");
        // Index 1 is Games, the second folder added; choosing it hides the note.
        ASSERT_TRUE(skin::ui::SelectItem(picker, "macro_combo", 1));
        EXPECT_FALSE(Find(picker, "picker_note_lbl")->IsVisible());
        // The folder's macros, found without regard to case; the locked one
        // carries the lock and can be chosen.
        skin::CListUI& list = List(picker, "macro_list");
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.GetItemAt(0)->GetText(), "Fire");
        EXPECT_NE(list.GetItemAt(0)->GetBkImage().find("skins/lock.png"), std::string::npos);
        ASSERT_TRUE(skin::ui::SelectItem(picker, "macro_list", 0));
        EXPECT_TRUE(Click(picker, "repeat_3"));
        EXPECT_TRUE(Click(picker, "ok_btn"));
    });
    Assign(3, "select_macro");
    const ButtonFunction& slot = Slot(3);
    const MacroItem& macro = *wnd->Data().macros[fire];
    EXPECT_EQ(slot.code, kFunctionSelectMacro);
    EXPECT_EQ(slot.macroIndex, fire);
    // A repeat option stores its number minus one: repeat_3 gives 2 here, and repeat_2 gives 1 in
    // the pattern test.
    EXPECT_EQ(slot.repeatMode, 2);
    // stepCount is the 4 actions given to AddMacro, and the whole actions array matches the
    // library item.
    EXPECT_EQ(slot.stepCount, 4);
    EXPECT_EQ(slot.itemParam, 3);
    EXPECT_EQ(NameToUtf8(slot.dirName), "games");
    EXPECT_EQ(NameToUtf8(slot.itemName), "Fire");
    EXPECT_TRUE(
        std::equal(std::begin(slot.actions), std::end(slot.actions), std::begin(macro.actions)));
    // The label joins the slot's folder and item names, so it shows games as spelled when the
    // macro was added.
    EXPECT_EQ(Label(3), "Macro: games-Fire");
}

TEST_F(ButtonPageTest, APickerPreselectsTheButtonsItem100MsAfterItOpens) {
    Start();
    AddMacroFolder("A");
    AddMacroFolder("B");
    AddMacro("A", "One", 1);
    AddMacro("B", "Two", 1);
    const int three = AddMacro("B", "Three", 2);
    AddGunFolder("Rifles");
    AddPattern("Rifles", "AK", 5);
    const int m4 = AddPattern("rifles", "M4", 6);
    Slot(1).code = kFunctionClick;
    // Buttons that already play an item, as a pick left them.
    Slot(3).code = kFunctionSelectMacro;
    Slot(3).macroIndex = three;
    Slot(3).repeatMode = 1;
    CopyMacroToSlot(Slot(3), *wnd->Data().macros[three]);
    Slot(5).code = kFunctionSelectGun;
    Slot(5).gunIndex = m4;
    Slot(5).repeatMode = 2;
    Slot(5).gunColor = 0x00336699;
    CopyPatternToSlot(Slot(5), *wnd->Data().guns[m4]);

    struct Case {
        const char* item;
        const char* className;
        const char* combo;
        const char* list;
        int slot;
        int folder;  // combo item after the preselection
        int listed;  // list item after the preselection
    };
    // Three is the second macro of B, the second folder, giving 1 and 1; M4 is the second pattern
    // of the only folder, giving 0 and 1, found although added under rifles.
    for (const Case c :
         {Case{"select_macro", "SelectMacroWnd", "macro_combo", "macro_list", 3, 1, 1},
          Case{"select_gun", "SelectGunWnd", "gun_combo", "gun_list", 5, 0, 1}}) {
        const ButtonFunction before = Slot(c.slot);
        WhenOpen(c.className, [this, &c](skin::CWindowWnd& picker) {
            // One millisecond short of kPreselectMillis nothing is chosen yet; the last
            // millisecond fires the timer, which selects folder and item.
            skin::ui::PumpFor(pages::kPreselectMillis - 1);
            EXPECT_EQ(Combo(picker, c.combo).GetCurSel(), -1) << c.item;
            EXPECT_EQ(List(picker, c.list).GetCount(), 0) << c.item;
            skin::ui::PumpFor(1);
            EXPECT_EQ(Combo(picker, c.combo).GetCurSel(), c.folder) << c.item;
            EXPECT_EQ(List(picker, c.list).GetCurSel(), c.listed) << c.item;
            // The timer ran once.
            EXPECT_FALSE(
                picker.GetPaintManager()->HasTimer(&List(picker, c.list), pages::kPreselectTimer));
            EXPECT_TRUE(Click(picker, "ok_btn"));
        });
        Assign(c.slot, c.item);
        // OK straight after the preselection hands back the same item, index, repeat mode and
        // colour, so the whole slot compares equal.
        EXPECT_EQ(Slot(c.slot), before) << c.item << ": OK at once gives back the same choice";
    }

    // Another folder drops the choice: OK with nothing chosen is the default.
    WhenOpen("SelectMacroWnd", [](skin::CWindowWnd& picker) {
        skin::ui::PumpFor(pages::kPreselectMillis);
        // Folder 0, A, does not hold Three, so the list has no selection.
        ASSERT_TRUE(skin::ui::SelectItem(picker, "macro_combo", 0));
        EXPECT_EQ(List(picker, "macro_list").GetCurSel(), -1);
        EXPECT_TRUE(Click(picker, "ok_btn"));
    });
    Assign(3, "select_macro");
    // OK with nothing chosen clears the index and falls back to the slot's entry in
    // kDefaultFunctionTable, labelled Forward for slot 3.
    EXPECT_EQ(Slot(3).macroIndex, -1);
    EXPECT_EQ(Slot(3).code, kDefaultFunctionTable[3]);
    EXPECT_EQ(Label(3), "Forward");
}

TEST_F(ButtonPageTest, OkOnAnEmptyPickerGivesTheSlotItsDefaultFunction) {
    struct Case {
        int slot;
        const char* item;
        const char* className;
        const char* combo;
        const char* note;
    };
    Start();
    Slot(17).code = kFunctionClick;  // the game set keeps a click without slot 16
    ShowSet(1);
    const Case cases[] = {
        {16, "select_macro", "SelectMacroWnd", "macro_combo", "picker_no_macros_text"},
        {16, "select_gun", "SelectGunWnd", "gun_combo", "picker_no_guns_text"},
        {23, "select_macro", "SelectMacroWnd", "macro_combo", "picker_no_macros_text"},
        {23, "select_gun", "SelectGunWnd", "gun_combo", "picker_no_guns_text"}};
    for (const Case& c : cases) {
        Slot(c.slot).code = 69;  // volume up, so the fallback shows
        WhenOpen(c.className, [&c](skin::CWindowWnd& picker) {
            skin::ui::PumpFor(pages::kPreselectMillis);
            // With no folders at all the combo is empty and the note names what is missing.
            EXPECT_EQ(Combo(picker, c.combo).GetCount(), 0);
            EXPECT_EQ(Text(picker, "picker_note_lbl"), c.note);
            EXPECT_TRUE(Click(picker, "ok_btn"));
        });
        Assign(c.slot, c.item);
        // Each fallback is the slot's entry in kDefaultFunctionTable, labelled Fire with pattern
        // for slot 16 and Disabled for slot 23.
        EXPECT_EQ(Slot(c.slot).code, kDefaultFunctionTable[c.slot]) << c.slot << c.item;
    }
    EXPECT_EQ(Label(16), "Fire with pattern");
    EXPECT_EQ(Label(23), "Disabled");
    // Four pickers, and the overlay was up during each of them.
    EXPECT_EQ(overlayDuringDialogs, std::vector<bool>(4, true));
    EXPECT_FALSE(OverlayShown());
}

TEST_F(ButtonPageTest, AMacroWithoutActionsLeavesTheButtonAsItWas) {
    Start();
    AddMacroFolder("F");
    const int full = AddMacro("F", "Full", 2);
    AddMacro("F", "Empty", 0);
    Slot(1).code = kFunctionClick;
    WhenOpen("SelectMacroWnd", [](skin::CWindowWnd& picker) {
        ASSERT_TRUE(skin::ui::SelectItem(picker, "macro_combo", 0));
        ASSERT_TRUE(skin::ui::SelectItem(picker, "macro_list", 0));
        EXPECT_TRUE(Click(picker, "ok_btn"));
    });
    Assign(3, "select_macro");
    ASSERT_EQ(Slot(3).macroIndex, full);
    const ButtonFunction before = Slot(3);

    // The empty macro with another repeat mode: the button keeps its macro,
    // and the index that ties it to that macro; the user is told why.
    WhenOpen("SelectMacroWnd", [](skin::CWindowWnd& picker) {
        skin::ui::PumpFor(pages::kPreselectMillis);
        // The preselection picked Full; item 1 is Empty, chosen here with another repeat mode.
        ASSERT_TRUE(skin::ui::SelectItem(picker, "macro_list", 1));
        EXPECT_TRUE(Click(picker, "repeat_2"));
        EXPECT_TRUE(Click(picker, "ok_btn"));
    });
    // Set before Assign, so the message box raised while assigning is recorded in boxes.
    ExpectBox();
    Assign(3, "select_macro");
    // Nothing changes, not even the repeat mode clicked in the picker.
    EXPECT_EQ(Slot(3), before);
    EXPECT_EQ(boxes, std::vector<std::string>{"macro_no_actions_text"});
    EXPECT_FALSE(OverlayShown());
}

TEST_F(ButtonPageTest, AtMostThreeButtonsRunAMacroAndThreeAPattern) {
    struct Case {
        const char* item;
        const char* className;
        std::uint8_t code;
    };
    for (const Case c : {Case{"select_macro", "SelectMacroWnd", kFunctionSelectMacro},
                         Case{"select_gun", "SelectGunWnd", kFunctionSelectGun}}) {
        Start();
        Slot(1).code = kFunctionClick;
        // Three in both sets together.
        for (const int s : {3, 17, 20})
            Slot(s).code = c.code;
        // Slot 5 gets an item index and a repeat mode, so the reset caused by the disabled choice
        // can be seen.
        Slot(5).macroIndex = Slot(5).gunIndex = 4;
        Slot(5).repeatMode = 2;
        OpenMenu(5);
        // Slots 3, 17 and 20 already use the function across both sets, so slot 5's menu item is
        // disabled.
        EXPECT_FALSE(Page().Menu()->FindItem(c.item)->IsEnabled()) << c.item;
        // Chosen all the same (the name can come from elsewhere): nothing opens.
        wnd->DispatchMenuCommand(c.item);
        skin::ui::PumpPending();
        EXPECT_EQ(Slot(5).code, kDefaultFunctionTable[5]) << c.item;
        EXPECT_EQ(c.code == kFunctionSelectMacro ? Slot(5).macroIndex : Slot(5).gunIndex, -1)
            << c.item << ": the slot's choice was reset first";
        EXPECT_EQ(Slot(5).repeatMode, 0) << c.item;
        EXPECT_FALSE(OverlayShown());

        // A button that has one already may choose again.
        OpenMenu(3);
        // Slot 3 is one of the three, so its item stays enabled and the picker opens.
        EXPECT_TRUE(Page().Menu()->FindItem(c.item)->IsEnabled()) << c.item;
        WhenOpen(c.className,
                 [](skin::CWindowWnd& picker) { EXPECT_TRUE(Click(picker, "cancel_btn")); });
        // Cancelled, the picker leaves slot 3 with the code it had.
        Choose(c.item);
        EXPECT_EQ(Slot(3).code, c.code) << c.item;
        wnd.reset();
        skin::ui::PumpPending();
    }
    // One entry per iteration: only the picker opened from slot 3 raised the overlay.
    EXPECT_EQ(overlayDuringDialogs, std::vector<bool>(2, true));
}

TEST_F(ButtonPageTest, APatternComesWithItsColourFromTheColourPicker) {
    Start();
    AddGunFolder("Rifles");
    const int ak = AddPattern("Rifles", "AK", 5, true);
    Slot(1).code = kFunctionClick;
    WhenOpen("SelectGunWnd", [this](skin::CWindowWnd& picker) {
        // A button new to patterns: red, repeat option 1, nothing chosen.
        EXPECT_EQ(Find(picker, "btn_gun_color")->GetBkColor(), 0xFFFF0000u);
        EXPECT_TRUE(dynamic_cast<skin::COptionUI*>(Find(picker, "repeat_1"))->IsSelected());
        ASSERT_TRUE(skin::ui::SelectItem(picker, "gun_combo", 0));
        EXPECT_NE(List(picker, "gun_list").GetItemAt(0)->GetBkImage().find("skins/lock.png"),
                  std::string::npos);
        ASSERT_TRUE(skin::ui::SelectItem(picker, "gun_list", 0));
        // Cancelled, the colour stays; chosen, the button shows it. The
        // window stays dimmed while the picker is still open.
        for (const char* button : {"cancel_btn", "ok_btn"}) {
            // WhenModal handles the colour dialog the picker opens: Ctrl+A selects the green
            // field's text, 128 replaces it, then the given button closes the dialog.
            skin::ui::WhenModal("SelectColorWnd", [button](skin::CWindowWnd& colours) {
                skin::CControlUI* green = Find(colours, "g_edit");
                EXPECT_TRUE(skin::ui::PressKey(green, 'A', skin::MK_CONTROL));
                EXPECT_TRUE(skin::ui::TypeText(green, "128"));
                EXPECT_TRUE(Click(colours, button));
            });
            EXPECT_TRUE(Click(picker, "btn_gun_color"));
            skin::ui::PumpPending();
            // The overlay stays up while the picker is open, even after the colour dialog has
            // closed.
            EXPECT_TRUE(OverlayShown()) << button;
        }
        // Only OK took the new green: red 0xFF with green 128 (0x80) shows as 0xFFFF8000.
        EXPECT_EQ(Find(picker, "btn_gun_color")->GetBkColor(), 0xFFFF8000u);
        EXPECT_TRUE(Click(picker, "repeat_2"));
        EXPECT_TRUE(Click(picker, "ok_btn"));
    });
    Assign(3, "select_gun");
    const ButtonFunction& slot = Slot(3);
    const GunItem& pattern = *wnd->Data().guns[ak];
    EXPECT_EQ(slot.code, kFunctionSelectGun);
    EXPECT_EQ(slot.gunIndex, ak);
    EXPECT_EQ(slot.repeatMode, 1);
    // The slot keeps red in the low byte and no alpha, so the displayed 0xFFFF8000 is stored as
    // 0x000080FF.
    EXPECT_EQ(slot.gunColor, 0x000080FFu);
    // stepCount is the 5 steps given to AddPattern, and the whole bullets array matches the
    // library pattern.
    EXPECT_EQ(slot.stepCount, 5);
    EXPECT_EQ(slot.itemParam, 7);
    EXPECT_TRUE(
        std::equal(std::begin(slot.bullets), std::end(slot.bullets), std::begin(pattern.bullets)));
    EXPECT_EQ(Label(3), "Recoil: Rifles-AK");
    EXPECT_FALSE(OverlayShown());

    // Cancelled, the picker leaves the button as it was.
    const ButtonFunction before = Slot(3);
    WhenOpen("SelectGunWnd", [](skin::CWindowWnd& picker) {
        skin::ui::PumpFor(pages::kPreselectMillis);
        // The repeat option clicked before exit_btn is discarded with everything else.
        EXPECT_TRUE(Click(picker, "repeat_3"));
        EXPECT_TRUE(Click(picker, "exit_btn"));
    });
    Assign(3, "select_gun");
    EXPECT_EQ(Slot(3), before);
}

}  // namespace
}  // namespace quillon::test
