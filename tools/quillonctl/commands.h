#pragma once
// quillonctl's command groups and what they share: the program folder named by
// --dir, loading of the configuration and the profiles, and the error that
// ends the tool with exit code 2.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "data/app_config.h"
#include "data/data_files.h"

namespace quillon::ctl {

// Bad arguments or an unreadable file: one line on stderr, exit code 2.
class CtlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The work was tried and did not succeed (a save failed, an apply did not
// reach the mouse whole): one line on stderr, exit code 1.
class CtlFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct CtlContext {
    // --dir, made absolute; empty means the program's own folder.
    std::filesystem::path dir;

    // The program folder: --dir when given (it must be a folder), else the
    // folder of the executable.
    std::filesystem::path ProgramDir() const;
    // The folder that holds the user's Data/, as the program chooses it (the
    // user's data folder is made when it is the one chosen), for commands
    // that write.
    std::filesystem::path DataRoot() const;
    // The same folder found without writing anything, for commands that read.
    std::filesystem::path DataRootToRead() const;
    // Data.ini of the program folder (defaults when it is missing, as in the
    // program); an existing but unreadable file is an error.
    AppConfig LoadConfig() const;
    // The stored profiles and the index in force, read without writing
    // anything: a missing profile.bin gives the default profile in memory.
    std::unique_ptr<ProfileSet> LoadProfilesReadOnly() const;
    // The language text of a key from the program folder's language file; the
    // key itself where the file has no text for it.
    std::string Text(std::string_view key) const;

  private:
    mutable bool languageLoaded_ = false;
};

// Fails with CtlError when `path` exists but cannot be read as a file.
void RequireReadableIfPresent(const std::filesystem::path& path);

// Sends a stored profile to the mouse and makes it the one in force
// (Data.bin), as `apply` does. `device`: sim, real or empty.
void ApplyStoredProfile(const CtlContext& ctx, const std::string& profile,
                        const std::string& device, bool trace, bool noWait);

// A profile given as an index or a name (ignoring case); an index is tried
// first. CtlError when none matches.
std::size_t FindProfile(const ProfileSet& set, const std::string& which);

// config, default-profile
void RegisterConfigCommands(CLI::App& app, CtlContext& ctx);
// profiles, show
void RegisterProfileCommands(CLI::App& app, CtlContext& ctx);
// apply, status
void RegisterDeviceCommands(CLI::App& app, CtlContext& ctx);
// sim press|unplug|plug|version|reset|state
void RegisterSimCommands(CLI::App& app);
// use, rule add|remove|list, import, export: also reach a running program
void RegisterProgramCommands(CLI::App& app, CtlContext& ctx);

}  // namespace quillon::ctl
