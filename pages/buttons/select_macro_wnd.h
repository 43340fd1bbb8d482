#pragma once
// CSelectMacroWnd ("selectmacro.xml", class "SelectMacroWnd"): the modal
// picker of the macro a button runs and how it repeats. Folders in
// "macro_combo", the chosen folder's macros in "macro_list"; the rest as
// CLibraryPickerWnd says. The macro library is read, never changed.

#include "pages/buttons/library_picker_wnd.h"

namespace quillon::pages {

class CSelectMacroWnd : public CLibraryPickerWnd {
  public:
    CSelectMacroWnd(const MacroList& macros, LibraryChoice choice);

    std::string_view GetWindowClassName() const override { return "SelectMacroWnd"; }
    std::string GetSkinFile() override { return "selectmacro.xml"; }

    // Runs the picker over the host's window with the button's `choice`; OK:
    // `choice` takes the result and the answer is true.
    static bool Show(IPageHost& host, const MacroList& macros, LibraryChoice& choice);
};

}  // namespace quillon::pages
