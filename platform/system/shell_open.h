#pragma once
// Opening a web address or a file with the user's preferred program, as the
// file manager would on a double click. The desktop backend hands the target
// to `xdg-open`, detached; the recording backend keeps it (tests).
//
// Both follow the same rules: an empty target opens nothing; a target that
// begins with '-' is refused (the opener would read it as an option); a
// target with a NUL or line break in it is refused. Each refusal is reported
// (started false, a message), never a silent success.

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/launch.h"

namespace quillon::sys {

class ShellOpener {
  public:
    virtual ~ShellOpener() = default;
    // Starts opening `target` (a URL such as "https://…" or an absolute file
    // path) and returns at once; started false with a message when it cannot.
    virtual LaunchResult Open(std::string_view target) = 0;
};

// Runs `opener <target>` detached (a session of its own). Whether the opener
// then finds a program for the target is its own business.
class DesktopShellOpener final : public ShellOpener {
  public:
    // `opener`: the opener program's path, usually
    // FindProgramOnPath("xdg-open", PATH); empty when it is not installed, and
    // then every Open reports so.
    explicit DesktopShellOpener(std::filesystem::path opener);
    LaunchResult Open(std::string_view target) override;

  private:
    std::filesystem::path opener_;
};

// Keeps the targets it accepts. Thread-safe.
class RecordingShellOpener final : public ShellOpener {
  public:
    // `installed` false answers every Open as a desktop without an opener does.
    explicit RecordingShellOpener(bool installed);
    LaunchResult Open(std::string_view target) override;
    std::vector<std::string> Targets() const;

  private:
    const bool installed_;
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
};

}  // namespace quillon::sys
