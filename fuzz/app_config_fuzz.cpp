// Data.ini: arbitrary text read as the installation's configuration, with
// the value parsers, then the configuration at work: a new profile for its
// sensor applied with its button table and lift-off values.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/app_config.h"
#include "data/profile_defaults.h"
#include "data/sensors.h"
#include "fuzz/fuzz_support.h"
#include "platform/system/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    static const fuzz::Folder folder("app_config");
    folder.Write("Data.ini", data, size);
    const AppConfig config = ReadAppConfig(folder.path());
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!(config == ParseAppConfig(sys::IniFile::Parse(text)))) {
        __builtin_trap();  // the file and its text read alike
    }
    std::array<std::uint8_t, 8> bytes{};
    std::uint32_t value = 0;
    std::size_t sum = sys::ScanHexBytes(text, 2, bytes) + sys::ScanDecimalBytes(text, bytes) +
                      sys::ScanHex(text, 4, value) +
                      static_cast<std::size_t>(sys::ParseProfileInt(text));
    sum += FormatStageDpi(config.sensor, 100).size();
    ProfileData profile = MakeDefaultProfile(config.sensor, u"Profile1");
    profile.liftOffLevel = config.distanceMax;
    fuzz::ApplyToCheckingMouse(profile, config);
    return sum == 0xFFFFFFFF ? 1 : 0;
}
