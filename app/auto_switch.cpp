/*
 * Decides which profile the focused application calls for and has the host window select and apply
 * it. A focus change arrives as a posted message; OnFocusChanged stores the newest focused
 * application and re-evaluates. Target looks up that application's rule and falls back to the
 * user's own choice. Request either starts the switch at once or parks it in m_waiting while the
 * host is occupied, and OnHostReady picks it up later. The rules are read from the data root at
 * Start and on ReloadRules, and they are rewritten when a profile is renamed or deleted.
 * m_bSwitching marks the span of SelectAndApply, so OnUserSelected ignores selections the switch
 * makes itself.
 */
#include "app/auto_switch.h"

#include "data/names.h"
#include "platform/system/debug_output.h"

namespace quillon::app {

CAutoSwitch::CAutoSwitch(IProfileSwitchHost& host, sys::FocusWatcher* watcher,
                         sys::Notifier* notifier, TextLookup text, std::filesystem::path dataRoot)
    : m_host(host),
      m_pWatcher(watcher),
      m_pNotifier(notifier),
      m_text(std::move(text)),
      m_dataRoot(std::move(dataRoot)) {}

void CAutoSwitch::Start(sys::WindowHandle window, std::uint32_t message) {
    ReadRules();
    // The user's choice starts as the profile in force at start, so a focused application without
    // a rule keeps what was already active.
    m_pUserChoice = &m_host.Profiles().activeProfile();
    // A watcher that cannot start leaves only a debug trace; SetRules and ReloadRules still
    // re-evaluate against the last stored focus.
    if (m_pWatcher != nullptr && !m_pWatcher->Start(window, message))
        sys::DebugTrace("focus watch: this desktop does not tell which window has the focus\n");
}

bool CAutoSwitch::FocusSupported() const {
    return m_pWatcher != nullptr && m_pWatcher->Supported();
}

void CAutoSwitch::OnFocusChanged() {
    if (m_pWatcher == nullptr)
        return;
    // The focused application is stored even while automatic switching is off, so rules turned on
    // later through SetRules act on the current focus at once.
    m_focused = m_pWatcher->TakeChange();
    sys::DebugTrace("focus: instance \"%s\" class \"%s\" app id \"%s\" program \"%s\"\n",
                    m_focused.instance.c_str(), m_focused.wmClass.c_str(), m_focused.appId.c_str(),
                    m_focused.executable.c_str());
    Reevaluate();
}

void CAutoSwitch::Reevaluate() {
    // With automatic switching off nothing is requested, and a switch already waiting stays as it
    // is.
    if (m_rules.automatic)
        Request(Target());
}

void CAutoSwitch::OnHostReady() {
    // If nothing waits or the host is still busy, the waiting target is kept for the next ready
    // signal.
    if (!m_waiting || m_host.Occupied())
        return;
    const ProfileData* target = *m_waiting;
    // Cleared before the switch starts, so the waiting target runs only once even if the host
    // calls back during the apply.
    m_waiting.reset();
    StartSwitch(target);
}

void CAutoSwitch::OnUserSelected() {
    // Selections made by StartSwitch come back here through the host's own selection while
    // m_bSwitching is set; they must not become the user's choice.
    if (m_bSwitching)
        return;
    // The user's own act wins over a switch still waiting.
    m_pUserChoice = &m_host.Profiles().activeProfile();
    m_waiting.reset();
}

void CAutoSwitch::OnProfileRenamed(std::u16string_view oldName, std::u16string_view newName) {
    // The rules file is written only when at least one rule named the old name; a failed write is
    // only traced, and the rules in memory keep the new name.
    if (RenameProfileInRules(m_rules, oldName, newName) > 0 && !SaveRules(m_rules, m_dataRoot))
        sys::DebugTrace("%s cannot be written\n", RulesFilePath(m_dataRoot).c_str());
}

void CAutoSwitch::OnProfileDeleted(const ProfileData& record) {
    // Cleared while the record still exists; a record made later could otherwise occupy the same
    // address and be taken for the user's choice.
    if (m_pUserChoice == &record)
        m_pUserChoice = nullptr;
    if (m_waiting && *m_waiting == &record)
        m_waiting.reset();
    if (DropProfileFromRules(m_rules, NameView(record.name)) > 0 && !SaveRules(m_rules, m_dataRoot))
        sys::DebugTrace("%s cannot be written\n", RulesFilePath(m_dataRoot).c_str());
}

bool CAutoSwitch::SetRules(const AppRules& rules) {
    // The new rules are in force even when saving fails; the return value reports only the write.
    m_rules = rules;
    const bool saved = SaveRules(m_rules, m_dataRoot);
    if (!saved)
        sys::DebugTrace("%s cannot be written\n", RulesFilePath(m_dataRoot).c_str());
    Reevaluate();
    return saved;
}

void CAutoSwitch::ReloadRules() {
    ReadRules();
    Reevaluate();
}

void CAutoSwitch::ReadRules() {
    LoadedRules loaded = ReadRulesFile(m_dataRoot, LoadMode::kCreateMissing);
    m_rules = std::move(loaded.rules);
    // Only a too-large file sets the refusal flag; any other state leaves an earlier refusal in
    // place until TakeRulesRefusal clears it.
    if (loaded.state != RulesFileState::kTooLarge)
        return;
    m_bRulesRefused = true;
    // The flag is set even without a notifier or text lookup, so the settings dialog can still
    // report the refusal.
    if (m_pNotifier != nullptr && m_text)
        m_pNotifier->Notify(m_text("mouse_name_text"), RulesRefusedText(m_text));
}

// Each placeholder is replaced at its first occurrence only, and a placeholder missing from the
// text is skipped.
std::string RulesRefusedText(const TextLookup& text) {
    std::string words = text("rules_too_large_text");
    const std::pair<std::string, std::string> values[] = {
        {"{limit}", std::to_string(kMaxRules)}, {"{size}", std::to_string(kMaxRulesFileBytes)}};
    for (const auto& [placeholder, value] : values) {
        if (const std::size_t at = words.find(placeholder); at != std::string::npos)
            words.replace(at, placeholder.size(), value);
    }
    return words;
}

// Compares addresses, not names, so a pointer to a record no longer in the list, or a null
// pointer, gives -1.
int CAutoSwitch::IndexOf(const ProfileData* profile) const {
    const auto& list = m_host.Profiles().profiles;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == profile)
            return static_cast<int>(i);
    }
    return -1;
}

const ProfileData* CAutoSwitch::UserChoice() const {
    // A remembered choice whose record has left the list falls back to the profile in force.
    if (m_pUserChoice != nullptr && IndexOf(m_pUserChoice) >= 0)
        return m_pUserChoice;
    return &m_host.Profiles().activeProfile();
}

const ProfileData* CAutoSwitch::Target() const {
    const AppRule* rule = FindRuleFor(m_rules, m_focused);
    if (rule == nullptr)
        return UserChoice();
    // The rule names its profile in UTF-8; the first profile whose name matches it, ignoring case,
    // is taken.
    const std::u16string name = Utf8ToUtf16(rule->profile);
    for (const auto& profile : m_host.Profiles().profiles) {
        if (NamesEqualIgnoreCase(profile->name, name))
            return profile.get();
    }
    // A rule for a profile that is gone (a file edited by hand) does nothing.
    return UserChoice();
}

void CAutoSwitch::Request(const ProfileData* target) {
    if (target == nullptr)
        return;
    // While the host is occupied, a newer target replaces any waiting one, so only the newest runs
    // afterwards.
    if (m_host.Occupied()) {
        m_waiting = target;
        return;
    }
    // An older waiting target is dropped because the new one runs now.
    m_waiting.reset();
    StartSwitch(target);
}

void CAutoSwitch::StartSwitch(const ProfileData* target) {
    const int index = IndexOf(target);
    // A target not in the list, or the profile already in force, sends nothing and shows no
    // notification.
    if (index < 0 || target == &m_host.Profiles().activeProfile())
        return;
    // Set only around SelectAndApply, so the host's selection during that call is recognised as
    // the switch's own.
    m_bSwitching = true;
    m_host.SelectAndApply(index);
    m_bSwitching = false;
    if (m_rules.notify && m_pNotifier != nullptr && m_text) {
        std::string body = m_text("auto_switch_notify_text");
        const std::string placeholder = "{profile}";
        // Only the first "{profile}" in the text is replaced with the target's name.
        if (const std::size_t at = body.find(placeholder); at != std::string::npos)
            body.replace(at, placeholder.size(), NameToUtf8(target->name));
        m_pNotifier->Notify(m_text("mouse_name_text"), body);
    }
}

}  // namespace quillon::app
