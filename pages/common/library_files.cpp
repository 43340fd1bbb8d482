/*
 * Reads, writes and imports library files made of fixed-size records, instantiated for MacroItem
 * and GunItem at the end. A file read from disk (ReadRecordFile) or from memory (ParseRecordFile)
 * is first judged by its length, then split into records, each passed through
 * LibraryKind<Record>::Sanitize; any error leaves no records. The import functions choose names
 * through UniqueName with an existence check on the target list, and append with AppendRecord,
 * putting folder records before their items.
 */
#include "pages/common/library_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "pages/common/library_ops.h"

namespace quillon::pages {
namespace {

// Checked in this order: with 100-byte records, 0 or 99 bytes give kTooShort, 250 gives
// kBadLength, 300 gives 3 records, and more records than kMaxImportRecords gives kTooLarge.
RecordFileError LengthError(std::uint64_t size, std::size_t recordSize) {
    if (size < recordSize)
        return RecordFileError::kTooShort;
    if (size % recordSize != 0)
        return RecordFileError::kBadLength;
    if (size / recordSize > kMaxImportRecords)
        return RecordFileError::kTooLarge;
    return RecordFileError::kNone;
}

enum class Chunk { kFull, kEnd, kPartial, kError };

// Fills `out` completely, else says why not: the end of the file before any
// byte, a part of it, or a read error.
Chunk ReadChunk(int fd, void* out, std::size_t size) {
    std::size_t got = 0;
    // Short reads continue the loop and EINTR retries, so only the end of the file or a real error
    // stops it before size bytes are read.
    while (got < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(out) + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Chunk::kError;
        if (n == 0)
            return got == 0 ? Chunk::kEnd : Chunk::kPartial;
        got += static_cast<std::size_t>(n);
    }
    return Chunk::kFull;
}

// The records up to the end of the file, each made fit for use. The length
// was checked, but the file may change while it is read: a partial record or
// more records than allowed still fail.
template <typename Record>
RecordFileError ReadRecords(int fd, std::vector<Record>& records) {
    for (;;) {
        Record record;
        switch (ReadChunk(fd, &record, sizeof record)) {
            case Chunk::kEnd:
                // A file that was emptied after its length was checked ends with no records and
                // counts as too short.
                return records.empty() ? RecordFileError::kTooShort : RecordFileError::kNone;
            case Chunk::kPartial:
                return RecordFileError::kBadLength;
            case Chunk::kError:
                return RecordFileError::kUnreadable;
            case Chunk::kFull:
                break;
        }
        // The count is checked before appending, so at most kMaxImportRecords records are kept
        // even if the file grew.
        if (records.size() == kMaxImportRecords)
            return RecordFileError::kTooLarge;
        LibraryKind<Record>::Sanitize(record);
        records.push_back(record);
    }
}

}  // namespace

template <typename Record>
RecordFile<Record> ParseRecordFile(std::span<const std::byte> bytes) {
    RecordFile<Record> file;
    file.error = LengthError(bytes.size(), sizeof(Record));
    if (file.error != RecordFileError::kNone)
        return file;
    // The length check guarantees a whole number of records, and memcpy copies each one out of the
    // byte span whatever its alignment.
    file.records.resize(bytes.size() / sizeof(Record));
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        std::memcpy(&file.records[i], bytes.data() + i * sizeof(Record), sizeof(Record));
        LibraryKind<Record>::Sanitize(file.records[i]);
    }
    return file;
}

template <typename Record>
RecordFile<Record> ReadRecordFile(const std::filesystem::path& path) {
    RecordFile<Record> file;
    // Non-blocking: a pipe or device named as a file is refused, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        file.error = RecordFileError::kUnreadable;
        return file;
    }
    struct stat st {};
    // Only regular files are read. The stat size is the first length check, and ReadRecords checks
    // again while reading.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        file.error = RecordFileError::kUnreadable;
    else
        file.error = LengthError(static_cast<std::uint64_t>(st.st_size), sizeof(Record));
    if (file.error == RecordFileError::kNone) {
        // The reserve follows the checked size, which LengthError limits to kMaxImportRecords
        // records.
        file.records.reserve(static_cast<std::size_t>(st.st_size) / sizeof(Record));
        file.error = ReadRecords(fd, file.records);
    }
    ::close(fd);
    // Records read before an error are dropped, so callers get either all records or none.
    if (file.error != RecordFileError::kNone)
        file.records.clear();
    return file;
}

template <typename Record>
bool WriteRecordFile(const std::filesystem::path& path, std::span<const Record* const> records,
                     bool protect) {
    std::vector<std::byte> bytes(records.size() * sizeof(Record));
    for (std::size_t i = 0; i < records.size(); ++i) {
        // protect marks only the written copies as locked and leaves the caller's records
        // unchanged.
        Record copy = *records[i];
        if (protect)
            copy.locked = 1;
        std::memcpy(bytes.data() + i * sizeof(Record), &copy, sizeof(Record));
    }
    return WriteFileAtomically(path, bytes);
}

std::u16string FileBaseName(const std::filesystem::path& path) {
    // The file name without its last extension: "/data/Rifle.mac" gives "Rifle".
    return Utf8ToUtf16(path.stem().string());
}

template <typename Record>
std::u16string ImportedItemName(const RecordList<Record>& list, std::u16string_view folder,
                                std::u16string_view base) {
    // Item names are checked only within `folder`, so the same name may exist in another folder.
    return UniqueName(base,
                      [&](std::u16string_view name) { return ItemExists(list, folder, name); });
}

template <typename Record>
std::u16string ImportedFolderName(const RecordList<Record>& list, std::u16string_view base) {
    // Folder names are checked across the whole list.
    return UniqueName(base, [&](std::u16string_view name) { return DirNameExists(list, name); });
}

template <typename Record>
int ImportItemIntoFolder(RecordList<Record>& list, Record record, std::u16string_view folder,
                         std::u16string_view base) {
    const std::u16string name = ImportedItemName(list, folder, base);
    // The record's own folder and item names are replaced and isDir is cleared, so a folder record
    // is imported as an item.
    SetName(record.dirName, folder);
    SetName(record.itemName, name);
    record.isDir = 0;
    return AppendRecord(list, record);
}

template <typename Record>
ImportedFolder ImportItemAsNewFolder(RecordList<Record>& list, Record record,
                                     std::u16string_view base) {
    // Copied because SetName below overwrites record.dirName. The stored folder name is preferred,
    // and the file's base name is used when it is empty.
    const std::u16string stored(NameView(record.dirName));
    ImportedFolder result;
    result.name = ImportedFolderName(list, stored.empty() ? base : std::u16string_view(stored));
    // The folder record is appended before its item, and itemIndex is the result of appending the
    // item.
    AppendRecord(list, LibraryKind<Record>::NewFolder(result.name));
    SetName(record.dirName, result.name);
    if (NameView(record.itemName).empty())
        SetName(record.itemName, base);
    record.isDir = 0;
    result.itemIndex = AppendRecord(list, record);
    return result;
}

template <typename Record>
std::u16string ImportFolder(RecordList<Record>& list, const std::vector<Record>& records,
                            std::u16string_view base) {
    const std::u16string name = ImportedFolderName(list, base);
    AppendRecord(list, LibraryKind<Record>::NewFolder(name));
    for (Record record : records) {
        // Folder records and items without a name are dropped, and every other record moves into
        // the one new folder, which is created even when no record follows.
        if (record.isDir != 0 || NameView(record.itemName).empty())
            continue;
        SetName(record.dirName, name);
        AppendRecord(list, record);
    }
    return name;
}

template <typename Record>
sys::FileDialogRequest LibraryFileRequest(LibraryFileCommand command, std::string title,
                                          const std::filesystem::path& dataRoot) {
    using Kind = LibraryKind<Record>;
    // Folder commands use the folder extension. Export commands open a Save dialog with the
    // default extension and overwrite confirmation, and imports open a dialog with neither.
    const bool folder = command == LibraryFileCommand::kExportFolder ||
                        command == LibraryFileCommand::kImportFolder;
    const bool save =
        command == LibraryFileCommand::kExportItem || command == LibraryFileCommand::kExportFolder;
    const std::string extension(folder ? Kind::kFolderExtension : Kind::kItemExtension);
    std::string upper = extension;
    for (char& c : upper)
        c = static_cast<char>(c - 'a' + 'A');
    sys::FileDialogRequest request;
    request.mode = save ? sys::FileDialogMode::kSave : sys::FileDialogMode::kOpen;
    request.title = std::move(title);
    request.filter = {std::string(Kind::kFilterName), {"*." + extension, "*." + upper}};
    request.defaultExtension = save ? extension : std::string();
    // Both imports and exports start in DataFolder(dataRoot).
    request.startFolder = DataFolder(dataRoot);
    request.confirmOverwrite = save;
    return request;
}

// Explicit instantiations for both record types, so the templates defined here can be linked from
// other files.
#define QUILLON_LIBRARY_FILES(Record)                                                             \
    template RecordFile<Record> ParseRecordFile<Record>(std::span<const std::byte>);              \
    template RecordFile<Record> ReadRecordFile<Record>(const std::filesystem::path&);             \
    template bool WriteRecordFile<Record>(const std::filesystem::path&,                           \
                                          std::span<const Record* const>, bool);                  \
    template std::u16string ImportedItemName<Record>(const RecordList<Record>&,                   \
                                                     std::u16string_view, std::u16string_view);   \
    template std::u16string ImportedFolderName<Record>(const RecordList<Record>&,                 \
                                                       std::u16string_view);                      \
    template int ImportItemIntoFolder<Record>(RecordList<Record>&, Record, std::u16string_view,   \
                                              std::u16string_view);                               \
    template ImportedFolder ImportItemAsNewFolder<Record>(RecordList<Record>&, Record,            \
                                                          std::u16string_view);                   \
    template std::u16string ImportFolder<Record>(RecordList<Record>&, const std::vector<Record>&, \
                                                 std::u16string_view);                            \
    template sys::FileDialogRequest LibraryFileRequest<Record>(LibraryFileCommand, std::string,   \
                                                               const std::filesystem::path&);

QUILLON_LIBRARY_FILES(MacroItem)
QUILLON_LIBRARY_FILES(GunItem)

}  // namespace quillon::pages
