#include "data/data_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "data/profile_defaults.h"

namespace quillon {
namespace {

// What the process keeps per path: one lock per file, and per profile list
// (Data.bin and profile.bin of one folder) the newest states written there.
struct FileEntry {
    std::mutex mutex;
};

struct ListEntry {
    std::mutex mutex;  // taken before the lock of either file
    std::uint64_t indexGeneration = 0;
    std::uint64_t profilesGeneration = 0;
};

// The entry of `path`, shared by every thread of the process.
template <typename Entry>
Entry& EntryOf(const std::filesystem::path& path) {
    static std::mutex registryMutex;
    static auto* registry = new std::map<std::string, Entry>();  // outlives every thread
    std::error_code ec;
    std::filesystem::path key = std::filesystem::absolute(path, ec);
    if (ec) {
        key = path;
    }
    std::lock_guard lock(registryMutex);
    return (*registry)[key.lexically_normal().string()];
}

// States of the profile list in the order the UI thread made them: every
// snapshot and every save of the live list takes the next number.
std::atomic<std::uint64_t> g_profileGeneration{0};

std::uint64_t NextProfileGeneration() {
    return g_profileGeneration.fetch_add(1) + 1;
}

bool WriteAll(int fd, const std::byte* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

// Makes the entries of `folder` durable. A file system that cannot sync
// folders (EINVAL) leaves nothing more to do.
bool SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

// Creates `folder` and its missing parents. Each folder made here is synced
// into its parent, so a crash cannot lose it with the files written in it.
bool MakeFolders(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) {
        return true;
    }
    const std::filesystem::path parent = FolderOf(folder);
    if (parent != folder && !MakeFolders(parent)) {
        return false;
    }
    if (::mkdir(folder.c_str(), 0777) != 0) {
        // Another writer may have made it meanwhile; it syncs the parent.
        return errno == EEXIST && std::filesystem::is_directory(folder, ec);
    }
    return SyncFolder(parent);
}

// The file a write of `path` replaces: `path` itself, or the file its symbolic
// links lead to, so that a link is written through rather than replaced by a
// plain file. None for a loop of links.
std::optional<std::filesystem::path> WriteTarget(std::filesystem::path path) {
    constexpr int kMaxLinks = 40;  // as the kernel allows
    for (int links = 0; links < kMaxLinks; ++links) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
            return path;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) {
            return std::nullopt;
        }
        path = target.is_absolute() ? target : FolderOf(path) / target;
    }
    return std::nullopt;
}

// Temporary files are ".<name>.XXXXXX" beside the file they replace, the X's
// being the letters and digits mkostemp puts there.
constexpr char kTempSuffix[] = ".XXXXXX";
constexpr std::size_t kTempRandomLength = 6;

std::string TempPattern(const std::filesystem::path& target) {
    std::string pattern = FolderOf(target).string();
    pattern += "/.";
    pattern += target.filename().string();
    pattern += kTempSuffix;
    return pattern;
}

bool IsTempFileOf(std::string_view entry, std::string_view fileName) {
    const std::size_t stem = 1 + fileName.size() + 1;  // ".<name>."
    if (entry.size() != stem + kTempRandomLength || entry.front() != '.' ||
        entry.substr(1, fileName.size()) != fileName || entry[stem - 1] != '.') {
        return false;
    }
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(stem), entry.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes the temporary files of `file` in its folder; only regular files of
// the exact pattern, nothing else.
void RemoveTempFilesOf(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    std::error_code ec;
    std::filesystem::directory_iterator it(FolderOf(file), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code entryError;
        if (IsTempFileOf(it->path().filename().string(), name) &&
            it->symlink_status(entryError).type() == std::filesystem::file_type::regular) {
            std::filesystem::remove(it->path(), entryError);
        }
    }
}

template <typename Record>
std::vector<Record> ParseRecords(std::span<const std::byte> bytes) {
    // A trailing partial record is dropped: readers expect whole records.
    const std::size_t count = bytes.size() / sizeof(Record);
    std::vector<Record> records(count);
    if (count > 0) {
        std::memcpy(records.data(), bytes.data(), count * sizeof(Record));
    }
    return records;
}

template <typename Record>
std::vector<std::unique_ptr<Record>> Own(std::vector<Record> records) {
    std::vector<std::unique_ptr<Record>> list;
    list.reserve(records.size());
    for (const Record& r : records) {
        list.push_back(std::make_unique<Record>(r));
    }
    return list;
}

template <typename Record>
std::vector<std::byte> ListBytes(const std::vector<std::unique_ptr<Record>>& list) {
    std::vector<std::byte> bytes(list.size() * sizeof(Record));
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::memcpy(bytes.data() + i * sizeof(Record), list[i].get(), sizeof(Record));
    }
    return bytes;
}

template <typename Record>
bool SaveList(const std::vector<std::unique_ptr<Record>>& list, const std::filesystem::path& path) {
    return WriteFileAtomically(path, ListBytes(list));
}

std::filesystem::path DataFile(const std::filesystem::path& programFolder, const char* name) {
    return DataFolder(programFolder) / name;
}

template <typename Record>
Record* RecordAt(const std::vector<std::unique_ptr<Record>>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        return nullptr;
    }
    return list[static_cast<std::size_t>(index)].get();
}

template <typename Record>
bool AnyDirName(const std::vector<std::unique_ptr<Record>>& list, std::u16string_view name) {
    for (const auto& r : list) {
        if (NamesEqualIgnoreCase(r->dirName, name)) {
            return true;
        }
    }
    return false;
}

template <typename Record>
bool AnyItem(const std::vector<std::unique_ptr<Record>>& list, std::u16string_view dirName,
             std::u16string_view itemName) {
    for (const auto& r : list) {
        if (NamesEqualIgnoreCase(r->dirName, dirName) &&
            NamesEqualIgnoreCase(r->itemName, itemName)) {
            return true;
        }
    }
    return false;
}

template <typename Record>
bool RemoveFolder(std::vector<std::unique_ptr<Record>>& list, std::u16string_view name,
                  const std::filesystem::path& path) {
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (NamesEqualIgnoreCase(list[i]->dirName, name)) {
            matches.push_back(i);
        }
    }
    if (matches.empty()) {
        return true;
    }
    // From the highest index down, so the collected indexes stay valid.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    // One write of the final list: the file never shows a half-removed folder.
    return SaveList(list, path);
}

}  // namespace

std::filesystem::path DataFolder(const std::filesystem::path& programFolder) {
    return programFolder / kDataFolderName;
}

// ---- raw files ----------------------------------------------------------------

std::optional<std::vector<std::byte>> ReadWholeFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::byte> bytes;
    std::byte buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

namespace {

// The write of WriteFileAtomically; the caller holds the file's lock.
bool WriteLocked(const std::filesystem::path& path, std::span<const std::byte> bytes) {
    if (!MakeFolders(FolderOf(path))) {
        return false;
    }
    const std::optional<std::filesystem::path> target = WriteTarget(path);
    if (!target) {
        return false;
    }
    std::string temp = TempPattern(*target);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Keep the permissions of the file being replaced; new files get rw-r--r--.
    struct stat old {};
    ::fchmod(fd, ::stat(target->c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);

    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), target->c_str()) == 0) {
        // The new file is in place, but only the folder's sync makes it last.
        return SyncFolder(FolderOf(*target));
    }
    ::unlink(temp.c_str());
    return false;
}

// Temporary files of `path` that a crash left behind, beside it and beside
// the file its links lead to. The file's lock keeps this process's own
// writes whole.
void RemoveLeftoverTempFiles(const std::filesystem::path& path) {
    FileEntry& entry = EntryOf<FileEntry>(path);
    std::lock_guard lock(entry.mutex);
    RemoveTempFilesOf(path);
    if (const auto target = WriteTarget(path); target && *target != path) {
        RemoveTempFilesOf(*target);
    }
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes) {
    FileEntry& entry = EntryOf<FileEntry>(path);
    std::lock_guard lock(entry.mutex);
    return WriteLocked(path, bytes);
}

namespace {

// A state older than one a file holds is not written there: an apply's
// snapshot saved after the UI saved a later state must not bring back what
// the UI changed since (deleted profiles, another current profile). The index
// points into the list, so a later list on disk makes an older index stale
// too. One save writes Data.bin (unless `index` is none), then profile.bin
// (unless `profiles` is none), as state `generation` (0: written whatever,
// recorded nowhere). True when every part was written or kept as stale.
bool SaveProfileList(const std::filesystem::path& programFolder,
                     const std::optional<IndexRecord>& index,
                     std::optional<std::span<const std::byte>> profiles, std::uint64_t generation) {
    ListEntry& entry = EntryOf<ListEntry>(DataFolder(programFolder));
    std::lock_guard lock(entry.mutex);
    auto stale = [generation](std::uint64_t written) {
        return generation != 0 && generation < written;
    };
    bool ok = true;
    if (index && !stale(std::max(entry.indexGeneration, entry.profilesGeneration))) {
        if (WriteFileAtomically(DataFile(programFolder, kIndexFileName),
                                std::as_bytes(std::span(&*index, 1)))) {
            entry.indexGeneration = std::max(entry.indexGeneration, generation);
        } else {
            ok = false;
        }
    }
    if (profiles && !stale(entry.profilesGeneration)) {
        if (WriteFileAtomically(DataFile(programFolder, kProfileFileName), *profiles)) {
            entry.profilesGeneration = std::max(entry.profilesGeneration, generation);
        } else {
            ok = false;
        }
    }
    return ok;
}

}  // namespace

// ---- profiles -----------------------------------------------------------------

ProfileData& ProfileSet::activeProfile() {
    assert(!profiles.empty());
    return currentProfile < profiles.size() ? *profiles[currentProfile] : *profiles.front();
}

const ProfileData& ProfileSet::activeProfile() const {
    assert(!profiles.empty());
    return currentProfile < profiles.size() ? *profiles[currentProfile] : *profiles.front();
}

ProfileSnapshot TakeSnapshot(const ProfileSet& set) {
    ProfileSnapshot snapshot;
    snapshot.profiles.reserve(set.profiles.size());
    for (const auto& p : set.profiles) {
        snapshot.profiles.push_back(*p);
    }
    snapshot.index = IndexRecord{set.currentProfile, set.indexReserved};
    snapshot.generation = NextProfileGeneration();
    return snapshot;
}

bool ProfileNameExists(const ProfileSet& set, std::u16string_view name) {
    for (const auto& p : set.profiles) {
        if (NamesEqualIgnoreCase(p->name, name)) {
            return true;
        }
    }
    return false;
}

std::u16string NextDefaultProfileName(const ProfileSet& set, const TextLookup& text) {
    const std::u16string prefix = Utf8ToUtf16(text ? text("profile_text") : std::string());
    const std::u16string number = Utf8ToUtf16(std::to_string(set.profiles.size() + 1));
    // The number and suffix are kept whole when the text is long, so that every
    // candidate is distinct once stored and the search ends.
    auto fit = [](const std::u16string& head, const std::u16string& tail) {
        const std::size_t room = tail.size() < kMaxNameUnits ? kMaxNameUnits - tail.size() : 0;
        return std::u16string(TruncateName(head, room)) + tail;
    };
    const std::u16string base = fit(prefix, number);
    if (!ProfileNameExists(set, base)) {
        return base;
    }
    for (std::size_t n = 1;; ++n) {
        const std::u16string candidate =
            fit(prefix, number + u"_" + Utf8ToUtf16(std::to_string(n)));
        if (!ProfileNameExists(set, candidate)) {
            return candidate;
        }
    }
}

ProfileData& AppendDefaultProfile(ProfileSet& set, int sensor, const TextLookup& text) {
    const std::u16string name = NextDefaultProfileName(set, text);
    set.profiles.push_back(std::make_unique<ProfileData>(MakeDefaultProfile(sensor, name)));
    return *set.profiles.back();
}

ProfileData& CreateDefaultProfile(ProfileSet& set, int sensor, const TextLookup& text,
                                  const std::filesystem::path& programFolder) {
    ProfileData& profile = AppendDefaultProfile(set, sensor, text);
    SaveProfiles(set, programFolder);
    return profile;
}

IndexRecord ParseIndexRecord(std::span<const std::byte> bytes) {
    IndexRecord record;
    if (!bytes.empty()) {
        std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    }
    return record;
}

std::vector<ProfileData> ParseProfiles(std::span<const std::byte> bytes) {
    return ParseRecords<ProfileData>(bytes);
}

std::vector<MacroItem> ParseMacros(std::span<const std::byte> bytes) {
    return ParseRecords<MacroItem>(bytes);
}

std::vector<GunItem> ParseGuns(std::span<const std::byte> bytes) {
    return ParseRecords<GunItem>(bytes);
}

bool LoadCurrentProfileIndex(ProfileSet& set, const std::filesystem::path& programFolder,
                             LoadMode mode) {
    const std::filesystem::path file = DataFile(programFolder, kIndexFileName);
    if (mode == LoadMode::kCreateMissing) {
        RemoveLeftoverTempFiles(file);
    }
    const auto bytes = ReadWholeFile(file);
    if (!bytes) {
        set.currentProfile = 0;
        set.indexReserved = 0;
        if (mode == LoadMode::kCreateMissing) {
            SaveCurrentProfileIndex(set, programFolder);
        }
        return false;
    }
    const IndexRecord record = ParseIndexRecord(*bytes);
    set.currentProfile = record.currentProfile;
    set.indexReserved = record.reserved;
    return true;
}

bool LoadProfiles(ProfileSet& set, int sensor, const TextLookup& text,
                  const std::filesystem::path& programFolder, LoadMode mode) {
    set.profiles.clear();
    const std::filesystem::path file = DataFile(programFolder, kProfileFileName);
    if (mode == LoadMode::kCreateMissing) {
        RemoveLeftoverTempFiles(file);
    }
    const auto bytes = ReadWholeFile(file);
    if (bytes) {
        set.profiles = Own(ParseProfiles(*bytes));
    }
    if (!set.profiles.empty()) {
        return true;
    }
    // The window needs at least one profile: a missing or empty file gets one.
    if (mode == LoadMode::kCreateMissing) {
        CreateDefaultProfile(set, sensor, text, programFolder);
    } else {
        AppendDefaultProfile(set, sensor, text);
    }
    return false;
}

void LoadProfileSet(ProfileSet& set, int sensor, const TextLookup& text,
                    const std::filesystem::path& programFolder, LoadMode mode) {
    LoadCurrentProfileIndex(set, programFolder, mode);
    LoadProfiles(set, sensor, text, programFolder, mode);
    if (set.currentProfile >= set.profiles.size()) {
        set.currentProfile = 0;
    }
    set.appliedProfile = set.activeProfile();
}

bool SaveCurrentProfileIndex(const ProfileSet& set, const std::filesystem::path& programFolder) {
    return SaveProfileList(programFolder, IndexRecord{set.currentProfile, set.indexReserved},
                           std::nullopt, NextProfileGeneration());
}

bool SaveProfiles(const ProfileSet& set, const std::filesystem::path& programFolder) {
    const std::vector<std::byte> bytes = ListBytes(set.profiles);
    return SaveProfileList(programFolder, std::nullopt, std::span(bytes), NextProfileGeneration());
}

bool SaveCurrentProfileIndex(const IndexRecord& index, const std::filesystem::path& programFolder) {
    return SaveProfileList(programFolder, index, std::nullopt, 0);
}

bool SaveProfiles(std::span<const ProfileData> profiles,
                  const std::filesystem::path& programFolder) {
    return SaveProfileList(programFolder, std::nullopt, std::as_bytes(profiles), 0);
}

bool SaveSnapshot(const ProfileSnapshot& snapshot, const std::filesystem::path& programFolder) {
    return SaveProfileList(programFolder, snapshot.index,
                           std::as_bytes(std::span(snapshot.profiles)), snapshot.generation);
}

// ---- libraries ----------------------------------------------------------------

bool LoadMacros(MacroList& list, const std::filesystem::path& programFolder) {
    list.clear();
    const std::filesystem::path file = DataFile(programFolder, kMacroFileName);
    RemoveLeftoverTempFiles(file);
    const auto bytes = ReadWholeFile(file);
    if (!bytes) {
        return false;
    }
    list = Own(ParseMacros(*bytes));
    return true;
}

bool LoadGuns(GunList& list, const std::filesystem::path& programFolder) {
    list.clear();
    const std::filesystem::path file = DataFile(programFolder, kGunFileName);
    RemoveLeftoverTempFiles(file);
    const auto bytes = ReadWholeFile(file);
    if (!bytes) {
        return false;
    }
    list = Own(ParseGuns(*bytes));
    return true;
}

bool SaveMacros(const MacroList& list, const std::filesystem::path& programFolder) {
    return SaveList(list, DataFile(programFolder, kMacroFileName));
}

bool SaveGuns(const GunList& list, const std::filesystem::path& programFolder) {
    return SaveList(list, DataFile(programFolder, kGunFileName));
}

MacroItem* MacroAt(const MacroList& list, int index) {
    return RecordAt(list, index);
}
GunItem* GunAt(const GunList& list, int index) {
    return RecordAt(list, index);
}

bool DirNameExists(const MacroList& list, std::u16string_view name) {
    return AnyDirName(list, name);
}
bool DirNameExists(const GunList& list, std::u16string_view name) {
    return AnyDirName(list, name);
}

bool ItemExists(const MacroList& list, std::u16string_view dirName, std::u16string_view itemName) {
    return AnyItem(list, dirName, itemName);
}
bool ItemExists(const GunList& list, std::u16string_view dirName, std::u16string_view itemName) {
    return AnyItem(list, dirName, itemName);
}

bool RemoveMacroFolder(MacroList& list, std::u16string_view name,
                       const std::filesystem::path& programFolder) {
    return RemoveFolder(list, name, DataFile(programFolder, kMacroFileName));
}

bool RemoveGunFolder(GunList& list, std::u16string_view name,
                     const std::filesystem::path& programFolder) {
    return RemoveFolder(list, name, DataFile(programFolder, kGunFileName));
}

}  // namespace quillon
