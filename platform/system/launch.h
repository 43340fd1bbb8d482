#pragma once
// Starting another program (the firmware updater) detached from this one: it
// runs in a session of its own and keeps running when this program ends.

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::sys {

struct LaunchResult {
    bool started = false;
    int error = 0;        // errno value when not started
    std::string message;  // why it was not started, for debug output
};

// Starts the executable at `program` with `arguments` (argv[1...]). A missing or
// non-executable program is reported, never a crash or a silent success.
LaunchResult LaunchDetached(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments = {});

}  // namespace quillon::sys
