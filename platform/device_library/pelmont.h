#pragma once
// The device access library's C interface: eleven exports with fixed names,
// loaded at run time from the program folder, plus control exports of the
// simulated mouse for tests and demos. All buffers belong to the caller and
// live only for the call. Results: non-zero means success.

#include <cstdint>

extern "C" {

// --- the eleven exports the program binds by name ---
typedef int (*Set_VIDPID_t)(std::uint32_t vid, std::uint32_t pid);
// window: a quillon::sys::WindowHandle; the library posts eventMessage (the
// mouse changed something itself) and presenceMessage (wParam 1 arrived, 0 removed).
typedef int (*Open_DevMonitor_t)(std::uintptr_t window, std::uint32_t eventMessage,
                                 std::uint32_t presenceMessage);
typedef int (*Close_DevMonitor_t)();
typedef int (*Open_FeatureDevice_t)();
typedef int (*Close_FeatureDevice_t)();
typedef int (*SetFeature_t)(unsigned char* buffer, int length);  // 8-byte command
typedef int (*GetFeature_t)(unsigned char* buffer, int length);  // 8-byte reply in place
typedef int (*Open_ReportDevice_t)();                            // non-zero: present and open
typedef int (*Close_ReportDevice_t)();
typedef int (*WriteUSB_t)(unsigned char* buffer, int length);  // 32-byte data piece
typedef int (*ReadUSB_t)(unsigned char* buffer, int length);

int Set_VIDPID(std::uint32_t vid, std::uint32_t pid);
int Open_DevMonitor(std::uintptr_t window, std::uint32_t eventMessage,
                    std::uint32_t presenceMessage);
int Close_DevMonitor();
int Open_FeatureDevice();
int Close_FeatureDevice();
int SetFeature(unsigned char* buffer, int length);
int GetFeature(unsigned char* buffer, int length);
int Open_ReportDevice();
int Close_ReportDevice();
int WriteUSB(unsigned char* buffer, int length);
int ReadUSB(unsigned char* buffer, int length);

}  // extern "C"
