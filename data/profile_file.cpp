#include "data/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "data/data_files.h"
#include "data/names.h"

namespace quillon {

namespace {

// Reads the first `size` bytes of a regular file; a pipe or device is refused
// (it could block or never end), and a huge file is never read whole.
ProfileFileError ReadPrefix(const std::filesystem::path& path, void* out, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return ProfileFileError::kUnreadable;
    struct stat st {};
    ProfileFileError error = ProfileFileError::kNone;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) < size)
        error = ProfileFileError::kUnreadable;
    else if (static_cast<std::uint64_t>(st.st_size) > kMaxProfileFileBytes)
        error = ProfileFileError::kTooLarge;
    std::size_t done = 0;
    while (error == ProfileFileError::kNone && done < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(out) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = ProfileFileError::kUnreadable;
        else
            done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return error;
}

}  // namespace

std::optional<ProfileData> ReadProfileFile(const std::filesystem::path& path,
                                           ProfileFileError* error) {
    ProfileData profile;
    const ProfileFileError read = ReadPrefix(path, &profile, sizeof profile);
    if (error != nullptr)
        *error = read;
    if (read != ProfileFileError::kNone)
        return std::nullopt;
    // A damaged name field may lack its terminator.
    const std::u16string name(NameView(profile.name));
    SetName(profile.name, name);
    return profile;
}

bool WriteProfileFile(const std::filesystem::path& path, const ProfileData& profile) {
    return WriteFileAtomically(path, std::as_bytes(std::span(&profile, 1)));
}

}  // namespace quillon
