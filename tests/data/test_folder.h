/*
 * Gives each test a unique folder, created by mkdtemp and removed recursively on destruction.
 * Write, Read and Exists take paths relative to that folder. Bytes and Zero give the raw images
 * the record layout tests compare.
 */
#pragma once
// A temporary folder for one test, removed with everything in it afterwards.

#include <stdlib.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quillon::testing {

class TestFolder {
  public:
    TestFolder() : TestFolder(std::filesystem::temp_directory_path()) {}
    // In `base` (say, a tmpfs, where syncing costs nothing).
    explicit TestFolder(const std::filesystem::path& base) {
        std::string pattern = (base / "quillon-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TestFolder() {
        std::error_code ec;
        // Gives the owner back full rights on the folder itself before removal; errors go to ec,
        // so the destructor never throws.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time.
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void Write(const std::filesystem::path& relative, std::string_view bytes) const {
        const auto full = path_ / relative;
        // Creates missing parent folders, so nested relative paths can be written directly.
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary).write(bytes.data(), bytes.size());
    }
    void Write(const std::filesystem::path& relative, const std::vector<std::byte>& bytes) const {
        Write(relative,
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    std::vector<std::byte> Read(const std::filesystem::path& relative) const {
        std::ifstream in(path_ / relative, std::ios::binary);
        // Reads the whole file; if the file is missing, the result is an empty vector.
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::byte> out(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            out[i] = static_cast<std::byte>(s[i]);
        }
        return out;
    }
    bool Exists(const std::filesystem::path& relative) const {
        return std::filesystem::exists(path_ / relative);
    }

  private:
    std::filesystem::path path_;
};

// The byte image of a record.
template <typename Record>
std::vector<std::byte> Bytes(const Record& record) {
    const auto* p = reinterpret_cast<const std::byte*>(&record);
    return std::vector<std::byte>(p, p + sizeof(Record));
}

template <typename Record>
Record Zero() {
    Record r;
    // Zeroes padding bytes too, so whole-image comparisons are repeatable.
    std::memset(&r, 0, sizeof r);
    return r;
}

}  // namespace quillon::testing
