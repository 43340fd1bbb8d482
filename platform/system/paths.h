#pragma once
// The program folder: where the executable lies, and with it Data.ini, res/,
// Language/, Data/ and the two loadable libraries.

#include <filesystem>

namespace quillon::sys {

// The folder of the running executable, unless SetProgramFolder chose another.
std::filesystem::path ProgramFolder();
// Points the program at another folder (tests); a relative one is taken from
// the working folder now. An empty path returns to the executable's folder.
void SetProgramFolder(const std::filesystem::path& folder);

}  // namespace quillon::sys
