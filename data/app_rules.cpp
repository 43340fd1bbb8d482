/*
 * Keeps one profile per application name. It cleans and compares names, matches rules against the
 * focused window, edits the rule list, and converts it to and from JSON in the data folder. Names
 * compare without regard to case through UTF-16 (NamesEqualIgnoreCase); FoldedKey applies the same
 * folding to build the duplicate set while parsing. ReadRulesFile checks the file's size, its
 * object shape and its rule count before RulesFromJson leniently builds the list. SaveRules writes
 * the whole list back through WriteDataFile.
 */
#include "data/app_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_set>

#include "data/data_files.h"
#include "data/names.h"
#include "platform/system/debug_output.h"

namespace quillon {

namespace {

using Json = nlohmann::json;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool EqualIgnoreCase(std::string_view a, std::string_view b) {
    return NamesEqualIgnoreCase(Utf8ToUtf16(a), Utf8ToUtf16(b));
}

// Text counts as UTF-8 only when a round trip through UTF-16 gives back the same bytes; any input
// the conversions alter is refused.
bool ValidUtf8(std::string_view text) {
    return Utf16ToUtf8(Utf8ToUtf16(text)) == text;
}

// An application name as compared: case folded unit by unit, as
// NamesEqualIgnoreCase compares.
std::u16string FoldedKey(std::string_view app) {
    std::u16string key = Utf8ToUtf16(app);
    for (char16_t& unit : key)
        unit = FoldCase(unit);
    return key;
}

// A non-object gives the defaults, and a switch of the wrong type keeps its default, so damaged
// input never throws here.
AppRules RulesFromJson(const Json& in) {
    AppRules rules;
    if (!in.is_object())
        return rules;
    if (auto it = in.find("automatic"); it != in.end() && it->is_boolean())
        rules.automatic = it->get<bool>();
    if (auto it = in.find("notify"); it != in.end() && it->is_boolean())
        rules.notify = it->get<bool>();
    const auto list = in.find("rules");
    if (list == in.end() || !list->is_array())
        return rules;
    // The applications seen so far, by key: the first rule of each wins.
    std::unordered_set<std::u16string> seen;
    // Entries that are not objects, or lack a string "app" or "profile", are skipped one by one
    // rather than failing the whole list.
    for (const Json& entry : *list) {
        if (!entry.is_object())
            continue;
        const auto app = entry.find("app");
        const auto profile = entry.find("profile");
        if (app == entry.end() || profile == entry.end() || !app->is_string() ||
            !profile->is_string())
            continue;
        std::string name = CleanAppName(app->get<std::string>());
        std::string target = profile->get<std::string>();
        // The duplicate check runs last, so a rejected rule never claims its application. For
        // example, [{"Game", ""}, {"game", "A"}, {"GAME", "B"}] keeps only game→A.
        if (name.empty() || target.empty() || !ValidUtf8(target) ||
            !seen.insert(FoldedKey(name)).second)
            continue;
        // There is no kMaxRules check here; ReadRulesFile bounds the entry count before calling
        // this.
        rules.rules.push_back({std::move(name), std::move(target)});
    }
    return rules;
}

// Counts raw array entries, including those RulesFromJson would skip, so the bound applies to the
// file as written.
std::size_t RuleEntries(const Json& in) {
    if (!in.is_object())
        return 0;
    const auto list = in.find("rules");
    return list != in.end() && list->is_array() ? list->size() : 0;
}

}  // namespace

std::string CleanAppName(std::string_view name) {
    // Only spaces and tabs are trimmed, so "  xmessage\t" becomes "xmessage".
    while (!name.empty() && IsBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back()))
        name.remove_suffix(1);
    // The 255-byte limit is checked after trimming and counts bytes, not characters.
    if (name.empty() || name.size() > kMaxAppNameBytes || !ValidUtf8(name))
        return {};
    // Catches bytes below 0x20 and DEL; bytes of multibyte UTF-8 sequences are at least 0x80 and
    // pass.
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    return control ? std::string() : std::string(name);
}

bool AppNameMatches(std::string_view name, const sys::FocusedApp& app) {
    if (name.empty())
        return false;
    // Empty fields are skipped, so a window that reports no app id cannot match on it.
    for (const std::string* field : {&app.instance, &app.wmClass, &app.appId, &app.executable}) {
        if (!field->empty() && EqualIgnoreCase(name, *field))
            return true;
    }
    return false;
}

// The first matching rule in list order wins, even if a later rule also matches another field of
// the same window.
const AppRule* FindRuleFor(const AppRules& rules, const sys::FocusedApp& app) {
    for (const AppRule& rule : rules.rules) {
        if (AppNameMatches(rule.app, app))
            return &rule;
    }
    return nullptr;
}

const AppRule* FindRule(const AppRules& rules, std::string_view app) {
    for (const AppRule& rule : rules.rules) {
        if (EqualIgnoreCase(rule.app, app))
            return &rule;
    }
    return nullptr;
}

bool SetRule(AppRules& rules, std::string_view app, std::string_view profile) {
    const std::string name = CleanAppName(app);
    if (name.empty() || profile.empty())
        return false;
    for (AppRule& rule : rules.rules) {
        // Compared against the cleaned name, so "  Game" updates an existing "game" rule. An
        // existing rule is updated even when the list is full.
        if (EqualIgnoreCase(rule.app, name)) {
            rule.profile = std::string(profile);
            return true;
        }
    }
    if (RulesFull(rules))
        return false;
    rules.rules.push_back({name, std::string(profile)});
    return true;
}

bool RulesFull(const AppRules& rules) {
    return rules.rules.size() >= kMaxRules;
}

bool RemoveRule(AppRules& rules, std::string_view app) {
    // The name is cleaned first, so blanks around it do not stop a removal.
    const std::string name = CleanAppName(app);
    return std::erase_if(rules.rules,
                         [&](const AppRule& rule) { return EqualIgnoreCase(rule.app, name); }) > 0;
}

std::size_t RenameProfileInRules(AppRules& rules, std::u16string_view oldName,
                                 std::u16string_view newName) {
    std::size_t renamed = 0;
    for (AppRule& rule : rules.rules) {
        // Profile names are compared in UTF-16 ignoring case; the new name is stored back as
        // UTF-8.
        if (NamesEqualIgnoreCase(Utf8ToUtf16(rule.profile), oldName)) {
            rule.profile = Utf16ToUtf8(newName);
            ++renamed;
        }
    }
    return renamed;
}

std::size_t DropProfileFromRules(AppRules& rules, std::u16string_view name) {
    return std::erase_if(rules.rules, [&](const AppRule& rule) {
        return NamesEqualIgnoreCase(Utf8ToUtf16(rule.profile), name);
    });
}

std::string RulesToJson(const AppRules& rules) {
    Json list = Json::array();
    for (const AppRule& rule : rules.rules)
        list.push_back({{"app", rule.app}, {"profile", rule.profile}});
    const Json out = {{"automatic", rules.automatic}, {"notify", rules.notify}, {"rules", list}};
    // Indented by 2 with a trailing newline; automatic and notify are always written, even at
    // their defaults.
    return out.dump(2) + "\n";
}

AppRules ParseRules(std::string_view json) {
    // With exceptions off, malformed text yields a discarded value, which is not an object, so the
    // defaults come back.
    return RulesFromJson(Json::parse(json, nullptr, false));
}

std::filesystem::path RulesFilePath(const std::filesystem::path& dataRoot) {
    return DataFolder(dataRoot) / kRulesFileName;
}

LoadedRules ReadRulesFile(const std::filesystem::path& dataRoot, LoadMode mode) {
    const std::filesystem::path file = RulesFilePath(dataRoot);
    LoadedRules loaded;
    std::error_code ec;
    // symlink_status does not follow a link, so a link counts as present. An error gives a
    // not-found status, which returns the defaults with state kMissing.
    const auto status = std::filesystem::symlink_status(file, ec);
    if (!std::filesystem::exists(status))
        return loaded;
    // Checked before reading: a huge file is never read whole.
    const std::uintmax_t size =
        std::filesystem::is_regular_file(status) ? std::filesystem::file_size(file, ec) : 0;
    // If file_size fails, ec is set and the size check is skipped, leaving the read itself to
    // fail.
    if (!ec && size > kMaxRulesFileBytes) {
        sys::DebugTrace("%s is larger than %zu bytes: not read\n", file.c_str(),
                        kMaxRulesFileBytes);
        SetAsideUnreadable(file, mode);
        loaded.state = RulesFileState::kTooLarge;
        return loaded;
    }
    const std::optional<std::vector<std::byte>> bytes = ReadDataFile(file);
    if (!bytes) {
        SetAsideUnreadable(file, mode);
        loaded.state = RulesFileState::kUnreadable;
        return loaded;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // A file that is empty or only whitespace counts as read with the defaults, and is not set
    // aside.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        loaded.state = RulesFileState::kRead;
        return loaded;
    }
    // Rules are read leniently, but a file that is no rules object at all
    // (cut short, edited by hand) would lose everything at the next save.
    const Json in = Json::parse(text, nullptr, false);
    if (!in.is_object()) {
        SetAsideUnreadable(file, mode);
        loaded.state = RulesFileState::kUnreadable;
        return loaded;
    }
    // Checked before RulesFromJson, so an oversized list is refused without being converted.
    if (RuleEntries(in) > kMaxRules) {
        sys::DebugTrace("%s holds more than %zu rules: not read\n", file.c_str(), kMaxRules);
        SetAsideUnreadable(file, mode);
        loaded.state = RulesFileState::kTooLarge;
        return loaded;
    }
    loaded.rules = RulesFromJson(in);
    loaded.state = RulesFileState::kRead;
    return loaded;
}

AppRules LoadRules(const std::filesystem::path& dataRoot, LoadMode mode) {
    // The file state is dropped; callers get only the rules or the defaults.
    return ReadRulesFile(dataRoot, mode).rules;
}

bool SaveRules(const AppRules& rules, const std::filesystem::path& dataRoot) {
    const std::string text = RulesToJson(rules);
    return WriteDataFile(RulesFilePath(dataRoot), std::as_bytes(std::span(text)));
}

}  // namespace quillon
