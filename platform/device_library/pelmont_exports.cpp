// The C exports of Pelmont.so: one library object, made when the library is
// loaded (the backend follows PELMONT_DEVICE then) and destroyed when it is
// unloaded.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/device_library/library.h"
#include "platform/device_library/pelmont.h"
#include "platform/device_library/real_backend.h"
#include "platform/device_library/sim_backend.h"
#include "platform/system/clock.h"

namespace quillon::pelmont {
namespace {

sys::RealClock g_gateClock;
Library* g_library = nullptr;

std::unique_ptr<Backend> MakeBackend() {
    const char* device = std::getenv("PELMONT_DEVICE");
    if (device != nullptr && std::strcmp(device, "sim") == 0) {
        return std::make_unique<SimBackend>(SimOptionsFromEnvironment());
    }
    RealOptions options;
    options.hotplug = MakeUdevHotplugSource();
    return std::make_unique<RealBackend>(MakeHidapiEnumerator(), std::move(options));
}

__attribute__((constructor)) void Load() {
    g_library = new Library(MakeBackend(), g_gateClock);
}

__attribute__((destructor)) void Unload() {
    delete g_library;
    g_library = nullptr;
}

Library& Lib() {
    return *g_library;
}

SimBackend* Sim() {
    return g_library != nullptr ? g_library->backend().AsSim() : nullptr;
}

}  // namespace
}  // namespace quillon::pelmont

using quillon::pelmont::Lib;
using quillon::pelmont::Sim;

extern "C" {

int Set_VIDPID(std::uint32_t vid, std::uint32_t pid) {
    return Lib().SetVidPid(vid, pid);
}

int Open_DevMonitor(std::uintptr_t window, std::uint32_t eventMessage,
                    std::uint32_t presenceMessage) {
    return Lib().OpenDevMonitor(window, eventMessage, presenceMessage);
}

int Close_DevMonitor() {
    return Lib().CloseDevMonitor();
}
int Open_FeatureDevice() {
    return Lib().OpenFeatureDevice();
}
int Close_FeatureDevice() {
    return Lib().CloseFeatureDevice();
}
int SetFeature(unsigned char* buffer, int length) {
    return Lib().SetFeature(buffer, length);
}
int GetFeature(unsigned char* buffer, int length) {
    return Lib().GetFeature(buffer, length);
}
int Open_ReportDevice() {
    return Lib().OpenReportDevice();
}
int Close_ReportDevice() {
    return Lib().CloseReportDevice();
}
int WriteUSB(unsigned char* buffer, int length) {
    return Lib().WriteUsb(buffer, length);
}
int ReadUSB(unsigned char* buffer, int length) {
    return Lib().ReadUsb(buffer, length);
}

int Pelmont_Status() {
    return Lib().Status();
}

const char* Pelmont_LastError() {
    // A plain array: a thread_local with a destructor would pin the library
    // in memory past dlclose.
    thread_local char text[512];
    const std::string error = Lib().LastError();
    std::snprintf(text, sizeof text, "%s", error.c_str());
    return text;
}

const char* Pelmont_Backend() {
    return Lib().backend().Name();
}

int Pelmont_CallLog(PelmontCall* out, int max) {
    return Lib().log().Copy(out, max);
}
void Pelmont_ClearCallLog() {
    Lib().log().Clear();
}

int Sim_GetState(PelmontSimState* out) {
    if (Sim() == nullptr || out == nullptr) {
        return 0;
    }
    *out = Sim()->State();
    return 1;
}

int Sim_PressDpiButton() {
    return Sim() != nullptr && Sim()->PressDpi() ? 1 : 0;
}
int Sim_PressRateButton() {
    return Sim() != nullptr && Sim()->PressRate() ? 1 : 0;
}
int Sim_PressModeButton() {
    return Sim() != nullptr && Sim()->PressMode() ? 1 : 0;
}
int Sim_Unplug() {
    return Sim() != nullptr && Sim()->Unplug() ? 1 : 0;
}
int Sim_Plug() {
    return Sim() != nullptr && Sim()->Plug() ? 1 : 0;
}

int Sim_FailTransfer(int n) {
    if (Sim() == nullptr) {
        return 0;
    }
    Sim()->FailTransfer(n);
    return 1;
}

int Sim_SetVersion(unsigned high, unsigned low) {
    if (Sim() == nullptr || high > 0xFF || low > 0xFF) {
        return 0;
    }
    Sim()->SetVersion(static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low));
    return 1;
}

int Sim_Reset() {
    if (Sim() == nullptr) {
        return 0;
    }
    Sim()->Reset();
    Lib().log().Clear();
    return 1;
}

int Sim_Reload() {
    if (Sim() == nullptr) {
        return 0;
    }
    Sim()->Reload();
    return 1;
}

int Sim_Flush() {
    return Sim() != nullptr && Sim()->Flush() ? 1 : 0;
}

}  // extern "C"
