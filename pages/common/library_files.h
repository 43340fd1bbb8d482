#pragma once
// Export and import files of the two libraries (".mbin"/".mbins" of macros,
// ".gbin"/".gbins" of recoil patterns): headerless runs of whole records,
// exactly as the library keeps them. A protected export writes its records
// with `locked` set, the library itself staying as it is.
//
// Reading refuses what cannot be a run of records (an unreadable file, one
// shorter than a record, a length that is not a whole number of records, one
// longer than kMaxImportRecords) and makes every record fit for use
// (LibraryKind::Sanitize). A file is read in one pass, a record at a time,
// and only after its length passed. The import operations append to the list
// only, and never an item without a name; the caller saves it and shows it.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pages/common/library_kind.h"
#include "platform/system/file_dialog.h"

namespace quillon::pages {

enum class RecordFileError { kNone, kUnreadable, kTooShort, kBadLength, kTooLarge };

// The most records an import file may hold. An export holds one folder; ten
// thousand macros (8.6 MB) or patterns (5.8 MB) in one folder is far beyond
// any real one, and a file beyond it would only stall the window.
inline constexpr std::size_t kMaxImportRecords = 10000;

template <typename Record>
struct RecordFile {
    std::vector<Record> records;  // none unless error is kNone
    RecordFileError error = RecordFileError::kNone;
};

template <typename Record>
RecordFile<Record> ParseRecordFile(std::span<const std::byte> bytes);
template <typename Record>
RecordFile<Record> ReadRecordFile(const std::filesystem::path& path);

// Writes the records back to back, each with `locked` 1 when `protect`, as
// one atomic write. False when the file could not be written.
template <typename Record>
bool WriteRecordFile(const std::filesystem::path& path, std::span<const Record* const> records,
                     bool protect);

// The file's name without folder and extension, as a name.
std::u16string FileBaseName(const std::filesystem::path& path);

// `base`, else base_1, base_2, ... : the first name that no item of `folder`
// has (import of one item into a folder).
template <typename Record>
std::u16string ImportedItemName(const RecordList<Record>& list, std::u16string_view folder,
                                std::u16string_view base);
// `base`, else base_1, ... : the first name that no record has as its folder.
template <typename Record>
std::u16string ImportedFolderName(const RecordList<Record>& list, std::u16string_view base);

// One item into `folder`: it is named after the file (`base`, made unique in
// the folder) and is an item whatever the file said. Returns its index.
template <typename Record>
int ImportItemIntoFolder(RecordList<Record>& list, Record record, std::u16string_view folder,
                         std::u16string_view base);

struct ImportedFolder {
    std::u16string name;
    int itemIndex = -1;  // the imported item, or -1
};
// One item with no folder to put it in: a new folder named as the record
// says (the file's name when it says none), made unique, with a header of
// its own; the item keeps its stored name (the file's name when empty).
template <typename Record>
ImportedFolder ImportItemAsNewFolder(RecordList<Record>& list, Record record,
                                     std::u16string_view base);
// A folder file: a new folder named after the file (made unique), one fresh
// header and then every item of the file in file order, each moved to the
// new folder and otherwise as stored; the file's headers are not kept (one
// folder never gets two headers, and a file without one still makes a
// folder), nor are items without a name (zeroed records, which no list could
// show or pick). Returns the folder's name.
template <typename Record>
std::u16string ImportFolder(RecordList<Record>& list, const std::vector<Record>& records,
                            std::u16string_view base);

// What a library's file dialogs ask for.
enum class LibraryFileCommand { kExportItem, kExportFolder, kImportItem, kImportFolder };
// Save dialogs confirm replacing a file and give the default extension; open
// dialogs have none. Both start in the data folder.
template <typename Record>
sys::FileDialogRequest LibraryFileRequest(LibraryFileCommand command, std::string title,
                                          const std::filesystem::path& dataRoot);

}  // namespace quillon::pages
