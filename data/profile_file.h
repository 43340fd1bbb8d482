#pragma once
// The profile file (.pbin) a user exports and imports: exactly one raw
// profile record, nothing before or after it.

#include <cstddef>
#include <filesystem>
#include <optional>

#include "data/profile_data.h"

namespace quillon {

inline constexpr char kProfileFileExtension[] = "pbin";

// A profile file is one record (56528 bytes); one larger than this is no
// profile file, whatever it starts with.
inline constexpr std::size_t kMaxProfileFileBytes = 1024 * 1024;

enum class ProfileFileError { kNone, kUnreadable, kTooLarge };

// The record of a profile file; none when the file cannot be read, is
// shorter than one record or larger than kMaxProfileFileBytes (`error`, when
// given, says which). Bytes after the record are ignored. The name is made a
// proper name (at most 49 units, terminated).
std::optional<ProfileData> ReadProfileFile(const std::filesystem::path& path,
                                           ProfileFileError* error = nullptr);

// Writes `profile` as a profile file, atomically; false (an existing file
// intact) when it cannot be written.
bool WriteProfileFile(const std::filesystem::path& path, const ProfileData& profile);

}  // namespace quillon
