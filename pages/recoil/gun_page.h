#pragma once
// CGunPage (virtual window "GunPage", layout "gun.xml"): the recoil page.
// A notification pump embedded in the main window: the controls of its part
// of "main.xml" carry virtualwnd="GunPage", so their notifications come here
// ("click", "itemselect", "killfocus", "textchanged"; "selectchanged" and
// "checkclick" are ignored).
//
// Two parts:
// - the library (CLibraryPane<GunItem>): folders in "gun_combo", the
//   folder's patterns in "gun_list", adding, deleting, renaming, import and
//   export through the two menus and the name dialog CEditGunName;
// - the bullet editor: the bullet count in "zidan_combo", one row per bullet
//   ("ver_zidan_num_%d" with its delay, y and x fields and their arrow
//   buttons) and the plot of the path ("zidan_plot"). A working copy of the
//   30 bullets is saved after every change; a protected pattern shows none.
//
// Writes gun.bin after every change, and the copies of a saved pattern into
// every button slot that plays it (profile.bin then too). Posts 1127 through
// the host when a button of the active profile changed.

#include <optional>
#include <string>
#include <string_view>

#include "pages/common/library_pane.h"
#include "pages/common/page_host.h"
#include "pages/common/program_data.h"
#include "pages/recoil/bullet_rules.h"
#include "platform/skin/edit.h"
#include "platform/skin/list.h"
#include "platform/skin/notify_pump.h"
#include "platform/skin/recoil_plot.h"
#include "platform/system/file_dialog.h"

namespace quillon::pages {

class CGunPage : public skin::CNotifyPump, private ILibraryPaneOwner {
  public:
    static constexpr std::string_view kVirtualWnd = "GunPage";

    CGunPage();

    // Takes the main window's services and the shared data and finds the
    // page's controls; runs once at start-up, after the main window's
    // controls exist. `fileDialogs`: the desktop's file chooser, or null for
    // our own dialog.
    void Init(IPageHost& host, ProgramData& data, sys::FileDialogBackend* fileDialogs);
    // Fills the folder combo from the library (after the data files loaded).
    void LoadFolders();
    // The pattern menus' operations ("rename_gun", "export_pw_gun_dir", ...);
    // false for a name that is not one of them.
    bool RunMenuCommand(std::string_view name);

    // For tests and the main window.
    int CurrentGun() const { return m_library.CurrentIndex(); }
    int CurrentFolder() const { return m_library.CurrentFolder(); }
    int BulletCount() const { return m_iBulletCount; }
    const BulletStep& Bullet(int i) const { return m_Bullets[i]; }
    skin::CMenuWnd* Menu() const { return m_library.Menu(); }

  private:
    struct Row {
        skin::CControlUI* row = nullptr;
        skin::CEditUI* delay = nullptr;
        skin::CEditUI* y = nullptr;
        skin::CEditUI* x = nullptr;
    };

    void OnClick(skin::TNotifyUI& msg);
    void OnItemSelect(skin::TNotifyUI& msg);
    void OnKillFocus(skin::TNotifyUI& msg);
    void OnTextChanged(skin::TNotifyUI& msg);

    // ILibraryPaneOwner
    void FinishEditing() override {}
    void LoadItem(int index) override;

    // The current pattern when its bullets may change (there is one and it
    // is not protected).
    GunItem* EditablePattern() const;
    void SaveCurrentPattern();
    void ClearEditor();
    void ShowRows(int count);
    void ShowBullet(int b);
    void SetBulletCount(int count);
    void StepBullet(const BulletButton& button);
    // The field of `edit` (row and kind), when it is one of the rows'.
    std::optional<std::pair<int, BulletField>> FieldOf(const skin::CControlUI* edit) const;
    skin::CEditUI* FieldEdit(int b, BulletField field) const;
    void TakeTypedValue(int b, BulletField field);
    void RefreshPlot();

    IPageHost* m_pHost = nullptr;
    ProgramData* m_pData = nullptr;
    CLibraryPane<GunItem> m_library;

    skin::CComboUI* m_pBulletCombo = nullptr;
    skin::CRecoilPlotUI* m_pPlot = nullptr;
    skin::CLabelUI* m_pHint = nullptr;  // says why no rows show
    Row m_aRows[kMaxBullets];

    // The working copy of the current pattern.
    BulletStep m_Bullets[kMaxBullets] = {};
    int m_iBulletCount = static_cast<int>(kMaxBullets);
};

}  // namespace quillon::pages
