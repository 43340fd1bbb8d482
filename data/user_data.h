#pragma once
// Where the user's Data/ lives: in the program folder when the user may write
// there (a build folder, a portable copy), otherwise in the user's own data
// folder ($XDG_DATA_HOME/quillon, else ~/.local/share/quillon), seeded with the
// shipped Default.pbin.

#include <filesystem>
#include <string>

namespace quillon {

struct UserDataEnvironment {
    std::string xdgDataHome;  // $XDG_DATA_HOME, may be empty
    std::string home;         // $HOME, may be empty
};

// The environment of this process.
UserDataEnvironment UserDataEnvironmentFromProcess();

// The user's own folder for the data ($XDG_DATA_HOME/quillon, else
// ~/.local/share/quillon); empty when neither is known.
std::filesystem::path UserDataRoot(const UserDataEnvironment& env);

// Makes `root`/Data and seeds it with the program folder's Default.pbin when
// it has none. False when the folder cannot be made.
bool PrepareUserDataRoot(const std::filesystem::path& root,
                         const std::filesystem::path& programFolder);

// The folder that holds Data/ for `programFolder`. Creates the user's folder
// (and its Data/ with Default.pbin copied in) when it is the one chosen. Falls
// back to the program folder when no user folder can be made.
std::filesystem::path ChooseDataRoot(const std::filesystem::path& programFolder,
                                     const UserDataEnvironment& env);

}  // namespace quillon
