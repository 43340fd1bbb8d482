#pragma once
// The gallery: one window with every control kind, a modal dialog, a pop-up
// menu and a topmost indicator. Each notification is written to the status
// line, so a person trying the controls sees what the program would receive.

#include <memory>
#include <string>

#include "platform/skin/menu.h"
#include "platform/skin/window_impl_base.h"

namespace quillon::gallery {

class CGalleryWnd : public skin::WindowImplBase {
  public:
    std::string_view GetWindowClassName() const override { return "QuillonSkinGallery"; }
    std::string GetSkinFile() override { return "gallery.xml"; }
    void InitWindow() override;
    void Notify(skin::TNotifyUI& msg) override;
    void OnClick(skin::TNotifyUI& msg) override;
    void OnFinalMessage(sys::WindowHandle hWnd) override;
    skin::LRESULT HandleCustomMessage(std::uint32_t uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                      bool& bHandled) override;

    // What the status line shows.
    std::string StatusText() const;
    // The menu opened last (kept until the next one opens).
    skin::CMenuWnd* Menu() const { return menu_.get(); }

  private:
    void SetStatus(const std::string& text);
    void ShowIndicator();
    void OpenMenu(skin::CControlUI* button);

    std::unique_ptr<skin::CMenuWnd> menu_;
    skin::MenuCheckInfo checks_;
};

// The modal dialog: 1 for OK, 0 for Cancel.
class CGalleryDialog : public skin::WindowImplBase {
  public:
    std::string_view GetWindowClassName() const override { return "QuillonGalleryDialog"; }
    std::string GetSkinFile() override { return "gallery_dialog.xml"; }
    void OnClick(skin::TNotifyUI& msg) override;
    void OnFinalMessage(sys::WindowHandle hWnd) override;
};

// A topmost window that closes itself after two seconds.
class CGalleryIndicator : public skin::WindowImplBase {
  public:
    std::string_view GetWindowClassName() const override { return "QuillonGalleryIndicator"; }
    std::string GetSkinFile() override { return "gallery_indicator.xml"; }
    void InitWindow() override;
    skin::LRESULT HandleCustomMessage(std::uint32_t uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                      bool& bHandled) override;
    void OnFinalMessage(sys::WindowHandle hWnd) override;
};

}  // namespace quillon::gallery
