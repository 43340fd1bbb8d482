#pragma once
// CEditGunName ("editname.xml", class "EditMacroName"): the recoil page's
// name dialog, the macro page's with the recoil texts. Mode 0 adds a folder,
// 1 a pattern, 2 renames a folder, 3 a pattern; a taken name is refused with
// "same_macro_dir_text" or "same_macro_text", an empty one with "no_name_text".

#include "pages/common/edit_name_wnd.h"

namespace quillon::pages {

using CEditGunName = CEditLibraryName<GunItem>;

}  // namespace quillon::pages
