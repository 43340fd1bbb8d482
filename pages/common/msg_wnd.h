#pragma once
// CMsgWnd ("msg.xml", class "MsgWnd"): the one modal message box. Every
// warning and every yes/no question of the program is this window, given a
// title key and a text key of the language file.

#include <string>
#include <utility>
#include <vector>

#include "platform/skin/window_impl_base.h"

namespace quillon::pages {

class CMsgWnd : public skin::WindowImplBase {
  public:
    std::string m_sTitleKey;
    std::string m_sTextKey;
    // Placeholders in the message's text and what replaces them ("{detail}").
    std::vector<std::pair<std::string, std::string>> m_aReplacements;

    std::string_view GetWindowClassName() const override { return "MsgWnd"; }
    std::string GetSkinFile() override { return "msg.xml"; }
    void InitWindow() override;
    void OnClick(skin::TNotifyUI& msg) override;
    // The object lives on the caller's stack and outlives its window.
    void OnFinalMessage(sys::WindowHandle) override {}
};

// Shows the box modally over `owner` (0: no owner) and returns 1 for OK, 0 for
// anything else (cancel, the close button, the window system closing it).
int ShowMessageBox(sys::WindowHandle owner, const std::string& titleKey, const std::string& textKey,
                   std::vector<std::pair<std::string, std::string>> replacements = {});

}  // namespace quillon::pages
