#pragma once
// CAutoSwitch: the profile per application. It keeps the rules (Data/
// rules.json), hears from the focus watcher which application has the focus,
// and has the main window select and apply the profile the focused
// application's rule names, or the user's own choice when it has no rule.
//
// Switches never pile up: one that comes while an apply runs waits for it,
// and a newer one replaces any that is waiting, so a burst of focus changes
// sends one profile after the running apply, not one per change. A switch to
// the profile already in force sends nothing.
//
// Profiles are followed by record: a rule names its profile by name (renames
// and deletions are passed on), the user's choice is the record they last
// selected themselves.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "data/app_rules.h"
#include "data/data_files.h"
#include "platform/system/desktop_notification.h"
#include "platform/system/focus_watch.h"

namespace quillon::app {

// What the switch asks of the main window.
class IProfileSwitchHost {
  public:
    virtual ~IProfileSwitchHost() = default;
    virtual ProfileSet& Profiles() = 0;
    // An apply is queued or running, or a dialog of the window is open: a
    // switch now would change the profile under it.
    virtual bool Occupied() const = 0;
    // Selects profile `index` as a user's selection would (the window shows
    // it) and applies it.
    virtual void SelectAndApply(int index) = 0;
};

// The words of a refused rules file, its bounds filled in.
std::string RulesRefusedText(const TextLookup& text);

class CAutoSwitch {
  public:
    // `watcher` and `notifier` may be null (none on this desktop).
    CAutoSwitch(IProfileSwitchHost& host, sys::FocusWatcher* watcher, sys::Notifier* notifier,
                TextLookup text, std::filesystem::path dataRoot);

    // Loads the rules and starts watching: changes post `message` to `window`.
    void Start(sys::WindowHandle window, std::uint32_t message);

    // The focus watcher's message: switch for the newest focused application.
    void OnFocusChanged();
    // An apply finished or a dialog closed; a waiting switch may start.
    void OnHostReady();
    // The user selected a profile (not the switch): it is their choice.
    void OnUserSelected();
    // A profile was renamed or is being deleted: the rules follow (and are
    // written).
    void OnProfileRenamed(std::u16string_view oldName, std::u16string_view newName);
    void OnProfileDeleted(const ProfileData& record);  // before it leaves the list

    const AppRules& Rules() const { return m_rules; }
    // New rules from the settings dialog: written, then in force at once.
    bool SetRules(const AppRules& rules);
    // Reads the file again (the command line changed it).
    void ReloadRules();
    // The last read refused the rules file as too large (it was set aside);
    // the notification said so once. Cleared by TakeRulesRefusal.
    bool RulesRefused() const { return m_bRulesRefused; }
    bool TakeRulesRefusal() { return std::exchange(m_bRulesRefused, false); }

    // This desktop tells which window has the focus.
    bool FocusSupported() const;
    sys::FocusWatcher* Watcher() const { return m_pWatcher; }
    // True while the switch itself selects a profile.
    bool IsSwitching() const { return m_bSwitching; }
    const sys::FocusedApp& Focused() const { return m_focused; }

  private:
    // The profile the focused application calls for.
    const ProfileData* Target() const;
    const ProfileData* UserChoice() const;
    void Request(const ProfileData* target);
    void StartSwitch(const ProfileData* target);
    int IndexOf(const ProfileData* profile) const;
    void Reevaluate();
    void ReadRules();

    IProfileSwitchHost& m_host;
    sys::FocusWatcher* m_pWatcher;
    sys::Notifier* m_pNotifier;
    TextLookup m_text;
    std::filesystem::path m_dataRoot;
    AppRules m_rules;
    sys::FocusedApp m_focused;
    const ProfileData* m_pUserChoice = nullptr;
    std::optional<const ProfileData*> m_waiting;
    bool m_bSwitching = false;
    bool m_bRulesRefused = false;
};

}  // namespace quillon::app
