#pragma once
// CSettingsWnd ("settings.xml", class "SettingsWnd"): a profile per
// application. The rules ("rule_list", one line "app → profile" each), a row
// to make one ("edit_app" typed, or an application now running picked from
// "app_combo"; the profile from "rule_profile_combo"; "btn_add_rule"), the
// selected rule's profile changed through "rule_profile_combo" and the rule
// removed with "btn_remove_rule", and the switches "check_auto" (automatic
// switching) and "check_notify" (a desktop notification on each switch).
// Where the desktop does not tell which window has the focus,
// "label_focus_status" says so.
//
// The dialog edits a copy; OK ("ok_btn") hands it back, "cancel_btn" and
// "exit_btn" drop it.
//
// Notifications handled: "click", "itemselect" (rule_list, app_combo,
// rule_profile_combo), "textchanged" (edit_app: another name leaves the
// selected rule alone); the two boxes are read on OK.

#include <string>
#include <vector>

#include "data/app_rules.h"
#include "platform/skin/edit.h"
#include "platform/skin/label.h"
#include "platform/skin/list.h"
#include "platform/skin/window_impl_base.h"

namespace quillon::app {

// What the dialog starts from.
struct SettingsInput {
    AppRules rules;
    std::vector<std::string> profiles;     // names, in list order
    std::vector<std::string> runningApps;  // offered by name
    bool focusSupported = false;
};

// The line of a rule in the list.
std::string RuleLine(const AppRule& rule);

class CSettingsWnd : public skin::WindowImplBase {
  public:
    explicit CSettingsWnd(SettingsInput input);

    std::string_view GetWindowClassName() const override { return "SettingsWnd"; }
    std::string GetSkinFile() override { return "settings.xml"; }
    void InitWindow() override;
    void OnClick(skin::TNotifyUI& msg) override;
    // The object lives on the caller's stack and outlives its window.
    void OnFinalMessage(sys::WindowHandle) override {}

    // The rules as edited so far.
    const AppRules& Rules() const { return m_rules; }

    // Shows the dialog modally over `owner`; true with `out` set on OK.
    static bool Show(sys::WindowHandle owner, SettingsInput input, AppRules& out);

  private:
    void OnItemSelect(skin::TNotifyUI& msg);
    void ShowRules(int select);
    void ShowRule(int index);
    void AddRule();
    void RemoveRule();
    void ChangeProfile();
    std::string ChosenProfile() const;

    SettingsInput m_input;
    AppRules m_rules;
    bool m_bFilling = false;

    skin::CListUI* m_pList = nullptr;
    skin::CEditUI* m_pApp = nullptr;
    skin::CComboUI* m_pApps = nullptr;
    skin::CComboUI* m_pProfile = nullptr;
    skin::CCheckBoxUI* m_pAuto = nullptr;
    skin::CCheckBoxUI* m_pNotify = nullptr;
};

}  // namespace quillon::app
