// quillonctl: the configurator's data from the command line. Exit code 0 on
// success, 2 with one line on stderr for bad arguments or unreadable files, 1
// with one line when the work failed (a save, an apply cut short).

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "tools/quillonctl/commands.h"

namespace {

int Fail(int code, std::string message) {
    for (char& c : message) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    std::cerr << "quillonctl: " << message << '\n';
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillon::ctl;
    CtlContext ctx;
    CLI::App app("Quillon Configure from the command line", "quillonctl");
    // Made absolute here, once: a relative folder means one below the working
    // folder, while code below takes relative paths from the executable's.
    app.add_option_function<std::string>(
        "--dir",
        [&ctx](const std::string& dir) {
            std::error_code ec;
            ctx.dir = std::filesystem::absolute(dir, ec);
            if (ec) {
                ctx.dir = dir;
            }
        },
        "Program folder holding Data.ini and Data/ (default: ours)");
    app.require_subcommand(1);
    app.fallthrough();
    RegisterConfigCommands(app, ctx);
    RegisterProfileCommands(app, ctx);
    RegisterDeviceCommands(app, ctx);
    RegisterSimCommands(app);
    RegisterProgramCommands(app, ctx);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            return app.exit(e);  // --help
        }
        return Fail(2, e.what());
    } catch (const CtlError& e) {
        return Fail(2, e.what());
    } catch (const CtlFailure& e) {
        return Fail(1, e.what());
    } catch (const std::exception& e) {
        return Fail(1, e.what());
    }
    std::cout.flush();
    return std::cout ? 0 : Fail(1, "cannot write the output");
}
