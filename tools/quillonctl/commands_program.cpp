// use, rule, import, export: the profiles and the profile per application
// from the command line. With the program running, `use` and `import` go
// through its single-instance socket (it selects, applies and saves as the
// window would; `use` is answered when its apply has ended, with a failure
// when it did not reach the mouse whole or a file could not be written), and
// rule changes tell it to read the rules again; with no program running the
// work is done here on the stored files.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "data/app_rules.h"
#include "data/library_links.h"
#include "data/names.h"
#include "data/profile_file.h"
#include "data/profile_ranges.h"
#include "platform/system/single_instance.h"
#include "tools/quillonctl/commands.h"
#include "tools/quillonctl/json_output.h"

namespace quillon::ctl {
namespace {

// How long a running program has to answer (a program still starting gets
// this long to listen).
constexpr int kAnswerTimeoutMs = 5000;

struct UseOptions {
    std::string profile;
    std::string device;
};
struct RuleOptions {
    std::string app;
    std::string profile;
    bool json = false;
};
struct FileOptions {
    std::string profile;
    std::string file;
    bool force = false;
};

// The request to the running program, in the folder the program itself uses.
sys::InstanceReply AskProgram(std::string_view verb, std::string_view argument) {
    return sys::SendInstanceRequest(
        sys::DefaultInstanceFolder(sys::InstanceEnvironmentFromProcess()), verb, argument,
        kAnswerTimeoutMs);
}

// A library file's records, read as they are (nothing is set aside or
// written); empty when there is none or it cannot be read, as the program
// then starts with an empty library.
template <typename Record>
std::vector<std::unique_ptr<Record>> ReadLibrary(const std::filesystem::path& file) {
    std::vector<std::unique_ptr<Record>> list;
    const std::optional<std::vector<std::byte>> bytes = ReadDataFile(file);
    if (!bytes)
        return list;
    const std::size_t count = bytes->size() / sizeof(Record);
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto record = std::make_unique<Record>();
        std::memcpy(record.get(), bytes->data() + i * sizeof(Record), sizeof(Record));
        list.push_back(std::move(record));
    }
    return list;
}

// "INDEX NAME" from the program's answer, printed as the tool prints it.
void PrintProfileAnswer(const char* what, const std::string& text) {
    const std::size_t space = text.find(' ');
    std::cout << what << " profile " << text.substr(0, space) << " ("
              << (space == std::string::npos ? "" : text.substr(space + 1)) << ")\n";
}

// The running program's answer, printed after `what`; false when none runs.
bool AnsweredByProgram(const sys::InstanceReply& reply, const char* what) {
    switch (reply.status) {
        case sys::InstanceReply::Status::kNotRunning:
            return false;
        case sys::InstanceReply::Status::kFailed:
            throw CtlError(reply.error);
        case sys::InstanceReply::Status::kAnswered:
            break;
    }
    // The request was valid (checked here first): the program could not do it.
    if (!reply.ok)
        throw CtlFailure(reply.text.empty() ? "the program refused" : reply.text);
    PrintProfileAnswer(what, reply.text);
    return true;
}

// The running program, if any, and whether it works on the data the tool is
// told to work on.
struct RunningProgram {
    bool running = false;
    bool sameData = false;
    std::string dataRoot;  // the folder that holds its Data/
};

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ec);
    if (ec)
        return a.lexically_normal() == b.lexically_normal();
    const std::filesystem::path cb = std::filesystem::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

RunningProgram FindRunningProgram(const CtlContext& ctx) {
    const sys::InstanceReply reply = AskProgram("where", "");
    if (reply.status == sys::InstanceReply::Status::kNotRunning)
        return {};
    if (reply.status == sys::InstanceReply::Status::kFailed)
        throw CtlError(reply.error);
    if (!reply.ok || reply.text.empty())
        throw CtlError("the running program does not say where its data is");
    return {true, SameFolder(reply.text, ctx.DataRootToRead()), reply.text};
}

void RunUse(const CtlContext& ctx, const UseOptions& options) {
    // Resolved here first, so a name that matches nothing fails the same way
    // with or without a running program.
    const std::unique_ptr<ProfileSet> set = ctx.LoadProfilesReadOnly();
    FindProfile(*set, options.profile);
    // A program on other data holds the mouse: an apply from here would
    // change the mouse behind its back.
    const RunningProgram program = FindRunningProgram(ctx);
    if (program.running && !program.sameData)
        throw CtlError("the running program uses the data in " + program.dataRoot + ", not in " +
                       ctx.DataRootToRead().string() + "; close it to use this folder's profiles");
    if (program.running && AnsweredByProgram(AskProgram("use", options.profile), "the program uses"))
        return;
    ApplyStoredProfile(ctx, options.profile, options.device, false, false);
}

void TellProgramRulesChanged() {
    const sys::InstanceReply reply = AskProgram("rules", "");
    if (reply.status == sys::InstanceReply::Status::kFailed)
        std::cerr << "quillonctl: the running program did not take the new rules: " << reply.error
                  << '\n';
}

// The rules, or a line saying why the file is not read (a command that
// writes sets such a file aside first, as a damaged one).
AppRules LoadRulesOrFail(const std::filesystem::path& root, LoadMode mode) {
    LoadedRules loaded = ReadRulesFile(root, mode);
    if (loaded.state == RulesFileState::kTooLarge)
        throw CtlError(RulesFilePath(root).string() + " holds more than " +
                       std::to_string(kMaxRules) + " rules or more than " +
                       std::to_string(kMaxRulesFileBytes) + " bytes: it is not read");
    return std::move(loaded.rules);
}

void SaveOrFail(const AppRules& rules, const std::filesystem::path& root) {
    if (!SaveRules(rules, root))
        throw CtlError("cannot write " + RulesFilePath(root).string());
}

void RunRuleAdd(const CtlContext& ctx, const RuleOptions& options) {
    const std::unique_ptr<ProfileSet> set = ctx.LoadProfilesReadOnly();
    const std::string profile = NameToUtf8(set->profiles[FindProfile(*set, options.profile)]->name);
    const std::filesystem::path root = ctx.DataRoot();
    AppRules rules = LoadRulesOrFail(root, LoadMode::kCreateMissing);
    if (FindRule(rules, CleanAppName(options.app)) == nullptr && RulesFull(rules))
        throw CtlError("there are " + std::to_string(kMaxRules) +
                       " rules already, the most kept: remove one first");
    if (!SetRule(rules, options.app, profile))
        throw CtlError("not an application name: '" + options.app + "'");
    SaveOrFail(rules, root);
    TellProgramRulesChanged();
    std::cout << "rule: " << CleanAppName(options.app) << " -> " << profile << '\n';
}

void RunRuleRemove(const CtlContext& ctx, const RuleOptions& options) {
    const std::filesystem::path root = ctx.DataRoot();
    AppRules rules = LoadRulesOrFail(root, LoadMode::kCreateMissing);
    if (!RemoveRule(rules, options.app))
        throw CtlError("no rule for '" + options.app + "'");
    SaveOrFail(rules, root);
    TellProgramRulesChanged();
    std::cout << "removed the rule for " << CleanAppName(options.app) << '\n';
}

void RunRuleList(const CtlContext& ctx, const RuleOptions& options) {
    const std::filesystem::path root = ctx.DataRootToRead();
    RequireReadableIfPresent(RulesFilePath(root));
    const AppRules rules = LoadRulesOrFail(root, LoadMode::kReadOnly);
    if (options.json) {
        Json list = Json::array();
        for (const AppRule& rule : rules.rules)
            list.push_back({{"app", rule.app}, {"profile", rule.profile}});
        std::cout << Json{{"automatic", rules.automatic}, {"notify", rules.notify}, {"rules", list}}
                         .dump()
                  << '\n';
        return;
    }
    std::cout << "automatic switching: " << (rules.automatic ? "on" : "off")
              << ", notifications: " << (rules.notify ? "on" : "off") << '\n';
    for (const AppRule& rule : rules.rules)
        std::cout << rule.app << " -> " << rule.profile << '\n';
}

void RunImport(const CtlContext& ctx, const FileOptions& options) {
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::absolute(options.file, ec);
    ProfileFileError error = ProfileFileError::kNone;
    std::optional<ProfileData> record = ReadProfileFile(file, &error);
    if (error == ProfileFileError::kTooLarge)
        throw CtlError(options.file + " is larger than a profile file can be (at most " +
                       std::to_string(kMaxProfileFileBytes) + " bytes)");
    if (!record)
        throw CtlError("cannot read a profile from " + options.file);
    // Through the running program only when it works on this data; other
    // data is no program's, and is changed here.
    if (FindRunningProgram(ctx).sameData &&
        AnsweredByProgram(AskProgram("import", file.string()), "imported as"))
        return;
    // As the window imports: the stored name, else a new profile's name, made
    // unique with _1, _2, ...
    const std::filesystem::path root = ctx.DataRoot();
    const AppConfig config = ctx.LoadConfig();
    ProfileSet set;
    LoadProfileSet(
        set, config.sensor, [&ctx](std::string_view key) { return ctx.Text(key); }, root);
    FitProfileSetToRanges(set, PageRanges(config));
    FitProfileToRanges(*record, PageRanges(config));
    std::u16string base(NameView(record->name));
    if (base.empty())
        base = NextDefaultProfileName(set, [&ctx](std::string_view key) { return ctx.Text(key); });
    SetName(record->name, UniqueName(base, [&set](std::u16string_view candidate) {
                return ProfileNameExists(set, candidate);
            }));
    // As the window does: its buttons find their items in this library by
    // name, or play their own copies.
    RelinkLibraryItems(*record, ReadLibrary<MacroItem>(DataFolder(root) / kMacroFileName),
                       ReadLibrary<GunItem>(DataFolder(root) / kGunFileName));
    set.profiles.push_back(std::make_unique<ProfileData>(*record));
    SaveReport report;
    if (!SaveProfiles(set, root, &report))
        throw CtlFailure("cannot write " + report.failedFile.string() + ": " +
                         report.reason.message() + "; nothing was imported");
    PrintProfileAnswer("imported as",
                       std::to_string(set.profiles.size() - 1) + " " + NameToUtf8(record->name));
}

void RunExport(const CtlContext& ctx, const FileOptions& options) {
    const std::unique_ptr<ProfileSet> set = ctx.LoadProfilesReadOnly();
    const std::size_t index = FindProfile(*set, options.profile);
    std::error_code ec;
    if (!options.force && std::filesystem::exists(options.file, ec))
        throw CtlError(options.file + " exists (--force replaces it)");
    if (!WriteProfileFile(options.file, *set->profiles[index]))
        throw CtlError("cannot write " + options.file);
    std::cout << "exported profile " << index << " (" << NameToUtf8(set->profiles[index]->name)
              << ") to " << options.file << '\n';
}

}  // namespace

void RegisterProgramCommands(CLI::App& app, CtlContext& ctx) {
    auto use = std::make_shared<UseOptions>();
    CLI::App* useCommand = app.add_subcommand(
        "use",
        "Select and apply a profile: in the running program as if the user chose it, "
        "else directly (it becomes the current one)");
    useCommand->add_option("profile", use->profile, "Index or name")->required();
    useCommand->add_option("--device", use->device, "sim or real, when no program runs")
        ->check(CLI::IsMember({"sim", "real"}));
    useCommand->callback([&ctx, use] { RunUse(ctx, *use); });

    auto rule = std::make_shared<RuleOptions>();
    CLI::App* ruleCommand = app.add_subcommand(
        "rule", "A profile per application: when APP has the focus, use PROFILE");
    ruleCommand->require_subcommand(1);
    CLI::App* add = ruleCommand->add_subcommand("add", "Add a rule or change its profile");
    add->add_option("app", rule->app, "WM_CLASS, app id or program name (any case)")->required();
    add->add_option("profile", rule->profile, "Index or name")->required();
    add->callback([&ctx, rule] { RunRuleAdd(ctx, *rule); });
    CLI::App* remove = ruleCommand->add_subcommand("remove", "Remove an application's rule");
    remove->add_option("app", rule->app, "The application")->required();
    remove->callback([&ctx, rule] { RunRuleRemove(ctx, *rule); });
    CLI::App* list = ruleCommand->add_subcommand("list", "The rules and the two switches");
    list->add_flag("--json", rule->json, "One JSON object");
    list->callback([&ctx, rule] { RunRuleList(ctx, *rule); });

    auto file = std::make_shared<FileOptions>();
    CLI::App* import = app.add_subcommand(
        "import", "Add the profile of a .pbin file (named as the window's import names it)");
    import->add_option("file", file->file, "The profile file")->required();
    import->callback([&ctx, file] { RunImport(ctx, *file);
});
CLI::App* exportCommand = app.add_subcommand("export", "Write a stored profile to a .pbin file");
exportCommand->add_option("profile", file->profile, "Index or name")->required();
exportCommand->add_option("file", file->file, "The profile file")->required();
exportCommand->add_flag("--force", file->force, "Replace an existing file");
exportCommand->callback([&ctx, file] { RunExport(ctx, *file); });
}  // namespace quillon::ctl

}  // namespace quillon::ctl
