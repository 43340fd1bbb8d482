// The UI dump through the headless backend: windows, their named controls,
// an open drop-down and a menu, as a check from outside reads them.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "skin_fixture.h"

namespace quillon::skin::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Gives each test its own HeadlessBackend, which writes ui.json into a fresh temporary directory
// and is installed as the backend for the test's windows.
class UiDumpTest : public SkinTest {
  protected:
    void SetUp() override {
        SkinTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep runs and tests from sharing a file; remove_all
        // clears anything left by an earlier run with the same name.
        m_dir = fs::temp_directory_path() /
                ("quillon-ui-dump-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_backend = std::make_unique<HeadlessBackend>(m_dir / "ui.json");
        SetBackend(m_backend.get());
    }
    void TearDown() override {
        SkinTest::TearDown();  // every window goes while the backend lives
        // Unset before the reset so no pointer to the freed backend stays installed.
        SetBackend(nullptr);
        m_backend.reset();
        fs::remove_all(m_dir);
    }

    // What the message loop does before it waits: the pending work, then painting.
    void Settle() {
        ui::PumpPending();
        // Flush paints and, when the screen changed, writes the dump file.
        m_backend->Flush();
    }
    // Reads the whole file and parses it; a missing file is an EXPECT failure rather than an
    // ASSERT because a helper that returns a value cannot use ASSERT.
    Json Dump() const {
        std::ifstream in(m_dir / "ui.json");
        EXPECT_TRUE(in.good()) << "no dump";
        std::stringstream text;
        text << in.rdbuf();
        return Json::parse(text.str());
    }
    // Returns the first window of the class. With no match it records a failure and returns a
    // static empty object, which outlives the call as the returned reference needs. Control
    // returns by value and so can give a temporary.
    static const Json& Window(const Json& dump, std::string_view cls) {
        for (const Json& w : dump["windows"]) {
            if (w["class"] == cls)
                return w;
        }
        ADD_FAILURE() << "no window " << cls;
        static const Json none = Json::object();
        return none;
    }
    static Json Control(const Json& window, std::string_view name) {
        for (const Json& c : window["controls"]) {
            if (c["name"] == name)
                return c;
        }
        ADD_FAILURE() << "no control " << name;
        return Json::object();
    }
    // The control's rectangle as the dump gives it.
    static Rect RectOf(const Json& j) {
        const int x = j["x"], y = j["y"], w = j["w"], h = j["h"];
        return Rect{x, y, x + w, y + h};
    }

    fs::path m_dir;
    std::unique_ptr<HeadlessBackend> m_backend;
};

TEST_F(UiDumpTest, WindowsAndTheirNamedControlsInScreenPixels) {
    TestWnd w("GalleryWnd", "gallery.xml");
    Open(w, 0, 100, 50);
    w.SetWindowText("Gallery");
    w.Get<CEditUI>("edit_name")->SetPasswordMode(true);
    w.Get<CEditUI>("edit_name")->SetText("abc");
    Settle();

    const Json dump = Dump();
    ASSERT_EQ(dump["windows"].size(), 1u);
    const Json& win = dump["windows"][0];
    EXPECT_EQ(win["class"], "GalleryWnd");
    EXPECT_EQ(win["title"], "Gallery");
    // Opened at (100, 50) and sized by the layout to 600 by 400, so right 700 and bottom 450.
    EXPECT_EQ(RectOf(win), (Rect{100, 50, 700, 450}));
    EXPECT_EQ(win["visible"], true);

    // Named controls only, in tree order; a combo box's items are not controls.
    std::vector<std::string> names;
    for (const Json& c : win["controls"])
        names.push_back(c["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "caption_row", "title_label", "min_btn",   "exit_btn",  "tab_a",
                         "tab_b",       "tab_c",       "check",     "btn_plain", "btn_disabled",
                         "btn_hidden",  "pages",       "page_a",    "edit_name", "edit_number",
                         "slider",      "combo",       "page_btn",  "page_b",    "list",
                         "palette",     "page_c",      "stray_btn", "btn_apply", "status",
                         "overlay"}));

    // The caption row: the layout's inset of 4 from the window's place.
    EXPECT_EQ(RectOf(Control(win, "caption_row")), (Rect{104, 54, 696, 84}));
    // Every dumped control is its layout position moved by the window's origin, so the dump is in
    // screen pixels.
    for (const Json& c : win["controls"]) {
        SCOPED_TRACE(c["name"].get<std::string>());
        CControlUI* control = ui::Find(w, c["name"].get<std::string>());
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(RectOf(c), OffsetRect(control->GetPos(), 100, 50));
    }

    // A null selected or value stands for a control that reports neither, as a button or a label
    // does.
    struct Expect {
        const char* name;
        const char* kind;
        bool visible;
        bool enabled;
        const char* text;
        Json selected;
        Json value;
    };
    // Where a text key is used the text comes from the language loaded in SetUp, as with "Title"
    // and "Apply"; the password field shows "***" for "abc".
    const Expect expected[] = {
        {"title_label", "Label", true, true, "Title", nullptr, nullptr},  // from its text key
        {"btn_plain", "Button", true, true, "plain", nullptr, nullptr},
        {"btn_disabled", "Button", true, false, "off", nullptr, nullptr},
        {"btn_hidden", "Button", false, true, "hidden", nullptr, nullptr},
        {"btn_apply", "Button", true, true, "Apply", nullptr, nullptr},
        {"tab_a", "Option", true, true, "A", true, nullptr},
        {"tab_b", "Option", true, true, "B", false, nullptr},
        {"check", "CheckBox", true, true, "check", false, nullptr},
        {"edit_name", "Edit", true, true, "***", nullptr, nullptr},
        {"slider", "Slider", true, true, "", nullptr, 20},
        {"combo", "Combo", true, true, "", nullptr, nullptr},
        {"page_b", "VerticalLayout", false, true, "", nullptr, nullptr},  // another tab
        {"stray_btn", "Button", false, true, "stray", nullptr, nullptr},
        {"overlay", "Container", false, true, "", nullptr, nullptr},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        const Json c = Control(win, e.name);
        EXPECT_EQ(c["kind"], e.kind);
        EXPECT_EQ(c["visible"], e.visible);
        EXPECT_EQ(c["enabled"], e.enabled);
        EXPECT_EQ(c["text"], e.text);
        EXPECT_EQ(c["selected"], e.selected);
        EXPECT_EQ(c["value"], e.value);
    }
    const Json slider = Control(win, "slider");
    EXPECT_EQ(slider["min"], 10);
    EXPECT_EQ(slider["max"], 110);
    const Json combo = Control(win, "combo");
    ASSERT_EQ(combo["items"].size(), 3u);
    EXPECT_EQ(combo["items"][2], (Json{{"text", "two"}, {"selected", false}}));  // closed: no place

    // What the user changes shows in the next dump.
    ASSERT_TRUE(ui::Click(w, "check"));
    w.Get<CSliderUI>("slider")->SetValue(70);
    Settle();
    const Json after = Window(Dump(), "GalleryWnd");
    EXPECT_EQ(Control(after, "check")["selected"], true);
    EXPECT_EQ(Control(after, "slider")["value"], 70);
}

TEST_F(UiDumpTest, AListGivesPlacesToTheItemsInItsView) {
    TestWnd w("GalleryWnd", "gallery.xml");
    Open(w);
    auto* list = w.Get<CListUI>("list");
    // Ten items 30 high, more than the list's 100 pixels can show.
    for (int i = 0; i < 10; ++i) {
        auto* item = new CListLabelElementUI();
        item->SetText("item " + std::to_string(i));
        item->SetFixedHeight(30);
        list->Add(item);
    }
    list->SelectItem(1, false, false);
    // The list sits on the second page, which is hidden until this tab is chosen, as page_b was in
    // the first test.
    w.Get<CTabLayoutUI>("pages")->SelectItem(1);
    Settle();

    const Json c = Control(Window(Dump(), "GalleryWnd"), "list");
    EXPECT_EQ(c["kind"], "List");
    EXPECT_EQ(c["visible"], true);
    ASSERT_EQ(c["items"].size(), 10u);
    const Rect listRect = RectOf(c);
    EXPECT_EQ(c["items"][1]["text"], "item 1");
    EXPECT_EQ(c["items"][1]["selected"], true);
    EXPECT_EQ(c["items"][0]["selected"], false);
    int placed = 0;
    // Only items in view carry x, y, w and h; each placed item must lie inside the list's
    // rectangle, so an item only partly in view is given just the part inside.
    for (const Json& item : c["items"]) {
        if (!item.contains("x"))
            continue;
        ++placed;
        const Rect r = RectOf(item);
        EXPECT_EQ(IntersectRect(r, listRect), r) << item.dump();
    }
    // A list 100 high shows three and a bit of items 30 high.
    EXPECT_EQ(placed, 4);
    EXPECT_TRUE(c["items"][0].contains("x"));
    EXPECT_FALSE(c["items"][9].contains("x"));
}

TEST_F(UiDumpTest, AnOpenDropDownIsAWindowAndPlacesTheComboItems) {
    TestWnd w("GalleryWnd", "gallery.xml");
    Open(w, 0, 100, 50);
    auto* combo = w.Get<CComboUI>("combo");
    // Selecting index 1 before opening shows its text, "one", in the box and marks that item.
    combo->SelectItem(1, false, false);
    ASSERT_TRUE(ui::Click(combo));
    Settle();
    ASSERT_NE(combo->GetDropDown(), nullptr);

    Json dump = Dump();
    ASSERT_EQ(dump["windows"].size(), 2u);
    const Json& drop = Window(dump, "ComboWnd");
    EXPECT_EQ(drop["visible"], true);
    // The combo's position moved by the window origin is its screen box; the drop-down opens at
    // the box's left edge, just under its bottom.
    const Rect box = OffsetRect(combo->GetPos(), 100, 50);
    const Rect dropRect = RectOf(drop);
    EXPECT_EQ(dropRect.left, box.left);
    EXPECT_EQ(dropRect.top, box.bottom);

    const Json c = Control(Window(dump, "GalleryWnd"), "combo");
    EXPECT_EQ(c["text"], "one");
    ASSERT_EQ(c["items"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Json& item = c["items"][i];
        EXPECT_EQ(item["selected"], i == 1);
        ASSERT_TRUE(item.contains("x"));
        const Rect r = RectOf(item);
        EXPECT_EQ(r.Height(), 25);
        // Items follow 25 apart after one pixel of border, so item 2 starts 51 below the
        // drop-down's top.
        EXPECT_EQ(r.top, dropRect.top + 1 + 25 * i);  // below the list's border
        EXPECT_EQ(IntersectRect(r, dropRect), r);
    }

    // Choosing closes the drop-down: one window again, the choice shown.
    ASSERT_TRUE(ui::SelectItem(combo, 2));
    Settle();
    dump = Dump();
    ASSERT_EQ(dump["windows"].size(), 1u);
    const Json closed = Control(dump["windows"][0], "combo");
    EXPECT_EQ(closed["text"], "two");
    EXPECT_FALSE(closed["items"][2].contains("x"));
}

TEST_F(UiDumpTest, AMenuIsAWindowWithItsItems) {
    TestWnd w("GalleryWnd", "gallery.xml");
    Open(w);
    // Marks the item named EXIT as checked, which the dump reports as selected true.
    MenuCheckInfo checks{{"EXIT", true}};
    CMenuWnd menu;
    // Shown at (300, 200) and owned by the gallery's paint manager; the dump gives the menu that
    // point as its x and y.
    menu.Init(nullptr, "menu.xml", Point{300, 200}, &w.Pm(), &checks);
    Settle();

    const Json dump = Dump();
    ASSERT_EQ(dump["windows"].size(), 2u);
    const Json& m = Window(dump, "MenuWnd");
    EXPECT_EQ(m["visible"], true);
    EXPECT_EQ(m["x"], 300);
    EXPECT_EQ(m["y"], 200);
    const Json configuration = Control(m, "configuration");
    EXPECT_EQ(configuration["kind"], "MenuElement");
    EXPECT_EQ(configuration["text"], "Configuration");
    EXPECT_EQ(configuration["selected"], nullptr);  // not a checkable item
    EXPECT_EQ(configuration["visible"], true);
    EXPECT_EQ(Control(m, "EXIT")["selected"], true);
    const Rect item = RectOf(configuration);
    EXPECT_FALSE(item.Empty());
    EXPECT_EQ(IntersectRect(item, RectOf(m)), item);  // inside the menu, on the screen
}

TEST_F(UiDumpTest, TheFileIsReplacedWholeWhenTheScreenChanges) {
    TestWnd w("GalleryWnd", "gallery.xml");
    Open(w);
    Settle();
    const fs::path file = m_dir / "ui.json";
    ASSERT_TRUE(fs::exists(file));

    // Nothing painted, nothing changed: left alone.
    fs::remove(file);
    m_backend->Flush();
    EXPECT_FALSE(fs::exists(file));

    // A hidden window repaints nothing, but the dump must say so.
    w.ShowWindow(false);
    Settle();
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(Dump()["windows"][0]["visible"], false);
    EXPECT_EQ(Control(Dump()["windows"][0], "btn_plain")["visible"], false);

    // A repaint writes it even when the dump reads the same.
    fs::remove(file);
    w.ShowWindow(true);
    Settle();
    // Showing the window already wrote the file, so after this removal only the invalidated paint
    // can bring it back.
    fs::remove(file);
    w.Pm().Invalidate();
    Settle();
    EXPECT_TRUE(fs::exists(file));
    // Written whole: no temporary file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator{}), 1);
}

TEST_F(UiDumpTest, AnUnwritableFileLeavesTheProgramRunning) {
    // Unset first so the test's own backend is not in use while this one, whose directory does not
    // exist, takes over.
    SetBackend(nullptr);
    HeadlessBackend nowhere(m_dir / "missing" / "ui.json");
    SetBackend(&nowhere);
    {
        TestWnd w("GalleryWnd", "gallery.xml");
        Open(w);
        nowhere.Flush();
        EXPECT_EQ(w.IsVisible(), true);
        // The window was painted once even though the dump could not be written.
        EXPECT_EQ(nowhere.Find(&w)->paints, 1);
        w.DestroyWindow();
        ui::PumpPending();
    }
    // Writing does not create the missing directory.
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
    // Restored so that TearDown unsets and frees the test's own backend as usual.
    SetBackend(m_backend.get());
}

}  // namespace
}  // namespace quillon::skin::test
