#pragma once
// The simulated mouse of the real Pelmont.so as fault tests work it: its
// control exports, its settings compared field by field, a profile with
// macros and recoil patterns in its button slots, and a fault put before a
// chosen transfer of an apply.

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "data/function_codes.h"
#include "data/profile_defaults.h"
#include "device/device_library.h"
#include "platform/device_library/pelmont.h"

namespace quillon::testing {

// The Sim_* exports of a loaded Pelmont.so.
struct SimControls {
    Sim_GetState_t getState = nullptr;
    Sim_FailTransfer_t failTransfer = nullptr;
    Sim_Control_t unplug = nullptr;
    Sim_Control_t plug = nullptr;
    Sim_Control_t reset = nullptr;

    static SimControls Bind(const sys::DynamicLibrary& module) {
        SimControls sim;
        sim.getState = module.Bind<Sim_GetState_t>("Sim_GetState");
        sim.failTransfer = module.Bind<Sim_FailTransfer_t>("Sim_FailTransfer");
        sim.unplug = module.Bind<Sim_Control_t>("Sim_Unplug");
        sim.plug = module.Bind<Sim_Control_t>("Sim_Plug");
        sim.reset = module.Bind<Sim_Control_t>("Sim_Reset");
        return sim;
    }
    bool Complete() const { return getState && failTransfer && unplug && plug && reset; }
    PelmontSimState State() const {
        PelmontSimState state{};
        getState(&state);
        return state;
    }
};

// The settings part of the state (what the mouse keeps in its flash), field
// by field; the names of those that differ.
inline std::vector<std::string> SettingsDiff(const PelmontSimState& a, const PelmontSimState& b) {
    struct Field {
        const char* name;
        std::size_t offset;
        std::size_t size;
    };
#define QUILLON_SIM_FIELD(f)                                         \
    Field {                                                          \
#f, offsetof(PelmontSimState, f), sizeof(PelmontSimState::f) \
    }
    const Field fields[] = {
        QUILLON_SIM_FIELD(reportRate),   QUILLON_SIM_FIELD(buttonSet),
        QUILLON_SIM_FIELD(register3),    QUILLON_SIM_FIELD(liftOff),
        QUILLON_SIM_FIELD(keyResponse),  QUILLON_SIM_FIELD(rangeFlags),
        QUILLON_SIM_FIELD(currentStage), QUILLON_SIM_FIELD(color),
        QUILLON_SIM_FIELD(lighting),     QUILLON_SIM_FIELD(cycleColors),
        QUILLON_SIM_FIELD(stageColors),  QUILLON_SIM_FIELD(recoilColors),
        QUILLON_SIM_FIELD(stageCount),   QUILLON_SIM_FIELD(dpiCodes),
        QUILLON_SIM_FIELD(keyMap),       QUILLON_SIM_FIELD(pages),
        QUILLON_SIM_FIELD(versionHigh),  QUILLON_SIM_FIELD(versionLow),
    };
#undef QUILLON_SIM_FIELD
    std::vector<std::string> differ;
    for (const Field& f : fields) {
        const auto* pa = reinterpret_cast<const unsigned char*>(&a) + f.offset;
        const auto* pb = reinterpret_cast<const unsigned char*>(&b) + f.offset;
        if (std::memcmp(pa, pb, f.size) != 0) {
            differ.push_back(f.name);
        }
    }
    return differ;
}

// A library of two macros and two recoil patterns, assigned to button slots
// as the button page assigns them: the item copied into the slot, its
// library index and the function code. `variant` changes every setting and
// step, so two variants differ in everything an apply sends.
struct AssignedProfile {
    MacroList macros;
    GunList guns;
    ProfileData profile;
};

inline AssignedProfile MakeAssignedProfile(int variant, int sensor = 3335) {
    AssignedProfile a;
    a.profile = MakeDefaultProfile(sensor, variant == 0 ? u"Assigned" : u"Other");
    ProfileData& p = a.profile;
    const int v = variant;
    p.reportRate = 3 - v;
    p.currentStage = 2 + v;
    p.stageDpi[6] = 200 + 10 * v;
    p.distanceOption = 1 - v;
    p.liftOffLevel = 3 + v;
    p.keyResponse = static_cast<std::uint8_t>(4 + v);
    p.lightMode = 9 - v;
    p.lightColor = 0x00102030u + static_cast<std::uint32_t>(v);
    p.cycleColors[2] = 0x00ABCDEFu - static_cast<std::uint32_t>(v);
    p.stageColors[5] = 0x00123456u + static_cast<std::uint32_t>(v);
    p.buttonMode = v;
    a.macros.push_back(std::make_unique<MacroItem>(MakeMacroFolder("Games")));
    for (int m = 0; m < 2; ++m) {
        MacroItem macro = MakeMacro("Games", m == 0 ? "Burst" : "Spray");
        macro.loopCount = static_cast<std::uint16_t>(2 + m + v);
        macro.actionCount = static_cast<std::uint16_t>(6 + 2 * m + v);
        for (std::size_t i = 0; i < macro.actionCount; ++i) {
            MacroAction& action = macro.actions[i];
            const bool move = i % 3 == 2;
            action.kind = move ? kActionMove : (i % 3 == 0 ? kActionPress : kActionRelease);
            action.keyCode = move ? 0xF6 : static_cast<std::uint8_t>(4 + m + v);
            action.delay = static_cast<std::uint16_t>(20 + 10 * i + v);
            action.x = move ? static_cast<std::int32_t>(i) - 3 : 0;
            action.y = move ? 5 - static_cast<std::int32_t>(i) - v : 0;
        }
        a.macros.push_back(std::make_unique<MacroItem>(macro));
        ButtonFunction& slot = p.buttons[3 + m + v];
        CopyMacroToSlot(slot, macro);
        slot.code = kFunctionSelectMacro;
        slot.macroIndex = static_cast<std::int32_t>(a.macros.size() - 1);
        slot.repeatMode = 1 + m;
    }
    a.guns.push_back(std::make_unique<GunItem>(MakeGunFolder("Rifles")));
    for (int g = 0; g < 2; ++g) {
        GunItem pattern = MakePattern("Rifles", g == 0 ? "AK" : "SMG");
        pattern.bulletCount = static_cast<std::uint8_t>(g == 0 ? 24 + v : 9 + v);
        pattern.gunParam = static_cast<std::uint8_t>(1 + g);
        for (std::size_t i = 0; i < pattern.bulletCount; ++i) {
            pattern.bullets[i] = BulletStep{static_cast<std::int32_t>(i % 5) - 2 + v,
                                            3 + static_cast<std::int32_t>(i % 3), 0,
                                            static_cast<std::uint16_t>(60 + i + v)};
        }
        a.guns.push_back(std::make_unique<GunItem>(pattern));
        ButtonFunction& slot = p.buttons[17 + g + v];
        CopyPatternToSlot(slot, pattern);
        slot.code = kFunctionSelectGun;
        slot.gunIndex = static_cast<std::int32_t>(a.guns.size() - 1);
        slot.gunColor = 0x00336699u + static_cast<std::uint32_t>(g * 0x111 + v);
    }
    return a;
}

enum class Fault { kFail, kUnplug };

// Wraps the transfer entry points of a bound library: counts the transfers
// after Arm, and right before transfer `at` (1 = the first) makes that one
// fail on the simulated mouse, or unplugs the mouse. Any thread may run the
// transfers.
class FaultAt {
  public:
    FaultAt(DeviceLibrary& library, const SimControls& sim) : sim_(sim) {
        library.SetFeature = Wrap(library.SetFeature);
        library.GetFeature = Wrap(library.GetFeature);
        library.WriteUSB = Wrap(library.WriteUSB);
    }
    FaultAt(const FaultAt&) = delete;
    FaultAt& operator=(const FaultAt&) = delete;

    void Arm(Fault fault, int at) {
        fault_ = fault;
        at_ = at;
        count_ = 0;
    }
    void Disarm() { at_ = 0; }
    int Count() const { return count_; }

  private:
    DeviceLibrary::Transfer Wrap(DeviceLibrary::Transfer transfer) {
        return [this, transfer](unsigned char* buffer, int length) {
            if (++count_ == at_) {
                if (fault_ == Fault::kFail) {
                    sim_.failTransfer(1);
                } else {
                    sim_.unplug();
                }
            }
            return transfer(buffer, length);
        };
    }

    const SimControls sim_;
    std::atomic<Fault> fault_{Fault::kFail};
    std::atomic<int> at_{0};
    std::atomic<int> count_{0};
};

}  // namespace quillon::testing
