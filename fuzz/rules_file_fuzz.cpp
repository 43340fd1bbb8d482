// Data/rules.json (a profile per application): arbitrary bytes read as a
// start reads them. Whatever the file holds, the rules read have usable
// application names, one rule per application, a profile each, and survive
// being written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/app_rules.h"
#include "fuzz/fuzz_support.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    static const fuzz::Folder folder("rules_file");
    folder.Write("Data/rules.json", data, size);
    const AppRules rules = LoadRules(folder.path(), LoadMode::kReadOnly);
    for (std::size_t i = 0; i < rules.rules.size(); ++i) {
        const AppRule& rule = rules.rules[i];
        Check(CleanAppName(rule.app) == rule.app && !rule.profile.empty());
        Check(FindRule(rules, rule.app) == &rule);
        sys::FocusedApp focused;
        focused.appId = rule.app;
        const AppRule* found = FindRuleFor(rules, focused);
        Check(found != nullptr && found <= &rule);
    }
    Check(ParseRules(RulesToJson(rules)) == rules);
    return 0;
}
