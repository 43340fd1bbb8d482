#include "platform/system/dynamic_library.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/system/paths.h"

namespace quillon::sys {
namespace {

// dlerror() is per thread but not reentrant with itself across calls that
// interleave on one thread; a lock keeps load-and-read-error together.
std::mutex g_dlMutex;

}  // namespace

DynamicLibrary DynamicLibrary::FromProgramFolder(std::string_view fileName) {
    return FromPath(ProgramFolder() / std::filesystem::path(fileName));
}

DynamicLibrary DynamicLibrary::FromPath(const std::filesystem::path& path) {
    DynamicLibrary library;
    library.path_ = path;
    std::lock_guard lock(g_dlMutex);
    // RTLD_NODELETE: never unloaded, even if a handle is closed by accident.
    library.handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library.handle_ == nullptr) {
        const char* error = ::dlerror();
        library.error_ = error != nullptr ? error : "cannot load " + path.string();
    }
    return library;
}

void* DynamicLibrary::Find(const char* name) const {
    if (handle_ == nullptr || name == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(g_dlMutex);
    return ::dlsym(handle_, name);
}

}  // namespace quillon::sys
