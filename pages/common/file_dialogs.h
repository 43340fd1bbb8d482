#pragma once
// The one way the program and the pages ask for a file to import or export.
// The desktop's file chooser (the portal backend) is used when one is given
// and available; otherwise, or when it fails, our own dialog
// (CFileDialogWnd). The overlay covers the main window on every path, and the
// main window takes no input while the desktop's dialog is open.

#include <filesystem>
#include <optional>

#include "pages/common/page_host.h"
#include "platform/system/file_dialog.h"

namespace quillon::pages {

// The chosen file, or nothing when the user cancelled. The request's title
// is the text shown (the caller looks its key up in the language file). A
// save through the portal gets the default extension appended to a name
// without one, and a file that the appended name would replace is confirmed
// first ("file_exists_text"; no asks again).
std::optional<std::filesystem::path> ChooseFile(IPageHost& host,
                                                const sys::FileDialogRequest& request,
                                                sys::FileDialogBackend* portal);

}  // namespace quillon::pages
