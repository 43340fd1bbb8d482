// Reading the installation configuration and the default profile image.

#include "data/app_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "data/profile_defaults.h"
#include "platform/system/debug_output.h"
#include "tests/data/test_folder.h"

namespace quillon {
namespace {

using quillon::testing::Bytes;
using quillon::testing::TestFolder;
using quillon::testing::Zero;

// Runs the text through the INI parser and then ParseAppConfig, so each case checks how the values
// are read without needing a file on disk.
AppConfig Parse(const std::string& text) {
    return ParseAppConfig(sys::IniFile::Parse(text));
}

// With no Data.ini, every field keeps its default: unset sensor, distance and version fields are
// -1, the ranges are 0, and the update check is on.
TEST(AppConfig, NoFileGivesDefaults) {
    TestFolder folder;
    ProfileData defaultProfile;
    // The profile is filled with 0x55 first, so the test shows that a missing image actually
    // overwrites it with zeros rather than leaving it untouched.
    std::memset(&defaultProfile, 0x55, sizeof defaultProfile);
    const AppConfig config = ReadAppConfig(folder.path(), &defaultProfile);
    EXPECT_EQ(config.vid, 0x04D9u);
    EXPECT_EQ(config.pid, 0xA09Fu);
    EXPECT_EQ(config.sensor, -1);
    EXPECT_EQ(config.distance, -1);
    EXPECT_EQ(config.distanceMin, 0);
    EXPECT_EQ(config.distanceMax, 0);
    EXPECT_EQ(config.m_iVer_H, -1);
    EXPECT_EQ(config.m_iVer_L, -1);
    EXPECT_TRUE(config.updateCheck);
    for (const auto& entry : config.buttonTable) {
        EXPECT_EQ(entry, (std::array<std::uint8_t, 5>{}));
    }
    EXPECT_EQ(config.distanceValues, (std::array<std::uint8_t, 8>{}));
    // Comparing with a value-initialised AppConfig checks every field at once, including any not
    // listed above.
    EXPECT_EQ(config, AppConfig{});
    EXPECT_EQ(Bytes(defaultProfile), Bytes(Zero<ProfileData>()));  // missing image: all zero
}

// Section names match in any case, and keys outside their own section are ignored. VID reads at
// most four hex digits (12345 gives 0x1234). Distance_Min and Distance_Max read at most two (1F0
// gives 0x1F). Text where a number is expected reads as 0, and any nonzero Update keeps the check
// on.
TEST(AppConfig, Values) {
    struct Case {
        const char* name;
        std::string ini;
        std::function<void(AppConfig&)> expect;  // applied to the defaults
    };
    // Cases whose lambda does nothing assert that their text leaves every field at its default.
    const Case cases[] = {
        {"vid 046d", "[Default]\nVID=046d\n", [](AppConfig& c) { c.vid = 0x046D; }},
        {"vid four digits", "[Default]\nVID=12345\n", [](AppConfig& c) { c.vid = 0x1234; }},
        {"pid", "[Default]\nPID=C07E\n", [](AppConfig& c) { c.pid = 0xC07E; }},
        {"vid not hex keeps default", "[Default]\nVID=zz\nPID=\n", [](AppConfig&) {}},
        {"sensor and distance", "[default]\nsensor=3335\nDistance=0\n",
         [](AppConfig& c) {
             c.sensor = 3335;
             c.distance = 0;
         }},
        {"sensor text is 0", "[Default]\nSensor=abc\n", [](AppConfig& c) { c.sensor = 0; }},
        {"distance range hex", "[Default]\nDistance_Min=0a\nDistance_Max=1F0\n",
         [](AppConfig& c) {
             c.distanceMin = 0x0A;
             c.distanceMax = 0x1F;
         }},
        {"versions", "[Default]\nVer_H=2\nVer_L=17\n",
         [](AppConfig& c) {
             c.m_iVer_H = 2;
             c.m_iVer_L = 17;
         }},
        {"update 0", "[Default]\nUpdate=0\n", [](AppConfig& c) { c.updateCheck = false; }},
        {"update 5", "[Default]\nUpdate=5\n", [](AppConfig&) {}},
        {"update text reads 0", "[Default]\nUpdate=no\n",
         [](AppConfig& c) { c.updateCheck = false; }},
        {"distance values short", "[Default]\nDistance_Value=1,2,3\n",
         [](AppConfig& c) { c.distanceValues = {1, 2, 3, 0, 0, 0, 0, 0}; }},
        {"distance values full", "[Default]\nDistance_Value=10,20,30,40,50,60,70,300\n",
         [](AppConfig& c) { c.distanceValues = {10, 20, 30, 40, 50, 60, 70, 44}; }},
        {"button 1", "[BUTTON]\n1=01,00,f0,00,01\n",
         [](AppConfig& c) {
             c.buttonTable[0] = {0x01, 0x00, 0xF0, 0x00, 0x01};
         }},
        {"button 32 partial", "[button]\n32=ff,7\n33=01,01,01,01,01\n0=02\n",
         [](AppConfig& c) {
             c.buttonTable[31] = {0xFF, 0x07, 0, 0, 0};
         }},
        {"keys in the wrong section", "[BUTTON]\nVID=046d\n[Default]\n1=01,01,01,01,01\n",
         [](AppConfig&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the defaults and changes only what it names, so any other field
        // the parser touches makes the comparison fail.
        AppConfig expected;
        c.expect(expected);
        EXPECT_EQ(Parse(c.ini), expected);
    }
}

// The file starts with a UTF-8 byte order mark and uses CRLF line endings, and both must be
// accepted. The default image is read from Data/Default.pbin beneath the given folder.
TEST(AppConfig, ReadsFileAndDefaultProfileFromProgramFolder) {
    TestFolder folder;
    folder.Write("Data.ini",
                 "\xEF\xBB\xBF[Default]\r\nVID=04d9\r\nPID=a09f\r\nSensor=3212\r\n"
                 "Distance=1\r\nDistance_Min=01\r\nDistance_Max=1e\r\nVer_H=1\r\nVer_L=2\r\n"
                 "Update=1\r\nDistance_Value=1,2,3,4,5,6,7,8\r\n[BUTTON]\r\n2=01,02,03,04,01\r\n");
    ProfileData image = MakeDefaultProfile(3212, u"Shipped");
    folder.Write("Data/Default.pbin", Bytes(image));

    // Starting from all zeros means the final byte comparison can only pass if the shipped image
    // was copied in.
    ProfileData defaultProfile = Zero<ProfileData>();
    const AppConfig config = ReadAppConfig(folder.path(), &defaultProfile);
    EXPECT_EQ(config.sensor, 3212);
    EXPECT_EQ(config.distance, 1);
    EXPECT_EQ(config.distanceMin, 1);
    EXPECT_EQ(config.distanceMax, 0x1E);
    EXPECT_EQ(config.m_iVer_H, 1);
    EXPECT_EQ(config.m_iVer_L, 2);
    EXPECT_EQ(config.buttonTable[1], (std::array<std::uint8_t, 5>{1, 2, 3, 4, 1}));
    EXPECT_EQ(config.distanceValues, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Bytes(defaultProfile), Bytes(image));
}

// Ver_L=1b is read in decimal and stops at the first non-digit, giving 1. The trace prints both
// versions as two digits with a CRLF ending.
TEST(AppConfig, TracesTheExpectedVersion) {
    // The debug output is set up once per process from QUILLON_DEBUG; CTest runs
    // each test in its own process, so the variable set here is the one seen.
    TestFolder folder;
    const auto trace = folder.path() / "trace.txt";
    if (std::getenv("QUILLON_DEBUG") != nullptr) {
        GTEST_SKIP() << "QUILLON_DEBUG is set by the caller";
    }
    setenv("QUILLON_DEBUG", trace.c_str(), 1);
    // A false result means the output was configured before the variable was set, so nothing would
    // reach the trace file.
    if (!sys::DebugOutputEnabled()) {
        unsetenv("QUILLON_DEBUG");
        GTEST_SKIP() << "debug output was set up earlier in this process";
    }
    folder.Write("Data.ini", std::string_view("[Default]\nVer_H=2\nVer_L=1b\n"));
    ReadAppConfig(folder.path());
    unsetenv("QUILLON_DEBUG");
    const auto bytes = folder.Read("trace.txt");
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    EXPECT_NE(text.find("m_iVer_H_: 02, m_iVer_L_: 01\r\n"), std::string::npos) << text;
}

// The image is read into a zeroed ProfileData. Bytes the file lacks stay zero, and bytes past the
// profile size are ignored.
TEST(DefaultProfile, ShortLongAndMissingImages) {
    const ProfileData image = MakeDefaultProfile(3335, u"D");
    const auto bytes = Bytes(image);
    struct Case {
        const char* name;
        std::size_t size;  // bytes of the image to write; SIZE_MAX = no file
    };
    for (const Case c : {Case{"missing", SIZE_MAX}, Case{"empty", 0}, Case{"short", 1000},
                         Case{"exact", sizeof image}, Case{"long", sizeof image + 10}}) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        std::vector<std::byte> file(bytes);
        // The long case pads with 0x77 past the real image, so any extra byte that leaked into the
        // profile would show up as a mismatch.
        file.resize(c.size == SIZE_MAX ? 0 : c.size, std::byte{0x77});
        if (c.size != SIZE_MAX) {
            folder.Write("Data/Default.pbin", file);
        }
        const auto read = Bytes(ReadDefaultProfile(folder.path()));
        // For example, the short case keeps 1000 bytes of the image and expects zeros from there
        // on, while the long case keeps exactly sizeof image bytes.
        const std::size_t kept = c.size == SIZE_MAX ? 0 : std::min(c.size, sizeof image);
        for (std::size_t i = 0; i < read.size(); ++i) {
            ASSERT_EQ(read[i], i < kept ? bytes[i] : std::byte{0}) << i;
        }
    }
}

}  // namespace
}  // namespace quillon
