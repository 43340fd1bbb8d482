// profiles, show: the stored profiles, read without writing anything.

#include <iostream>

#include "data/names.h"
#include "tools/quillonctl/commands.h"
#include "tools/quillonctl/json_output.h"

namespace quillon::ctl {
namespace {

// Holds the one option of `profiles`.
struct ProfilesOptions {
    bool json = false;
};

// Filled by the parser for `show`; json selects compact output.
struct ShowOptions {
    std::string profile;  // index or name; empty: the current one
    bool json = false;
};

// The JSON list is built once and serves both outputs. Text mode reads each entry back from it and
// marks the current profile with "* ", for example "* 2  Work".
void RunProfiles(const CtlContext& ctx, const ProfilesOptions& options) {
    const std::unique_ptr<ProfileSet> set = ctx.LoadProfilesReadOnly();
    Json list = Json::array();
    // Entries are numbered by their position in the set. The index printed is the one FindProfile
    // and `show` accept.
    for (std::size_t i = 0; i < set->profiles.size(); ++i) {
        list.push_back({{"index", i},
                        {"name", NameToUtf8(set->profiles[i]->name)},
                        {"current", i == set->currentProfile}});
    }
    if (options.json) {
        std::cout << Json{{"current", set->currentProfile}, {"profiles", list}}.dump() << '\n';
        return;
    }
    for (const Json& entry : list) {
        std::cout << (entry["current"].get<bool>() ? "* " : "  ") << entry["index"].get<int>()
                  << "  " << entry["name"].get<std::string>() << '\n';
    }
}

void RunShow(const CtlContext& ctx, const ShowOptions& options) {
    const std::unique_ptr<ProfileSet> set = ctx.LoadProfilesReadOnly();
    const std::size_t index =
        options.profile.empty() ? set->currentProfile : FindProfile(*set, options.profile);
    // at() checks the bounds, so an index past the stored profiles throws instead of reading
    // beyond the list.
    Json out = ProfileToJson(*set->profiles.at(index));
    out["index"] = index;
    out["current"] = index == set->currentProfile;
    // --json prints the object on one line. Without it, dump(2) indents by two spaces.
    std::cout << (options.json ? out.dump() : out.dump(2)) << '\n';
}

}  // namespace

// Each command gets its own shared options object, which its callback owns.
void RegisterProfileCommands(CLI::App& app, CtlContext& ctx) {
    auto profilesOptions = std::make_shared<ProfilesOptions>();
    CLI::App* profiles =
        app.add_subcommand("profiles", "List the stored profiles and which is current");
    profiles->add_flag("--json", profilesOptions->json, "One JSON object");
    profiles->callback([&ctx, profilesOptions] { RunProfiles(ctx, *profilesOptions); });

    auto showOptions = std::make_shared<ShowOptions>();
    CLI::App* show = app.add_subcommand("show", "Print every field of a stored profile");
    show->add_option("profile", showOptions->profile,
                     "Index or name (default: the current profile)");
    show->add_flag("--json", showOptions->json, "Compact JSON on one line (default: indented)");
    show->callback([&ctx, showOptions] { RunShow(ctx, *showOptions); });
}

}  // namespace quillon::ctl
