#pragma once
// The user's data as the main window and its pages share it on the UI thread:
// the profile set (the pages edit its active profile in place), the macro and
// recoil libraries, the installation configuration, and where the files lie.

#include <filesystem>
#include <string>
#include <string_view>

#include "data/app_config.h"
#include "data/data_files.h"
#include "platform/system/pointer_settings.h"

namespace quillon::pages {

struct ProgramData {
    AppConfig config;
    ProfileSet profiles;
    MacroList macros;
    GunList guns;
    // Data.ini, res/, Language/, logo.png, the libraries.
    std::filesystem::path programFolder;
    // The folder that holds Data/ (the program folder when it is writable).
    std::filesystem::path dataRoot;
    // The language text of a key.
    TextLookup text;
    // Which pointer, wheel and double-click settings an apply can hand to the
    // desktop; the performance page says beside the others that it cannot.
    sys::PointerCapabilities desktopPointer;

    ProfileData& ActiveProfile() { return profiles.activeProfile(); }
};

}  // namespace quillon::pages
