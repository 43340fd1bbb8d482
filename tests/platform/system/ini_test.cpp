// The private-profile reader and the sscanf-style value parsers.

#include "platform/system/ini.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon::sys {
namespace {

// One lookup scenario: the raw file text, the section and key asked for, and the expected value,
// where nullopt means the key counts as absent.
struct LookupCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> value;
};

// Each case is checked through both Find and GetString, and together the cases show the reader's
// rules. Section and key names match regardless of case, and a CRLF ending or UTF-8 BOM is
// dropped. Blanks around names and values are trimmed, and one pair of matching quotes is removed.
// A ';' starts a comment only at the start of a line. When a key repeats, its first value wins,
// while a repeated section still adds keys. A UTF-16LE file with a BOM is returned as UTF-8, so
// 0xE9 comes back as C3 A9.
TEST(IniFile, Lookups) {
    const LookupCase cases[] = {
        {"plain", "[Default]\nVID=046d\n", "Default", "VID", "046d"},
        {"section case", "[default]\nVID=1\n", "DEFAULT", "VID", "1"},
        {"key case", "[Default]\nvid=1\n", "Default", "VID", "1"},
        {"crlf", "[Default]\r\nVID=046d\r\nPID=a09f\r\n", "Default", "PID", "a09f"},
        {"bom", "\xEF\xBB\xBF[Default]\nVID=7\n", "Default", "VID", "7"},
        {"spaces", "  [ Default ]  \n  VID  =  04 6d  \t\n", "Default", "VID", "04 6d"},
        {"quotes", "[D]\nA=\" x \"\n", "D", "A", " x "},
        {"single quotes", "[D]\nA='y'\n", "D", "A", "y"},
        {"unmatched quote", "[D]\nA=\"y\n", "D", "A", "\"y"},
        {"comment line", "[D]\n;A=1\n  ; B=2\nA=3\n", "D", "A", "3"},
        {"commented key", "[D]\n;B=2\n", "D", "B", std::nullopt},
        {"no trailing comment", "[D]\nA=1 ; one\n", "D", "A", "1 ; one"},
        {"empty value", "[D]\nA=\n", "D", "A", ""},
        {"equals in value", "[D]\nA=b=c\n", "D", "A", "b=c"},
        {"first key wins", "[D]\nA=1\nA=2\n", "D", "A", "1"},
        {"first section wins", "[D]\nA=1\n[D]\nA=2\nB=3\n", "D", "A", "1"},
        {"later duplicate section", "[D]\nA=1\n[d]\nB=3\n", "D", "B", "3"},
        {"missing key", "[D]\nA=1\n", "D", "B", std::nullopt},
        {"missing section", "[D]\nA=1\n", "E", "A", std::nullopt},
        {"key in other section", "[D]\n[E]\nA=1\n", "D", "A", std::nullopt},
        {"before any section", "A=1\n[D]\n", "D", "A", std::nullopt},
        {"line without equals", "[D]\nA\nB=2\n", "D", "A", std::nullopt},
        {"no final newline", "[D]\nA=9", "D", "A", "9"},
        {"empty file", "", "D", "A", std::nullopt},
        {"binary junk", std::string("\0\xFF[D\n=\n]", 8), "D", "A", std::nullopt},
        {"utf16 with bom", std::string("\xFF\xFE[\0D\0]\0\n\0A\0=\0\xE9\0\n\0", 18), "D", "A",
         "\xC3\xA9"},
        {"numeric key", "[BUTTON]\n1=01,00\n32=ff\n", "button", "32", "ff"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        const IniFile ini = IniFile::Parse(c.text);
        EXPECT_EQ(ini.Find(c.section, c.key), c.value);
        // GetString falls back only when Find gives nullopt, so the "empty value" case returns ""
        // rather than "dflt".
        EXPECT_EQ(ini.GetString(c.section, c.key, "dflt"), c.value.value_or("dflt"));
    }
}

// GetInt takes an optional sign and leading decimal digits after blanks and a quote, stopping at
// the first non-digit ("12abc" gives 12, "1 2" gives 1). Text with no digits gives 0, not the
// fallback; "0x10" stops at 'x'. Only a missing key or an empty value gives the fallback. Values
// wrap in 32 bits: 4294967295 is 2^32-1 and reads as -1, and 4294967296 reads as 0.
TEST(IniFile, IntegerRule) {
    struct Case {
        const char* line;  // "" = key missing
        int expected;      // fallback -1
    };
    const Case cases[] = {
        {"", -1},         {"N=", -1},           {"N=12", 12},        {"N=12abc", 12}, {"N=abc", 0},
        {"N=-5", -5},     {"N=+7", 7},          {"N=  42", 42},      {"N=0x10", 0},   {"N=-", 0},
        {"N=3335", 3335}, {"N=4294967295", -1}, {"N=4294967296", 0}, {"N=\"8\"", 8},  {"N=1 2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const IniFile ini = IniFile::Parse(std::string("[S]\n") + c.line + "\n");
        EXPECT_EQ(ini.GetInt("S", "N", -1), c.expected);
    }
    // With nothing parsed, the caller's fallback comes back unchanged.
    EXPECT_EQ(IniFile::Parse("").GetInt("S", "N", 77), 77);
}

TEST(IniFile, MissingFileReadsEmpty) {
    // A path that cannot be opened yields an empty IniFile rather than an error, and GetInt
    // without a fallback argument uses -1.
    const IniFile ini = IniFile::Load("/nonexistent/quillon/Data.ini");
    EXPECT_EQ(ini.Find("Default", "VID"), std::nullopt);
    EXPECT_EQ(ini.GetInt("Default", "Sensor"), -1);
}

// ScanHex reads at most width characters after leading blanks, and an optional sign and "0x"
// prefix count toward that width. So "0x12345" at width 4 reads only "0x12" and gives 0x12, while
// "12345" gives 0x1234. It returns how many items it stored, 0 or 1, and leaves the target
// untouched on 0. "-1" negates in unsigned arithmetic, which gives 0xFFFFFFFF.
TEST(Scan, HexItem) {
    struct Case {
        const char* text;
        int width;
        std::size_t stored;
        std::uint32_t value;  // start value 0xDEAD when not stored
    };
    const Case cases[] = {
        {"046d", 4, 1, 0x046D},  {"046D", 4, 1, 0x046D},   {"12345", 4, 1, 0x1234},
        {"a09f", 4, 1, 0xA09F},  {"  1f", 4, 1, 0x1F},     {"0x1f", 4, 1, 0x1F},
        {"0x12345", 4, 1, 0x12}, {"-1", 4, 1, 0xFFFFFFFF}, {"+a", 2, 1, 0xA},
        {"zz", 4, 0, 0xDEAD},    {"", 4, 0, 0xDEAD},       {"   ", 2, 0, 0xDEAD},
        {"-", 2, 0, 0xDEAD},     {"fff", 2, 1, 0xFF},      {"1g", 2, 1, 0x1},
        {"g1", 2, 0, 0xDEAD},    {"0", 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The 0xDEAD start value makes an unwanted write show up as a changed value.
        std::uint32_t value = 0xDEAD;
        EXPECT_EQ(ScanHex(c.text, c.width, value), c.stored);
        EXPECT_EQ(value, c.value);
    }
    std::int32_t signedValue = 5;
    // The same scan also fills a signed 32-bit target.
    EXPECT_EQ(ScanHex("1e", 2, signedValue), 1u);
    EXPECT_EQ(signedValue, 0x1E);
}

// ScanHexBytes stores width-2 hex items into successive bytes, and each item must be followed
// directly by ','. Anything else ends the scan, and the count stored is returned. In "123,4" the
// first item is "12", and the '3' that follows is not a ',', so only one byte is stored. It never
// writes past the array, so six items into five bytes store five.
TEST(Scan, ByteLists) {
    using Bytes = std::array<std::uint8_t, 5>;
    struct Case {
        const char* text;
        std::size_t stored;
        Bytes bytes;  // start 0xEE each
    };
    const Case hexCases[] = {
        {"01,00,f0,00,01", 5, {0x01, 0x00, 0xF0, 0x00, 0x01}},
        {"1,2", 2, {1, 2, 0xEE, 0xEE, 0xEE}},
        {"01, 02 ,03", 2, {1, 2, 0xEE, 0xEE, 0xEE}},   // blank before ',' stops
        {"123,4", 1, {0x12, 0xEE, 0xEE, 0xEE, 0xEE}},  // '3' is not a ','
        {"01,,03", 1, {1, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"x1", 0, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"01,02,03,04,05,06", 5, {1, 2, 3, 4, 5}},
        {"-1,ff", 2, {0xFF, 0xFF, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : hexCases) {
        SCOPED_TRACE(c.text);
        Bytes bytes;
        // 0xEE marks the bytes the scan leaves alone.
        bytes.fill(0xEE);
        EXPECT_EQ(ScanHexBytes(c.text, 2, bytes), c.stored);
        EXPECT_EQ(bytes, c.bytes);
    }
    // ScanDecimalBytes allows blanks before each number and keeps only the low eight bits of each
    // value. For example 300 is 0x12C, which stores 0x2C (44); 256 stores 0 and -1 stores 0xFF. A
    // separator other than ',' ends the list.
    const Case decimalCases[] = {
        {"1,2,3", 3, {1, 2, 3, 0xEE, 0xEE}},
        {"10,20,30,40,50", 5, {10, 20, 30, 40, 50}},
        {"256,257,-1,300", 4, {0, 1, 0xFF, 44, 0xEE}},  // low eight bits
        {" 7, 8", 2, {7, 8, 0xEE, 0xEE, 0xEE}},
        {"7;8", 1, {7, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"a,1", 0, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"99999999999,1", 2, {0xFF, 1, 0xEE, 0xEE, 0xEE}},  // wraps like the C library
    };
    for (const Case& c : decimalCases) {
        SCOPED_TRACE(c.text);
        Bytes bytes;
        bytes.fill(0xEE);
        EXPECT_EQ(ScanDecimalBytes(c.text, bytes), c.stored);
        EXPECT_EQ(bytes, c.bytes);
    }
}

}  // namespace
}  // namespace quillon::sys
