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
#include <new>
#include <random>
#include <string>
#include <system_error>

#include "data/profile_defaults.h"
#include "platform/system/debug_output.h"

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
    std::optional<IndexRecord> indexWritten;  // what this process last put in Data.bin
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

// Run as root, what the program makes in a user's folder belongs to that
// folder's owner, so a start as root leaves nothing the user cannot write
// afterwards. Nobody else can give files away; for them this does nothing.
void GiveToFolderOwner(const std::filesystem::path& made, const std::filesystem::path& folder) {
    struct stat owner {};
    if (::geteuid() == 0 && ::stat(folder.c_str(), &owner) == 0 && owner.st_uid != 0) {
        if (::chown(made.c_str(), owner.st_uid, owner.st_gid) != 0) {
            sys::DebugTrace("cannot give %s to its folder's owner\n", made.c_str());
        }
    }
}

// Creates `folder` and its missing parents, each 0700: what the user records
// is no one else's to list. Each folder made here is synced into its parent,
// so a crash cannot lose it with the files written in it.
bool MakeFolders(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) {
        return true;
    }
    const std::filesystem::path parent = FolderOf(folder);
    if (parent != folder && !MakeFolders(parent)) {
        return false;
    }
    if (::mkdir(folder.c_str(), 0700) != 0) {
        // Another writer may have made it meanwhile; it syncs the parent.
        return errno == EEXIST && std::filesystem::is_directory(folder, ec);
    }
    GiveToFolderOwner(folder, parent);
    return SyncFolder(parent);
}

// Whose files a folder may hold for a write that is not of user data: this
// user's and, run as root, those of the folder's owner.
bool OwnedHere(const struct stat& file, const struct stat& folder) {
    const uid_t me = ::geteuid();
    return file.st_uid == me || (me == 0 && file.st_uid == folder.st_uid);
}

// The user whose data a data folder holds: this user or, run as root, the
// owner of the folder it is in (root works in a user's folder for that
// user). Found from the folder's path, so that a data folder that is a link
// to someone else's folder is not taken for the user's.
uid_t DataUser(const std::filesystem::path& folder) {
    const uid_t me = ::geteuid();
    struct stat holder {};
    if (me != 0 || ::stat(FolderOf(folder).c_str(), &holder) != 0) {
        return me;
    }
    return holder.st_uid;
}

bool BelongsTo(const struct stat& st, uid_t user) {
    return st.st_uid == ::geteuid() || st.st_uid == user;
}

// The data folder `dir` (at `folder`) is the user's: nothing in it is read,
// set aside or written otherwise. A link in its place is the user's making
// and may lead only to a folder of the user's own.
bool IsUsersDataFolder(const struct stat& dir, const std::filesystem::path& folder) {
    const uid_t user = DataUser(folder);
    struct stat entry {};
    if (::lstat(folder.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        return dir.st_uid == user;
    }
    return BelongsTo(dir, user);
}

bool IsUsersDataFolder(const std::filesystem::path& folder) {
    struct stat dir {};
    return ::stat(folder.c_str(), &dir) == 0 && IsUsersDataFolder(dir, folder);
}

// Temporary files are ".<name>.XXXXXX" beside the file they replace, the X's
// being letters and digits.
constexpr std::size_t kTempRandomLength = 6;

// Makes a new temporary file for `name` in the folder `dirFd`, mode 0600 and
// never through a link; its name in `temp`. -1 on failure.
int MakeTempFile(int dirFd, const std::string& name, std::string& temp) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = "." + name + ".";
        for (std::size_t i = 0; i < kTempRandomLength; ++i) {
            temp += kLetters[random() % (sizeof kLetters - 1)];
        }
        const int fd = ::openat(dirFd, temp.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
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
std::vector<std::byte> ListBytes(const std::vector<std::unique_ptr<Record>>& list) {
    std::vector<std::byte> bytes(list.size() * sizeof(Record));
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::memcpy(bytes.data() + i * sizeof(Record), list[i].get(), sizeof(Record));
    }
    return bytes;
}

template <typename Record>
bool SaveList(const std::vector<std::unique_ptr<Record>>& list, const std::filesystem::path& path,
              SaveReport* report = nullptr) {
    return WriteDataFile(path, ListBytes(list), report);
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

namespace {

// A data file larger than the machine's memory cannot be held; it counts as
// unreadable rather than ending the program.
std::uint64_t MemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return UINT64_MAX;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace

std::optional<std::vector<std::byte>> ReadWholeFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > MemoryBytes()) {
        ::close(fd);
        return std::nullopt;
    }
    // Read straight into a buffer of the file's size; a file that grew since
    // is read on to its end.
    std::vector<std::byte> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return std::nullopt;
    }
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            bytes.resize(done + 65536);
        }
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

namespace {

// What a write may find in the file's place.
enum class Replace {
    kOwnFileOnly,  // anything but a regular file of ours there fails the write
    kSetAside,     // anything else there is set aside first (user data files)
};

void SetAsideLocked(const std::filesystem::path& file);

// The write of WriteFileAtomically in the folder `dirFd` (`folder`); the
// caller holds the file's lock. Only the folder's entry is ever replaced
// (renameat): nothing is written through a link in the file's place.
bool WriteInFolder(int dirFd, const std::filesystem::path& folder, const std::string& name,
                   std::span<const std::byte> bytes, Replace replace, mode_t newMode) {
    struct stat dir {};
    if (::fstat(dirFd, &dir) != 0) {
        return false;
    }
    const bool userData = replace == Replace::kSetAside;
    const uid_t user = DataUser(folder);
    if (userData && !IsUsersDataFolder(dir, folder)) {
        sys::DebugTrace("%s is not the user's folder; %s not written\n", folder.c_str(),
                        name.c_str());
        return false;
    }
    struct stat old {};
    bool replacing = ::fstatat(dirFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!replacing && errno != ENOENT) {
        return false;
    }
    const bool ours = userData ? BelongsTo(old, user) : OwnedHere(old, dir);
    if (replacing && (!S_ISREG(old.st_mode) || !ours)) {
        // A link, a device or another user's file: not ours to replace.
        if (replace == Replace::kOwnFileOnly) {
            sys::DebugTrace("%s is no file of ours; not replaced\n", (folder / name).c_str());
            return false;
        }
        SetAsideLocked(folder / name);
        replacing = ::fstatat(dirFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
        if (replacing || errno != ENOENT) {
            return false;
        }
    }
    std::string temp;
    const int fd = MakeTempFile(dirFd, name, temp);
    if (fd < 0) {
        return false;
    }
    // User data files are private; other files keep the permissions of the
    // file they replace. Run as root, the owner of the replaced file (or, for
    // a new file, of the folder) is kept.
    ::fchmod(fd, newMode != 0 ? newMode : replacing ? (old.st_mode & 07777) : 0644);
    if (::geteuid() == 0) {
        const struct stat& owner = replacing ? old : dir;
        if (owner.st_uid != 0 && ::fchown(fd, owner.st_uid, owner.st_gid) != 0) {
            sys::DebugTrace("cannot give %s to its owner\n", (folder / name).c_str());
        }
    }
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) == 0) {
        // The new file is in place, but only the folder's sync makes it last.
        return ::fsync(dirFd) == 0 || errno == EINVAL;
    }
    ::unlinkat(dirFd, temp.c_str(), 0);
    return false;
}

bool WriteLocked(const std::filesystem::path& path, std::span<const std::byte> bytes,
                 Replace replace, mode_t newMode) {
    const std::filesystem::path folder = FolderOf(path);
    if (path.filename().empty() || !MakeFolders(folder)) {
        return false;
    }
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return false;
    }
    const bool ok =
        WriteInFolder(dirFd, folder, path.filename().string(), bytes, replace, newMode);
    ::close(dirFd);
    return ok;
}

// How reading a data file went.
enum class FileRead {
    kRead,        // every record was read
    kMissing,     // there is no such file
    kUnreadable,  // something is there but could not be read whole
};

// Reads `size` bytes, fewer only at the end of the file; -1 on an error.
ssize_t ReadFully(int fd, void* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(out) + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Opens a data file for reading and gives its size; -1 when it is missing
// (`read` kMissing) or is no regular file that fits in memory (kUnreadable).
int OpenDataFile(const std::filesystem::path& path, std::uint64_t& size, FileRead& read) {
    // Non-blocking: a fifo in the file's place must not hang the start. A
    // link in its place is not followed (ELOOP): it counts as unreadable.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        read = errno == ENOENT || errno == ENOTDIR ? FileRead::kMissing : FileRead::kUnreadable;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !IsUsersDataFolder(FolderOf(path)) ||
        !BelongsTo(st, DataUser(FolderOf(path))) ||
        static_cast<std::uint64_t>(st.st_size) > MemoryBytes()) {
        ::close(fd);
        read = FileRead::kUnreadable;
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    read = FileRead::kRead;
    return fd;
}

// Reads the file's whole records straight into records of their own, once
// (memory near the file's size, time linear in it). A trailing partial
// record is not read; `list` is empty unless the result is kRead.
template <typename Record>
FileRead ReadRecordFile(const std::filesystem::path& path,
                        std::vector<std::unique_ptr<Record>>& list) {
    list.clear();
    std::uint64_t size = 0;
    FileRead read = FileRead::kRead;
    const int fd = OpenDataFile(path, size, read);
    if (fd < 0) {
        return read;
    }
    try {
        const std::size_t count = static_cast<std::size_t>(size / sizeof(Record));
        list.reserve(count);
        for (std::size_t i = 0; i < count && read == FileRead::kRead; ++i) {
            auto record = std::make_unique_for_overwrite<Record>();
            const ssize_t got = ReadFully(fd, record.get(), sizeof(Record));
            if (got < 0) {
                read = FileRead::kUnreadable;
            } else if (static_cast<std::size_t>(got) < sizeof(Record)) {
                break;  // cut short since it was opened: what was whole stands
            } else {
                list.push_back(std::move(record));
            }
        }
    } catch (const std::bad_alloc&) {
        read = FileRead::kUnreadable;
    }
    ::close(fd);
    if (read != FileRead::kRead) {
        std::vector<std::unique_ptr<Record>>().swap(list);
    }
    return read;
}

// Data.bin: its one record; bytes it lacks read as 0.
FileRead ReadIndexFile(const std::filesystem::path& path, IndexRecord& record) {
    std::uint64_t size = 0;
    FileRead read = FileRead::kRead;
    const int fd = OpenDataFile(path, size, read);
    if (fd < 0) {
        return read;
    }
    std::byte bytes[sizeof(IndexRecord)] = {};
    const ssize_t got = ReadFully(fd, bytes, sizeof bytes);
    ::close(fd);
    if (got < 0) {
        return FileRead::kUnreadable;
    }
    record = ParseIndexRecord(std::span(bytes, static_cast<std::size_t>(got)));
    return FileRead::kRead;
}

// Temporary files of `path` that a crash left behind. The file's lock keeps
// this process's own writes whole.
void RemoveLeftoverTempFiles(const std::filesystem::path& path) {
    FileEntry& entry = EntryOf<FileEntry>(path);
    std::lock_guard lock(entry.mutex);
    RemoveTempFilesOf(path);
}

}  // namespace

namespace {

// SetAsideUnreadable with the file's lock held.
void SetAsideLocked(const std::filesystem::path& file) {
    if (!IsUsersDataFolder(FolderOf(file))) {
        sys::DebugTrace("%s cannot be read; not the user's folder, left alone\n", file.c_str());
        return;
    }
    for (int n = 0; n < 1000; ++n) {
        std::string aside = file.string() + ".unreadable";
        if (n > 0) {
            aside.append(".").append(std::to_string(n));
        }
        int result = ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        if (result != 0 && errno == EINVAL) {  // a file system without RENAME_NOREPLACE
            std::error_code ec;
            if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) {
                errno = EEXIST;
            } else {
                result = ::rename(file.c_str(), aside.c_str());
            }
        }
        if (result == 0) {
            SyncFolder(FolderOf(file));
            sys::DebugTrace("%s cannot be read; kept as %s\n", file.c_str(), aside.c_str());
            return;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    sys::DebugTrace("%s cannot be read nor set aside: %s\n", file.c_str(), std::strerror(errno));
}

}  // namespace

void SetAsideUnreadable(const std::filesystem::path& file, LoadMode mode) {
    if (mode == LoadMode::kReadOnly) {
        sys::DebugTrace("%s cannot be read; defaults are used\n", file.c_str());
        return;
    }
    FileEntry& entry = EntryOf<FileEntry>(file);
    std::lock_guard lock(entry.mutex);
    SetAsideLocked(file);
}

void SaveReport::Note(const std::filesystem::path& file, bool ok, int error) {
    if (ok) {
        written.push_back(file);
    } else if (!Failed()) {
        failedFile = file;
        reason = std::error_code(error, std::generic_category());
    }
}

namespace {

// The failing call leaves its reason in errno.
bool WriteNoted(const std::filesystem::path& path, std::span<const std::byte> bytes,
                Replace replace, mode_t newMode, SaveReport* report) {
    bool ok = false;
    int error = 0;
    {
        FileEntry& entry = EntryOf<FileEntry>(path);
        std::lock_guard lock(entry.mutex);
        errno = 0;
        ok = WriteLocked(path, bytes, replace, newMode);
        error = errno != 0 ? errno : EIO;
    }
    if (report != nullptr) {
        report->Note(path, ok, error);
    }
    return ok;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes,
                         SaveReport* report) {
    return WriteNoted(path, bytes, Replace::kOwnFileOnly, 0, report);
}

bool WriteDataFile(const std::filesystem::path& path, std::span<const std::byte> bytes,
                   SaveReport* report) {
    return WriteNoted(path, bytes, Replace::kSetAside, 0600, report);
}

std::optional<std::vector<std::byte>> ReadDataFile(const std::filesystem::path& path) {
    std::uint64_t size = 0;
    FileRead read = FileRead::kRead;
    const int fd = OpenDataFile(path, size, read);
    if (fd < 0) {
        return std::nullopt;
    }
    std::vector<std::byte> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return std::nullopt;
    }
    const ssize_t got = ReadFully(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (got < 0) {
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

bool MakePrivateFolders(const std::filesystem::path& folder) {
    return MakeFolders(folder);
}

namespace {

// A state older than one a file holds is not written there: an apply's
// snapshot saved after the UI saved a later state must not bring back what
// the UI changed since (deleted profiles, another current profile). The index
// points into the list, so a later list on disk makes an older index stale
// too. One save writes Data.bin (unless `index` is none; with
// `unchangedIndex`, only when this process did not write that very index
// last), then profile.bin (unless `profiles` is none), as state `generation`
// (0: written whatever, recorded nowhere). True when every part was written
// or kept as stale.
bool SaveProfileList(const std::filesystem::path& programFolder,
                     const std::optional<IndexRecord>& index,
                     std::optional<std::span<const std::byte>> profiles, std::uint64_t generation,
                     bool unchangedIndex = false, SaveReport* report = nullptr) {
    ListEntry& entry = EntryOf<ListEntry>(DataFolder(programFolder));
    std::lock_guard lock(entry.mutex);
    auto stale = [generation](std::uint64_t written) {
        return generation != 0 && generation < written;
    };
    bool ok = true;
    if (index && !stale(std::max(entry.indexGeneration, entry.profilesGeneration))) {
        // A list saved with the index it already has need not write it again.
        const bool same = unchangedIndex && entry.indexWritten &&
                          entry.indexWritten->currentProfile == index->currentProfile &&
                          entry.indexWritten->reserved == index->reserved;
        if (same || WriteDataFile(DataFile(programFolder, kIndexFileName),
                                  std::as_bytes(std::span(&*index, 1)), report)) {
            entry.indexGeneration = std::max(entry.indexGeneration, generation);
            entry.indexWritten = *index;
        } else {
            entry.indexWritten.reset();
            ok = false;
        }
    }
    if (profiles && !stale(entry.profilesGeneration)) {
        if (WriteDataFile(DataFile(programFolder, kProfileFileName), *profiles, report)) {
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

ProfileSnapshot BeginApply(ProfileSet& set) {
    set.appliedIndex = set.currentProfile < set.profiles.size() ? set.currentProfile : 0;
    return TakeSnapshot(set);
}

bool RemoveProfileAt(ProfileSet& set, std::size_t index) {
    if (index >= set.profiles.size() || set.profiles.size() < 2) {
        return false;
    }
    set.profiles.erase(set.profiles.begin() + static_cast<std::ptrdiff_t>(index));
    const bool appliedRemoved = index == set.appliedIndex;
    if (index < set.appliedIndex || set.appliedIndex >= set.profiles.size()) {
        --set.appliedIndex;
    }
    if (index < set.currentProfile || set.currentProfile >= set.profiles.size()) {
        --set.currentProfile;
    }
    return appliedRemoved;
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
    {
        // Read again from here on: whatever this process wrote may be gone.
        ListEntry& entry = EntryOf<ListEntry>(DataFolder(programFolder));
        std::lock_guard lock(entry.mutex);
        entry.indexWritten.reset();
    }
    IndexRecord record;
    const FileRead read = ReadIndexFile(file, record);
    if (read != FileRead::kRead) {
        if (read == FileRead::kUnreadable) {
            SetAsideUnreadable(file, mode);
            set.unreadableFile = set.unreadableFile || mode == LoadMode::kReadOnly;
        }
        set.currentProfile = 0;
        set.indexReserved = 0;
        if (mode == LoadMode::kCreateMissing) {
            SaveCurrentProfileIndex(set, programFolder);
        }
        return false;
    }
    set.currentProfile = record.currentProfile;
    set.indexReserved = record.reserved;
    return true;
}

bool LoadProfiles(ProfileSet& set, int sensor, const TextLookup& text,
                  const std::filesystem::path& programFolder, LoadMode mode) {
    const std::filesystem::path file = DataFile(programFolder, kProfileFileName);
    if (mode == LoadMode::kCreateMissing) {
        RemoveLeftoverTempFiles(file);
    }
    const FileRead read = ReadRecordFile(file, set.profiles);
    if (read == FileRead::kUnreadable) {
        SetAsideUnreadable(file, mode);
        set.unreadableFile = set.unreadableFile || mode == LoadMode::kReadOnly;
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
    set.unreadableFile = false;
    LoadCurrentProfileIndex(set, programFolder, mode);
    LoadProfiles(set, sensor, text, programFolder, mode);
    if (set.currentProfile >= set.profiles.size()) {
        set.currentProfile = 0;
    }
    set.appliedIndex = set.currentProfile;
    set.appliedProfile = set.activeProfile();
}

bool SaveCurrentProfileIndex(const ProfileSet& set, const std::filesystem::path& programFolder) {
    return SaveProfileList(programFolder, IndexRecord{set.appliedIndex, set.indexReserved},
                           std::nullopt, NextProfileGeneration());
}

bool SaveProfiles(const ProfileSet& set, const std::filesystem::path& programFolder,
                  SaveReport* report) {
    // Saved with the list, the index is never left behind by an apply whose
    // own save comes later and counts as older (the mouse's buttons, an edit
    // saving the list meanwhile).
    const std::vector<std::byte> bytes = ListBytes(set.profiles);
    return SaveProfileList(programFolder, IndexRecord{set.appliedIndex, set.indexReserved},
                           std::span(bytes), NextProfileGeneration(), true, report);
}

bool SaveCurrentProfileIndex(const IndexRecord& index, const std::filesystem::path& programFolder) {
    return SaveProfileList(programFolder, index, std::nullopt, 0);
}

bool SaveProfiles(std::span<const ProfileData> profiles,
                  const std::filesystem::path& programFolder) {
    return SaveProfileList(programFolder, std::nullopt, std::as_bytes(profiles), 0);
}

bool SaveSnapshot(const ProfileSnapshot& snapshot, const std::filesystem::path& programFolder,
                  SaveReport* report) {
    return SaveProfileList(programFolder, snapshot.index,
                           std::as_bytes(std::span(snapshot.profiles)), snapshot.generation, false,
                           report);
}

// ---- libraries ----------------------------------------------------------------

namespace {

template <typename Record>
bool LoadLibrary(std::vector<std::unique_ptr<Record>>& list, const std::filesystem::path& file) {
    RemoveLeftoverTempFiles(file);
    const FileRead read = ReadRecordFile(file, list);
    if (read == FileRead::kUnreadable) {
        SetAsideUnreadable(file, LoadMode::kCreateMissing);
    }
    return read == FileRead::kRead;
}

}  // namespace

bool LoadMacros(MacroList& list, const std::filesystem::path& programFolder) {
    return LoadLibrary(list, DataFile(programFolder, kMacroFileName));
}

bool LoadGuns(GunList& list, const std::filesystem::path& programFolder) {
    return LoadLibrary(list, DataFile(programFolder, kGunFileName));
}

bool SaveMacros(const MacroList& list, const std::filesystem::path& programFolder,
                SaveReport* report) {
    return SaveList(list, DataFile(programFolder, kMacroFileName), report);
}

bool SaveGuns(const GunList& list, const std::filesystem::path& programFolder, SaveReport* report) {
    return SaveList(list, DataFile(programFolder, kGunFileName), report);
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
