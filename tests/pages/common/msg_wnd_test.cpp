/*
 * Checks the message box by queuing a script for the modal "MsgWnd" before each ShowMessageBox
 * call. The script runs once the box is open, reads its title and text from the language file, and
 * then leaves by a button or by the window system's close. Only ok_btn gives 1.
 */
#include "pages/common/msg_wnd.h"

#include "tests/pages/common/program_ui_fixture.h"

namespace quillon::pages {
namespace {

using MsgWndTest = test::ProgramUiTest;

TEST_F(MsgWndTest, EachWayOutGivesItsResult) {
    struct Case {
        const char* button;
        int result;
    };
    for (const Case& c : {Case{"ok_btn", 1}, Case{"cancel_btn", 0}, Case{"exit_btn", 0}}) {
        std::string title;
        std::string text;
        skin::ui::WhenModal("MsgWnd", [&](skin::CWindowWnd& w) {
            title = skin::ui::Find(w, "label_title")->GetDisplayText();
            text = skin::ui::Find(w, "label_string")->GetDisplayText();
            EXPECT_TRUE(skin::ui::Click(w, c.button));
        });
        EXPECT_EQ(ShowMessageBox(0, "warning_title_text", "delete_profile_text"), c.result)
            << c.button;
        EXPECT_EQ(title, "Warning");
        EXPECT_EQ(text, "Delete this profile?");
    }
}

TEST_F(MsgWndTest, ClosedByTheWindowSystemIsNo) {
    skin::ui::WhenModal("MsgWnd",
                        [](skin::CWindowWnd& w) { EXPECT_TRUE(skin::ui::CloseWindow(w)); });
    EXPECT_EQ(ShowMessageBox(0, "warning_title_text", "reset_profile_text"), 0);
    // After a close by the window system the box is destroyed, not just hidden, and no window of
    // any kind is left.
    EXPECT_TRUE(skin::CWindowWnd::AllWindows().empty());
}

}  // namespace
}  // namespace quillon::pages
