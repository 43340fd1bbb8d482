#pragma once
// The profile file (.pbin) a user exports and imports: exactly one raw
// profile record, nothing before or after it.

#include <filesystem>
#include <optional>

#include "data/profile_data.h"

namespace quillon {

inline constexpr char kProfileFileExtension[] = "pbin";

// The record of a profile file; none when the file cannot be read or is
// shorter than one record. Bytes after the record are ignored. The name is
// made a proper name (at most 49 units, terminated).
std::optional<ProfileData> ReadProfileFile(const std::filesystem::path& path);

// Writes `profile` as a profile file, atomically; false (an existing file
// intact) when it cannot be written.
bool WriteProfileFile(const std::filesystem::path& path, const ProfileData& profile);

}  // namespace quillon
