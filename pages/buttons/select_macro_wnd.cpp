/*
 * Binds the shared library picker to the macro library and its layout names, and copies the
 * picker's choice back only when it closes with OK.
 */
#include "pages/buttons/select_macro_wnd.h"

namespace quillon::pages {

CSelectMacroWnd::CSelectMacroWnd(const MacroList& macros, LibraryChoice choice)
    : CLibraryPickerWnd(PickerEntries(macros), choice, "macro_combo", "macro_list",
                        "picker_no_macros_text") {}

bool CSelectMacroWnd::Show(IPageHost& host, const MacroList& macros, LibraryChoice& choice) {
    CSelectMacroWnd picker(macros, choice);
    if (!Run(host, picker))
        return false;
    choice = picker.Choice();
    return true;
}

}  // namespace quillon::pages
