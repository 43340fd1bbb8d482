// Data.ini: arbitrary text through the ini reader, the configuration reader
// and the value parsers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/app_config.h"
#include "platform/system/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillon;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const sys::IniFile ini = sys::IniFile::Parse(text);
    const AppConfig config = ParseAppConfig(ini);

    std::array<std::uint8_t, 8> bytes{};
    std::uint32_t value = 0;
    std::size_t sum = sys::ScanHexBytes(text, 2, bytes) + sys::ScanDecimalBytes(text, bytes) +
                      sys::ScanHex(text, 4, value) +
                      static_cast<std::size_t>(sys::ParseProfileInt(text));
    sum += config.vid + config.buttonTable[31][4] + config.distanceValues[7];
    return sum == 0xFFFFFFFF ? 1 : 0;
}
