#pragma once
// The user's data in <program folder>/Data: the profile set (profile.bin and
// the index in force, Data.bin) and the macro and recoil libraries (macro.bin,
// gun.bin). Every file is a plain sequence of raw records, rewritten whole.
//
// Writes are atomic: a temporary file in the same folder is written, flushed
// and renamed over the old file, so a crash or a full disk never leaves a torn
// file, and a failed write keeps the old file and returns false. Writes of one
// file never overlap (one lock per file, shared by every thread). Data files
// are private: mode 0600 in a folder made 0700. Only the folder's entry is
// ever replaced, never a file a link leads to. Temporary files a crash left
// behind are removed when the files are loaded (not by read-only loads). A
// trailing partial record in a file is dropped.
//
// Loading reads each file once, straight into its records: memory near the
// file's size, time linear in it. A file that is there but cannot be read
// whole (no permission, an I/O error, no regular file, larger than the
// machine's memory) or is not the user's own (a symbolic link, another
// user's file) is never read nor written over: loading renames it
// "<name>.unreadable" (".unreadable.1", ... when that is taken) and goes on as
// if it were missing; a read-only load leaves it where it is.
//
// Run as root, the user is the owner of the folder that holds Data/: files
// and folders made there get that owner and a replaced file keeps its owner.
// A Data/ or a data file of anyone but root and that user (say, Data/ a link
// into another user's folder) is not the user's: never read, set aside or
// written.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "data/library_records.h"
#include "data/names.h"
#include "data/profile_data.h"
#include "platform/system/paths.h"

namespace quillon {

// Looks up the language text of a key ("profile_text").
using TextLookup = std::function<std::string(std::string_view key)>;

inline constexpr char kDataFolderName[] = "Data";
inline constexpr char kIndexFileName[] = "Data.bin";
inline constexpr char kProfileFileName[] = "profile.bin";
inline constexpr char kMacroFileName[] = "macro.bin";
inline constexpr char kGunFileName[] = "gun.bin";

std::filesystem::path DataFolder(const std::filesystem::path& programFolder);

// The record of Data.bin.
struct IndexRecord {
    std::uint32_t currentProfile = 0;
    std::uint32_t reserved = 0;  // 0 when created, otherwise carried unchanged
};
static_assert(sizeof(IndexRecord) == 8);

// How a save went: the files it wrote whole, and the first one that could not
// be written with the system's reason. The saves that take one add to it.
struct SaveReport {
    std::vector<std::filesystem::path> written;
    std::filesystem::path failedFile;  // empty: nothing failed
    std::error_code reason;

    bool Failed() const { return !failedFile.empty(); }
    void Note(const std::filesystem::path& file, bool ok, int error);
};

// ---- profiles ---------------------------------------------------------------

struct ProfileSet {
    // Owned records in file order; never empty once loaded. Records keep their
    // address while they stay in the list.
    std::vector<std::unique_ptr<ProfileData>> profiles;
    // The record the window shows and the pages edit.
    std::uint32_t currentProfile = 0;
    // The record of the last apply, which Data.bin names: the window's choice
    // reaches it only with an apply, and it follows its record when the list
    // changes.
    std::uint32_t appliedIndex = 0;
    std::uint32_t indexReserved = 0;  // second field of Data.bin, carried
    ProfileData appliedProfile{};     // copy taken at load and at each apply
    ProfileData defaultProfile{};     // template from Default.pbin
    // A read-only load met Data.bin or profile.bin there but not readable
    // whole: the set holds defaults in its place, and saving it would write
    // over the file. (A start sets such a file aside instead.)
    bool unreadableFile = false;

    // The record in force: profiles[currentProfile], or the first profile
    // when the index is out of range. The list must not be empty.
    ProfileData& activeProfile();
    const ProfileData& activeProfile() const;
};

// A copy of the profile list taken on the UI thread, for saving from another
// thread while the UI goes on editing.
struct ProfileSnapshot {
    std::vector<ProfileData> profiles;
    IndexRecord index;
    // Its place among the saves of the live list (0: none); saving it never
    // replaces a list or an index the UI saved after it was taken.
    std::uint64_t generation = 0;
};
ProfileSnapshot TakeSnapshot(const ProfileSet& set);
// An apply of the active record: it becomes the applied one (so every later
// save of the list names it in Data.bin), and the snapshot to send and save.
ProfileSnapshot BeginApply(ProfileSet& set);
// Removes profiles[index] (the list keeps at least one record); the applied
// index follows its record. True when the applied record itself was removed:
// the index then names the record now at its place, which the mouse does not
// hold.
bool RemoveProfileAt(ProfileSet& set, std::size_t index);

bool ProfileNameExists(const ProfileSet& set, std::u16string_view name);

// The name a new profile gets: text("profile_text") followed by the number of
// profiles + 1; if taken, that base followed by "_1", "_2", ...
std::u16string NextDefaultProfileName(const ProfileSet& set, const TextLookup& text);

// Appends a new default profile (named as above) and returns it; writes nothing.
ProfileData& AppendDefaultProfile(ProfileSet& set, int sensor, const TextLookup& text);
// Appends a new default profile and writes profile.bin; currentProfile is not
// changed.
ProfileData& CreateDefaultProfile(
    ProfileSet& set, int sensor, const TextLookup& text,
    const std::filesystem::path& programFolder = sys::ProgramFolder());

// Parsing of file contents (the file readers read the bytes and call these).
IndexRecord ParseIndexRecord(std::span<const std::byte> bytes);  // missing bytes read as 0
std::vector<ProfileData> ParseProfiles(std::span<const std::byte> bytes);
std::vector<MacroItem> ParseMacros(std::span<const std::byte> bytes);
std::vector<GunItem> ParseGuns(std::span<const std::byte> bytes);

enum class LoadMode {
    kCreateMissing,  // start-up: missing Data.bin / profile.bin are written at once
    kReadOnly,       // tools that only look: defaults are made in memory, nothing is written
};

// Data.bin into currentProfile/indexReserved. A missing file gives 0, 0 (and is
// written in kCreateMissing mode). Returns true when the file was read.
bool LoadCurrentProfileIndex(ProfileSet& set,
                             const std::filesystem::path& programFolder = sys::ProgramFolder(),
                             LoadMode mode = LoadMode::kCreateMissing);
// profile.bin into profiles. A missing or empty file (or one shorter than a
// record) gives one default profile for `sensor` (written in kCreateMissing
// mode). Returns true when records were read from the file.
bool LoadProfiles(ProfileSet& set, int sensor, const TextLookup& text,
                  const std::filesystem::path& programFolder = sys::ProgramFolder(),
                  LoadMode mode = LoadMode::kCreateMissing);
// Both of the above, then an out-of-range currentProfile selects profile 0,
// appliedIndex is the current one and appliedProfile a copy of it.
void LoadProfileSet(ProfileSet& set, int sensor, const TextLookup& text,
                    const std::filesystem::path& programFolder = sys::ProgramFolder(),
                    LoadMode mode = LoadMode::kCreateMissing);

// Saves of the live list (UI thread): each is the list's newest state, so no
// snapshot taken before it overwrites the file afterwards. Data.bin gets
// appliedIndex; SaveProfiles writes it with profile.bin (when it changed), so
// the index always points into the list saved with it.
bool SaveCurrentProfileIndex(const ProfileSet& set,
                             const std::filesystem::path& programFolder = sys::ProgramFolder());
bool SaveProfiles(const ProfileSet& set,
                  const std::filesystem::path& programFolder = sys::ProgramFolder(),
                  SaveReport* report = nullptr);
// Plain records (any thread), written whatever the files hold.
bool SaveCurrentProfileIndex(const IndexRecord& index,
                             const std::filesystem::path& programFolder = sys::ProgramFolder());
bool SaveProfiles(std::span<const ProfileData> profiles,
                  const std::filesystem::path& programFolder = sys::ProgramFolder());
// Data.bin then profile.bin, from any thread. A file that holds a state saved
// after the snapshot was taken keeps it; Data.bin also keeps its index when
// profile.bin holds a later list, since the index points into that list.
// True when both were written or kept so.
bool SaveSnapshot(const ProfileSnapshot& snapshot,
                  const std::filesystem::path& programFolder = sys::ProgramFolder(),
                  SaveReport* report = nullptr);

// ---- libraries --------------------------------------------------------------

// Ordered lists of owned records; a record's position is its library index.
using MacroList = std::vector<std::unique_ptr<MacroItem>>;
using GunList = std::vector<std::unique_ptr<GunItem>>;

// A missing file gives an empty list and writes nothing. Returns true when the
// file was read.
bool LoadMacros(MacroList& list, const std::filesystem::path& programFolder = sys::ProgramFolder());
bool LoadGuns(GunList& list, const std::filesystem::path& programFolder = sys::ProgramFolder());
bool SaveMacros(const MacroList& list,
                const std::filesystem::path& programFolder = sys::ProgramFolder(),
                SaveReport* report = nullptr);
bool SaveGuns(const GunList& list,
              const std::filesystem::path& programFolder = sys::ProgramFolder(),
              SaveReport* report = nullptr);

// The record at a library index; nullptr for a negative index or one at or
// beyond the end of the list.
MacroItem* MacroAt(const MacroList& list, int index);
GunItem* GunAt(const GunList& list, int index);

// Some record (folder header or item) has this dirName, ignoring case.
bool DirNameExists(const MacroList& list, std::u16string_view name);
bool DirNameExists(const GunList& list, std::u16string_view name);
// Some record has both names, each compared ignoring case.
bool ItemExists(const MacroList& list, std::u16string_view dirName, std::u16string_view itemName);
bool ItemExists(const GunList& list, std::u16string_view dirName, std::u16string_view itemName);

// Removes the folder header and every item whose dirName equals `name`
// (ignoring case), then writes the file. Button slots that refer to removed
// records are left as they are. Returns false when the write failed (the
// list is changed all the same).
bool RemoveMacroFolder(MacroList& list, std::u16string_view name,
                       const std::filesystem::path& programFolder = sys::ProgramFolder());
bool RemoveGunFolder(GunList& list, std::u16string_view name,
                     const std::filesystem::path& programFolder = sys::ProgramFolder());

// ---- raw file access (also used by the export files) ------------------------

// The whole file; none when it cannot be opened or read, is no regular file
// or is larger than the machine's memory.
std::optional<std::vector<std::byte>> ReadWholeFile(const std::filesystem::path& path);
// A data file that is there but cannot be read whole: renamed
// "<name>.unreadable" (".unreadable.1", ... when that is taken), so that no
// later write replaces what it holds. kReadOnly leaves it in place and only
// says so in the debug output.
void SetAsideUnreadable(const std::filesystem::path& file, LoadMode mode);
// Writes `bytes` to a temporary file beside `path`, flushes it and renames it
// over `path`, then syncs the folder; missing folders are created (0700) and
// synced into their parents. Writes of one path never overlap. Nothing is
// written through a link: a symbolic link, a non-regular file or another
// user's file at `path` fails the write and is left as it is. A new file gets
// rw-r--r--, a replaced one keeps its permissions. False on any failure: the
// old file is intact, unless only the folder's sync failed (the new file is in
// place but may not survive a crash). `report`, when given, notes the outcome.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes,
                         SaveReport* report = nullptr);
// The same for a user data file: always mode 0600, and whatever stands at
// `path` that is not the user's own regular file is first set aside as an
// unreadable file is.
bool WriteDataFile(const std::filesystem::path& path, std::span<const std::byte> bytes,
                   SaveReport* report = nullptr);
// A user data file read whole; none when it is missing or unreadable as the
// loads above count it (a link, no regular file, another user's file).
std::optional<std::vector<std::byte>> ReadDataFile(const std::filesystem::path& path);
// Creates `folder` and its missing parents, each 0700 (given to the owner of
// the folder they are made in when made by root).
bool MakePrivateFolders(const std::filesystem::path& folder);

}  // namespace quillon
