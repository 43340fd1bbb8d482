#pragma once
// File dialogs for importing and exporting: what the program asks for (open
// or save, a title, one filter, where to start) and what it gets back (a
// path, or cancelled, or failed), and the backends that ask the user.
//
// The desktop portal backend uses the FileChooser of xdg-desktop-portal over
// the session bus; the dialog is the desktop's own, in another process, so
// the caller's windows must keep running meanwhile: Choose runs the caller's
// loop (RunLoopUntil) while a thread of the backend waits for the answer and
// wakes the calling thread with a posted thread message. The scripted
// backend answers tests. Where there is no portal the pages show a skinned
// dialog of their own (pages/common/file_dialogs.h picks).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/messages.h"

namespace quillon::sys {

enum class FileDialogMode { kOpen, kSave };

// One filter: a name for the user and globs on the file name.
struct FileFilter {
    std::string name;                   // "Profile Data"
    std::vector<std::string> patterns;  // "*.pbin", "*.PBIN"
};

struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::kOpen;
    std::string title;  // UTF-8
    FileFilter filter;
    // Save: appended (without the dot) to a chosen name that has no extension.
    std::string defaultExtension;
    std::filesystem::path startFolder;
    // Save: the name offered at first (empty: none).
    std::string initialName;
    // Save: ask before replacing an existing file.
    bool confirmOverwrite = true;
    // The portal's handle of the owner window ("x11:<hex id>"); empty: none.
    std::string parentWindow;
};

enum class FileDialogStatus { kChosen, kCancelled, kFailed };

struct FileDialogResult {
    FileDialogStatus status = FileDialogStatus::kFailed;
    std::filesystem::path path;  // kChosen only

    static FileDialogResult Chosen(std::filesystem::path p) {
        return {FileDialogStatus::kChosen, std::move(p)};
    }
    static FileDialogResult Cancelled() { return {FileDialogStatus::kCancelled, {}}; }
    static FileDialogResult Failed() { return {FileDialogStatus::kFailed, {}}; }
};

// "*.pbin;*.PBIN" as a list of patterns (empty parts dropped).
std::vector<std::string> SplitFilterPatterns(std::string_view list);
// Whether a file name (bytes as they are) matches one of the filter's globs,
// ignoring letter case; a filter without patterns matches everything.
bool MatchesFilter(const std::filesystem::path& fileName, const FileFilter& filter);
// What the user reads: "Profile Data (*.pbin)" (patterns that differ only in
// letter case are shown once).
std::string FilterLabel(const FileFilter& filter);
// `path` with "." + `extension` appended when its file name has none (a
// trailing dot counts as none); unchanged when `extension` is empty.
std::filesystem::path WithDefaultExtension(const std::filesystem::path& path,
                                           std::string_view extension);
// The local path of a "file://" URI with its percent escapes decoded; nullopt
// for another scheme, a remote host, a bad escape or an escaped NUL.
std::optional<std::filesystem::path> FileUriToPath(std::string_view uri);

// Runs the caller's UI loop until done() holds. False when the loop ended for
// good first (the program is quitting).
using RunLoopUntil = std::function<bool(const std::function<bool()>& done)>;

// Posted to the waiting thread when a backend's answer is ready; the loop
// drops it and checks its done() again.
inline constexpr std::uint32_t kFileDialogWakeMessage = kUserMessage + 0x3F0;

class FileDialogBackend {
  public:
    virtual ~FileDialogBackend() = default;
    // Whether Choose can show a dialog now.
    virtual bool Available() = 0;
    // Shows the dialog and returns the user's answer; `runUntil` keeps the
    // caller's windows running until then. Called on the UI thread.
    virtual FileDialogResult Choose(const FileDialogRequest& request,
                                    const RunLoopUntil& runUntil) = 0;
};

// The session bus the desktop announces: DBUS_SESSION_BUS_ADDRESS, else the
// user's bus socket $XDG_RUNTIME_DIR/bus when there is one; empty: none.
std::string SessionBusAddress();

// org.freedesktop.portal.FileChooser (OpenFile / SaveFile) on the session bus.
class PortalFileDialog final : public FileDialogBackend {
  public:
    // `busAddress`: the session bus (SessionBusAddress(); empty: there is
    // none, and no bus is started for us); `replyTimeoutMs`: how long a
    // question to the bus may take.
    explicit PortalFileDialog(std::string busAddress, int replyTimeoutMs = 5000);

    // A session bus is there, the portal's name has an owner (or can be
    // started), and it answers for the FileChooser interface.
    bool Available() override;
    // Failed when the bus or the portal cannot be reached or refuses;
    // cancelled when the user cancels or the loop ended meanwhile (the
    // portal's dialog is then closed).
    FileDialogResult Choose(const FileDialogRequest& request,
                            const RunLoopUntil& runUntil) override;

  private:
    std::string m_sBusAddress;
    int m_nReplyTimeoutMs;
};

// Answers from a list given by the test, as the portal would: failed while
// unavailable or when no answer is left; the caller's loop runs while the
// "dialog" is open, and what a test asked for runs inside it.
class ScriptedFileDialog final : public FileDialogBackend {
  public:
    void SetAvailable(bool available) { m_bAvailable = available; }
    void Answer(FileDialogResult result) { m_answers.push_back(std::move(result)); }
    // Runs inside the caller's loop while the next dialogs are open.
    void WhileOpen(std::function<void(const FileDialogRequest&)> action) {
        m_whileOpen = std::move(action);
    }

    // The requests of every dialog shown, in order.
    const std::vector<FileDialogRequest>& Requests() const { return m_requests; }
    std::size_t PendingAnswers() const { return m_answers.size(); }

    bool Available() override { return m_bAvailable; }
    FileDialogResult Choose(const FileDialogRequest& request,
                            const RunLoopUntil& runUntil) override;

  private:
    bool m_bAvailable = true;
    std::deque<FileDialogResult> m_answers;
    std::function<void(const FileDialogRequest&)> m_whileOpen;
    std::vector<FileDialogRequest> m_requests;
};

}  // namespace quillon::sys
