// The recoil page's bullet editor through the real layout: the bullet count,
// the arrow buttons at their bounds, typed values, protected patterns and
// the plot.

#include <gmock/gmock.h>

#include "platform/skin/headless_backend.h"
#include "platform/skin/recoil_plot.h"
#include "tests/pages/recoil/gun_page_fixture.h"

namespace quillon::test {
namespace {

// Each test here starts the page on folder "A" plus one pattern, then reads back what the page
// shows and what it stored.
class GunEditorTest : public GunPageTest {
  protected:
    // The folder record is seeded first, so the pattern is stored record 1. Row 0 of gun_list is
    // the pattern, since the folder shows in gun_combo instead. Selecting it is what fills the
    // bullet editor.
    void StartOn(const GunItem& pattern) {
        SeedGuns({MakeGunFolder(u"A"), pattern});
        Start();
        ASSERT_TRUE(Select("gun_list", 0));
    }
    // Re-reads the stored records into the member and returns record 1. A reference taken from an
    // earlier call refers to the replaced vector, so each result must be used before the next
    // call.
    const GunItem& Stored() {
        stored = StoredGuns();
        return stored.at(1);
    }
    std::vector<GunItem> stored;
};

// Combo index 4 means a count of 5, one more than the index. Pattern bullets carry delays 10, 20,
// … so bullet 30 has 300. Shrinking the count hides bullet 30 without erasing it, and index 29
// brings it back with 300.
TEST_F(GunEditorTest, TheBulletCountShowsRowsAndKeepsTheHiddenBullets) {
    StartOn(Pattern(u"A", u"P", 30));
    ASSERT_TRUE(Select("zidan_combo", 4));
    EXPECT_EQ(Gun().BulletCount(), 5);
    EXPECT_EQ(VisibleRows(), 5);
    EXPECT_EQ(Stored().bulletCount, 5);
    EXPECT_EQ(Stored().bullets[29].delay, 300);  // hidden, kept
    ASSERT_TRUE(Select("zidan_combo", 29));
    EXPECT_EQ(VisibleRows(), 30);
    EXPECT_EQ(FieldText("edit_zidan_delay_30"), "300");
}

// Bullet 1 sits at x's ceiling, y's floor and delay's floor, and bullet 2 at the opposite bounds.
// Bullet 3 keeps the pattern's x 2, y 4 and delay 30.
TEST_F(GunEditorTest, ArrowButtonsStepTheirFieldWithinItsBounds) {
    GunItem pattern = Pattern(u"A", u"P", 3);
    pattern.bullets[0] = BulletStep{127, -127, 0, 10};
    pattern.bullets[1] = BulletStep{-127, 127, 0, 1270};
    StartOn(pattern);
    struct Case {
        const char* button;
        const char* field;
        const char* shown;
    } cases[] = {
        {"zidan_delay_down_btn_1", "edit_zidan_delay_1", "10"},  // at its floor
        {"zidan_delay_up_btn_1", "edit_zidan_delay_1", "11"},
        {"zidan_delay_up_btn_2", "edit_zidan_delay_2", "1270"},  // at its ceiling
        {"zidan_delay_down_btn_2", "edit_zidan_delay_2", "1269"},
        {"zidan_y_down_btn_1", "edit_zidan_y_1", "-127"},
        {"zidan_y_up_btn_2", "edit_zidan_y_2", "127"},
        {"zidan_y_up_btn_3", "edit_zidan_y_3", "5"},
        {"zidan_x_down_btn_1", "edit_zidan_x_1", "127"},  // x down adds one
        {"zidan_x_up_btn_2", "edit_zidan_x_2", "-127"},
        {"zidan_x_up_btn_3", "edit_zidan_x_3", "1"},
        {"zidan_x_down_btn_3", "edit_zidan_x_3", "2"},
    };
    // The cases run in order on one page, so a row's later clicks start from its earlier ones. For
    // example, x of bullet 3 goes 2, then 1 on up, then 2 on down.
    for (const Case& c : cases) {
        ASSERT_TRUE(Click(c.button)) << c.button;
        EXPECT_EQ(FieldText(c.field), c.shown) << c.button;
    }
    const GunItem& saved = Stored();
    // Only the delay moved (10 to 11), because x up and y down were pressed at their bounds.
    EXPECT_EQ(saved.bullets[0], (BulletStep{127, -127, 0, 11}));
    EXPECT_EQ(saved.bullets[1], (BulletStep{-127, 127, 0, 1269}));
    // The net effect on bullet 3: x went down and back up to 2, y went from 4 to 5, and the delay
    // was untouched.
    EXPECT_EQ(saved.bullets[2], (BulletStep{2, 5, 0, 30}));
}

// Letters are dropped while typing ("4a2" shows 42). Bounds are applied when the field is left: 5
// becomes delay's floor of 10, 300 becomes x's 127, and empty becomes 0.
TEST_F(GunEditorTest, TypedValuesAreFilteredWhileTypingAndBoundedWhenLeft) {
    StartOn(Pattern(u"A", u"P", 2));
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"edit_zidan_x_1", "300", "127"},       {"edit_zidan_y_1", "-999", "-127"},
        {"edit_zidan_y_2", "4a2", "42"},        {"edit_zidan_delay_1", "5", "10"},
        {"edit_zidan_delay_2", "2000", "1270"}, {"edit_zidan_x_2", "", "0"},
    };
    for (const Case& c : cases) {
        TypeField(c.field, c.typed);
        EXPECT_EQ(FieldText(c.field), c.shown) << c.field << " " << c.typed;
    }
    const GunItem& saved = Stored();
    EXPECT_EQ(saved.bullets[0], (BulletStep{127, -127, 0, 10}));
    EXPECT_EQ(saved.bullets[1], (BulletStep{0, 42, 0, 1270}));
}

// A locked pattern stays selected but its bullets are neither shown nor editable. Selecting a
// count, clicking and typing all report failure, and the stored record stays byte-for-byte as
// seeded.
TEST_F(GunEditorTest, AProtectedPatternShowsNoBulletsAndTakesNoChange) {
    GunItem locked = Pattern(u"A", u"P", 4);
    locked.locked = 1;
    StartOn(locked);
    EXPECT_EQ(Gun().CurrentGun(), 1);  // still current: it can be renamed or assigned
    EXPECT_EQ(VisibleRows(), 0);
    EXPECT_EQ(FieldText("edit_zidan_y_2"), "0");  // not its 2
    EXPECT_EQ(Control("zidan_combo")->GetText(), "");
    EXPECT_FALSE(Control("zidan_combo")->IsEnabled());
    EXPECT_FALSE(Select("zidan_combo", 9));
    EXPECT_FALSE(Click("zidan_y_up_btn_2"));  // hidden: nothing to click
    EXPECT_FALSE(skin::ui::TypeText(*wnd, "edit_zidan_x_2", "50"));
    EXPECT_EQ(Stored(), locked);
    auto* plot = ControlAs<skin::CRecoilPlotUI>("zidan_plot");
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(plot->GetSteps().empty());
    // The empty editor says why.
    EXPECT_TRUE(Control("zidan_hint_lbl")->IsVisible());
    EXPECT_THAT(Control("zidan_hint_lbl")->GetDisplayText(), ::testing::HasSubstr("protected"));
}

// With no pattern selected the hint asks for one. Selecting the 3-bullet pattern shows 3 rows and
// hides the hint.
TEST_F(GunEditorTest, TheEmptyEditorSaysWhatToDoUntilAPatternShowsItsBullets) {
    SeedGuns({MakeGunFolder(u"A"), Pattern(u"A", u"P", 3)});
    Start();
    EXPECT_EQ(VisibleRows(), 0);
    EXPECT_TRUE(Control("zidan_hint_lbl")->IsVisible());
    EXPECT_THAT(Control("zidan_hint_lbl")->GetDisplayText(),
                ::testing::HasSubstr("Choose a pattern"));
    ASSERT_TRUE(Select("gun_list", 0));
    EXPECT_EQ(VisibleRows(), 3);
    EXPECT_FALSE(Control("zidan_hint_lbl")->IsVisible());
}

// A count of 0 shows no rows but leaves the combo enabled. Choosing index 1 stores a count of 2
// and shows 2 rows.
TEST_F(GunEditorTest, APatternWithNoBulletsAsksForACount) {
    StartOn(Pattern(u"A", u"P", 0));  // as an import may bring it
    EXPECT_EQ(VisibleRows(), 0);
    EXPECT_TRUE(Control("zidan_combo")->IsEnabled());
    EXPECT_THAT(Control("zidan_hint_lbl")->GetDisplayText(), ::testing::HasSubstr("no bullets"));
    ASSERT_TRUE(Select("zidan_combo", 1));
    EXPECT_EQ(VisibleRows(), 2);
    EXPECT_FALSE(Control("zidan_hint_lbl")->IsVisible());
    EXPECT_EQ(Stored().bulletCount, 2);
}

// While the field keeps the focus, the typed 250 is not stored. The exit command must commit it,
// and pumping pending work lets that commit run before the check.
TEST_F(GunEditorTest, AValueStillBeingTypedIsKeptWhenTheProgramEnds) {
    StartOn(Pattern(u"A", u"P", 3));
    Control("edit_zidan_delay_2")->SetText("");
    // The field keeps the focus: nothing is taken yet.
    ASSERT_TRUE(skin::ui::TypeText(*wnd, "edit_zidan_delay_2", "250"));
    EXPECT_NE(Stored().bullets[1].delay, 250);
    wnd->DispatchMenuCommand("exit");
    skin::ui::PumpPending();
    EXPECT_EQ(Stored().bullets[1].delay, 250);
}

// Each plot step is {x, y, delay} of a shown bullet, and the caption is the sum of the delays:
// 10+20+30 = 60 ms. After x of bullet 1 becomes -9 and the count drops to 2, the caption is 10+20
// = 30 ms.
TEST_F(GunEditorTest, ThePlotFollowsTheShownBulletsAsTheyChange) {
    StartOn(Pattern(u"A", u"P", 3));
    auto* plot = ControlAs<skin::CRecoilPlotUI>("zidan_plot");
    ASSERT_NE(plot, nullptr);
    using Steps = std::vector<skin::PlotStep>;
    EXPECT_EQ(plot->GetSteps(), (Steps{{0, 0, 10}, {1, 2, 20}, {2, 4, 30}}));
    EXPECT_EQ(plot->GetText(), "60 ms");
    TypeField("edit_zidan_x_1", "-9");
    ASSERT_TRUE(Select("zidan_combo", 1));
    EXPECT_EQ(plot->GetSteps(), (Steps{{-9, 0, 10}, {1, 2, 20}}));
    EXPECT_EQ(plot->GetText(), "30 ms");
}

// Flushing, invalidating, then flushing again makes LastPaint a full repaint. Labels are
// cumulative times: shot 5 is 150 and shot 10 is 550. The 780 total appears only as the whole
// caption text "780 ms".
TEST_F(GunEditorTest, EveryFifthDotOfThePlotCarriesItsTime) {
    StartOn(Pattern(u"A", u"P", 12));  // delays 10, 20, ... 120
    skin::HeadlessBackend& screen = skin::DefaultHeadlessBackend();
    screen.Flush();
    wnd->PaintManager().Invalidate();
    screen.Flush();
    const skin::RecordingPainter& painted = screen.LastPaint();
    // After shots 5 and 10: 10+...+50 and 10+...+100 ms; nothing after the others.
    EXPECT_NE(painted.FindText("150"), nullptr);
    EXPECT_NE(painted.FindText("550"), nullptr);
    EXPECT_EQ(painted.FindText("280"), nullptr);  // shot 7
    EXPECT_EQ(painted.FindText("780"), nullptr);
    EXPECT_NE(painted.FindText("780 ms"), nullptr);  // the whole pattern, as the caption
}

}  // namespace
}  // namespace quillon::test
