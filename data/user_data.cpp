/*
 * Decides which folder holds the user's Data/ by probing the file system with access and lstat.
 * When the choice is the user's own data folder, it creates that folder and copies the program
 * folder's Default.pbin into it. FindDataRoot only reads. ChooseDataRoot calls FindDataRoot, then
 * calls PrepareUserDataRoot when the choice is marked toPrepare, and falls back to the program
 * folder if the folder cannot be made. UserDataEnvironmentFromProcess supplies the environment
 * that both of them read.
 */
#include "data/user_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "data/data_files.h"
#include "platform/system/debug_output.h"

namespace quillon {

namespace {

bool Writable(const std::filesystem::path& folder) {
    // Write permission lets new entries be created, and execute permission is needed to reach
    // entries inside the folder. access checks both against the real user id.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The program folder serves when its Data/ can be written (or made).
bool ProgramFolderServes(const std::filesystem::path& programFolder) {
    const std::filesystem::path data = DataFolder(programFolder);
    std::error_code ec;
    // When Data/ exists, Data/ itself must be writable. When it does not exist, the program folder
    // must be writable so that Data/ can be made in it. An error from is_directory counts as the
    // folder being absent.
    if (std::filesystem::is_directory(data, ec))
        return Writable(data);
    return Writable(programFolder);
}

// Data/ holds a data file of this user (root: of anyone, as root's own start
// leaves files of the folder's owner). Default.pbin is shipped, not the
// user's.
bool HoldsUserData(const std::filesystem::path& root) {
    const std::filesystem::path data = DataFolder(root);
    for (const char* name :
         {kIndexFileName, kProfileFileName, kMacroFileName, kGunFileName, "rules.json"}) {
        struct stat info {};
        // lstat does not follow symlinks, so a link in Data/ is judged by the link's own owner.
        // The first match ends the search. A file owned by another user counts only when the
        // effective user is root.
        if (::lstat((data / name).c_str(), &info) == 0 &&
            (info.st_uid == ::geteuid() || ::geteuid() == 0))
            return true;
    }
    return false;
}

}  // namespace

std::filesystem::path UserDataRoot(const UserDataEnvironment& env) {
    // A relative XDG_DATA_HOME is ignored and HOME is used instead. When neither is set, the empty
    // path tells FindDataRoot there is no user folder.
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
    // symlink_status makes a dangling link count as present, so nothing is written through a link
    // or over one. A file that already exists is never replaced.
    if (!std::filesystem::exists(std::filesystem::symlink_status(seeded, ec))) {
        // A missing shipped file or a failed write does not make preparation fail: the function
        // still returns true.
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

DataRootChoice FindDataRoot(const std::filesystem::path& programFolder,
                            const UserDataEnvironment& env) {
    if (HoldsUserData(programFolder))
        return {programFolder, !Writable(DataFolder(programFolder)), false};
    const std::filesystem::path user = UserDataRoot(env);
    // The program folder is also chosen when no user folder is known, even if the program folder
    // cannot be written.
    if (ProgramFolderServes(programFolder) || user.empty())
        return {programFolder, !ProgramFolderServes(programFolder), false};
    std::error_code ec;
    // A user folder without Data/ is returned with toPrepare set and readOnly false, because there
    // is nothing there yet to test.
    if (!std::filesystem::is_directory(DataFolder(user), ec))
        return {user, false, true};
    return {user, !Writable(DataFolder(user)), false};
}

DataRootChoice ChooseDataRoot(const std::filesystem::path& programFolder,
                              const UserDataEnvironment& env) {
    DataRootChoice choice = FindDataRoot(programFolder, env);
    if (choice.toPrepare) {
        if (!PrepareUserDataRoot(choice.root, programFolder)) {
            sys::DebugTrace("no folder for the user's data; using %s\n", programFolder.c_str());
            // This fallback matches FindDataRoot's second case: the program folder, read-only when
            // it does not serve.
            return {programFolder, !ProgramFolderServes(programFolder), false};
        }
        choice.toPrepare = false;
    }
    if (choice.readOnly)
        sys::DebugTrace("the data in %s cannot be written: changes are not kept\n",
                        DataFolder(choice.root).c_str());
    return choice;
}

}  // namespace quillon
