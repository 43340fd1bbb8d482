// Controls driven through the user action API: what each notifies, what a
// change from code notifies (selections do, setters do not), and what a user
// cannot do (hidden, disabled, covered controls).

#include <gmock/gmock.h>

#include "platform/skin/ui_dump.h"
#include "tests/platform/skin/skin_fixture.h"

namespace quillon::skin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ControlsTest : public SkinTest {
  protected:
    void SetUp() override {
        SkinTest::SetUp();
        Open(w);
    }
    void TearDown() override {
        w.DestroyWindow();
        SkinTest::TearDown();
    }
    TestWnd w{"Gallery", "gallery.xml"};
};

TEST_F(ControlsTest, ClicksReachOnlyWhatAUserCouldClick) {
    EXPECT_TRUE(ui::Click(w, "btn_plain"));
    EXPECT_FALSE(ui::Click(w, "btn_disabled"));
    EXPECT_FALSE(ui::Click(w, "btn_hidden"));
    EXPECT_FALSE(ui::Click(w, "no_such_control"));
    EXPECT_FALSE(ui::Click(w, "list"));  // on a page that is not shown
    w.Get<CControlUI>("overlay")->SetVisible(true);
    EXPECT_FALSE(ui::Click(w, "btn_apply"));  // the overlay lies over it
    w.Get<CControlUI>("overlay")->SetVisible(false);
    EXPECT_TRUE(ui::Click(w, "btn_apply"));
    EXPECT_THAT(w.clicks, ElementsAre("btn_plain", "btn_apply"));
    w.ShowWindow(false);
    EXPECT_FALSE(ui::Click(w, "btn_plain"));  // a hidden window takes no input
}

TEST_F(ControlsTest, OptionGroupsKeepOneSelectedAndCodeNotifiesLikeAUser) {
    auto* a = w.Get<COptionUI>("tab_a");
    auto* b = w.Get<COptionUI>("tab_b");
    auto* c = w.Get<COptionUI>("tab_c");
    ASSERT_TRUE(ui::Click(b));
    c->Selected(true);          // from code
    c->Selected(true);          // again: nothing
    EXPECT_TRUE(ui::Click(c));  // the selected one: a click, no change
    c->Selected(false);         // a group keeps one selected
    a->Selected(true, false);   // silent on request
    EXPECT_THAT(w.Logged("selectchanged"),
                ElementsAre("selectchanged:tab_b", "selectchanged:tab_c"));
    EXPECT_THAT(w.Logged("click"), ElementsAre("click:tab_b", "click:tab_c"));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_FALSE(c->IsSelected());

    auto* check = w.Get<CCheckBoxUI>("check");
    ASSERT_TRUE(ui::Click(check));
    EXPECT_TRUE(check->GetCheck());
    check->SetCheck(false);
    check->SetCheck(false);
    check->SetCheck(true, false);
    EXPECT_THAT(w.Logged("checkclick"), ElementsAre("checkclick:check", "checkclick:check"));
    EXPECT_TRUE(check->GetCheck());
}

TEST_F(ControlsTest, EditFieldsTakeTypedTextWithinTheirRules) {
    struct Case {
        const char* field;
        const char* typed;
        const char* text;
        int changes;
    };
    const Case cases[] = {
        {"edit_name", "abc", "abc", 3},
        {"edit_name", "0123456789xyz", "0123456789", 10},  // maxchar 10
        {"edit_name", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 3},
        {"edit_name",
         "a\x01\xFF"
         "b",
         "ab", 2},                             // control and broken bytes dropped
        {"edit_number", "1a2b3c4", "123", 3},  // digits only, maxchar 3
    };
    for (const Case& c : cases) {
        auto* edit = w.Get<CEditUI>(c.field);
        edit->SetText("");
        w.log.clear();
        ASSERT_TRUE(ui::TypeText(edit, c.typed));
        EXPECT_EQ(edit->GetText(), c.text) << c.typed;
        EXPECT_EQ(w.Logged("textchanged").size(), static_cast<std::size_t>(c.changes)) << c.typed;
    }
    auto* edit = w.Get<CEditUI>("edit_name");
    edit->SetText("hello");
    w.log.clear();
    ui::PressKey(edit, VK_BACK);
    ui::PressKey(edit, VK_HOME);
    ui::PressKey(edit, VK_DELETE);
    ui::PressKey(edit, VK_END, 0);
    ui::PressKey(edit, VK_LEFT, MK_SHIFT);
    ui::TypeText(edit, "p!");
    EXPECT_EQ(edit->GetText(), "elp!");
    ui::PressKey(edit, VK_RETURN);
    EXPECT_THAT(w.Logged("return"), ElementsAre("return:edit_name"));
    EXPECT_EQ(w.Logged("textchanged").size(), 4u);  // back, delete, 'p' over the selection, '!'
    edit->SetText("quiet");
    EXPECT_EQ(w.Logged("textchanged").size(), 4u);  // setters never notify
}

TEST_F(ControlsTest, EditClicksPlaceTheCaretAtTheNearestCharacterAndSelect) {
    auto* edit = w.Get<CEditUI>("edit_name");
    edit->SetText(
        "a\xC3\xA9\xE2\x82\xAC"
        "b");  // a, e-acute, euro, b
    w.Pm().UpdateLayout();
    const FontSpec& font = w.Pm().GetFont(edit->GetFont());
    const int left = edit->GetPos().left + edit->GetTextPadding().left;
    // Client x of the boundary before byte `pos`, as the text is measured.
    auto edge = [&](std::size_t pos) {
        return left + GetBackend().MeasureText(edit->GetText().substr(0, pos), font, 0).cx;
    };
    const int y = edit->GetPos().top + 12;
    struct Case {
        int x;
        std::size_t caret;
    };
    const Case cases[] = {
        {edit->GetPos().left + 1, 0},      // in the padding before the text
        {edge(1) + 1, 1},                  // just past 'a'
        {(edge(3) + edge(6)) / 2 - 1, 3},  // left half of the euro sign
        {(edge(3) + edge(6)) / 2 + 2, 6},  // right half of it
        {edit->GetPos().right - 1, 7},     // past the end
    };
    for (const Case& c : cases) {
        ui::ButtonDown(w, Point{c.x, y});
        ui::ButtonUp(w, Point{c.x, y});
        std::size_t start = 9, end = 9;
        edit->GetSel(start, end);
        EXPECT_EQ(edit->GetCaret(), c.caret) << c.x;
        EXPECT_EQ(start, end) << c.x;
    }
    // Shift+click extends from where the caret was.
    ui::ButtonDown(w, Point{edge(1) + 1, y});
    ui::ButtonUp(w, Point{edge(1) + 1, y});
    ui::ButtonDown(w, Point{edge(6) - 1, y}, MK_SHIFT);
    ui::ButtonUp(w, Point{edge(6) - 1, y}, MK_SHIFT);
    EXPECT_EQ(edit->GetSelText(), "\xC3\xA9\xE2\x82\xAC");
    // A drag selects from the press to the pointer; moving after the release
    // changes nothing.
    ui::ButtonDown(w, Point{edge(7) + 1, y});
    ui::MouseMove(w, Point{edge(3), y});
    ui::ButtonUp(w, Point{edge(3), y});
    ui::MouseMove(w, Point{left, y});
    EXPECT_EQ(edit->GetSelText(),
              "\xE2\x82\xAC"
              "b");
    EXPECT_EQ(edit->GetCaret(), 3u);
    ui::TypeText(edit, "x");
    EXPECT_EQ(edit->GetText(), "a\xC3\xA9x");
}

TEST_F(ControlsTest, FocusMovesWithClicksAndTabsAndReportsBothSides) {
    ASSERT_TRUE(ui::Focus(w, "edit_name"));
    ASSERT_TRUE(ui::Click(w, "btn_apply"));
    // The pointer arrives, then the press takes the focus, then the release clicks.
    EXPECT_THAT(w.log, ElementsAre("setfocus:edit_name", "mouseenter:btn_apply",
                                   "killfocus:edit_name", "setfocus:btn_apply", "click:btn_apply"));
    // Tab order: the focusable, shown, enabled controls in tree order.
    w.Pm().SetFocus(w.Get<CControlUI>("check"));
    ui::KeyDown(w, VK_TAB);
    EXPECT_EQ(w.Pm().GetFocus()->GetName(), "btn_plain");
    ui::KeyDown(w, VK_TAB);  // btn_disabled and btn_hidden are skipped
    EXPECT_EQ(w.Pm().GetFocus()->GetName(), "edit_name");
    ui::KeyDown(w, VK_TAB, MK_SHIFT);
    EXPECT_EQ(w.Pm().GetFocus()->GetName(), "btn_plain");
    // A control that wants Tab keeps the focus and gets the key.
    ASSERT_TRUE(w.Get<CControlUI>("edit_name")->SetAttribute("wanttab", "true"));
    w.Pm().SetFocus(w.Get<CControlUI>("edit_name"));
    ui::KeyDown(w, VK_TAB);
    EXPECT_EQ(w.Pm().GetFocus()->GetName(), "edit_name");
    w.Get<CControlUI>("edit_name")->SetWantTab(false);
    ui::KeyDown(w, VK_TAB);
    EXPECT_EQ(w.Pm().GetFocus()->GetName(), "edit_number");
    w.Pm().SetFocus(w.Get<CControlUI>("btn_plain"));
    // Hiding the focused control takes the focus away.
    w.Get<CControlUI>("btn_plain")->SetVisible(false);
    EXPECT_EQ(w.Pm().GetFocus(), nullptr);
    EXPECT_EQ(w.Logged("killfocus").back(), "killfocus:btn_plain");
}

TEST_F(ControlsTest, HoverReportsEnterAndLeave) {
    ASSERT_TRUE(ui::HoverEnter(w.Get<CControlUI>("btn_plain")));
    ASSERT_TRUE(ui::HoverEnter(w.Get<CControlUI>("btn_apply")));
    ASSERT_TRUE(ui::HoverLeave(w.Get<CControlUI>("btn_apply")));
    EXPECT_FALSE(ui::HoverLeave(w.Get<CControlUI>("btn_apply")));
    EXPECT_THAT(w.log, ElementsAre("mouseenter:btn_plain", "mouseleave:btn_plain",
                                   "mouseenter:btn_apply", "mouseleave:btn_apply"));
}

TEST_F(ControlsTest, SlidersReportDragsAndReleasesNotSetters) {
    auto* slider = w.Get<CSliderUI>("slider");
    ASSERT_TRUE(ui::DragSlider(slider, 60));
    ASSERT_TRUE(ui::DragSlider(slider, 61));  // finer than a pixel
    EXPECT_EQ(slider->GetValue(), 61);
    EXPECT_TRUE(w.Logged("valuechanged").empty());
    ASSERT_TRUE(ui::ReleaseSlider(slider));
    EXPECT_THAT(w.Logged("valuechanged"), ElementsAre("valuechanged:slider"));
    EXPECT_EQ(w.Logged("movevaluechanged").size(), 2u);
    ASSERT_TRUE(ui::SlideTo(slider, 500));  // beyond the range: the maximum
    EXPECT_EQ(slider->GetValue(), 110);
    slider->SetValue(-5);
    EXPECT_EQ(slider->GetValue(), 10);
    EXPECT_EQ(w.Logged("valuechanged").size(), 2u);
    ui::PressKey(slider, VK_RIGHT);
    ui::PressKey(slider, VK_LEFT);
    ui::PressKey(slider, VK_LEFT);  // at the minimum already: no change, no notification
    EXPECT_EQ(slider->GetValue(), 10);
    EXPECT_EQ(w.Logged("valuechanged").size(), 4u);
    // A value travels with the notification.
    w.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == "valuechanged") {
            EXPECT_EQ(static_cast<int>(msg.wParam), slider->GetValue());
        }
    };
    ui::SlideTo(slider, 77);
}

TEST_F(ControlsTest, SlidersAsWideAsIntStepToTheirEnds) {
    TestWnd wide("Wide",
                 "<Window size='200,40'><VerticalLayout><Slider name='s' height='20' "
                 "min='-2147483648' max='2147483647' value='0' step='2000000000'/>"
                 "</VerticalLayout></Window>");
    Open(wide);
    auto* slider = wide.Get<CSliderUI>("s");
    ASSERT_TRUE(ui::ScrollWheel(slider, 3));  // three steps up: past the maximum
    EXPECT_EQ(slider->GetValue(), 2147483647);
    ASSERT_TRUE(ui::PressKey(slider, VK_HOME));
    EXPECT_EQ(slider->GetValue(), -2147483647 - 1);
    ASSERT_TRUE(ui::PressKey(slider, VK_END));
    EXPECT_EQ(slider->GetValue(), 2147483647);
    EXPECT_EQ(wide.Logged("valuechanged").size(), 3u);
    wide.DestroyWindow();
}

TEST_F(ControlsTest, ComboSelectionsNotifyOncePerChange) {
    auto* combo = w.Get<CComboUI>("combo");
    std::vector<std::pair<int, int>> selections;
    w.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == "itemselect")
            selections.emplace_back(static_cast<int>(msg.wParam), msg.lParam);
    };
    ASSERT_TRUE(ui::SelectItem(combo, 2));  // through its drop-down
    EXPECT_EQ(combo->GetDropDown(), nullptr);
    EXPECT_EQ(combo->GetText(), "two");
    EXPECT_TRUE(ui::SelectItem(combo, 2));  // the same item: no change
    EXPECT_TRUE(combo->SelectItem(0));      // from code: notifies like the user
    EXPECT_FALSE(combo->SelectItem(0));
    EXPECT_FALSE(ui::SelectItem(combo, 3));
    EXPECT_EQ(selections, (std::vector<std::pair<int, int>>{{2, -1}, {0, 2}}));
    // Removing the selected item clears the selection; the next selection
    // (even of the same index) notifies again.
    combo->RemoveAt(0);
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_TRUE(combo->SelectItem(0));
    EXPECT_EQ(selections.back(), (std::pair<int, int>{0, -1}));
    EXPECT_EQ(combo->GetText(), "one");
    // Items appended from code are there for the user.
    auto* item = new CListLabelElementUI();
    item->SetText("three");
    item->SetFixedHeight(25);
    ASSERT_TRUE(combo->Add(item));
    ASSERT_TRUE(ui::SelectItem(combo, 2));
    EXPECT_EQ(combo->GetText(), "three");
    // A drop-down left open closes when the user clicks elsewhere.
    ASSERT_TRUE(ui::Click(combo));
    ASSERT_NE(combo->GetDropDown(), nullptr);
    EXPECT_TRUE(ui::DismissPopup(*combo->GetDropDown()));
    ui::PumpPending();
    EXPECT_EQ(combo->GetDropDown(), nullptr);
    EXPECT_EQ(combo->GetCurSel(), 2);
}

TEST_F(ControlsTest, ListsOfCompositeItemsSelectScrollAndSurviveRemoval) {
    ASSERT_TRUE(ui::Click(w, "tab_b"));
    w.Get<CTabLayoutUI>("pages")->SelectItem(1);
    auto* list = w.Get<CListUI>("list");
    CDialogBuilder builder;
    for (int i = 0; i < 10; ++i) {
        auto* item = static_cast<CContainerUI*>(i == 0 ? builder.Create("macrolistitem.xml")
                                                       : builder.Create());
        item->FindSubControl("delay")->SetText(std::to_string(i * 10));
        ASSERT_TRUE(list->Add(item));
    }
    ui::PumpPending();
    // 10 items of 30 px in 100 px: the last one needs scrolling.
    ASSERT_TRUE(ui::SelectItem(list, 9));
    EXPECT_EQ(list->GetCurSel(), 9);
    EXPECT_GT(list->GetScrollPos(), 0);
    list->SelectItem(0);
    EXPECT_EQ(list->GetScrollPos(), 0);
    // A click on a label inside an item selects the item.
    ASSERT_TRUE(ui::Click(static_cast<CContainerUI*>(list->GetItemAt(2))->FindSubControl("key")));
    EXPECT_EQ(list->GetCurSel(), 2);
    ui::PressKey(list, VK_DOWN);
    EXPECT_EQ(list->GetCurSel(), 3);
    EXPECT_THAT(w.Logged("itemselect"), ElementsAre("itemselect:list", "itemselect:list",
                                                    "itemselect:list", "itemselect:list"));
    // A button in an item removes its own item from its click handler.
    w.onClick = [&](TNotifyUI& msg) {
        if (msg.pSender->GetName() == "del_btn")
            list->Remove(msg.pSender->GetParent());
    };
    CControlUI* third = list->GetItemAt(3);
    ASSERT_TRUE(ui::Click(static_cast<CContainerUI*>(third)->FindSubControl("del_btn")));
    EXPECT_EQ(list->GetCount(), 9);
    EXPECT_EQ(list->GetCurSel(), -1);  // the selected item went
    EXPECT_EQ(static_cast<CContainerUI*>(list->GetItemAt(3))->FindSubControl("delay")->GetText(),
              "40");
    ui::PumpPending();  // the removed item is deleted now, after its handler
    list->RemoveAll();
    ui::PumpPending();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetScrollPos(), 0);
}

TEST_F(ControlsTest, TabLayoutsShowOnePage) {
    auto* pages = w.Get<CTabLayoutUI>("pages");
    EXPECT_EQ(pages->GetCurSel(), 0);
    EXPECT_TRUE(w.Get<CControlUI>("page_a")->IsVisible());
    EXPECT_TRUE(pages->SelectItem(2));
    EXPECT_FALSE(pages->SelectItem(2));
    EXPECT_FALSE(pages->SelectItem(3));
    EXPECT_FALSE(w.Get<CControlUI>("page_a")->IsVisible());
    EXPECT_TRUE(w.Get<CControlUI>("stray_btn")->IsVisibleInTree());
    EXPECT_FALSE(w.Get<CControlUI>("edit_name")->IsVisibleInTree());
    EXPECT_THAT(w.Logged("tabselect"), ElementsAre("tabselect:pages"));
}

TEST_F(ControlsTest, PalettePreviewsWhileDraggingAndReportsTheRelease) {
    w.Get<CTabLayoutUI>("pages")->SelectItem(1);
    ui::PumpPending();
    auto* palette = w.Get<CColorPaletteUI>("palette");
    std::vector<Color> colors;
    w.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType.rfind("color", 0) == 0)
            colors.push_back(static_cast<Color>(msg.wParam));
    };
    ASSERT_TRUE(ui::DragPalette(palette, Point{0, 0}));    // hue 0, full saturation
    ASSERT_TRUE(ui::DragPalette(palette, Point{120, 0}));  // hue 120: green
    ASSERT_TRUE(ui::ReleasePalette(palette));
    EXPECT_THAT(w.Logged("colorchanged"),
                ElementsAre("colorchanged:palette", "colorchanged:palette"));
    EXPECT_THAT(w.Logged("colorchangedbuttonup"), ElementsAre("colorchangedbuttonup:palette"));
    EXPECT_THAT(colors, ElementsAre(0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u));
    // The brightness bar keeps the hue.
    const Rect bar = palette->BarRect();
    ASSERT_TRUE(ui::PickColor(palette, Point{0, bar.top - palette->GetPos().top + 2}));
    EXPECT_EQ(palette->GetSelectColor(), 0xFF000000u);
    palette->SetSelectColor(0xFF123456);
    EXPECT_EQ(palette->GetSelectColor(), 0xFF123456u);
    EXPECT_EQ(w.Logged("colorchangedbuttonup").size(), 2u);  // setting from code is silent
}

TEST(ColorConversion, HsvRoundTrips) {
    const struct {
        double h, s, v;
        Color rgb;
    } cases[] = {
        {0, 1, 1, 0xFFFF0000},       {120, 1, 1, 0xFF00FF00}, {240, 1, 1, 0xFF0000FF},
        {60, 1, 1, 0xFFFFFF00},      {0, 0, 1, 0xFFFFFFFF},   {0, 0, 0, 0xFF000000},
        {300, 0.5, 0.5, 0xFF804080}, {360, 1, 1, 0xFFFF0000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HsvToColor(c.h, c.s, c.v), c.rgb) << c.h << "," << c.s << "," << c.v;
        double h = 0, s = 0, v = 0;
        ColorToHsv(c.rgb, h, s, v);
        EXPECT_EQ(HsvToColor(h, s, v), c.rgb);
    }
}

TEST_F(ControlsTest, TextKeysShowTheLanguageTextOrTheQueryAnswer) {
    struct Query : IQueryControlText {
        std::string QueryControlText(std::string_view key, std::string_view) override {
            return key == "asked_text" ? "Answered" : "";
        }
    } query;
    auto* label = w.Get<CLabelUI>("title_label");
    EXPECT_EQ(label->GetDisplayText(), "Title");
    label->SetText("asked_text");
    EXPECT_EQ(label->GetDisplayText(), "asked_text");  // unknown: the key shows
    CResourceManager::GetInstance()->SetTextQueryInterface(&query);
    EXPECT_EQ(label->GetDisplayText(), "Answered");
    CResourceManager::GetInstance()->SetTextQueryInterface(nullptr);
    label->SetTextKey(false);
    EXPECT_EQ(label->GetDisplayText(), "asked_text");
}

TEST_F(ControlsTest, ChangesRepaintOnlyTheirRectangles) {
    Headless().Flush();
    HeadlessWindow* native = Headless().Find(&w);
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->invalid.Empty());
    auto* status = w.Get<CLabelUI>("status");
    status->SetText("Saved");
    EXPECT_EQ(native->invalid, status->GetPos());
    Headless().Flush();
    const RecordingPainter::Op* op = Headless().LastPaint().FindText("Saved");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(Headless().LastPaint().FindText("Apply"), nullptr);  // outside the dirty area
    // A hot button paints with its hot colour (from <Default>).
    ASSERT_TRUE(ui::HoverEnter(w.Get<CControlUI>("btn_plain")));
    Headless().Flush();
    bool hotFill = false;
    for (const auto& o : Headless().LastPaint().Ops()) {
        hotFill |= o.kind == "fill" && o.color == 0xFFDDEEFF &&
                   o.rect == w.Get<CControlUI>("btn_plain")->GetPos();
    }
    EXPECT_TRUE(hotFill);
    // A layout change moves what follows and repaints it.
    w.Get<CControlUI>("caption_row")->SetFixedHeight(40);
    ui::PumpPending();
    EXPECT_EQ(w.Get<CControlUI>("btn_apply")->GetPos().top,
              w.Get<CControlUI>("status")->GetPos().top);
    EXPECT_FALSE(native->invalid.Empty());
    // What changed while the window was hidden shows when it comes back.
    w.ShowWindow(false);
    Headless().Flush();
    status->SetText("Hidden change");
    Headless().Flush();
    w.ShowWindow(true);
    Headless().Flush();
    EXPECT_NE(Headless().LastPaint().FindText("Hidden change"), nullptr);
}

TEST_F(ControlsTest, ToolTipsShowWhenThePointerRestsAndGoWithAMoveOrAPress) {
    auto centre = [&](std::string_view name) {
        const Rect r = w.Get<CControlUI>(name)->GetPos();
        return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    const Point plain = centre("btn_plain");
    const unsigned delay = CPaintManagerUI::kToolTipDelayMs;

    ui::MouseMove(w, plain);
    ui::PumpFor(delay - 1);
    EXPECT_EQ(w.Pm().GetShownToolTip(), "");
    ui::MouseMove(w, Point{plain.x + 1, plain.y});  // still moving: the wait starts again
    ui::PumpFor(delay - 1);
    EXPECT_EQ(w.Pm().GetShownToolTip(), "");
    ui::PumpFor(1);
    EXPECT_EQ(w.Pm().GetShownToolTip(), "A plain button");  // not a language key: as written
    EXPECT_THAT(DescribeWindows(), ::testing::HasSubstr("\"tooltip\":\"A plain button\""));
    Headless().Flush();
    const RecordingPainter::Op* tip = Headless().LastPaint().FindText("A plain button");
    ASSERT_NE(tip, nullptr);
    EXPECT_GT(tip->rect.top, plain.y);  // below the pointer, inside the window
    EXPECT_LE(tip->rect.right, w.Pm().GetClientSize().cx);

    // A press takes it away, and its area is painted again without it.
    ui::ButtonDown(w, plain);
    ui::ButtonUp(w, plain);
    EXPECT_EQ(w.Pm().GetShownToolTip(), "");
    Headless().Flush();
    EXPECT_EQ(Headless().LastPaint().FindText("A plain button"), nullptr);

    // A language key shows its text; a move to another control takes it away.
    ui::MouseMove(w, centre("check"));
    ui::PumpFor(delay);
    EXPECT_EQ(w.Pm().GetShownToolTip(), "Title");
    ui::MouseMove(w, centre("tab_a"));
    EXPECT_EQ(w.Pm().GetShownToolTip(), "");
    ui::PumpFor(delay);
    EXPECT_EQ(w.Pm().GetShownToolTip(), "");  // tab_a has none

    // Leaving, a key or hiding the window before or after the delay: nothing stays.
    ui::MouseMove(w, plain);
    ui::PumpFor(delay / 2);
    ui::MouseLeave(w);
    ui::PumpFor(delay);
    EXPECT_EQ(w.Pm().GetShownToolTip(), "");
    ui::MouseMove(w, plain);
    ui::PumpFor(delay);
    ASSERT_EQ(w.Pm().GetShownToolTip(), "A plain button");
    ui::KeyDown(w, 'A');
    EXPECT_EQ(w.Pm().GetShownToolTip(), "");
    ui::MouseMove(w, centre("check"));
    ui::PumpFor(delay);
    ASSERT_EQ(w.Pm().GetShownToolTip(), "Title");
    w.ShowWindow(false);
    EXPECT_EQ(w.Pm().GetShownToolTip(), "");
}

}  // namespace
}  // namespace quillon::skin::test
