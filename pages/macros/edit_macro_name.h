#pragma once
// CEditMacroName ("editname.xml", class "EditMacroName"): the macro page's
// name dialog. Mode 0 adds a folder, 1 a macro, 2 renames a folder, 3 a
// macro. A folder name is refused ("same_macro_dir_text") when any record of
// the library has it as its folder; a macro name ("same_macro_text") when a
// macro of the same folder has it; an empty one with "no_name_text".

#include "pages/common/edit_name_wnd.h"

namespace quillon::pages {

using CEditMacroName = CEditLibraryName<MacroItem>;

}  // namespace quillon::pages
