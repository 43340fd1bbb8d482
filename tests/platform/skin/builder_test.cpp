// Building control trees from layouts: every kind, attributes, <Window>
// settings, fonts and defaults, includes, the control hook, and layouts that
// are broken in every way a file can be.

#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/platform/skin/skin_fixture.h"

namespace quillon::skin::test {
namespace {

// Debug traces go to a file this test reads (set before the first trace).
const std::string& TraceFile() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() /
                         ("skin_trace_" + std::to_string(::getpid()) + ".log"))
                            .string();
        ::setenv("QUILLON_DEBUG", p.c_str(), 1);
        return p;
    }();
    return path;
}
const bool kTraceReady = !TraceFile().empty();

std::string ReadTrace() {
    std::ifstream in(TraceFile());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using BuilderTest = SkinTest;

TEST_F(BuilderTest, EveryKindIsBuiltFromItsTag) {
    TestWnd w("Gallery", "gallery.xml");
    Open(w);
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {
        {"title_label", "LabelUI"},     {"min_btn", "ButtonUI"},
        {"tab_a", "OptionUI"},          {"check", "CheckBoxUI"},
        {"edit_name", "EditUI"},        {"slider", "SliderUI"},
        {"combo", "ComboUI"},           {"list", "ListUI"},
        {"palette", "ColorPaletteUI"},  {"pages", "TabLayoutUI"},
        {"page_a", "VerticalLayoutUI"}, {"caption_row", "HorizontalLayoutUI"},
        {"overlay", "ContainerUI"},
    };
    for (const auto& c : cases) {
        CControlUI* control = w.Pm().FindControl(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->GetClass(), c.kind) << c.name;
    }
    auto* combo = w.Get<CComboUI>("combo");
    ASSERT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->GetItemAt(1)->GetClass(), "ListLabelElementUI");
}

TEST_F(BuilderTest, AttributesReachTheControls) {
    TestWnd w("Gallery", "gallery.xml");
    Open(w);
    EXPECT_EQ(w.GetWindowRect().Width(), 600);  // <Window size>
    EXPECT_EQ(w.GetWindowRect().Height(), 400);
    EXPECT_EQ(w.Pm().GetCaptionRect(), (Rect{0, 0, 0, 30}));
    EXPECT_EQ(w.Pm().GetRoundCorner(), (Size{4, 4}));
    EXPECT_EQ(Headless().Find(&w)->roundCorner, (Size{4, 4}));
    EXPECT_EQ(w.Pm().GetFont(1).size, 16);
    EXPECT_TRUE(w.Pm().GetFont(1).bold);
    EXPECT_EQ(w.Pm().GetFont(99).size, 12);  // unknown id: the default font

    EXPECT_EQ(w.Get<CButtonUI>("btn_plain")->GetFixedHeight(), 24);  // <Default name="Button">
    EXPECT_EQ(w.Get<CLabelUI>("title_label")->GetFont(), 1);
    EXPECT_TRUE(w.Get<CLabelUI>("title_label")->IsTextKey());
    EXPECT_EQ(w.Get<CLabelUI>("title_label")->GetDisplayText(), "Title");
    EXPECT_FALSE(w.Get<CButtonUI>("btn_disabled")->IsEnabled());
    EXPECT_FALSE(w.Get<CButtonUI>("btn_hidden")->IsVisible());
    EXPECT_EQ(w.Get<COptionUI>("tab_b")->GetGroup(), "tabs");
    EXPECT_TRUE(w.Get<COptionUI>("tab_a")->IsSelected());
    auto* slider = w.Get<CSliderUI>("slider");
    EXPECT_EQ(slider->GetMinValue(), 10);
    EXPECT_EQ(slider->GetMaxValue(), 110);
    EXPECT_EQ(slider->GetValue(), 20);
    EXPECT_EQ(w.Get<CEditUI>("edit_name")->GetMaxChar(), 10);
    EXPECT_EQ(w.Get<CControlUI>("overlay")->GetBkColor(), 0x80000000u);
    // The virtual window is inherited from the page container.
    EXPECT_EQ(w.Get<CEditUI>("edit_name")->GetVirtualWnd(), "PageA");
    EXPECT_EQ(w.Get<CButtonUI>("btn_apply")->GetVirtualWnd(), "");
    // Laid out: the caption row spans the width inside the inset.
    EXPECT_EQ(w.Get<CControlUI>("caption_row")->GetPos(), (Rect{4, 4, 596, 34}));
    EXPECT_EQ(w.Get<CControlUI>("exit_btn")->GetPos(), (Rect{566, 4, 596, 28}));  // 24 high
}

TEST_F(BuilderTest, ValueParsers) {
    const struct {
        const char* text;
        bool ok;
        Color color;
    } colors[] = {
        {"#FF112233", true, 0xFF112233},
        {"#112233", true, 0xFF112233},
        {"0x80FFFFFF", true, 0x80FFFFFF},
        {"FF112233", false, 0},
        {"#GG000000", false, 0},
        {"#1234567890", false, 0},
        {"", false, 0},
    };
    for (const auto& c : colors) {
        Color out = 0;
        EXPECT_EQ(ParseColor(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.color) << c.text;
        }
    }
    Rect r;
    EXPECT_TRUE(ParseRect(" 1, -2,3 ,4", r));
    EXPECT_EQ(r, (Rect{1, -2, 3, 4}));
    for (const char* bad :
         {"1,2,3", "1,2,3,4,5", "a,b,c,d", "", "1,,3,4", "99999999999,0,0,0", "0,0,70000,0"}) {
        EXPECT_FALSE(ParseRect(bad, r)) << bad;
    }
    ImageDraw image;
    ASSERT_TRUE(ParseImage(
        "file='a.png' source='0,0,10,10' dest='1,2,3,4' corner='2,2,2,2' fade='128'", image));
    EXPECT_EQ(image.file, "a.png");
    EXPECT_EQ(image.source, (Rect{0, 0, 10, 10}));
    EXPECT_EQ(image.dest, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(image.corner, (Rect{2, 2, 2, 2}));
    EXPECT_EQ(image.fade, 128);
    ASSERT_TRUE(ParseImage("res='b.png'", image));
    EXPECT_EQ(image.file, "b.png");
    ASSERT_TRUE(ParseImage("plain.png", image));
    EXPECT_EQ(image.file, "plain.png");
    for (const char* bad :
         {"file='a.png' fade='300'", "file='a.png", "source='0,0,1,1'", "file='x' what='1'", ""}) {
        EXPECT_FALSE(ParseImage(bad, image)) << bad;
    }
}

TEST_F(BuilderTest, BrokenLayoutsNeverCrashAndAreReported) {
    const struct {
        const char* xml;
        bool builds;
        const char* trace;  // expected in the debug output
    } cases[] = {
        {"<Window><VerticalLayout><Bogus name='x'/><Button name='b'/></VerticalLayout></Window>",
         true, "unknown control <Bogus>"},
        {"<VerticalLayout><Button name='b' frobnicate='1'/></VerticalLayout>", true,
         "ignores frobnicate=\"1\""},
        {"<VerticalLayout><Button width='wide' bkcolor='red' visible='maybe'/></VerticalLayout>",
         true, "ignores width=\"wide\""},
        // Lengths beyond any screen would overflow the layout's sums.
        {"<VerticalLayout><Button height='2147483647'/></VerticalLayout>", true,
         "ignores height=\"2147483647\""},
        {"<Window size='70000,400'><Button/></Window>", true,
         "unknown <Window> attribute size=\"70000,400\""},
        {"<Window size='x'><Button/></Window>", true, "unknown <Window> attribute size=\"x\""},
        {"<Label><Button name='inner'/></Label>", true, "<Label> holds no controls"},
        {"<Window><VerticalLayout><Button></VerticalLayout></Window>", false, "mismatch"},
        {"<Window><Font id='1'/></Window>", false, "<Window> without a control"},
        {"", false, "no layout given"},
        {"<", false, ""},
        {"not xml at all", false, "cannot read"},
        {"<Bogus/>", false, "unknown control <Bogus>"},
        {"<List><Button name='not_an_item'/></List>", true, "<List> refuses <Button>"},
    };
    for (const auto& c : cases) {
        CDialogBuilder builder;
        std::unique_ptr<CControlUI> root(builder.Create(c.xml));
        EXPECT_EQ(root != nullptr, c.builds) << c.xml << ": " << builder.GetLastError();
        if (!c.builds) {
            EXPECT_FALSE(builder.GetLastError().empty()) << c.xml;
        }
        EXPECT_THAT(ReadTrace() + builder.GetLastError(), ::testing::HasSubstr(c.trace)) << c.xml;
    }
    // What could be built of a partly broken layout is there.
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root(
        builder.Create("<VerticalLayout><Bogus><Button name='lost'/></Bogus><Button "
                       "name='kept'/></VerticalLayout>"));
    ASSERT_NE(root, nullptr);
    auto* layout = static_cast<CContainerUI*>(root.get());
    EXPECT_EQ(layout->GetCount(), 1);
    EXPECT_EQ(layout->FindSubControl("kept")->GetName(), "kept");
    EXPECT_EQ(layout->FindSubControl("lost"), nullptr);
}

TEST_F(BuilderTest, DeepAndSelfIncludingLayoutsStop) {
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<VerticalLayout>";
    for (int i = 0; i < 1000; ++i)
        deep += "</VerticalLayout>";
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root(builder.Create(deep));
    EXPECT_NE(root, nullptr);
    EXPECT_THAT(ReadTrace(), ::testing::HasSubstr("layout deeper than"));

    // include_host.xml includes a part and itself.
    std::unique_ptr<CControlUI> host(builder.Create("include_host.xml"));
    ASSERT_NE(host, nullptr);
    auto* layout = static_cast<CContainerUI*>(host.get());
    ASSERT_GE(layout->GetCount(), 1);
    EXPECT_EQ(layout->GetItemAt(0)->GetName(), "part");
    EXPECT_NE(layout->FindSubControl("part_btn"), nullptr);
}

class ColorSwatchUI : public CControlUI {
  public:
    std::string_view GetClass() const override { return "ColorSwatchUI"; }
};

class HookWnd : public TestWnd {
  public:
    using TestWnd::TestWnd;
    CControlUI* CreateControl(std::string_view tag) override {
        if (tag == "Button")
            ++buttons;
        return tag == "ColorSwatch" ? new ColorSwatchUI() : nullptr;
    }
    int buttons = 0;
};

TEST_F(BuilderTest, WindowsMakeTheirOwnKindsAndListItemsComeFromTheirLayout) {
    HookWnd w("Hook",
              "<Window size='100,100'><VerticalLayout><ColorSwatch name='swatch'/>"
              "<Button name='b'/><List name='list'/></VerticalLayout></Window>");
    Open(w);
    EXPECT_EQ(w.Pm().FindControl("swatch")->GetClass(), "ColorSwatchUI");
    EXPECT_EQ(w.buttons, 1);  // asked first, then the library's own kind

    // One builder, many items: the layout is read once.
    auto* list = w.Get<CListUI>("list");
    CDialogBuilder builder;
    for (int i = 0; i < 3; ++i) {
        CControlUI* item = i == 0 ? builder.Create("macrolistitem.xml") : builder.Create();
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(list->Add(item));
        static_cast<CContainerUI*>(item)->FindSubControl("delay")->SetText(std::to_string(i));
    }
    EXPECT_EQ(list->GetCount(), 3);
    auto* second = static_cast<CContainerUI*>(list->GetItemAt(1));
    EXPECT_EQ(second->FindSubControl("delay")->GetText(), "1");
    EXPECT_EQ(second->GetFixedHeight(), 30);
    EXPECT_TRUE(second->FindSubControl("key")->IsTextKey());
}

TEST_F(BuilderTest, SharedResourcesServeEveryWindow) {
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadResource(
        "<Window><Font id='7' size='21' shared='true'/>"
        "<Default name='Edit' value='maxchar=&quot;4&quot;' shared='true'/><Control/></Window>"));
    TestWnd w("Shared",
              "<Window size='100,100'><VerticalLayout><Edit name='e'/><Label name='l' font='7'/>"
              "</VerticalLayout></Window>");
    Open(w);
    EXPECT_EQ(w.Get<CEditUI>("e")->GetMaxChar(), 4);
    EXPECT_EQ(w.Pm().GetFont(7).size, 21);
    EXPECT_FALSE(CResourceManager::GetInstance()->LoadResource("missing_layout.xml"));
}

}  // namespace
}  // namespace quillon::skin::test
