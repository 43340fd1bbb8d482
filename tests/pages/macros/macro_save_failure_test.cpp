// Library saves on a full disk (a fault-injecting writer in front of
// write(2)): the edits typed meanwhile say once that macro.bin cannot be
// saved, stay on the page, and the first change after space is freed stores
// them.

#include "tests/data/failing_writes.h"
#include "tests/pages/macros/macro_page_fixture.h"

namespace quillon::test {
namespace {

TEST_F(MacroPageTest, EditsOnAFullDiskSayOnceThatTheLibraryCannotBeSavedAndAreKept) {
    MacroItem macro = MakeMacro(u"A", u"m");
    macro.actionCount = 1;
    macro.actions[0] = MacroAction{0, 4, kActionPress, 0, 50, 0, 0, 0};
    Seed({MakeMacroFolder(u"A"), macro});
    Start();
    ASSERT_TRUE(Select("macro_list", 0));
    ASSERT_TRUE(Select("macro_action_list", 0));
    const std::string said =
        (DataFolder(data.path()) / kMacroFileName).string() +
        " cannot be saved: No space left on device. Your changes are kept; free some space or "
        "fix the folder, then change something or apply again.";
    {
        testing::FullDisk full(DataFolder(data.path()));
        skin::ui::WhenModal("MsgWnd", [this](skin::CWindowWnd& box) {
            boxes.push_back(skin::ui::Find(box, "label_string")->GetText());
            EXPECT_TRUE(skin::ui::Click(box, "ok_btn"));
        });
        // Every keystroke and the loop count save; one message says so.
        Type("edit_macro_delay", "250");
        Type("edit_loop_time", "7");
        EXPECT_EQ(boxes, std::vector<std::string>{said});
        EXPECT_EQ(Macros()[1]->actions[0].delay, 250);
        EXPECT_EQ(Macros()[1]->loopCount, 7);
        EXPECT_EQ(StoredMacros()[1].actions[0].delay, 50);
    }
    Type("edit_macro_delay", "260");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(StoredMacros()[1].actions[0].delay, 260);
    EXPECT_EQ(StoredMacros()[1].loopCount, 7);
}

}  // namespace
}  // namespace quillon::test
