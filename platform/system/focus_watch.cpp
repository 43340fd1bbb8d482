/*
 * Holds the focused application that a backend reports and wakes the UI thread once for each batch
 * of changes. A backend's Start calls SetTarget, its watching thread calls Publish, and the UI
 * thread answers the posted message with TakeChange, which clears the posted flag so that the next
 * difference posts again. One mutex guards the current application, the flag and the target, and
 * each post is made after that mutex is released. The file also picks the backend for the session,
 * names a process's program from /proc, and sorts application names without regard to case.
 */
#include "platform/system/focus_watch.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>

namespace quillon::sys {

namespace {

// Only ASCII letters change; bytes of multibyte UTF-8 characters pass through as they are.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
    return out;
}

}  // namespace

void FocusWatcher::SetTarget(WindowHandle window, std::uint32_t message) {
    {
        const std::lock_guard lock(m_mutex);
        m_window = window;
        m_message = message;
        // What has the focus already counts as the first change.
        if (m_current.Empty() || m_bPosted)
            return;
        m_bPosted = true;
    }
    // The parameters are posted, not the members, so nothing is read after the lock is dropped.
    PostMessage(window, message, 0, 0);
}

void FocusWatcher::Publish(const FocusedApp& app) {
    WindowHandle window = 0;
    std::uint32_t message = 0;
    {
        const std::lock_guard lock(m_mutex);
        // A repeat of the same application stores and posts nothing, so identical reports in a row
        // cost nothing.
        if (app == m_current)
            return;
        m_current = app;
        // Before SetTarget the change is kept but not posted; SetTarget then posts it because
        // m_current is no longer empty.
        if (m_bPosted || m_window == 0)
            return;
        m_bPosted = true;
        window = m_window;
        message = m_message;
    }
    PostMessage(window, message, 0, 0);
}

FocusedApp FocusWatcher::TakeChange() {
    const std::lock_guard lock(m_mutex);
    // Clearing the flag under the same lock as the read means a Publish that comes right after
    // this still posts.
    m_bPosted = false;
    return m_current;
}

FocusedApp FocusWatcher::Current() const {
    const std::lock_guard lock(m_mutex);
    return m_current;
}

bool ScriptedFocusWatcher::Start(WindowHandle window, std::uint32_t message) {
    if (!m_bSupported)
        return false;
    SetTarget(window, message);
    return true;
}

std::unique_ptr<FocusWatcher> MakeFocusWatcher(std::string_view waylandDisplay,
                                               std::string_view x11Display) {
    // A Wayland session never falls back to X11, even when the Wayland watcher cannot be made.
    if (!waylandDisplay.empty()) {
        if (auto watcher = MakeWaylandFocusWatcher(waylandDisplay))
            return watcher;
        return std::make_unique<UnsupportedFocusWatcher>();
    }
    if (!x11Display.empty())
        return MakeX11FocusWatcher(x11Display);
    return std::make_unique<UnsupportedFocusWatcher>();
}

std::string ExecutableOfProcess(std::uint32_t pid) {
    if (pid == 0)
        return {};
    const std::string proc = "/proc/" + std::to_string(pid);
    std::array<char, 4096> target{};
    // One byte is held back because readlink does not terminate its result; a longer target is cut
    // at 4095 bytes.
    const ssize_t n = ::readlink((proc + "/exe").c_str(), target.data(), target.size() - 1);
    if (n > 0) {
        std::string path(target.data(), static_cast<std::size_t>(n));
        // A program replaced while it runs reads "/usr/bin/x (deleted)".
        constexpr std::string_view kDeleted = " (deleted)";
        // For example, "/usr/bin/x (deleted)" becomes "/usr/bin/x" and then "x"; the size check
        // keeps a path that is nothing but " (deleted)".
        if (path.size() > kDeleted.size() && path.ends_with(kDeleted))
            path.resize(path.size() - kDeleted.size());
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    // Another user's process: its command name is still readable.
    std::ifstream comm(proc + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::vector<std::string> UniqueAppNames(std::vector<std::string> names) {
    // For example, {"Foot", "", "foot", "Alacritty"} becomes {"Foot", "foot", "Alacritty"}, sorts
    // to Alacritty, Foot, foot, and ends as Alacritty, Foot.
    std::erase_if(names, [](const std::string& n) { return n.empty(); });
    // The sort is stable, so among spellings that differ only in case the one given first stays
    // first and survives unique.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return Lowered(a) < Lowered(b);
    });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::string& a, const std::string& b) {
                                return Lowered(a) == Lowered(b);
                            }),
                names.end());
    return names;
}

}  // namespace quillon::sys
