/*
 * Edits a copy of the per-application profile rules in a modal dialog. The constructor copies the
 * incoming rules. InitWindow finds the six controls and fills the profile combo, the
 * running-application combo and the rule list. OnClick and the notification handlers then change
 * m_rules, and ShowRules and ShowRule copy it back into the controls. m_pList stays null unless
 * every control was found, and the entry points check it before touching the others. m_bFilling is
 * raised while code changes a selection, so OnItemSelect ignores the notifications this causes.
 */
#include "app/settings_wnd.h"

#include "data/names.h"
#include "platform/system/debug_output.h"

namespace quillon::app {

namespace {

// Each line is a fixed 26-pixel label element; the same helper fills the rule list and both
// combos.
void AddLine(skin::CContainerUI& owner, const std::string& text) {
    auto* item = new skin::CListLabelElementUI();
    item->SetText(text);
    item->SetFixedHeight(26);
    owner.Add(item);
}

}  // namespace

std::string RuleLine(const AppRule& rule) {
    // The app and the profile are joined by an arrow padded with two spaces on each side, e.g.
    // "game" and "Fast" give "game  →  Fast".
    return rule.app + "  \u2192  " + rule.profile;
}

// m_input is declared before m_rules, so it is moved in first and m_rules then copies the rules
// out of it; swapping the declarations would copy from a moved-from object.
CSettingsWnd::CSettingsWnd(SettingsInput input)
    : m_input(std::move(input)), m_rules(m_input.rules) {
    OnNotify("itemselect", [this](skin::TNotifyUI& msg) { OnItemSelect(msg); });
    // Typing another application's name starts a new rule: the profile
    // chosen next is for it, not for the rule selected before.
    OnNotify("textchanged", [this](skin::TNotifyUI& msg) {
        // This ignores changes made before InitWindow succeeded and changes in any edit other than
        // the name field.
        if (m_pList == nullptr || msg.pSender != m_pApp)
            return;
        const int index = m_pList->GetCurSel();
        // The selection is dropped only when the cleaned name resolves to a different rule or to
        // none. For example, with rule 1 "game" selected, typing "gamer" makes FindRule miss
        // &rules[1], so the list is deselected. The resulting list notification reaches
        // ShowRule(-1), which returns at once.
        if (index >= 0 && index < static_cast<int>(m_rules.rules.size()) &&
            FindRule(m_rules, CleanAppName(m_pApp->GetText())) !=
                &m_rules.rules[static_cast<std::size_t>(index)])
            m_pList->SelectItem(-1, false, false);
    });
}

void CSettingsWnd::InitWindow() {
    m_pList = m_pm.FindControlAs<skin::CListUI>("rule_list");
    m_pApp = m_pm.FindControlAs<skin::CEditUI>("edit_app");
    m_pApps = m_pm.FindControlAs<skin::CComboUI>("app_combo");
    m_pProfile = m_pm.FindControlAs<skin::CComboUI>("rule_profile_combo");
    m_pAuto = m_pm.FindControlAs<skin::CCheckBoxUI>("check_auto");
    m_pNotify = m_pm.FindControlAs<skin::CCheckBoxUI>("check_notify");
    // A missing control leaves m_pList null, which every handler treats as "do nothing", even
    // though some of the other pointers may be set.
    if (!m_pList || !m_pApp || !m_pApps || !m_pProfile || !m_pAuto || !m_pNotify) {
        sys::DebugTrace("settings.xml lacks a control\n");
        m_pList = nullptr;
        return;
    }
    SetWindowText(skin::CResourceManager::GetInstance()->GetText("settings_title_text"));
    m_pAuto->SetCheck(m_rules.automatic, false);
    m_pNotify->SetCheck(m_rules.notify, false);
    if (auto* status = m_pm.FindControl("label_focus_status"))
        status->SetVisible(!m_input.focusSupported);
    for (const std::string& name : m_input.profiles)
        AddLine(*m_pProfile, name);
    // The first profile is preselected, so a new rule gets one without a pick; with no profiles
    // ChosenProfile returns empty.
    m_pProfile->SelectItem(m_input.profiles.empty() ? -1 : 0, false, false);
    for (const std::string& app : m_input.runningApps)
        AddLine(*m_pApps, app);
    // An empty running-application list disables its combo, so it cannot raise a pick.
    m_pApps->SetEnabled(!m_input.runningApps.empty());
    ShowRules(-1);
}

void CSettingsWnd::OnClick(skin::TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (name == "ok_btn") {
        // With a broken skin, OK still closes with IDOK, but the two switches keep the values they
        // were given.
        if (m_pList != nullptr) {
            m_rules.automatic = m_pAuto->GetCheck();
            m_rules.notify = m_pNotify->GetCheck();
        }
        Close(skin::IDOK);
    } else if (name == "cancel_btn" || name == "exit_btn") {
        Close(skin::IDCANCEL);
    } else if (name == "btn_add_rule") {
        AddRule();
    } else if (name == "btn_remove_rule") {
        RemoveRule();
    }
}

void CSettingsWnd::OnItemSelect(skin::TNotifyUI& msg) {
    if (m_pList == nullptr || m_bFilling)
        return;
    if (msg.pSender == m_pList) {
        ShowRule(m_pList->GetCurSel());
    } else if (msg.pSender == m_pProfile) {
        ChangeProfile();
    } else if (msg.pSender == m_pApps) {
        // A running application picked: it goes into the name field, and its
        // rule, if it has one, is the one shown.
        const int picked = m_pApps->GetCurSel();
        if (picked < 0 || picked >= static_cast<int>(m_input.runningApps.size()))
            return;
        // The name is written first, and its textchanged handler may drop the list selection. The
        // lines below then select the matching rule or none.
        const std::string app = m_input.runningApps[static_cast<std::size_t>(picked)];
        m_pApp->SetText(app);
        const AppRule* existing = FindRule(m_rules, app);
        // The index comes from the pointer difference, e.g. a match at rules[2] gives 2; with no
        // match it is -1 and the profile combo keeps its choice.
        const int rule =
            existing != nullptr ? static_cast<int>(existing - m_rules.rules.data()) : -1;
        // Both selections are made under the flag, so neither the list change nor clearing the app
        // combo comes back here as a pick.
        m_bFilling = true;
        m_pList->SelectItem(rule, false, false);
        m_pApps->SelectItem(-1, false, false);
        m_bFilling = false;
        if (rule >= 0)
            ShowRule(rule);
    }
}

void CSettingsWnd::ShowRules(int select) {
    m_bFilling = true;
    m_pList->RemoveAll();
    for (const AppRule& rule : m_rules.rules)
        AddLine(*m_pList, RuleLine(rule));
    m_pList->SelectItem(select, false, false);
    m_bFilling = false;
    // ShowRule is called directly because the flag suppressed the list's own notification.
    if (select >= 0)
        ShowRule(select);
}

void CSettingsWnd::ShowRule(int index) {
    if (index < 0 || index >= static_cast<int>(m_rules.rules.size()))
        return;
    const AppRule& rule = m_rules.rules[static_cast<std::size_t>(index)];
    m_pApp->SetText(rule.app);
    const std::u16string profile = Utf8ToUtf16(rule.profile);
    // The match ignores case, and the loop does not stop at it, so with several case-variant names
    // the last one is selected; when none matches, the combo keeps its previous selection.
    for (std::size_t i = 0; i < m_input.profiles.size(); ++i) {
        if (NamesEqualIgnoreCase(Utf8ToUtf16(m_input.profiles[i]), profile)) {
            m_bFilling = true;
            m_pProfile->SelectItem(static_cast<int>(i), false, false);
            m_bFilling = false;
        }
    }
}

std::string CSettingsWnd::ChosenProfile() const {
    const int index = m_pProfile->GetCurSel();
    if (index < 0 || index >= static_cast<int>(m_input.profiles.size()))
        return {};
    return m_input.profiles[static_cast<std::size_t>(index)];
}

void CSettingsWnd::AddRule() {
    if (m_pList == nullptr)
        return;
    const std::string app = CleanAppName(m_pApp->GetText());
    // An empty name or a refused SetRule puts the focus back in the name field and changes nothing
    // on screen.
    if (app.empty() || !SetRule(m_rules, app, ChosenProfile())) {
        m_pm.SetFocus(m_pApp);
        return;
    }
    const AppRule* rule = FindRule(m_rules, app);
    // FindRule can only succeed here because SetRule just did, so the pointer difference gives the
    // rule's new index to reselect.
    ShowRules(static_cast<int>(rule - m_rules.rules.data()));
}

void CSettingsWnd::RemoveRule() {
    if (m_pList == nullptr)
        return;
    const int index = m_pList->GetCurSel();
    if (index < 0 || index >= static_cast<int>(m_rules.rules.size()))
        return;
    m_rules.rules.erase(m_rules.rules.begin() + index);
    // The name field is cleared so that the removed rule's name does not stay as the basis for the
    // next Add.
    m_pApp->SetText({});
    ShowRules(-1);
}

void CSettingsWnd::ChangeProfile() {
    const int index = m_pList->GetCurSel();
    const std::string profile = ChosenProfile();
    if (index < 0 || index >= static_cast<int>(m_rules.rules.size()) || profile.empty())
        return;
    AppRule& rule = m_rules.rules[static_cast<std::size_t>(index)];
    rule.profile = profile;
    // Only the changed line's text is rewritten; the list is not rebuilt, so its selection stays.
    if (skin::CControlUI* line = m_pList->GetItemAt(index))
        line->SetText(RuleLine(rule));
}

bool CSettingsWnd::Show(sys::WindowHandle owner, SettingsInput input, AppRules& out) {
    // The dialog lives on this stack frame; the header's empty OnFinalMessage keeps the window
    // from deleting it.
    CSettingsWnd dialog(std::move(input));
    if (dialog.Create(owner, "SettingsWnd", skin::UI_WNDSTYLE_DIALOG, skin::WS_EX_TOOLWINDOW, 0, 0,
                      800, 800) == 0)
        return false;
    dialog.CenterWindow();
    if (dialog.ShowModal() != skin::IDOK)
        return false;
    // out is written only on IDOK; a failed Create or a cancel leaves it as it was.
    out = dialog.Rules();
    return true;
}

}  // namespace quillon::app
