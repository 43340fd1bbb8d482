#include "pages/common/library_files.h"

#include <cstring>

#include "pages/common/library_ops.h"

namespace quillon::pages {

template <typename Record>
RecordFile<Record> ParseRecordFile(std::span<const std::byte> bytes) {
    RecordFile<Record> file;
    if (bytes.size() < sizeof(Record)) {
        file.error = RecordFileError::kTooShort;
        return file;
    }
    if (bytes.size() % sizeof(Record) != 0) {
        file.error = RecordFileError::kBadLength;
        return file;
    }
    file.records.resize(bytes.size() / sizeof(Record));
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        std::memcpy(&file.records[i], bytes.data() + i * sizeof(Record), sizeof(Record));
        LibraryKind<Record>::Sanitize(file.records[i]);
    }
    return file;
}

template <typename Record>
RecordFile<Record> ReadRecordFile(const std::filesystem::path& path) {
    const std::optional<std::vector<std::byte>> bytes = ReadWholeFile(path);
    if (!bytes) {
        RecordFile<Record> file;
        file.error = RecordFileError::kUnreadable;
        return file;
    }
    return ParseRecordFile<Record>(*bytes);
}

template <typename Record>
bool WriteRecordFile(const std::filesystem::path& path, std::span<const Record* const> records,
                     bool protect) {
    std::vector<std::byte> bytes(records.size() * sizeof(Record));
    for (std::size_t i = 0; i < records.size(); ++i) {
        Record copy = *records[i];
        if (protect)
            copy.locked = 1;
        std::memcpy(bytes.data() + i * sizeof(Record), &copy, sizeof(Record));
    }
    return WriteFileAtomically(path, bytes);
}

std::u16string FileBaseName(const std::filesystem::path& path) {
    return Utf8ToUtf16(path.stem().string());
}

template <typename Record>
std::u16string ImportedItemName(const RecordList<Record>& list, std::u16string_view folder,
                                std::u16string_view base) {
    return UniqueName(base,
                      [&](std::u16string_view name) { return ItemExists(list, folder, name); });
}

template <typename Record>
std::u16string ImportedFolderName(const RecordList<Record>& list, std::u16string_view base) {
    return UniqueName(base, [&](std::u16string_view name) { return DirNameExists(list, name); });
}

template <typename Record>
int ImportItemIntoFolder(RecordList<Record>& list, Record record, std::u16string_view folder,
                         std::u16string_view base) {
    const std::u16string name = ImportedItemName(list, folder, base);
    SetName(record.dirName, folder);
    SetName(record.itemName, name);
    record.isDir = 0;
    return AppendRecord(list, record);
}

template <typename Record>
ImportedFolder ImportItemAsNewFolder(RecordList<Record>& list, Record record,
                                     std::u16string_view base) {
    const std::u16string stored(NameView(record.dirName));
    ImportedFolder result;
    result.name = ImportedFolderName(list, stored.empty() ? base : std::u16string_view(stored));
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
        if (record.isDir != 0)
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
    request.startFolder = DataFolder(dataRoot);
    request.confirmOverwrite = save;
    return request;
}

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
