#pragma once
// A profile per application: "when an application with this name has the
// focus, use this profile". The rules live in Data/rules.json beside the
// other data files, with the two switches of the settings dialog (automatic
// switching, notifications).
//
// An application name matches, without regard to case, the X11 WM_CLASS
// (either part), the Wayland app id or the file name of the window's program.
// A rule names its profile by name: a renamed profile takes its rules along,
// a deleted one drops them. Names are UTF-8; one application has one rule.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_files.h"
#include "platform/system/focus_watch.h"

namespace quillon {

inline constexpr char kRulesFileName[] = "rules.json";
// Longest application name taken, in bytes (WM_CLASS and app ids are short).
inline constexpr std::size_t kMaxAppNameBytes = 255;
// The most rules kept: one per application switched for is far fewer. A
// file with more, or larger than kMaxRulesFileBytes (more than such rules
// take), is refused as a whole rather than read for minutes.
inline constexpr std::size_t kMaxRules = 1000;
inline constexpr std::size_t kMaxRulesFileBytes = 1024 * 1024;

struct AppRule {
    std::string app;
    std::string profile;
    friend bool operator==(const AppRule&, const AppRule&) = default;
};

struct AppRules {
    bool automatic = true;  // switch profiles as the focus moves
    bool notify = true;     // say so in a desktop notification
    std::vector<AppRule> rules;
    friend bool operator==(const AppRules&, const AppRules&) = default;
};

// `name` with surrounding blanks removed; empty when it is not a usable
// application name (empty, too long, control characters, not UTF-8).
std::string CleanAppName(std::string_view name);

// `name` matches one of what the focused window tells, ignoring case.
bool AppNameMatches(std::string_view name, const sys::FocusedApp& app);
// The first rule whose application has the focus; null when none does.
const AppRule* FindRuleFor(const AppRules& rules, const sys::FocusedApp& app);
// The rule of an application (its name compared ignoring case); null if none.
const AppRule* FindRule(const AppRules& rules, std::string_view app);

// Adds a rule, or gives an application's rule another profile. False (and no
// change) when the application name is not usable, the profile is empty or a
// new rule would be one more than kMaxRules.
bool SetRule(AppRules& rules, std::string_view app, std::string_view profile);
// No further rule can be added.
bool RulesFull(const AppRules& rules);
// Removes the application's rule; false when it had none.
bool RemoveRule(AppRules& rules, std::string_view app);
// A profile renamed: its rules follow. Returns how many did.
std::size_t RenameProfileInRules(AppRules& rules, std::u16string_view oldName,
                                 std::u16string_view newName);
// A profile deleted: its rules go. Returns how many went.
std::size_t DropProfileFromRules(AppRules& rules, std::u16string_view name);

// The file's text. Parsing is lenient: what cannot be read is left out (a
// damaged file gives the defaults, a bad rule is skipped, a second rule for
// the same application is ignored). It takes time in proportion to the text;
// the bound on the rules is LoadRules' to enforce.
std::string RulesToJson(const AppRules& rules);
AppRules ParseRules(std::string_view json);

std::filesystem::path RulesFilePath(const std::filesystem::path& dataRoot);
enum class RulesFileState { kRead, kMissing, kUnreadable, kTooLarge };
struct LoadedRules {
    AppRules rules;
    RulesFileState state = RulesFileState::kMissing;
};
// Missing file: the defaults, no rules. A file that is there but cannot be
// read, or holds no rules object at all, is set aside as rules.json.unreadable
// (never written over) and the defaults stand; kReadOnly leaves it in place.
// A file beyond the bounds (more than kMaxRules rules, larger than
// kMaxRulesFileBytes) is refused the same way, and said to be (kTooLarge).
LoadedRules ReadRulesFile(const std::filesystem::path& dataRoot, LoadMode mode);
AppRules LoadRules(const std::filesystem::path& dataRoot, LoadMode mode = LoadMode::kCreateMissing);
// Written atomically; false (the old file intact) when it cannot be.
bool SaveRules(const AppRules& rules, const std::filesystem::path& dataRoot);

}  // namespace quillon
