#pragma once
// Two contents of every data file, told apart by size and bytes: what the
// save loop writes in turn and what the kill test expects to find.

#include <array>
#include <memory>
#include <vector>

#include "data/data_files.h"
#include "data/profile_defaults.h"

namespace quillon::testing {

struct SaveVariant {
    ProfileSnapshot snapshot;
    MacroList macros;
    GunList guns;
};

inline SaveVariant MakeSaveVariant(int which) {
    SaveVariant v;
    const int profiles = which == 0 ? 1 : 3;
    for (int i = 0; i < profiles; ++i) {
        ProfileData p = MakeDefaultProfile(3335, which == 0 ? u"old" : u"new");
        p.reportRate = which;
        p.currentStage = i;
        v.snapshot.profiles.push_back(p);
    }
    v.snapshot.index = IndexRecord{static_cast<std::uint32_t>(profiles - 1), 40u + which};
    for (int i = 0; i < 2 + which * 5; ++i) {
        v.macros.push_back(std::make_unique<MacroItem>(MakeMacro("F", which == 0 ? "a" : "b")));
        v.guns.push_back(std::make_unique<GunItem>(MakePattern("G", which == 0 ? "a" : "b")));
    }
    return v;
}

}  // namespace quillon::testing
