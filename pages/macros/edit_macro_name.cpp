/*
 * Builds the macro name dialog from the shared name window, with the macro texts and a NameTaken
 * check.
 */
#include "pages/macros/edit_macro_name.h"

namespace quillon::pages {

CEditMacroName::CEditMacroName(NameDialogMode mode, const MacroList& library, std::u16string folder,
                               std::u16string given, std::u16string initialText)
    : CEditNameWnd(
          mode, kMacroNameTexts,
          [&library, mode, folder = std::move(folder)](std::u16string_view name) {
              // The library is held by reference and must outlive the dialog.
              return NameTaken(library, mode, folder, name);
          },
          std::move(given), std::move(initialText)) {}

}  // namespace quillon::pages
