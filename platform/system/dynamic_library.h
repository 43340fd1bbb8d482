#pragma once
// Loading a library by file name from the program folder and binding its
// exports by name. A loaded library is never unloaded: threads it started and
// function addresses handed out stay valid until the process ends.

#include <filesystem>
#include <string>
#include <string_view>

namespace quillon::sys {

class DynamicLibrary {
  public:
    DynamicLibrary() = default;

    // Loads `fileName` from ProgramFolder(). An empty result (Loaded() false)
    // when it is missing or cannot be loaded; LoadError() says why.
    static DynamicLibrary FromProgramFolder(std::string_view fileName);
    // Loads the library at `path`.
    static DynamicLibrary FromPath(const std::filesystem::path& path);

    bool Loaded() const { return handle_ != nullptr; }
    const std::string& LoadError() const { return error_; }
    const std::filesystem::path& Path() const { return path_; }

    // Address of the export `name`, or nullptr when it is not exported (or the
    // library did not load).
    void* Find(const char* name) const;

    // Binds the export `name` to a function pointer of type Fn (nullptr when
    // missing).
    template <typename Fn>
    Fn Bind(const char* name) const {
        return reinterpret_cast<Fn>(Find(name));
    }

  private:
    void* handle_ = nullptr;
    std::filesystem::path path_;
    std::string error_;
};

}  // namespace quillon::sys
