#pragma once
// CEditMacroName ("editname.xml", class "EditMacroName"): the macro page's
// name dialog. Mode 0 adds a folder, 1 a macro, 2 renames a folder, 3 a
// macro. A folder name is refused ("same_macro_dir_text") when any record of
// the library has it as its folder; a macro name ("same_macro_text") when a
// macro of the same folder has it; an empty one with "no_name_text".

#include <string>

#include "data/data_files.h"
#include "pages/common/edit_name_wnd.h"

namespace quillon::pages {

class CEditMacroName : public CEditNameWnd {
  public:
    // `folder`: the folder a macro name is checked in (modes 1 and 3);
    // `given`: the name renamed (empty when adding); `initialText`: what the
    // field shows at first.
    CEditMacroName(NameDialogMode mode, const MacroList& library, std::u16string folder,
                   std::u16string given, std::u16string initialText);
};

}  // namespace quillon::pages
