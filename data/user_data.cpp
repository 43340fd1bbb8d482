#include "data/user_data.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "data/data_files.h"
#include "platform/system/debug_output.h"

namespace quillon {

namespace {

bool Writable(const std::filesystem::path& folder) {
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The program folder serves when its Data/ can be written (or made).
bool ProgramFolderServes(const std::filesystem::path& programFolder) {
    const std::filesystem::path data = DataFolder(programFolder);
    std::error_code ec;
    if (std::filesystem::is_directory(data, ec))
        return Writable(data);
    return Writable(programFolder);
}

}  // namespace

std::filesystem::path UserDataRoot(const UserDataEnvironment& env) {
    if (!env.xdgDataHome.empty() && std::filesystem::path(env.xdgDataHome).is_absolute())
        return std::filesystem::path(env.xdgDataHome) / "quillon";
    if (!env.home.empty())
        return std::filesystem::path(env.home) / ".local" / "share" / "quillon";
    return {};
}

bool PrepareUserDataRoot(const std::filesystem::path& root,
                         const std::filesystem::path& programFolder) {
    if (!MakePrivateFolders(DataFolder(root)))
        return false;
    std::error_code ec;
    const auto seeded = DataFolder(root) / "Default.pbin";
    if (!std::filesystem::exists(std::filesystem::symlink_status(seeded, ec))) {
        if (auto bytes = ReadWholeFile(DataFolder(programFolder) / "Default.pbin"))
            WriteDataFile(seeded, *bytes);
    }
    return true;
}

UserDataEnvironment UserDataEnvironmentFromProcess() {
    UserDataEnvironment env;
    if (const char* v = std::getenv("XDG_DATA_HOME"))
        env.xdgDataHome = v;
    if (const char* v = std::getenv("HOME"))
        env.home = v;
    return env;
}

std::filesystem::path ChooseDataRoot(const std::filesystem::path& programFolder,
                                     const UserDataEnvironment& env) {
    if (ProgramFolderServes(programFolder))
        return programFolder;
    const std::filesystem::path root = UserDataRoot(env);
    if (root.empty() || !PrepareUserDataRoot(root, programFolder)) {
        sys::DebugTrace("no folder for the user's data; using %s\n", programFolder.c_str());
        return programFolder;
    }
    return root;
}

}  // namespace quillon
