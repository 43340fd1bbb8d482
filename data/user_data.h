#pragma once
// Where the user's Data/ lives: where the user's data already is; for a first
// start, in the program folder when the user may write there (a build folder,
// a portable copy), otherwise in the user's own data folder
// ($XDG_DATA_HOME/quillon, else ~/.local/share/quillon), seeded with the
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

// Makes `root`/Data (0700) and seeds it with the program folder's
// Default.pbin when it has none. False when the folder cannot be made.
bool PrepareUserDataRoot(const std::filesystem::path& root,
                         const std::filesystem::path& programFolder);

// Where the data of `programFolder` is, found without writing anything.
struct DataRootChoice {
    std::filesystem::path root;  // holds Data/
    // The user's data is there but its folder cannot be written: the user is
    // told, and every save fails.
    bool readOnly = false;
    // The user's own folder, which does not hold data yet: made (and seeded)
    // before the first start uses it.
    bool toPrepare = false;
};

// Where the user's data already is wins over where it could be: the program
// folder when its Data/ holds data files of this user (writable or not),
// else the program folder when its Data/ can be written (or made), else the
// user's folder. Writes nothing: the reading commands use it as it is.
DataRootChoice FindDataRoot(const std::filesystem::path& programFolder,
                            const UserDataEnvironment& env);

// FindDataRoot, then the user's folder made and seeded when it is the one
// chosen; the program folder when it cannot be made.
DataRootChoice ChooseDataRoot(const std::filesystem::path& programFolder,
                              const UserDataEnvironment& env);

}  // namespace quillon
