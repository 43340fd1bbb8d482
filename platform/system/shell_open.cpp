/*
 * Hands targets to an opener program or records them, after the same checks in both backends.
 * Refusal runs first, so a refused target gets EINVAL even when no opener exists. A missing opener
 * then gives ENOENT. Refused traces the message and builds the failed LaunchResult.
 */
#include "platform/system/shell_open.h"

#include <cerrno>

#include "platform/system/debug_output.h"

namespace quillon::sys {
namespace {

// Why `target` cannot be handed to an opener; empty when it can.
std::string Refusal(std::string_view target) {
    if (target.empty()) {
        return "nothing to open";
    }
    // Example: "-h" is refused here, while "./-h" or "/tmp/-h" passes.
    if (target.front() == '-') {
        return "refusing to open \"" + std::string(target) + "\": it would be read as an option";
    }
    // The explicit length of 3 keeps the NUL in the set. The plain literal would stop at the NUL
    // and match nothing.
    if (target.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) {
        return "refusing to open a target with a control character";
    }
    return {};
}

LaunchResult Refused(std::string message, int error) {
    DebugTrace("shell open: %s\r\n", message.c_str());
    return LaunchResult{false, error, std::move(message)};
}

}  // namespace

DesktopShellOpener::DesktopShellOpener(std::filesystem::path opener) : opener_(std::move(opener)) {}

LaunchResult DesktopShellOpener::Open(std::string_view target) {
    std::string refusal = Refusal(target);
    if (!refusal.empty()) {
        return Refused(std::move(refusal), EINVAL);
    }
    if (opener_.empty()) {
        return Refused("no opener program (xdg-open) is installed", ENOENT);
    }
    LaunchResult result = LaunchDetached(opener_, {std::string(target)});
    if (!result.started) {
        // LaunchDetached has already put the reason in the result, so here it is only traced.
        DebugTrace("shell open: %s\r\n", result.message.c_str());
    }
    return result;
}

RecordingShellOpener::RecordingShellOpener(bool installed) : installed_(installed) {}

LaunchResult RecordingShellOpener::Open(std::string_view target) {
    std::string refusal = Refusal(target);
    if (!refusal.empty()) {
        return Refused(std::move(refusal), EINVAL);
    }
    if (!installed_) {
        return Refused("no opener program (xdg-open) is installed", ENOENT);
    }
    std::lock_guard lock(mutex_);
    targets_.emplace_back(target);
    return LaunchResult{true, 0, {}};
}

std::vector<std::string> RecordingShellOpener::Targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
}

}  // namespace quillon::sys
