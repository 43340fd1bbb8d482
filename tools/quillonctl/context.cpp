/*
 * Resolves the folders and files the command-line tool works on, loads its configuration and
 * profiles, looks up translated text, and finds one profile by number or name. ProgramDir is the
 * base of every other path: an explicit dir must be an existing directory, and an empty one means
 * the program's own folder. Loading profiles reads the config first for the sensor and the page
 * ranges, then requires each file that is present to be a readable regular file, then loads
 * read-only and fits the values to those ranges. Every refusal here is a CtlError.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "data/names.h"
#include "data/profile_ranges.h"
#include "data/user_data.h"
#include "platform/skin/resource_manager.h"
#include "platform/system/paths.h"
#include "tools/quillonctl/commands.h"

namespace quillon::ctl {

// An empty dir falls back to the program folder. The error code is only there so a failing check
// counts as "not a directory" instead of throwing a filesystem error.
std::filesystem::path CtlContext::ProgramDir() const {
    if (dir.empty()) {
        return sys::ProgramFolder();
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        throw CtlError("no such folder: " + dir.string());
    }
    return dir;
}

// Both roots start from the program folder and the process environment. This one goes through
// ChooseDataRoot, and DataRootToRead goes through FindDataRoot.
std::filesystem::path CtlContext::DataRoot() const {
    return ChooseDataRoot(ProgramDir(), UserDataEnvironmentFromProcess()).root;
}

std::filesystem::path CtlContext::DataRootToRead() const {
    return FindDataRoot(ProgramDir(), UserDataEnvironmentFromProcess()).root;
}

AppConfig CtlContext::LoadConfig() const {
    const std::filesystem::path folder = ProgramDir();
    // A config file that is present but not a readable regular file stops here with a CtlError. An
    // absent one passes, and ReadAppConfig gets only the folder.
    RequireReadableIfPresent(AppConfigPath(folder));
    return ReadAppConfig(folder);
}

std::unique_ptr<ProfileSet> CtlContext::LoadProfilesReadOnly() const {
    const std::filesystem::path folder = DataRootToRead();
    const AppConfig config = LoadConfig();
    RequireReadableIfPresent(DataFolder(folder) / kIndexFileName);
    RequireReadableIfPresent(DataFolder(folder) / kProfileFileName);
    auto set = std::make_unique<ProfileSet>();
    // Text is passed as the lookup, so the language file is loaded on the first key asked for, not
    // before.
    LoadProfileSet(
        *set, config.sensor, [this](std::string_view key) { return Text(key); }, folder,
        LoadMode::kReadOnly);
    // Shown and sent as the window would: within what its pages can show.
    FitProfileSetToRanges(*set, PageRanges(config));
    // Defaults in place of a file that is there would be shown as the stored
    // profiles, and an apply would save them over it.
    if (set->unreadableFile) {
        throw CtlError("cannot read the profiles in " + DataFolder(folder).string());
    }
    return set;
}

std::string CtlContext::Text(std::string_view key) const {
    skin::CResourceManager& texts = *skin::CResourceManager::GetInstance();
    // The flag is set whether or not LoadLanguage succeeded, so the file is tried once per
    // context. Because Text is const, the flag is changed from a const method.
    if (!languageLoaded_) {
        texts.LoadLanguage((ProgramDir() / "Language" / "lan.xml").string());
        languageLoaded_ = true;
    }
    std::string text = texts.GetText(key);
    // A key with no translation comes back as itself: Text("Foo") with no entry returns "Foo".
    return text.empty() ? std::string(key) : text;
}

void RequireReadableIfPresent(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Only a path that does not exist is let through. Any other failure of status leaves ec set
    // and ends in the throw below.
    if (status.type() == std::filesystem::file_type::not_found) {
        return;
    }
    // Not blocking: opening a fifo in the file's place would wait forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    // Counts as readable only if the open succeeds and fstat reports a regular file. A directory
    // can be opened read-only, but it fails S_ISREG.
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (fd >= 0) {
        ::close(fd);
    }
    if (ec || !regular) {
        throw CtlError("cannot read " + path.string());
    }
}

// A string of at most nine digits is first tried as an index. Nine digits always fit stoul. With 5
// profiles, "2" returns 2, while "7" falls through to the name search, so a profile named "7" is
// still found. Names are then compared in UTF-16 ignoring case, the first match wins, and the
// error gives the profile count.
std::size_t FindProfile(const ProfileSet& set, const std::string& which) {
    const std::size_t count = set.profiles.size();
    if (!which.empty() && which.find_first_not_of("0123456789") == std::string::npos &&
        which.size() <= 9) {
        const std::size_t index = std::stoul(which);
        if (index < count) {
            return index;
        }
    }
    const std::u16string name = Utf8ToUtf16(which);
    for (std::size_t i = 0; i < count; ++i) {
        if (NamesEqualIgnoreCase(set.profiles[i]->name, name)) {
            return i;
        }
    }
    throw CtlError("no profile '" + which + "' (there are " + std::to_string(count) + ")");
}

}  // namespace quillon::ctl
