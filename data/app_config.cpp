/*
 * Reads the installation settings from an already loaded INI file into an AppConfig, and reads the
 * default profile image as raw bytes. The INI reading is split into two helpers so that
 * ReadAppConfig can read the default profile between them. ParseAppConfig runs the same two
 * helpers back to back, without the profile and without the trace. Integer keys that are missing
 * take -1, the default passed to GetInt.
 */
#include "data/app_config.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/debug_output.h"

namespace quillon {
namespace {

constexpr char kDefault[] = "Default";
constexpr char kButton[] = "BUTTON";

void ReadIdsAndSensor(const sys::IniFile& ini, AppConfig& config) {
    sys::ScanHex(ini.GetString(kDefault, "VID"), 4, config.vid);
    sys::ScanHex(ini.GetString(kDefault, "PID"), 4, config.pid);
    config.sensor = ini.GetInt(kDefault, "Sensor", -1);
    config.distance = ini.GetInt(kDefault, "Distance", -1);
    sys::ScanHex(ini.GetString(kDefault, "Distance_Min"), 2, config.distanceMin);
    sys::ScanHex(ini.GetString(kDefault, "Distance_Max"), 2, config.distanceMax);
    // Entry i comes from key i+1, so the keys "1" to "32" fill entries 0 to 31 of the 32-entry
    // table.
    for (std::size_t i = 0; i < config.buttonTable.size(); ++i) {
        sys::ScanHexBytes(ini.GetString(kButton, std::to_string(i + 1)), 2, config.buttonTable[i]);
    }
}

void ReadVersionAndRest(const sys::IniFile& ini, AppConfig& config) {
    config.m_iVer_H = ini.GetInt(kDefault, "Ver_H", -1);
    config.m_iVer_L = ini.GetInt(kDefault, "Ver_L", -1);
    // A missing key gives -1, which is nonzero, so update checks stay on; only an explicit 0 turns
    // them off.
    config.updateCheck = ini.GetInt(kDefault, "Update", -1) != 0;
    sys::ScanDecimalBytes(ini.GetString(kDefault, "Distance_Value"), config.distanceValues);
}

}  // namespace

std::filesystem::path AppConfigPath(const std::filesystem::path& programFolder) {
    return programFolder / "Data.ini";
}

std::filesystem::path DefaultProfilePath(const std::filesystem::path& programFolder) {
    return programFolder / "Data" / "Default.pbin";
}

AppConfig ParseAppConfig(const sys::IniFile& ini) {
    AppConfig config;
    ReadIdsAndSensor(ini, config);
    ReadVersionAndRest(ini, config);
    return config;
}

AppConfig ReadAppConfig(const std::filesystem::path& programFolder, ProfileData* defaultProfile) {
    const sys::IniFile ini = sys::IniFile::Load(AppConfigPath(programFolder));
    AppConfig config;
    ReadIdsAndSensor(ini, config);
    // Read after the IDs and button table and before the version, which is the order the header
    // promises.
    if (defaultProfile != nullptr) {
        *defaultProfile = ReadDefaultProfile(programFolder);
    }
    ReadVersionAndRest(ini, config);
    sys::DebugTrace("m_iVer_H_: %02x, m_iVer_L_: %02x\r\n", static_cast<unsigned>(config.m_iVer_H),
                    static_cast<unsigned>(config.m_iVer_L));
    return config;
}

ProfileData ParseDefaultProfile(std::span<const std::byte> bytes) {
    ProfileData profile;
    // The whole record is zeroed first, so bytes the input lacks read as 0. The memcpy copies at
    // most sizeof(ProfileData), so longer input is cut to the record's size.
    std::memset(&profile, 0, sizeof profile);
    if (!bytes.empty()) {
        std::memcpy(&profile, bytes.data(), std::min(bytes.size(), sizeof profile));
    }
    return profile;
}

ProfileData ReadDefaultProfile(const std::filesystem::path& programFolder) {
    std::ifstream in(DefaultProfilePath(programFolder), std::ios::binary);
    // The buffer holds exactly one record, so at most that many bytes are read from the file.
    std::vector<std::byte> bytes(sizeof(ProfileData));
    std::size_t got = 0;
    if (in) {
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // gcount is what was actually read. A short file gives fewer bytes, and a missing file
        // leaves got at 0, which yields an all-zero profile.
        got = static_cast<std::size_t>(in.gcount());
    }
    return ParseDefaultProfile(std::span(bytes).first(got));
}

}  // namespace quillon
