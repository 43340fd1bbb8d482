/*
 * Exercises the layer that maps a focused window to a profile: matching a rule name against a
 * window's fields, the ordered rule list and its edits, renames and drops that follow profile
 * changes, and the JSON rules file with its bounds. Each test builds an AppRules value with
 * SetRule or by parsing text. It then checks the result through FindRuleFor, FindRule, RulesFull,
 * or equality of whole AppRules values. The file tests use a TestFolder, so they read and write
 * only under their own folder, at the path RulesFilePath reports.
 */
#include "data/app_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/data/test_folder.h"

namespace quillon {
namespace {

// Builds a FocusedApp by brace initialization, so the four arguments must keep the member order:
// instance, WM class, app id, program.
sys::FocusedApp App(std::string instance, std::string wmClass, std::string appId,
                    std::string executable) {
    return {std::move(instance), std::move(wmClass), std::move(appId), std::move(executable)};
}

// A rule name matches if it equals any one of the four FocusedApp fields, ignoring case. It is
// compared whole, with no trimming and no prefix match, and an empty name matches nothing, even
// when the fields are empty too.
TEST(AppRules, ANameMatchesEitherWmClassPartTheAppIdOrTheProgramIgnoringCase) {
    struct Case {
        const char* name;
        sys::FocusedApp app;
        bool matches;
    };
    // The Steam case matches through its instance alone while the program field holds another
    // name, and the ÉDITEUR case shows that case folding reaches past ASCII. The trailing-space
    // case fails, so trimming happens when a rule is stored, not when it is matched.
    const Case cases[] = {
        {"xmessage", App("xmessage", "Xmessage", "", ""), true},  // instance
        {"Xmessage", App("xmessage", "Xmessage", "", ""), true},  // class
        {"XMESSAGE", App("xmessage", "Xmessage", "", ""), true},  // any case
        {"steam_app_730", App("steam_app_730", "", "", "wine64"), true},
        {"cs2", App("", "", "", "cs2"), true},                                // program
        {"org.gnome.Nautilus", App("", "", "org.gnome.nautilus", ""), true},  // app id
        {"ÉDITEUR", App("", "", "éditeur", ""), true},                        // beyond ASCII
        {"xmes", App("xmessage", "Xmessage", "", ""), false},                 // whole names only
        {"xmessage ", App("xmessage", "Xmessage", "", ""), false},
        {"firefox", App("xmessage", "Xmessage", "", "xmessage"), false},
        {"", App("", "", "", ""), false},  // nothing focused
        {"", App("xmessage", "", "", ""), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppNameMatches(c.name, c.app), c.matches) << c.name;
}

// Rules are searched in the order they were added. The app below fits both rules, the first by its
// class and the second by its instance, and the earlier rule is returned.
TEST(AppRules, TheFirstMatchingRuleWins) {
    AppRules rules;
    ASSERT_TRUE(SetRule(rules, "Xmessage", "Game"));
    ASSERT_TRUE(SetRule(rules, "other", "Work"));
    const AppRule* rule = FindRuleFor(rules, App("other", "Xmessage", "", ""));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->profile, "Game");
    // With no match, or with an empty FocusedApp, FindRuleFor returns nullptr rather than some
    // default rule.
    EXPECT_EQ(FindRuleFor(rules, App("xfontsel", "XFontSel", "", "xfontsel")), nullptr);
    EXPECT_EQ(FindRuleFor(rules, {}), nullptr);
}

TEST(AppRules, OneRulePerApplicationAndOnlyUsableNames) {
    AppRules rules;
    // SetRule trims surrounding whitespace before storing. A second name equal to it ignoring case
    // replaces that rule's profile and keeps the spelling stored first, so the list still holds
    // one rule.
    EXPECT_TRUE(SetRule(rules, "  xmessage\t", "Game"));
    EXPECT_TRUE(SetRule(rules, "XMESSAGE", "Work"));  // the same application: changed
    EXPECT_EQ(rules.rules, (std::vector<AppRule>{{"xmessage", "Work"}}));
    // Names that are empty, blank, hold a line break or control character, or run one byte past
    // kMaxAppNameBytes are refused and leave the list as it was.
    for (const std::string& bad :
         {std::string(""), std::string("   "), std::string("a\nb"), std::string("\x7f"),
          std::string("\xff\xfe"), std::string(kMaxAppNameBytes + 1, 'a')})
        EXPECT_FALSE(SetRule(rules, bad, "Game")) << bad;
    // An empty profile is refused as well, while a name of exactly kMaxAppNameBytes is accepted,
    // which gives two rules.
    EXPECT_FALSE(SetRule(rules, "cs2", ""));
    EXPECT_TRUE(SetRule(rules, std::string(kMaxAppNameBytes, 'a'), "Game"));
    EXPECT_EQ(rules.rules.size(), 2u);

    // RemoveRule finds its rule ignoring case and reports whether one went; the second call finds
    // nothing left to remove.
    EXPECT_TRUE(RemoveRule(rules, "Xmessage"));
    EXPECT_FALSE(RemoveRule(rules, "xmessage"));
    EXPECT_EQ(rules.rules.size(), 1u);
}

TEST(AppRules, RulesFollowARenamedProfileAndGoWithADeletedOne) {
    AppRules rules;
    SetRule(rules, "cs2", "Shooter");
    SetRule(rules, "xmessage", "shooter");  // names compare ignoring case
    SetRule(rules, "blender", "Work");
    // Profile names arrive as UTF-16 and compare ignoring case, so SHOOTER renames both the
    // Shooter and shooter rules. The return value is the number changed, and the rule order stays
    // the same.
    EXPECT_EQ(RenameProfileInRules(rules, u"SHOOTER", u"Aim"), 2u);
    EXPECT_EQ(rules.rules,
              (std::vector<AppRule>{{"cs2", "Aim"}, {"xmessage", "Aim"}, {"blender", "Work"}}));
    EXPECT_EQ(RenameProfileInRules(rules, u"Nothing", u"X"), 0u);

    // Dropping a profile removes every rule that names it, again ignoring case, and returns how
    // many went; a second drop finds none.
    EXPECT_EQ(DropProfileFromRules(rules, u"aim"), 2u);
    EXPECT_EQ(rules.rules, (std::vector<AppRule>{{"blender", "Work"}}));
    EXPECT_EQ(DropProfileFromRules(rules, u"Aim"), 0u);
}

TEST(AppRules, TheFileKeepsRulesAndSwitchesAndIsWrittenWhole) {
    testing::TestFolder folder;
    // With no file, LoadRules yields a default-constructed AppRules. The damaged-file cases show
    // this means automatic and notify both true and no rules.
    EXPECT_EQ(LoadRules(folder.path()), AppRules{});  // no file: defaults
    AppRules rules;
    // Both switches are set away from their defaults so that the round trip proves they are
    // stored, and the non-ASCII names check that the text survives the file.
    rules.automatic = false;
    rules.notify = false;
    SetRule(rules, "xmessage", "Game");
    SetRule(rules, "Ünïcode", "Prófile");
    ASSERT_TRUE(SaveRules(rules, folder.path()));
    // The file sits in the Data subfolder of the given program folder.
    EXPECT_EQ(RulesFilePath(folder.path()), folder.path() / "Data" / "rules.json");
    EXPECT_EQ(LoadRules(folder.path()), rules);
    // Nothing but the file itself is left in the folder.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "Data")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST(AppRules, DamagedFilesGiveWhatCanBeRead) {
    struct Case {
        const char* text;
        AppRules expected;
    };
    // Unreadable or wrongly shaped text gives the defaults instead of an error, and a readable
    // file keeps what is usable. In the fourth case the value yes is not a boolean, so automatic
    // keeps its default of true. A rules value that is an object rather than an array yields no
    // rules. In the last case only xmessage and blender survive: the second xmessage spelling is a
    // duplicate, two names are refused, three entries lack a string app or profile, and the extra
    // key is ignored.
    const Case cases[] = {
        {"", {}},
        {"not json", {}},
        {"[1,2]", {}},
        {R"({"automatic": "yes", "notify": false})", {true, false, {}}},
        {R"({"rules": {"app": "x", "profile": "y"}})", {}},
        {R"({"automatic": false, "rules": [
             {"app": "xmessage", "profile": "Game"},
             {"app": "XMessage", "profile": "Other"},
             {"app": "", "profile": "Game"},
             {"app": "a\nb", "profile": "Game"},
             {"app": "cs2"},
             {"app": 5, "profile": "Game"},
             7,
             {"app": "blender", "profile": "Work", "extra": 1}]})",
         {false, true, {{"xmessage", "Game"}, {"blender", "Work"}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseRules(c.text), c.expected) << c.text;
}

// A rules file of `count` rules app0 -> P, app1 -> P, ...
std::string RulesText(std::size_t count, std::string_view prefix = "app") {
    // Entries are joined with a comma before each one after the first. The text ends in a closing
    // bracket, a closing brace and a newline, three characters that the duplicate test strips off
    // to splice more rules in.
    std::string text = R"({"automatic": true, "notify": true, "rules": [)";
    for (std::size_t i = 0; i < count; ++i) {
        text += i == 0 ? "" : ",";
        text += R"({"app": ")" + std::string(prefix) + std::to_string(i) + R"(", "profile": "P"})";
    }
    return text + "]}\n";
}

// A file at kMaxRules is read in full. One rule more, or more than kMaxRulesFileBytes of text,
// makes the state kTooLarge with no rules at all rather than a cut-down list. The byte case is
// still valid JSON after its padding, so only its size refuses it.
TEST(AppRules, AFileIsReadUpToItsBoundsAndRefusedWholeBeyondThem) {
    const struct {
        const char* what;
        std::string text;
        RulesFileState state;
        std::size_t rules;
    } cases[] = {
        {"at the bound", RulesText(kMaxRules), RulesFileState::kRead, kMaxRules},
        {"one rule more", RulesText(kMaxRules + 1), RulesFileState::kTooLarge, 0},
        {"fifty times more", RulesText(kMaxRules * 50), RulesFileState::kTooLarge, 0},
        {"too many bytes", std::string(kMaxRulesFileBytes, ' ') + "{}", RulesFileState::kTooLarge,
         0},
    };
    for (const auto& c : cases) {
        testing::TestFolder root;
        root.Write(std::filesystem::path("Data") / kRulesFileName, c.text);
        // A read-only load reports the state but leaves the file in place, whatever its size.
        const LoadedRules readOnly = ReadRulesFile(root.path(), LoadMode::kReadOnly);
        EXPECT_EQ(readOnly.state, c.state) << c.what;
        EXPECT_EQ(readOnly.rules.rules.size(), c.rules) << c.what;
        EXPECT_TRUE(std::filesystem::exists(RulesFilePath(root.path()))) << c.what;
        // Refused, the file is set aside and never written over.
        const LoadedRules loaded = ReadRulesFile(root.path(), LoadMode::kCreateMissing);
        // With kCreateMissing the state is the same. The checks below show that a refused file is
        // renamed to rules.json.unreadable in the data folder, while an accepted file stays at its
        // path.
        EXPECT_EQ(loaded.state, c.state) << c.what;
        const bool refused = c.state == RulesFileState::kTooLarge;
        EXPECT_EQ(std::filesystem::exists(RulesFilePath(root.path())), !refused) << c.what;
        EXPECT_EQ(std::filesystem::exists(DataFolder(root.path()) / "rules.json.unreadable"),
                  refused)
            << c.what;
    }
}

TEST(AppRules, NoRuleIsAddedBeyondTheBoundAndDuplicatesAreFoundAmongMany) {
    // Parsing exactly kMaxRules entries fills the list, so RulesFull holds and a new application
    // is refused. A rule that already exists, found ignoring case through APP7, can still change
    // its profile.
    AppRules rules = ParseRules(RulesText(kMaxRules));
    ASSERT_EQ(rules.rules.size(), kMaxRules);
    EXPECT_TRUE(RulesFull(rules));
    EXPECT_FALSE(SetRule(rules, "another", "P"));
    EXPECT_TRUE(SetRule(rules, "APP7", "Q")) << "an existing rule still changes";
    EXPECT_EQ(rules.rules.size(), kMaxRules);
    EXPECT_EQ(FindRule(rules, "app7")->profile, "Q");
    // Removing one rule frees one place, so the new name then fits.
    ASSERT_TRUE(RemoveRule(rules, "app0"));
    EXPECT_TRUE(SetRule(rules, "another", "P"));

    // Second rules for the same applications, in another case, are left out.
    std::string text = RulesText(600);
    // The 600 lowercase rules are left open by cutting off the last three characters. The 400
    // uppercase rules, from APP0 on, are then appended after a comma and bring their own closing.
    text.resize(text.size() - 3);  // "]}\n"
    const std::string upper = RulesText(400, "APP");
    text += "," + upper.substr(upper.find('[') + 1);
    // Every uppercase name repeats a lowercase one, so the parse keeps 600 rules with app599 still
    // last, and the first spelling wins.
    const AppRules parsed = ParseRules(text);
    ASSERT_EQ(parsed.rules.size(), 600u);
    EXPECT_EQ(parsed.rules[599].app, "app599");
}

}  // namespace
}  // namespace quillon
