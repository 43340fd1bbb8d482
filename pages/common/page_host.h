#pragma once
// What a page may ask of the main window, and nothing more: its paint manager
// and handle (pages live in the main window's control tree), the overlay that
// covers the window while a dialog of the page runs, and the message that
// tells the window a library changed. app/ implements it; pages never
// include app/.

#include <cstdint>

#include "data/data_files.h"
#include "platform/skin/paint_manager.h"
#include "platform/system/messages.h"

namespace quillon::pages {

// Posted by the macro and recoil pages after a library change touched a
// button of the active profile: the main window refreshes the button page.
inline constexpr std::uint32_t kLibraryChangedMessage = 1127;

class IPageHost {
  public:
    virtual ~IPageHost() = default;
    virtual skin::CPaintManagerUI& PaintManager() = 0;
    // The owner of the page's dialogs.
    virtual sys::WindowHandle OwnerWindow() const = 0;
    // "disable_window_ver": shown while a modal dialog of the window runs.
    // Calls nest (a dialog opened from a dialog): the overlay goes away with
    // the last `false` that matches a `true`.
    virtual void ShowOverlay(bool show) = 0;
    virtual void PostLibraryChanged() = 0;
    // A save the user caused ended: a failure is told to the user (once per
    // file until it is written again).
    virtual void ReportSave(const SaveReport& report) = 0;
};

// Shows the overlay for a scope, so every path out of a dialog hides it again.
class OverlayScope {
  public:
    explicit OverlayScope(IPageHost& host) : m_host(host) { m_host.ShowOverlay(true); }
    ~OverlayScope() { m_host.ShowOverlay(false); }
    OverlayScope(const OverlayScope&) = delete;
    OverlayScope& operator=(const OverlayScope&) = delete;

  private:
    IPageHost& m_host;
};

}  // namespace quillon::pages
