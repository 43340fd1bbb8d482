/*
 * Loads the device library from a folder and binds its eleven entry points by name into a
 * DeviceLibrary. An entry whose export is absent stays an empty std::function. The load counts as
 * a success as soon as the module is present. Gaps are only traced, and calls through the empty
 * entries then return 0 through CallEntry.
 */
#include "device/device_library.h"

#include "platform/device_library/pelmont.h"
#include "platform/system/debug_output.h"
#include "platform/system/paths.h"

namespace quillon {
namespace {

template <typename Fn, typename Slot>
void BindEntry(const sys::DynamicLibrary& module, const char* name, Slot& slot) {
    // A failed lookup assigns nullptr, so the std::function is left empty, which CallEntry and
    // MissingEntryPoints read as not bound.
    if (Fn fn = module.Bind<Fn>(name)) {
        slot = fn;
    } else {
        slot = nullptr;
    }
}

}  // namespace

bool DeviceLibrary::Complete() const {
    return MissingEntryPoints().empty();
}

std::string DeviceLibrary::MissingEntryPoints() const {
    // These flags must stay in the order of kDeviceExportNames, since index i of one names index i
    // of the other.
    const bool bound[] = {bool(Set_VIDPID),
                          bool(Open_DevMonitor),
                          bool(Close_DevMonitor),
                          bool(Open_FeatureDevice),
                          bool(Close_FeatureDevice),
                          bool(SetFeature),
                          bool(GetFeature),
                          bool(Open_ReportDevice),
                          bool(Close_ReportDevice),
                          bool(WriteUSB),
                          bool(ReadUSB)};
    std::string missing;
    for (std::size_t i = 0; i < kDeviceExportNames.size(); ++i) {
        if (!bound[i]) {
            if (!missing.empty()) {
                missing += ", ";
            }
            missing += kDeviceExportNames[i];
        }
    }
    return missing;
}

bool BindDeviceLibrary(DeviceLibrary& library, const std::filesystem::path& folder) {
    const std::filesystem::path base = folder.empty() ? sys::ProgramFolder() : folder;
    // Resetting first drops every earlier binding, so a failed load returns with all entries
    // empty.
    library = DeviceLibrary{};
    library.module = sys::DynamicLibrary::FromPath(base / kDeviceLibraryFileName);
    if (!library.module.Loaded()) {
        sys::DebugTrace("device library not loaded: %s\r\n", library.module.LoadError().c_str());
        return false;
    }
    const sys::DynamicLibrary& m = library.module;
    BindEntry<Set_VIDPID_t>(m, "Set_VIDPID", library.Set_VIDPID);
    BindEntry<Open_DevMonitor_t>(m, "Open_DevMonitor", library.Open_DevMonitor);
    BindEntry<Close_DevMonitor_t>(m, "Close_DevMonitor", library.Close_DevMonitor);
    BindEntry<Open_FeatureDevice_t>(m, "Open_FeatureDevice", library.Open_FeatureDevice);
    BindEntry<Close_FeatureDevice_t>(m, "Close_FeatureDevice", library.Close_FeatureDevice);
    BindEntry<SetFeature_t>(m, "SetFeature", library.SetFeature);
    BindEntry<GetFeature_t>(m, "GetFeature", library.GetFeature);
    BindEntry<Open_ReportDevice_t>(m, "Open_ReportDevice", library.Open_ReportDevice);
    BindEntry<Close_ReportDevice_t>(m, "Close_ReportDevice", library.Close_ReportDevice);
    BindEntry<WriteUSB_t>(m, "WriteUSB", library.WriteUSB);
    BindEntry<ReadUSB_t>(m, "ReadUSB", library.ReadUSB);
    // An incomplete library still returns true: the loaded module is what counts, and each missing
    // name is listed in the debug output.
    if (!library.Complete()) {
        sys::DebugTrace("device library lacks: %s\r\n", library.MissingEntryPoints().c_str());
    }
    return true;
}

}  // namespace quillon
