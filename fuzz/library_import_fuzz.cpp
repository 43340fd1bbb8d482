// Import files of the two libraries (.mbin/.mbins of macros, built as
// fuzz_macro_import; .gbin/.gbins of recoil patterns, built as
// fuzz_gun_import with QUILLON_FUZZ_GUN): arbitrary bytes through the reader
// and the three ways an import enters the library. Whatever the file holds,
// the library afterwards has terminated names, bounded counts, flags of 0 or
// 1, and the import added exactly the folder header it should.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pages/common/library_files.h"
#include "pages/common/library_ops.h"

namespace {

using namespace quillon;
using namespace quillon::pages;

void Check(bool holds) {
    if (!holds)
        __builtin_trap();
}

void CheckCounts(const MacroItem& record) {
    Check(record.actionCount <= kMaxMacroActions);
    // Headers carry only their name; a macro loops 1 to 255 times.
    Check(record.isDir == 1 || (record.loopCount >= 1 && record.loopCount <= 255));
}
void CheckCounts(const GunItem& record) {
    Check(record.bulletCount <= kMaxBullets);
}

template <typename Record>
void CheckRecords(const RecordList<Record>& list) {
    for (const auto& record : list) {
        Check(NameView(record->dirName).size() <= kMaxNameUnits);
        Check(NameView(record->itemName).size() <= kMaxNameUnits);
        Check(record->locked <= 1 && record->isDir <= 1);
        CheckCounts(*record);
    }
}

#ifdef QUILLON_FUZZ_GUN
using Record = GunItem;
#else
using Record = MacroItem;
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int way = data[0] % 3;
    const auto file = ParseRecordFile<Record>(std::as_bytes(std::span(data + 1, size - 1)));
    if (file.error != RecordFileError::kNone) {
        Check(file.records.empty());
        return 0;
    }
    Check(!file.records.empty());
    // A library that already holds the names an import would take first.
    using Kind = LibraryKind<Record>;
    RecordList<Record> list;
    list.push_back(std::make_unique<Record>(Kind::NewFolder(u"Fire")));
    list.push_back(std::make_unique<Record>(Kind::NewItem(u"Fire", u"Fire")));
    list.push_back(std::make_unique<Record>(Kind::NewFolder(u"Fire_1")));
    const std::size_t folders = FolderNames(list).size();
    const std::u16string base(u"Fire");
    switch (way) {
        case 0: {
            const int index = ImportItemIntoFolder(list, file.records.front(), u"Fire", base);
            Check(list[index]->isDir == 0);
            Check(NameView(list[index]->itemName) == u"Fire_1");
            Check(FolderNames(list).size() == folders);
            break;
        }
        case 1: {
            const ImportedFolder made = ImportItemAsNewFolder(list, file.records.front(), base);
            Check(list[made.itemIndex]->isDir == 0);
            Check(!made.name.empty());
            Check(FolderNames(list).size() == folders + 1);
            break;
        }
        default: {
            const std::u16string name = ImportFolder(list, file.records, base);
            Check(name == u"Fire_2");
            Check(FolderNames(list).size() == folders + 1);
            for (std::size_t i = 4; i < list.size(); ++i)
                Check(NamesEqualIgnoreCase(list[i]->dirName, name) && list[i]->isDir == 0);
            break;
        }
    }
    CheckRecords(list);
    return 0;
}
