// sim: the simulated mouse worked from outside. With a program running on the
// same state file (PELMONT_SIM_STATE, else the library's default place) each
// request reaches the mouse inside that program, whose window then receives
// the mouse's events; with none, the stored state file is changed.

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/device_library/sim_control.h"
#include "tools/quillonctl/commands.h"
#include "tools/quillonctl/json_output.h"

namespace quillon::ctl {
namespace {

// A single instance is shared by all the sim subcommands. Each subcommand fills and reads only its
// own fields.
struct SimCommandOptions {
    std::string button;
    int high = 0;
    int low = 0;
    bool json = false;
};

// The reply's value after "ok"; the mouse's refusal as an error.
std::string Ask(const std::string& request) {
    // The options come from the environment, so the request goes to the same state file, or to the
    // program using it, that the library's default or PELMONT_SIM_STATE names.
    pelmont::SimOptions options = pelmont::SimOptionsFromEnvironment();
    // Start-up conditions of a program's mouse, not part of the stored state.
    options.plugged.reset();
    options.versionHigh = options.versionLow = -1;
    const pelmont::SimOutcome outcome = pelmont::WorkSimulatedMouse(options, request);
    const std::string& reply = outcome.reply;
    // With no answer, the reply text itself becomes the error.
    if (outcome.where == pelmont::SimOutcome::kNoAnswer) {
        throw std::runtime_error(reply);
    }
    // A reply of "ok" alone yields an empty value. "ok 3" yields "3". Any other reply is a refusal
    // whose first word is dropped, so "err busy now" throws "busy now", and a one-word reply is
    // thrown whole.
    if (reply == "ok") {
        return {};
    }
    // rfind with a start of 0 is a prefix test.
    if (reply.rfind("ok ", 0) == 0) {
        return reply.substr(3);
    }
    const std::size_t space = reply.find(' ');
    throw std::runtime_error(space == std::string::npos ? reply : reply.substr(space + 1));
}

// Maps each button to the name of the state field its press changes, and prints that name before
// the new value. "mode" falls through to "buttonSet".
const char* PressedField(const std::string& button) {
    if (button == "dpi") {
        return "currentStage";
    }
    return button == "rate" ? "reportRate" : "buttonSet";
}

void RunState(const SimCommandOptions& options) {
    // The state starts zeroed, and a reply that does not decode is reported instead of being
    // printed half-filled.
    PelmontSimState state{};
    if (!pelmont::DecodeSimState(Ask("state"), state)) {
        throw std::runtime_error("the simulated mouse's state came back damaged");
    }
    const Json json = SimStateToJson(state);
    if (options.json) {
        std::cout << json.dump() << '\n';
        return;
    }
    for (const auto& [key, value] : json.items()) {
        std::cout << key << ": " << value.dump() << '\n';
    }
}

}  // namespace

// require_subcommand(1) makes `sim` alone an error. Each subcommand's callback sends exactly one
// request.
void RegisterSimCommands(CLI::App& app) {
    CLI::App* sim = app.add_subcommand(
        "sim", "Work the simulated mouse (of the running program, else the stored one)");
    sim->require_subcommand(1);
    auto options = std::make_shared<SimCommandOptions>();

    CLI::App* press = sim->add_subcommand("press", "Press one of the mouse's own buttons");
    press->add_option("button", options->button, "dpi, rate or mode")
        ->required()
        ->check(CLI::IsMember({"dpi", "rate", "mode"}));
    press->callback([options] {
        const std::string value = Ask("press " + options->button);
        std::cout << PressedField(options->button) << ' ' << value << '\n';
    });

    sim->add_subcommand("unplug", "Unplug the mouse")->callback([] {
        Ask("unplug");
        // The printed line is fixed, not read back from the mouse. It appears only when Ask did
        // not throw.
        std::cout << "plugged 0\n";
    });
    sim->add_subcommand("plug", "Plug the mouse in")->callback([] {
        Ask("plug");
        std::cout << "plugged 1\n";
    });

    CLI::App* version =
        sim->add_subcommand("version", "Set the firmware version the mouse answers");
    // Both parts are checked to lie in 0-255, so each fits in a byte before the request is sent.
    version->add_option("high", options->high, "0-255")->required()->check(CLI::Range(0, 255));
    version->add_option("low", options->low, "0-255")->required()->check(CLI::Range(0, 255));
    version->callback([options] {
        Ask("version " + std::to_string(options->high) + " " + std::to_string(options->low));
        std::cout << "versionHigh " << options->high << "\nversionLow " << options->low << '\n';
    });

    // Prints nothing on success; a refusal still throws from Ask.
    sim->add_subcommand("reset", "Factory settings, plugged in, counters cleared")->callback([] {
        Ask("reset");
    });

    CLI::App* state = sim->add_subcommand("state", "Print every field of the mouse's state");
    state->add_flag("--json", options->json, "One JSON object");
    state->callback([options] { RunState(*options); });
}

}  // namespace quillon::ctl
