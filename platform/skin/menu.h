#pragma once
// Pop-up menus. CMenuWnd opens a menu layout at a point, fitted to its items;
// choosing an item posts UIMSG_MENUCLICK (1027) to the window of the paint
// manager given to Init, with a MenuCmd record in wParam that the receiver
// releases through CPaintManagerUI::DeletePtr. The menu then closes; the
// object stays with whoever created it.
//
//   <Window>
//     <Menu width="160">
//       <MenuElement name="configuration" text="configuration_text" textkey="true"/>
//       <MenuElement name="exit" text="exit_text" textkey="true" userdata="x"/>
//     </Menu>
//   </Window>

#include <map>
#include <string>
#include <string_view>

#include "platform/skin/container.h"
#include "platform/skin/label.h"
#include "platform/skin/window_impl_base.h"

namespace quillon::skin {

struct MenuCmd {
    std::string szName;
    std::string szUserData;
    std::string szText;
    bool bChecked = false;
};

// Where the menu lies relative to the point.
enum MenuAlignment : unsigned {
    eMenuAlignment_Left = 1 << 1,    // left edge at the point (opens to the right)
    eMenuAlignment_Top = 1 << 2,     // top edge at the point (opens downwards)
    eMenuAlignment_Right = 1 << 3,   // right edge at the point
    eMenuAlignment_Bottom = 1 << 4,  // bottom edge at the point
};

// Check marks of checkable items, by item name; choosing one flips it.
using MenuCheckInfo = std::map<std::string, bool, std::less<>>;

class CMenuUI : public CVerticalLayoutUI {
  public:
    CMenuUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
};

class CMenuElementUI : public CButtonUI {
  public:
    CMenuElementUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    bool IsCheckable() const { return m_bCheckable; }
    void SetCheckable(bool checkable) { m_bCheckable = checkable; }
    bool IsChecked() const { return m_bChecked; }
    void SetChecked(bool checked);

    Size EstimateSize(Size available) override;
    void PaintStatusImage(IPainter& painter) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    bool m_bCheckable = false;
    bool m_bChecked = false;
};

class CMenuWnd : public WindowImplBase {
  public:
    CMenuWnd();
    ~CMenuWnd() override;

    // Creates and shows the menu; the window of `mainPaintManager` receives
    // the choice. `owner`, the parent item of a sub-menu, is taken for the
    // callers' sake: these menus have no sub-menus.
    void Init(CMenuElementUI* owner, std::string_view xml, Point point,
              CPaintManagerUI* mainPaintManager, MenuCheckInfo* checkInfo = nullptr,
              unsigned alignment = eMenuAlignment_Left | eMenuAlignment_Top);
    // Fits the window to its items and places it by the point and alignment,
    // kept on the screen.
    void ResizeMenu();
    // Places the open menu by another point and alignment (a menu that would
    // run off the screen's bottom opens above its button instead).
    void MoveMenu(Point point, unsigned alignment);

    CMenuElementUI* FindItem(std::string_view name);
    // Chooses an item: the record goes to the main window, the menu closes.
    void Choose(CMenuElementUI* item);

    std::string_view GetWindowClassName() const override { return "MenuWnd"; }
    WindowKind GetKind() const override { return WindowKind::kMenu; }
    std::string GetSkinFile() override { return m_sXml; }
    void InitWindow() override;
    void Notify(TNotifyUI& msg) override;

  private:
    std::string m_sXml;
    Point m_ptBase;
    unsigned m_uAlignment = eMenuAlignment_Left | eMenuAlignment_Top;
    sys::WindowHandle m_hMain = 0;
    MenuCheckInfo* m_pCheckInfo = nullptr;
};

}  // namespace quillon::skin
