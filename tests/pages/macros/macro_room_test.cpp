// A macro longer than the mouse's macro memory: the page says how much of
// it the macro takes and warns while it does not fit whole, and Apply says
// which macro goes to the mouse shortened.

#include "data/function_codes.h"
#include "tests/pages/macros/macro_page_fixture.h"

namespace quillon::test {
namespace {

// "a" to the n-th letter, each pressed and released with `delay`.
MacroItem Typed(std::u16string_view folder, std::u16string_view name, int keys,
                std::uint16_t delay) {
    MacroItem item = MakeMacro(folder, name);
    item.actionCount = static_cast<std::uint16_t>(2 * keys);
    for (int i = 0; i < keys; ++i) {
        const auto key = static_cast<std::uint8_t>(4 + i);
        item.actions[2 * i] = MacroAction{0, key, kActionPress, 0, delay, 0, 0, 0};
        item.actions[2 * i + 1] = MacroAction{0, key, kActionRelease, 0, delay, 0, 0, 0};
    }
    return item;
}

class MacroRoomTest : public MacroPageTest {
  protected:
    std::string Room() {
        const skin::CControlUI* line = Control("label_macro_room");
        return line != nullptr ? line->GetText() : "(no label_macro_room)";
    }
    bool Warns() {
        const auto* line = ControlAs<skin::CLabelUI>("label_macro_room");
        return line != nullptr && line->GetTextColor() != 0xFFB0B3BAu;
    }
};

TEST_F(MacroRoomTest, ThePageShowsTheShareOfTheMousesMemoryAndWarnsWhileTheMacroIsCut) {
    Seed({MakeMacroFolder(u"F"), Typed(u"F", u"Long", 20, 2000), Typed(u"F", u"Short", 1, 10)});
    Start();
    EXPECT_EQ(Room(), "");  // no macro chosen

    // a to t with 2000 ms: 240 bytes of 126; the cut falls after J's release.
    ASSERT_TRUE(Select("macro_list", 0));
    EXPECT_EQ(Room(),
              "Too long for the mouse (191% of its macro memory): only the first 20 "
              "actions play");
    EXPECT_TRUE(Warns());
    ASSERT_TRUE(Select("macro_list", 1));
    EXPECT_EQ(Room(), "Uses 4% of the mouse's macro memory");
    EXPECT_FALSE(Warns());

    // Moves inserted by hand take 4 bytes each: the 32nd is too many.
    Name("Moves");
    ASSERT_TRUE(Click("btn_add_macro"));
    for (int i = 0; i < 31; ++i)
        ASSERT_TRUE(Click("btn_insert_move"));
    EXPECT_EQ(Room(), "Uses 99% of the mouse's macro memory");
    EXPECT_FALSE(Warns());
    ASSERT_TRUE(Click("btn_insert_move"));
    EXPECT_EQ(Page().ActionCount(), 32);
    EXPECT_EQ(Room(),
              "Too long for the mouse (102% of its macro memory): only the first 31 "
              "actions play");
    EXPECT_TRUE(Warns());
    ASSERT_TRUE(Click("btn_macro_action_delete"));
    EXPECT_EQ(Room(), "Uses 99% of the mouse's macro memory");
    EXPECT_FALSE(Warns());
}

TEST_F(MacroRoomTest, ApplyNamesTheMacrosThatGoToTheMouseShortened) {
    const MacroItem longMacro = Typed(u"F", u"Long", 20, 2000);
    const MacroItem shortMacro = Typed(u"F", u"Short", 1, 10);
    Seed({MakeMacroFolder(u"F"), longMacro, shortMacro});
    Start();
    ProfileData& active = Profiles().activeProfile();
    for (const auto& [slot, macro] : {std::pair{3, &longMacro}, std::pair{4, &shortMacro}}) {
        CopyMacroToSlot(active.buttons[slot], *macro);
        active.buttons[slot].code = kFunctionSelectMacro;
    }
    auto applyAndWait = [this] {
        ASSERT_TRUE(Click("btn_apply"));
        while (wnd->IsBusy()) {
            sys::ThisThreadQueue().WaitForMessage(sys::kNoDeadline);
            skin::ui::PumpPending();
        }
    };
    Answer("ok_btn");
    applyAndWait();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Too long for the mouse's macro memory: F-Long."), std::string::npos)
        << boxes[0];

    // With only macros that fit, Apply says nothing (an unscripted box fails).
    active.buttons[3].code = kDefaultFunctionTable[3];
    applyAndWait();
    EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
}  // namespace quillon::test
