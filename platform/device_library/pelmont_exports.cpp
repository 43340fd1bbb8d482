// The C exports of Pelmont.so: one library object, made when the library is
// loaded (the backend follows PELMONT_DEVICE then) and stopped when it is
// unloaded.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/device_library/library.h"
#include "platform/device_library/pelmont.h"
#include "platform/device_library/real_backend.h"
#include "platform/device_library/sim_backend.h"
#include "platform/system/clock.h"

namespace quillon::pelmont {
namespace {

// The clock handed by reference to the Library that Load builds; as a namespace-scope object it
// has static storage, so that reference never points at a temporary.
sys::RealClock g_gateClock;
LibraryAnchor g_anchor;

// The variable is read once, at load. Only the exact value "sim" picks the simulation; unset,
// empty or any other spelling such as "SIM" gives the real backend, which uses hidapi enumeration
// and udev hotplug events.
std::unique_ptr<Backend> MakeBackend() {
    const char* device = std::getenv("PELMONT_DEVICE");
    if (device != nullptr && std::strcmp(device, "sim") == 0) {
        return std::make_unique<SimBackend>(SimOptionsFromEnvironment());
    }
    RealOptions options;
    options.hotplug = MakeUdevHotplugSource();
    return std::make_unique<RealBackend>(MakeHidapiEnumerator(), std::move(options));
}

// The reset hook is installed before g_anchor.Set, so no export can reach the simulated backend
// before its reset also clears the call log.
__attribute__((constructor)) void Load() {
    auto* library = new Library(MakeBackend(), g_gateClock);
    if (SimBackend* sim = library->backend().AsSim()) {
        // A reset asked for by another process clears the log as well.
        sim->SetResetHook([library] { library->log().Clear(); });
    }
    g_anchor.Set(library);
}

// After Release the anchor holds nothing, so every export from then on returns its `gone` value
// instead of touching a deleted library.
__attribute__((destructor)) void Unload() {
    delete g_anchor.Release();
}

// f(library) while the library is there, else `gone`.
template <typename R, typename F>
R Call(R gone, F&& f) {
    return g_anchor.Call(gone, std::forward<F>(f));
}

// f(simulated mouse) when the simulation is loaded, else 0.
template <typename F>
int CallSim(F&& f) {
    // 0 stands for both "no library" and "real backend", so a caller cannot tell these apart from
    // a refused simulator action.
    return g_anchor.Call(0, [&](Library& library) {
        SimBackend* sim = library.backend().AsSim();
        return sim != nullptr ? f(*sim) : 0;
    });
}

}  // namespace
}  // namespace quillon::pelmont

using quillon::pelmont::Call;
using quillon::pelmont::CallSim;
using quillon::pelmont::Library;
using quillon::pelmont::SimBackend;

extern "C" {

// Each export returns 0 when the library is not loaded; otherwise it passes on whatever int the
// Library method gives.
int Set_VIDPID(std::uint32_t vid, std::uint32_t pid) {
    return Call(0, [&](Library& l) { return l.SetVidPid(vid, pid); });
}

int Open_DevMonitor(std::uintptr_t window, std::uint32_t eventMessage,
                    std::uint32_t presenceMessage) {
    return Call(
        0, [&](Library& l) { return l.OpenDevMonitor(window, eventMessage, presenceMessage); });
}

int Close_DevMonitor() {
    return Call(0, [](Library& l) { return l.CloseDevMonitor(); });
}
int Open_FeatureDevice() {
    return Call(0, [](Library& l) { return l.OpenFeatureDevice(); });
}
int Close_FeatureDevice() {
    return Call(0, [](Library& l) { return l.CloseFeatureDevice(); });
}
int Open_ReportDevice() {
    return Call(0, [](Library& l) { return l.OpenReportDevice(); });
}
int Close_ReportDevice() {
    return Call(0, [](Library& l) { return l.CloseReportDevice(); });
}

// The buffer and length go through unchanged; any size or channel checks are made further down.
int SetFeature(unsigned char* buffer, int length) {
    return Call(0, [&](Library& l) { return l.SetFeature(buffer, length); });
}
int GetFeature(unsigned char* buffer, int length) {
    return Call(0, [&](Library& l) { return l.GetFeature(buffer, length); });
}
int WriteUSB(unsigned char* buffer, int length) {
    return Call(0, [&](Library& l) { return l.WriteUsb(buffer, length); });
}
int ReadUSB(unsigned char* buffer, int length) {
    return Call(0, [&](Library& l) { return l.ReadUsb(buffer, length); });
}

int Pelmont_Status() {
    return Call(0, [](Library& l) { return l.Status(); });
}

// The returned pointer stays valid until this thread calls again. An error longer than 511
// characters is cut short by snprintf.
const char* Pelmont_LastError() {
    // A plain array: a thread_local with a destructor would pin the library
    // in memory past dlclose.
    thread_local char text[512];
    // Cleared first, so with no library the caller gets an empty string rather than an earlier
    // message.
    text[0] = '\0';
    // Call needs a return type, so the lambda returns 0, and that result is dropped.
    Call(0, [](Library& l) {
        std::snprintf(text, sizeof text, "%s", l.LastError().c_str());
        return 0;
    });
    return text;
}

const char* Pelmont_Backend() {
    // Returns "" while the library is not loaded.
    return Call<const char*>("", [](Library& l) { return l.backend().Name(); });
}

int Pelmont_CallLog(PelmontCall* out, int max) {
    return Call(0, [&](Library& l) { return l.log().Copy(out, max); });
}

void Pelmont_ClearCallLog() {
    Call(0, [](Library& l) {
        l.log().Clear();
        return 0;
    });
}

// A null `out` gives 0, just as when the simulation is not loaded.
int Sim_GetState(PelmontSimState* out) {
    return CallSim([&](SimBackend& sim) {
        if (out == nullptr) {
            return 0;
        }
        *out = sim.State();
        return 1;
    });
}

int Sim_PressDpiButton() {
    return CallSim([](SimBackend& sim) { return sim.PressDpi() ? 1 : 0; });
}
int Sim_PressRateButton() {
    return CallSim([](SimBackend& sim) { return sim.PressRate() ? 1 : 0; });
}
int Sim_PressModeButton() {
    return CallSim([](SimBackend& sim) { return sim.PressMode() ? 1 : 0; });
}
int Sim_Unplug() {
    return CallSim([](SimBackend& sim) { return sim.Unplug() ? 1 : 0; });
}
int Sim_Plug() {
    return CallSim([](SimBackend& sim) { return sim.Plug() ? 1 : 0; });
}

int Sim_FailTransfer(int n) {
    return CallSim([&](SimBackend& sim) {
        sim.FailTransfer(n);
        return 1;
    });
}

// The range is checked before CallSim, so high 256 or low 300 return 0 even when the simulation is
// loaded, and the casts below never truncate.
int Sim_SetVersion(unsigned high, unsigned low) {
    if (high > 0xFF || low > 0xFF) {
        return 0;
    }
    return CallSim([&](SimBackend& sim) {
        sim.SetVersion(static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low));
        return 1;
    });
}

int Sim_Reset() {
    return CallSim([](SimBackend& sim) {
        sim.Reset();  // its hook clears the call log
        return 1;
    });
}

int Sim_Reload() {
    return CallSim([](SimBackend& sim) {
        sim.Reload();
        return 1;
    });
}

int Sim_Flush() {
    return CallSim([](SimBackend& sim) { return sim.Flush() ? 1 : 0; });
}

}  // extern "C"
