/*
 * Asks for a file through the desktop portal when one is given and available, and through
 * CFileDialogWnd otherwise or when the portal fails. The owner window is disabled only while the
 * portal's dialog runs. For a save through the portal, the default extension is applied
 * afterwards, and replacing an existing file under the extended name is confirmed, with the portal
 * reopened when the user declines.
 */
#include "pages/common/file_dialogs.h"

#include <system_error>

#include "pages/common/file_dialog_wnd.h"
#include "pages/common/msg_wnd.h"
#include "platform/skin/paint_manager.h"
#include "platform/skin/window.h"

namespace quillon::pages {

namespace fs = std::filesystem;

namespace {

// The main window takes no input while the desktop's dialog is open, as
// under a modal dialog of our own.
class DisabledScope {
  public:
    explicit DisabledScope(sys::WindowHandle owner) : m_hOwner(owner) {
        skin::CWindowWnd* window = skin::CWindowWnd::FromHandle(owner);
        // Only a window that this scope disabled itself is enabled again, so an owner that was
        // already disabled stays disabled.
        m_bWasEnabled = window != nullptr && window->IsEnabled();
        if (m_bWasEnabled)
            window->EnableWindow(false);
    }
    ~DisabledScope() {
        skin::CWindowWnd* window = skin::CWindowWnd::FromHandle(m_hOwner);
        if (m_bWasEnabled && window != nullptr)
            window->EnableWindow(true);
    }
    DisabledScope(const DisabledScope&) = delete;
    DisabledScope& operator=(const DisabledScope&) = delete;

  private:
    sys::WindowHandle m_hOwner;
    bool m_bWasEnabled = false;
};

// The portal's answer; nullopt in the result when it failed (our own dialog
// takes over).
std::optional<sys::FileDialogResult> AskPortal(sys::WindowHandle owner,
                                               sys::FileDialogRequest request,
                                               sys::FileDialogBackend& portal) {
    const sys::RunLoopUntil runUntil = [](const std::function<bool()>& done) {
        // The skin's message loop keeps serving the program's windows until the portal reports
        // that it is done.
        return skin::CPaintManagerUI::MessageLoopUntil(done);
    };
    while (true) {
        sys::FileDialogResult result;
        {
            // The scope ends before any message box, so the owner is enabled again first.
            DisabledScope disabled(owner);
            result = portal.Choose(request, runUntil);
        }
        if (result.status == sys::FileDialogStatus::kFailed)
            return std::nullopt;
        if (result.status == sys::FileDialogStatus::kCancelled ||
            request.mode == sys::FileDialogMode::kOpen)
            return result;
        // The portal asked about the name as typed; the extension makes another.
        const fs::path file = sys::WithDefaultExtension(result.path, request.defaultExtension);
        std::error_code ec;
        // Asks only when the extension changed the name, confirmation is wanted and the file
        // exists, and an error while checking counts as absent. With extension "mac", choosing
        // "list" while "list.mac" exists asks; a refusal reopens the portal at "list.mac".
        if (file == result.path || !request.confirmOverwrite || !fs::exists(file, ec) ||
            ShowMessageBox(owner, "warning_title_text", "file_exists_text") == 1) {
            return sys::FileDialogResult::Chosen(file);
        }
        request.startFolder = file.parent_path();
        request.initialName = file.filename().string();
    }
}

}  // namespace

std::optional<fs::path> ChooseFile(IPageHost& host, const sys::FileDialogRequest& request,
                                   sys::FileDialogBackend* portal) {
    OverlayScope overlay(host);
    const sys::WindowHandle owner = host.OwnerWindow();
    if (portal != nullptr && portal->Available()) {
        // A cancel in the portal ends here with nothing; only a failed portal falls through to our
        // own dialog.
        if (const auto answer = AskPortal(owner, request, *portal)) {
            if (answer->status != sys::FileDialogStatus::kChosen)
                return std::nullopt;
            return answer->path;
        }
    }
    fs::path chosen;
    if (!CFileDialogWnd::Show(owner, request, chosen))
        return std::nullopt;
    return chosen;
}

}  // namespace quillon::pages
