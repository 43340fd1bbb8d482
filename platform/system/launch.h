#pragma once
// Starting another program (the firmware updater) detached from this one: it
// runs in a session of its own and keeps running when this program ends.

#include <filesystem>
#include <string>
#include <string_view>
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

// The first executable file called `name` in the folders of `searchPath` (a
// PATH value: folders separated by ':'). Empty and relative entries are
// skipped (never the current folder), and so is a `name` with a '/' in it.
// An empty path when there is none.
std::filesystem::path FindProgramOnPath(std::string_view name, std::string_view searchPath);

}  // namespace quillon::sys
