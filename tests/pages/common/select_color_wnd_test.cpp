/*
 * Checks the colour picker that CSelectColorWnd::Show opens over a bare page host. Show takes the
 * host and a profile colour by reference and returns whether the user chose a colour. Each test
 * scripts the modal through WhenOpen, which also checks that the host's overlay is up and the host
 * is disabled while the picker runs. After Show returns, the tests check the colour written back
 * and the host's restored state. As the expectations show, profile colours are 0x00BBGGRR and the
 * skin's are 0xFFRRGGBB.
 */
#include "pages/common/select_color_wnd.h"

#include "tests/pages/common/page_host_wnd.h"
#include "tests/pages/common/program_ui_fixture.h"

namespace quillon::pages {
namespace {

using skin::ui::Click;
using skin::ui::Find;

// The host has no layout and no page; it only owns the picker, so its overlay and enabled state
// can be checked around each Show.
class SelectColorWndTest : public test::ProgramUiTest {
  protected:
    void SetUp() override {
        ProgramUiTest::SetUp();
        // With an empty layout the host's skin holds just the overlay container; the empty virtual
        // name and null page register no pump.
        m_pHost = std::make_unique<test::CPageHostWnd>("", "", nullptr);
        ASSERT_TRUE(m_pHost->Open());
    }
    void TearDown() override {
        // The host goes first, while the paint manager still exists; the base TearDown terminates
        // it and drains the queue.
        m_pHost.reset();
        ProgramUiTest::TearDown();
    }

    // Runs `script` inside the picker once it is open.
    void WhenOpen(std::function<void(skin::CWindowWnd&)> script) {
        skin::ui::WhenModal("SelectColorWnd", [this, script](skin::CWindowWnd& picker) {
            // Counts real openings, so a test can tell that the picker ran rather than Show
            // returning without it.
            ++m_opened;
            EXPECT_TRUE(m_pHost->OverlayShown()) << "the overlay covers the window";
            EXPECT_FALSE(m_pHost->IsEnabled()) << "the window takes no input meanwhile";
            script(picker);
        });
    }

    static std::string Field(skin::CWindowWnd& picker, std::string_view name) {
        return Find(picker, name)->GetText();
    }
    static skin::Color Swatch(skin::CWindowWnd& picker) {
        return Find(picker, "current_color_control")->GetBkColor();
    }
    static skin::Color Palette(skin::CWindowWnd& picker) {
        // The palette's selection, read in the skin's 0xFFRRGGBB form.
        return dynamic_cast<skin::CColorPaletteUI*>(Find(picker, "color_Pallet"))->GetSelectColor();
    }
    // Replaces the field's text the way a user does: select all, type.
    static void Retype(skin::CWindowWnd& picker, std::string_view name, std::string_view text) {
        skin::CControlUI* field = Find(picker, name);
        // Ctrl+A selects the whole field so the typed text replaces it; for empty text a Backspace
        // deletes the selection.
        ASSERT_TRUE(skin::ui::PressKey(field, 'A', skin::MK_CONTROL));
        if (text.empty())
            ASSERT_TRUE(skin::ui::PressKey(field, skin::VK_BACK));
        else
            ASSERT_TRUE(skin::ui::TypeText(field, text));
    }

    std::unique_ptr<test::CPageHostWnd> m_pHost;
    int m_opened = 0;
};

TEST_F(SelectColorWndTest, OpensOnTheCallersColourInBothForms) {
    Colour colour = 0x000000FF;  // red, as profiles keep it
    WhenOpen([](skin::CWindowWnd& picker) {
        EXPECT_EQ(Field(picker, "r_edit"), "255");
        EXPECT_EQ(Field(picker, "g_edit"), "0");
        EXPECT_EQ(Field(picker, "b_edit"), "0");
        // Profile red 0x000000FF shows as r 255, and both swatch and palette hold it in skin form
        // as 0xFFFF0000.
        EXPECT_EQ(Swatch(picker), 0xFFFF0000u);
        EXPECT_EQ(Palette(picker), 0xFFFF0000u);
        EXPECT_TRUE(Click(picker, "ok_btn"));
    });
    EXPECT_TRUE(CSelectColorWnd::Show(*m_pHost, colour));
    EXPECT_EQ(m_opened, 1);
    // OK without edits still returns true and writes back the same colour.
    EXPECT_EQ(colour, 0x000000FFu);
    EXPECT_FALSE(m_pHost->OverlayShown());
    EXPECT_TRUE(m_pHost->IsEnabled());
    // Exactly one show and one hide, so the overlay's nesting depth is back at zero.
    EXPECT_EQ(m_pHost->overlayCalls, (std::vector<bool>{true, false}));
}

TEST_F(SelectColorWndTest, OnlyOkHandsTheEditedColourBack) {
    struct Case {
        const char* how;  // a button, or "window" for the window system's close
        bool chosen;
    };
    const Case cases[] = {
        {"ok_btn", true}, {"cancel_btn", false}, {"exit_btn", false}, {"window", false}};
    for (const Case& c : cases) {
        Colour colour = 0x00402010;  // r 0x10, g 0x20, b 0x40
        WhenOpen([&c](skin::CWindowWnd& picker) {
            // Every case sets green to 128 (0x80), so a chosen result differs from the start only
            // in its green byte: 0x00402010 becomes 0x00408010.
            Retype(picker, "g_edit", "128");
            if (std::string_view(c.how) == "window")
                EXPECT_TRUE(skin::ui::CloseWindow(picker));
            else
                EXPECT_TRUE(Click(picker, c.how));
        });
        EXPECT_EQ(CSelectColorWnd::Show(*m_pHost, colour), c.chosen) << c.how;
        EXPECT_EQ(colour, c.chosen ? 0x00408010u : 0x00402010u) << c.how;
        EXPECT_FALSE(m_pHost->OverlayShown()) << c.how << ": the overlay goes on every path";
        EXPECT_TRUE(m_pHost->IsEnabled()) << c.how;
        // Drains what the closed picker left queued before the next case opens a new one.
        skin::ui::PumpPending();
    }
    // One opening per case, the window system's close included.
    EXPECT_EQ(m_opened, 4);
}

// Out-of-range numbers are rewritten to the nearest bound, and an empty field counts as 0 without
// being filled in: r 0, g 255, b 0 gives 0xFF00FF00.
TEST_F(SelectColorWndTest, NumberFieldsClampAndLeaveAnEmptyFieldAlone) {
    Colour colour = 0x00C08040;  // r 0x40, g 0x80, b 0xC0
    WhenOpen([](skin::CWindowWnd& picker) {
        Retype(picker, "r_edit", "-5");
        EXPECT_EQ(Field(picker, "r_edit"), "0");
        Retype(picker, "g_edit", "300");
        EXPECT_EQ(Field(picker, "g_edit"), "255");
        Retype(picker, "b_edit", "");
        EXPECT_EQ(Field(picker, "b_edit"), "") << "an empty field is not rewritten";
        EXPECT_EQ(Swatch(picker), 0xFF00FF00u);
        EXPECT_EQ(Palette(picker), 0xFF00FF00u);
        // Pasted words: 0, and the field says so.
        ASSERT_TRUE(skin::ui::Focus(Find(picker, "b_edit")));
        // TextInput delivers the whole word at once to the focused field, as a paste does; text
        // with no digits becomes 0 and is shown as such.
        skin::ui::TextInput(picker, "blue");
        EXPECT_EQ(Field(picker, "b_edit"), "0");
        Retype(picker, "b_edit", "77");
        EXPECT_TRUE(Click(picker, "ok_btn"));
    });
    ASSERT_TRUE(CSelectColorWnd::Show(*m_pHost, colour));
    // Ends at r 0, g 255, b 77 (0x4D), which is 0x004DFF00 in profile form.
    EXPECT_EQ(colour, 0x004DFF00u);
}

TEST_F(SelectColorWndTest, ThePaletteChangesTheColourWhileDraggedAndWhenLetGo) {
    Colour colour = 0x00FFFFFF;
    skin::Color dragged = 0;
    WhenOpen([&dragged](skin::CWindowWnd& picker) {
        skin::CControlUI* palette = Find(picker, "color_Pallet");
        ASSERT_TRUE(skin::ui::DragPalette(palette, {40, 20}));
        dragged = Palette(picker);
        // The drag must move the selection off the starting white, or the checks below would prove
        // nothing.
        EXPECT_NE(dragged, 0xFFFFFFFFu);
        EXPECT_EQ(Swatch(picker), dragged) << "a drag already picks";
        EXPECT_EQ(Field(picker, "r_edit"), std::to_string(ComponentOf(dragged, Component::kRed)));
        EXPECT_EQ(Field(picker, "g_edit"), std::to_string(ComponentOf(dragged, Component::kGreen)));
        EXPECT_EQ(Field(picker, "b_edit"), std::to_string(ComponentOf(dragged, Component::kBlue)));
        ASSERT_TRUE(skin::ui::DragPalette(palette, {120, 60}));
        // A second drag and then a release; the colour handed back is the palette's last
        // selection.
        ASSERT_TRUE(skin::ui::ReleasePalette(palette));
        dragged = Palette(picker);
        EXPECT_EQ(Swatch(picker), dragged);
        EXPECT_TRUE(Click(picker, "ok_btn"));
    });
    ASSERT_TRUE(CSelectColorWnd::Show(*m_pHost, colour));
    // ToProfileColor turns the skin form back into the 0x00BBGGRR form that Show writes.
    EXPECT_EQ(colour, ToProfileColor(dragged));
}

}  // namespace
}  // namespace quillon::pages
