/*
 * Tests the name-entry dialog: first the CheckEnteredName rule table on its own, then CEditNameWnd
 * shown modally over a popup owner window through a stub Host that records overlay requests. The
 * scripts that type into the dialog and press its buttons are armed with WhenModal before Show is
 * called, since Show does not return until the dialog closes. Show gives 1 with the typed name
 * once an accepted name is confirmed, 0 when the dialog is cancelled. AnswerBox answers the
 * message box a refused name raises and keeps its text key.
 */
#include "pages/common/edit_name_wnd.h"

#include "tests/pages/common/program_ui_fixture.h"

namespace quillon::pages {
namespace {

using skin::ui::Click;
using skin::ui::Find;

TEST(CheckEnteredName, TheOkButtonsRules) {
    // Names count as taken when they equal Used without regard to case.
    const auto taken = [](std::u16string_view name) { return NamesEqualIgnoreCase(name, u"Used"); };
    struct Case {
        std::u16string_view given;
        std::u16string_view entered;
        NameCheck check;
    };
    // Example: 49 x's plus Used is 53 units; cut to 49 units it is all x's, so it is not taken and
    // is accepted.
    const std::u16string longName = std::u16string(49, u'x') + u"Used";
    const Case cases[] = {
        {u"", u"", NameCheck::kUnchanged},            // adding: empty closes as cancelled
        {u"Macro", u"MACRO", NameCheck::kUnchanged},  // renaming to other letter case
        {u"Macro", u"", NameCheck::kEmpty},
        {u"", u"used", NameCheck::kTaken},
        {u"Macro", u"Used", NameCheck::kTaken},
        {u"", u"New", NameCheck::kAccepted},
        {u"Macro", u"Macro2", NameCheck::kAccepted},
        // Checked as it would be stored (49 units).
        {u"", longName, NameCheck::kAccepted},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckEnteredName(c.given, c.entered, taken), c.check)
            << Utf16ToUtf8(c.given) << " -> " << Utf16ToUtf8(c.entered);
    }
}

// Gives the owner window the class name Quillon, the same class SetUp passes to Create.
class COwnerWnd : public skin::CWindowWnd {
  public:
    std::string_view GetWindowClassName() const override { return "Quillon"; }
};

// Stub page host: each ShowOverlay call is appended to overlay in order, and library change and
// save reports are dropped.
class Host : public IPageHost {
  public:
    explicit Host(sys::WindowHandle owner) : m_hOwner(owner) {}
    skin::CPaintManagerUI& PaintManager() override { return m_pm; }
    sys::WindowHandle OwnerWindow() const override { return m_hOwner; }
    void ShowOverlay(bool show) override { overlay.push_back(show); }
    void PostLibraryChanged() override {}
    void ReportSave(const SaveReport&) override {}
    std::vector<bool> overlay;

  private:
    skin::CPaintManagerUI m_pm;
    sys::WindowHandle m_hOwner;
};

class EditNameWndTest : public test::ProgramUiTest {
  protected:
    void SetUp() override {
        ProgramUiTest::SetUp();
        ASSERT_NE(
            m_owner.Create(0, "Quillon", skin::WS_POPUP | skin::WS_VISIBLE, 0, 0, 0, 800, 572), 0u);
        // The host needs the owner's handle, so it is built only after Create succeeded.
        m_host = std::make_unique<Host>(m_owner.GetHWND());
    }
    void TearDown() override {
        // The host goes before the base teardown, while the owner window is still alive.
        m_host.reset();
        ProgramUiTest::TearDown();
    }
    // Types `text` into the dialog and presses OK; a message box that opens
    // is answered and its text key kept.
    void Enter(skin::CWindowWnd& w, std::string_view text) {
        skin::CControlUI* edit = Find(w, "edit_name");
        edit->SetText("");
        EXPECT_TRUE(skin::ui::TypeText(edit, text));
        EXPECT_TRUE(Click(w, "ok_btn"));
    }
    // One call is made before each entry expected to raise a box, as in the mode test.
    void AnswerBox() {
        skin::ui::WhenModal("MsgWnd", [this](skin::CWindowWnd& box) {
            boxes.push_back(Find(box, "label_string")->GetText());
            EXPECT_TRUE(Click(box, "ok_btn"));
        });
    }

    COwnerWnd m_owner;
    std::unique_ptr<Host> m_host;
    std::vector<std::string> boxes;
};

TEST_F(EditNameWndTest, EachModeShowsItsTextsAndRefusesUntilTheNameIsFree) {
    struct Case {
        NameDialogMode mode;
        const char* title;
        const char* prompt;
        const char* takenText;
    };
    // Title and prompt come from the gun texts, while the taken message uses the macro text keys
    // in every mode.
    const Case cases[] = {
        {NameDialogMode::kAddFolder, "add_gun_dir_text", "input_gun_dir_text",
         "same_macro_dir_text"},
        {NameDialogMode::kAddItem, "add_gun_text", "input_gun_text", "same_macro_text"},
        {NameDialogMode::kRenameFolder, "rename_gun_dir_text", "input_gun_dir_text",
         "same_macro_dir_text"},
        {NameDialogMode::kRenameItem, "rename_gun_text", "input_gun_text", "same_macro_text"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        CEditNameWnd dialog(
            c.mode, kGunNameTexts, [](std::u16string_view n) { return n == u"Used"; }, u"Old",
            u"Old");
        skin::ui::WhenModal("EditMacroName", [&](skin::CWindowWnd& w) {
            EXPECT_EQ(Find(w, "label_title")->GetText(), c.title);
            EXPECT_EQ(Find(w, "label_string")->GetText(), c.prompt);
            EXPECT_EQ(Find(w, "edit_name")->GetText(), "Old");
            // The overlay was asked for once, when the dialog opened.
            EXPECT_EQ(m_host->overlay, (std::vector<bool>{true}));
            AnswerBox();
            // An empty name gives no_name_text and Used gives the mode's taken text; both leave
            // the dialog open until Fresh is accepted.
            Enter(w, "");
            AnswerBox();
            Enter(w, "Used");
            Enter(w, "Fresh");
        });
        EXPECT_EQ(dialog.Show(*m_host), 1);
        EXPECT_EQ(dialog.Name(), u"Fresh");
        EXPECT_EQ(boxes, (std::vector<std::string>{"no_name_text", c.takenText}));
        // Closing the dialog hides the overlay again as the last request.
        EXPECT_EQ(m_host->overlay.back(), false);
        m_host->overlay.clear();
    }
}

TEST_F(EditNameWndTest, TheSameNameAndTheCloseButtonsCancel) {
    // BURST differs from the given Burst only in letter case, so even OK cancels with 0, though
    // the check reports every name as taken.
    for (const char* button : {"ok_btn", "cancel_btn", "exit_btn"}) {
        CEditNameWnd dialog(
            NameDialogMode::kRenameItem, kMacroNameTexts, [](std::u16string_view) { return true; },
            u"Burst", u"typed");
        skin::ui::WhenModal("EditMacroName", [&](skin::CWindowWnd& w) {
            EXPECT_EQ(Find(w, "edit_name")->GetText(), "typed");
            Find(w, "edit_name")->SetText("BURST");
            EXPECT_TRUE(Click(w, button));
        });
        EXPECT_EQ(dialog.Show(*m_host), 0) << button;
    }
}

}  // namespace
}  // namespace quillon::pages
