#pragma once
// CEditNameWnd ("editname.xml", class "EditMacroName"): the name dialog of
// the two library pages, in four modes (add or rename a folder or an item).
// Its title and prompt ("label_title", "label_string") are the text keys of
// the mode; "edit_name" holds the name (at most 49 characters). "ok_btn"
// checks the name (CheckEnteredName) and either refuses it with a message
// box, leaving the dialog open, or closes; "cancel_btn" and "exit_btn"
// close with 0. The macro page's dialog is CEditMacroName, the recoil page's
// CEditGunName (both CEditLibraryName<Record>); they differ only in their
// texts and the library they check.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pages/common/library_ops.h"
#include "pages/common/page_host.h"
#include "platform/skin/window_impl_base.h"

namespace quillon::pages {

// Text keys of one library's name dialog.
struct NameDialogTexts {
    std::array<std::string_view, 4> titles;  // by mode
    std::string_view folderPrompt;           // modes 0 and 2
    std::string_view itemPrompt;             // modes 1 and 3
    std::string_view folderTaken;            // a folder name in use
    std::string_view itemTaken;              // an item name in use in its folder
};

inline constexpr NameDialogTexts kMacroNameTexts{
    {"add_macro_dir_text", "add_macro_text", "rename_macro_dir_text", "rename_macro_text"},
    "input_macro_dir_text",
    "input_macro_text",
    "same_macro_dir_text",
    "same_macro_text"};
inline constexpr NameDialogTexts kGunNameTexts{
    {"add_gun_dir_text", "add_gun_text", "rename_gun_dir_text", "rename_gun_text"},
    "input_gun_dir_text",
    "input_gun_text",
    "same_macro_dir_text",
    "same_macro_text"};

// What OK does with the entered name.
enum class NameCheck {
    kUnchanged,  // the given name again (ignoring case), or empty when none was given: close, 0
    kEmpty,      // refused: "no_name_text"
    kTaken,      // refused: the mode's "same_..." text
    kAccepted,   // close, 1
};
NameCheck CheckEnteredName(std::u16string_view given, std::u16string_view entered,
                           const std::function<bool(std::u16string_view)>& taken);

class CEditNameWnd : public skin::WindowImplBase {
  public:
    // `given`: the name being renamed (empty when adding); `initialText`: what
    // the field shows at first (the given name unless another is passed);
    // `taken`: the mode's duplicate check.
    CEditNameWnd(NameDialogMode mode, const NameDialogTexts& texts,
                 std::function<bool(std::u16string_view)> taken, std::u16string given,
                 std::u16string initialText);

    std::string_view GetWindowClassName() const override { return "EditMacroName"; }
    std::string GetSkinFile() override { return "editname.xml"; }
    void InitWindow() override;
    void OnClick(skin::TNotifyUI& msg) override;
    // The object lives on the caller's stack and outlives its window.
    void OnFinalMessage(sys::WindowHandle) override {}

    NameDialogMode Mode() const { return m_mode; }
    std::string_view TitleKey() const { return m_texts.titles[static_cast<int>(m_mode)]; }
    std::string_view PromptKey() const;
    // The accepted name (after a result of 1).
    const std::u16string& Name() const { return m_sName; }

    // Runs the dialog over the host's window with its overlay shown; 1 for
    // an accepted name, 0 otherwise.
    int Show(IPageHost& host);

  private:
    void Accept();

    NameDialogMode m_mode;
    const NameDialogTexts& m_texts;
    std::function<bool(std::u16string_view)> m_taken;
    std::u16string m_sGiven;
    std::u16string m_sInitial;
    std::u16string m_sName;
};

// The name dialog of one library: its texts and its duplicate check.
template <typename Record>
const NameDialogTexts& NameTextsFor();
template <>
inline const NameDialogTexts& NameTextsFor<MacroItem>() {
    return kMacroNameTexts;
}
template <>
inline const NameDialogTexts& NameTextsFor<GunItem>() {
    return kGunNameTexts;
}

template <typename Record>
class CEditLibraryName : public CEditNameWnd {
  public:
    // `folder`: the folder an item name is checked in (modes 1 and 3).
    CEditLibraryName(NameDialogMode mode, const RecordList<Record>& library, std::u16string folder,
                     std::u16string given, std::u16string initialText)
        : CEditNameWnd(
              mode, NameTextsFor<Record>(),
              [&library, mode, folder = std::move(folder)](std::u16string_view name) {
                  return NameTaken(library, mode, folder, name);
              },
              std::move(given), std::move(initialText)) {}
};

// The two pages' dialogs by their own names.
using CEditMacroName = CEditLibraryName<MacroItem>;
using CEditGunName = CEditLibraryName<GunItem>;

// Runs the name dialog of `library` over the host; the accepted name.
template <typename Record>
std::optional<std::u16string> AskLibraryName(IPageHost& host, const RecordList<Record>& library,
                                             NameDialogMode mode, std::u16string_view folder,
                                             std::u16string_view given,
                                             std::u16string_view initialText) {
    CEditLibraryName<Record> dialog(mode, library, std::u16string(folder), std::u16string(given),
                                    std::u16string(initialText));
    if (dialog.Show(host) != 1)
        return std::nullopt;
    return dialog.Name();
}

}  // namespace quillon::pages
