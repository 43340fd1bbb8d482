// config, default-profile: the installation configuration and the default
// profile image made from it.

#include <iostream>
#include <optional>
#include <span>

#include "data/names.h"
#include "data/profile_defaults.h"
#include "tools/quillonctl/commands.h"
#include "tools/quillonctl/json_output.h"

namespace quillon::ctl {
namespace {

// Holds the one option of `config`; with it false, the configuration is printed one key per line.
struct ConfigOptions {
    bool json = false;
};

struct DefaultProfileOptions {
    std::optional<int> sensor;
    std::string name;
    std::filesystem::path output;
};

// The configuration is loaded through the context on each run and turned into a JSON object. With
// --json that object is printed as one line. Otherwise each top-level key is printed as "key:
// value", and the value stays in JSON form, so a string value keeps its quotes.
void RunConfig(const CtlContext& ctx, const ConfigOptions& options) {
    const Json config = AppConfigToJson(ctx.LoadConfig());
    if (options.json) {
        std::cout << config.dump() << '\n';
        return;
    }
    for (const auto& [key, value] : config.items()) {
        std::cout << key << ": " << value.dump() << '\n';
    }
}

void RunDefaultProfile(const CtlContext& ctx, const DefaultProfileOptions& options) {
    const std::u16string name = Utf8ToUtf16(options.name);
    // A name that fits comes back from TruncateName at the same length. A name one UTF-16 unit
    // over kMaxNameUnits comes back shorter, so it is refused here instead of being cut down
    // without a word.
    if (TruncateName(name).size() != name.size()) {
        throw CtlError("--name: at most " + std::to_string(kMaxNameUnits) +
                       " UTF-16 units fit in a profile name");
    }
    // A sensor given on the command line wins, and the configuration is loaded only when none is
    // given.
    const int sensor = options.sensor ? *options.sensor : ctx.LoadConfig().sensor;
    const ProfileData profile = MakeDefaultProfile(sensor, name);
    // The image is the record's own in-memory bytes, exactly sizeof(ProfileData) of them, with no
    // header or conversion.
    const auto bytes = std::as_bytes(std::span(&profile, 1));
    if (!WriteFileAtomically(options.output, bytes)) {
        throw CtlError("cannot write " + options.output.string());
    }
}

}  // namespace

void RegisterConfigCommands(CLI::App& app, CtlContext& ctx) {
    // The options live in a shared_ptr owned by the callback, so they outlive this function until
    // the parser fills them and runs the callback. ctx is captured by reference and must outlive
    // the app.
    auto configOptions = std::make_shared<ConfigOptions>();
    CLI::App* config =
        app.add_subcommand("config", "Print the installation configuration (Data.ini)");
    config->add_flag("--json", configOptions->json, "One JSON object");
    config->callback([&ctx, configOptions] { RunConfig(ctx, *configOptions); });

    auto profileOptions = std::make_shared<DefaultProfileOptions>();
    CLI::App* defaults = app.add_subcommand(
        "default-profile", "Write one default profile record (a Default.pbin image)");
    defaults->add_option("--sensor", profileOptions->sensor,
                         "Sensor model (default: the configured one)");
    defaults->add_option("--name", profileOptions->name, "Profile name (default: empty)");
    defaults->add_option("-o,--output", profileOptions->output, "File to write")->required();
    defaults->callback([&ctx, profileOptions] { RunDefaultProfile(ctx, *profileOptions); });
}

}  // namespace quillon::ctl
