/*
 * Keeps the program folder. An override set by SetProgramFolder is read under a mutex and wins;
 * otherwise the executable's folder is worked out once from /proc/self/exe.
 */
#include "platform/system/paths.h"

#include <mutex>
#include <system_error>
#include <utility>

namespace quillon::sys {
namespace {

std::mutex g_mutex;
std::filesystem::path g_override;

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the working folder is used. If that also fails, the result is an
    // empty path.
    if (ec) {
        return std::filesystem::current_path(ec);
    }
    return exe.parent_path();
}

}  // namespace

std::filesystem::path ProgramFolder() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_override.empty()) {
            return g_override;
        }
    }
    // Computed on the first call made without an override, then kept for the rest of the process.
    static const std::filesystem::path folder = ExecutableFolder();
    return folder;
}

void SetProgramFolder(const std::filesystem::path& folder) {
    // Absolute once, here: relative paths are later taken from this folder.
    std::error_code ec;
    std::filesystem::path absolute =
        folder.empty() ? folder : std::filesystem::absolute(folder, ec);
    if (ec) {
        absolute = folder;
    }
    std::lock_guard lock(g_mutex);
    g_override = std::move(absolute);
}

}  // namespace quillon::sys
