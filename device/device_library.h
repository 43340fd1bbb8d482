#pragma once
// The device access library (Pelmont.so) as the program binds it: eleven
// entry points found by name in the program folder. A library or entry point
// that is missing leaves the mouse "not connected": every call through a
// missing entry point fails the way a failed transfer does (result 0).

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "platform/system/dynamic_library.h"
#include "platform/system/messages.h"

namespace quillon {

inline constexpr char kDeviceLibraryFileName[] = "Pelmont.so";

// Messages the library posts to the main window.
inline constexpr std::uint32_t kDeviceEventMessage = 1325;  // the mouse changed something itself
inline constexpr std::uint32_t kPresenceMessage = 1326;     // wParam 1 arrived, 0 removed

inline constexpr std::array<const char*, 11> kDeviceExportNames = {
    "Set_VIDPID",          "Open_DevMonitor", "Close_DevMonitor", "Open_FeatureDevice",
    "Close_FeatureDevice", "SetFeature",      "GetFeature",       "Open_ReportDevice",
    "Close_ReportDevice",  "WriteUSB",        "ReadUSB"};

// The bound entry points. Each is empty until bound; tests fill them with
// fakes, the command-line tool wraps them to trace the traffic.
struct DeviceLibrary {
    using Transfer = std::function<int(unsigned char* buffer, int length)>;
    using Call = std::function<int()>;

    sys::DynamicLibrary module;  // never unloaded
    std::function<int(std::uint32_t vid, std::uint32_t pid)> Set_VIDPID;
    std::function<int(sys::WindowHandle window, std::uint32_t eventMessage,
                      std::uint32_t presenceMessage)>
        Open_DevMonitor;
    Call Close_DevMonitor;
    Call Open_FeatureDevice;
    Call Close_FeatureDevice;
    Transfer SetFeature;
    Transfer GetFeature;
    Call Open_ReportDevice;
    Call Close_ReportDevice;
    Transfer WriteUSB;
    Transfer ReadUSB;

    // All eleven entry points are bound.
    bool Complete() const;
    // Names of the entry points that are not bound, comma-separated.
    std::string MissingEntryPoints() const;
};

// Loads Pelmont.so from `folder` (the program folder by default) and binds the
// eleven names; true when the module loaded. A name that is not exported stays
// empty. Any earlier binding in `library` is replaced.
bool BindDeviceLibrary(DeviceLibrary& library, const std::filesystem::path& folder = {});

// Calls through an entry point that may be missing: 0 (failure) when it is.
template <typename Fn, typename... Args>
int CallEntry(const Fn& entry, Args... args) {
    return entry ? entry(args...) : 0;
}

// Values of deviceState.
inline constexpr int kDeviceNotFound = 0;  // no mouse at start-up
inline constexpr int kDeviceOpen = 1;
inline constexpr int kDeviceRemoved = 2;

// The device as the program sees it: the bound library, the presence state and
// the lock that keeps one thread's multi-transfer exchanges whole.
struct DeviceContext {
    DeviceLibrary library;
    // Written on the UI thread, read by the apply worker.
    std::atomic<int> deviceState{kDeviceNotFound};
    // The main window may be shown only while deviceState is 1 and this is 1.
    std::atomic<int> deviceReady{0};
    // Held for a block header with its pieces and for a read-back with the
    // command built from it, so the other thread cannot cut in, whatever the
    // library does itself.
    std::recursive_mutex transferMutex;
    // Transfers the library reported as failed, counted by the framing; an
    // apply during which it moved did not reach the mouse whole.
    std::atomic<std::uint64_t> failedTransfers{0};
};

}  // namespace quillon
