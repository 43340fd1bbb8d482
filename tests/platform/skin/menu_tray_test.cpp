// Pop-up menus (placement, message 1027 and its record) and the tray icon
// (message 1025).

#include <gmock/gmock.h>

#include <memory>

#include "tests/platform/skin/skin_fixture.h"

namespace quillon::skin::test {
namespace {

using ::testing::ElementsAre;

class MenuTrayTest : public SkinTest {
  protected:
    void SetUp() override {
        SkinTest::SetUp();
        Open(main);
        main.onMessage = [this](std::uint32_t msg, WPARAM wParam, LPARAM lParam, bool& handled) {
            handled = false;
            if (msg == UIMSG_MENUCLICK) {
                // As the main window does: copy the record, then release it.
                auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
                chosen.push_back(*cmd);
                CPaintManagerUI::DeletePtr(cmd);
            }
            if (msg == UIMSG_TRAYICON)
                tray.push_back({wParam, lParam});
            return LRESULT{0};
        };
    }
    void TearDown() override {
        main.DestroyWindow();
        SkinTest::TearDown();
    }

    TestWnd main{"Quillon", "gallery.xml"};
    std::vector<MenuCmd> chosen;
    std::vector<std::pair<WPARAM, LPARAM>> tray;
};

TEST_F(MenuTrayTest, MenusOpenAtThePointFittedAndKeptOnScreen) {
    const struct {
        Point point;
        unsigned alignment;
        Point topLeft;
    } cases[] = {
        {{500, 300}, eMenuAlignment_Left | eMenuAlignment_Top, {500, 300}},
        {{500, 300}, eMenuAlignment_Right | eMenuAlignment_Bottom, {380, 242}},
        {{1900, 1030},
         eMenuAlignment_Left | eMenuAlignment_Top,
         {1800, 982}},  // pushed back on screen
        {{-50, -50}, eMenuAlignment_Left | eMenuAlignment_Top, {0, 0}},
    };
    for (const auto& c : cases) {
        CMenuWnd menu;
        menu.Init(nullptr, "menu.xml", c.point, &main.Pm(), nullptr, c.alignment);
        menu.ResizeMenu();  // again: the same place
        ASSERT_TRUE(menu.IsWindow());
        EXPECT_TRUE(menu.IsVisible());
        // 120 wide (the layout's width), two items of 28 plus the border inset.
        EXPECT_EQ(menu.GetWindowRect(),
                  (Rect{c.topLeft.x, c.topLeft.y, c.topLeft.x + 120, c.topLeft.y + 58}))
            << c.point.x << "," << c.point.y;
        EXPECT_EQ(Headless().Find(&menu)->kind, WindowKind::kMenu);
        menu.MoveMenu(Point{300, 300}, eMenuAlignment_Left | eMenuAlignment_Bottom);
        EXPECT_EQ(menu.GetWindowRect(), (Rect{300, 242, 420, 300}));
    }
}

TEST_F(MenuTrayTest, ChoosingAnItemPostsItsRecordToTheMainWindow) {
    CMenuWnd menu;
    menu.Init(nullptr, "menu.xml", Point{200, 200}, &main.Pm());
    ASSERT_TRUE(ui::ChooseMenuItem(menu, "configuration"));
    EXPECT_EQ(CPaintManagerUI::OutstandingRecords(), 1u);  // posted, not yet received
    ui::PumpPending();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].szName, "configuration");
    EXPECT_EQ(chosen[0].szUserData, "cfg");
    EXPECT_EQ(chosen[0].szText, "Configuration");
    EXPECT_EQ(CPaintManagerUI::OutstandingRecords(), 0u);
    EXPECT_FALSE(menu.IsWindow());  // closed; the object stays with its owner
    EXPECT_FALSE(ui::ChooseMenuItem(menu, "EXIT"));

    // A second menu replaces the first, as the main window's m_pMenu does;
    // deleting a menu that is still open is safe.
    auto first = std::make_unique<CMenuWnd>();
    first->Init(nullptr, "menu.xml", Point{10, 10}, &main.Pm());
    first.reset();
    auto second = std::make_unique<CMenuWnd>();
    second->Init(nullptr, "menu.xml", Point{10, 10}, &main.Pm());
    ASSERT_TRUE(ui::ChooseMenuItem(*second, "EXIT"));
    ui::PumpPending();
    EXPECT_EQ(chosen.back().szName, "EXIT");

    // Dismissing sends nothing; a record sent to a window that is gone is
    // released at the end, and releasing twice or a stranger is harmless.
    auto third = std::make_unique<CMenuWnd>();
    third->Init(nullptr, "menu.xml", Point{10, 10}, &main.Pm());
    EXPECT_TRUE(ui::DismissPopup(*third));
    ui::PumpPending();
    EXPECT_EQ(chosen.size(), 2u);
    int stranger = 0;
    CPaintManagerUI::DeletePtr(&stranger);
    auto* record = CPaintManagerUI::NewRecord(MenuCmd{"x", "", "", false});
    CPaintManagerUI::DeletePtr(record);
    CPaintManagerUI::DeletePtr(record);
    EXPECT_EQ(CPaintManagerUI::OutstandingRecords(), 0u);
}

TEST_F(MenuTrayTest, CheckableItemsFlipTheirState) {
    MenuCheckInfo checks{{"configuration", false}};
    CMenuWnd menu;
    menu.Init(nullptr, "menu.xml", Point{10, 10}, &main.Pm(), &checks);
    EXPECT_TRUE(menu.FindItem("configuration")->IsCheckable());
    ASSERT_TRUE(ui::ChooseMenuItem(menu, "configuration"));
    ui::PumpPending();
    EXPECT_TRUE(checks["configuration"]);
    EXPECT_TRUE(chosen.back().bChecked);
}

TEST_F(MenuTrayTest, TrayClicksReachTheWindowUntilTheIconGoes) {
    auto icon = std::make_unique<CTrayIcon>();
    icon->CreateTrayIcon(main.GetHWND(), "/nonexistent/logo.png", "Quillon Mouse");
    ASSERT_EQ(Headless().TrayIcons().size(), 1u);
    EXPECT_EQ(Headless().TrayIcons()[0]->tip, "Quillon Mouse");
    EXPECT_EQ(Headless().TrayIcons()[0]->icon, "/nonexistent/logo.png");
    for (std::uint32_t m : {WM_LBUTTONUP, WM_RBUTTONUP, WM_LBUTTONDBLCLK}) {
        EXPECT_TRUE(ui::TrayClick(*icon, m));
    }
    Headless().TrayIcons()[0]->Click(WM_RBUTTONUP);  // the desktop's own path
    ui::PumpPending();
    EXPECT_THAT(tray, ElementsAre(std::pair<WPARAM, LPARAM>{1, WM_LBUTTONUP},
                                  std::pair<WPARAM, LPARAM>{1, WM_RBUTTONUP},
                                  std::pair<WPARAM, LPARAM>{1, WM_LBUTTONDBLCLK},
                                  std::pair<WPARAM, LPARAM>{1, WM_RBUTTONUP}));
    EXPECT_EQ(icon->GetTooltipText(), "Quillon Mouse");
    icon->SetHideIcon();
    EXPECT_FALSE(ui::TrayClick(*icon, WM_LBUTTONUP));
    icon.reset();
    EXPECT_TRUE(Headless().TrayIcons().empty());
}

}  // namespace
}  // namespace quillon::skin::test
