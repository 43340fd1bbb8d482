#include "data/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <string>

#include "data/data_files.h"
#include "data/names.h"

namespace quillon {

namespace {

// Reads the first `size` bytes of a regular file; a pipe or device is refused
// (it could block or never end), and a huge file is never read whole.
bool ReadPrefix(const std::filesystem::path& path, void* out, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::size_t>(st.st_size) >= size;
    std::size_t done = 0;
    while (ok && done < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(out) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

}  // namespace

std::optional<ProfileData> ReadProfileFile(const std::filesystem::path& path) {
    ProfileData profile;
    if (!ReadPrefix(path, &profile, sizeof profile))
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
