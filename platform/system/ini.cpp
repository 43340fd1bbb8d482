/*
 * Parses private-profile text into an ordered list of sections, each an ordered list of key/value
 * entries, and answers lookups by a linear, case-insensitive search. Load reads the whole file as
 * bytes and hands it to Parse, which first normalises the encoding and then splits lines.
 * GetString and GetInt are built on Find, and GetInt passes the value through ParseProfileInt. The
 * free Scan functions copy sscanf's partial-read behaviour for %x and %d, both for single values
 * and for comma-separated byte lists.
 */
#include "platform/system/ini.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/system/text_encoding.h"

namespace quillon::sys {
namespace {

// '\n' is left out because Parse splits lines on it; '\r' is in, so Trim strips the CR of a CRLF
// line end.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The scan items also skip newlines, as white space in sscanf does.
bool IsScanSpace(char c) {
    return IsBlank(c) || c == '\n';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Lowers ASCII only, whatever the C locale; bytes of UTF-8 sequences pass through unchanged.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool EqualIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

// A UTF-16LE file (after its BOM) as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes) {
    // A trailing odd byte is dropped by the division. Each unit is built low byte first, e.g. the
    // bytes 0x41 0x00 give u'A'.
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return Utf16ToUtf8(units);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char l = LowerAscii(c);
    if (l >= 'a' && l <= 'f') {
        return l - 'a' + 10;
    }
    return -1;
}

// One "%Nx" conversion at `pos`. On a match stores the value (wrapping like
// the C library's unsigned conversion) and moves `pos` past it.
bool ScanHexItem(std::string_view text, std::size_t& pos, int maxDigits, std::uint32_t& value) {
    std::size_t i = pos;
    while (i < text.size() && IsScanSpace(text[i])) {
        ++i;
    }
    // A maxDigits of 0 or less means no width limit. The sign, the 0x prefix and the digits all
    // use up width, as in a scanf field width; leading white space does not.
    std::size_t width = maxDigits > 0 ? static_cast<std::size_t>(maxDigits)
                                      : std::numeric_limits<std::size_t>::max();
    bool negative = false;
    if (width > 0 && i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
        --width;
    }
    std::uint32_t result = 0;
    bool digits = false;
    // "0x" counts towards the width; a lone "0" before a non-hex 'x' is a 0.
    if (width >= 2 && i + 1 < text.size() && text[i] == '0' && LowerAscii(text[i + 1]) == 'x') {
        // With maxDigits 4 on "0x1234" the prefix takes 2 of the width and leaves 2 digits, so the
        // value is 0x12 and pos stops before "34".
        digits = true;
        i += 2;
        width -= 2;
    }
    while (width > 0 && i < text.size() && HexDigit(text[i]) >= 0) {
        // Overflow wraps modulo 2^32 instead of failing.
        result = result * 16 + static_cast<std::uint32_t>(HexDigit(text[i]));
        digits = true;
        ++i;
        --width;
    }
    if (!digits) {
        return false;
    }
    // A minus negates modulo 2^32, e.g. "-1" gives 0xFFFFFFFF.
    value = negative ? 0u - result : result;
    pos = i;
    return true;
}

// Works like the hex item but has no width and no prefix. "12abc" stores 12 and leaves pos at 'a';
// "abc" or a bare sign matches nothing.
bool ScanDecimalItem(std::string_view text, std::size_t& pos, std::uint32_t& value) {
    std::size_t i = pos;
    while (i < text.size() && IsScanSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint32_t result = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        result = result * 10 + static_cast<std::uint32_t>(text[i] - '0');
        digits = true;
        ++i;
    }
    if (!digits) {
        return false;
    }
    value = negative ? 0u - result : result;
    pos = i;
    return true;
}

// Items separated by one literal ','.
template <typename ScanItem>
std::size_t ScanByteList(std::string_view text, std::span<std::uint8_t> targets, ScanItem scan) {
    // The comma must follow the previous item directly, although the next item may have white
    // space after it. A missing comma or a failed item stops the list and leaves the remaining
    // targets untouched, e.g. "1, 2 ,3" into three targets stores 1 and 2 and returns 2.
    std::size_t pos = 0;
    std::size_t stored = 0;
    for (std::size_t n = 0; n < targets.size(); ++n) {
        if (n > 0) {
            if (pos >= text.size() || text[pos] != ',') {
                break;
            }
            ++pos;
        }
        std::uint32_t value = 0;
        if (!scan(text, pos, value)) {
            break;
        }
        // Only the low byte is kept, so 300 stores 44 and -1 stores 255.
        targets[n] = static_cast<std::uint8_t>(value & 0xFF);
        ++stored;
    }
    return stored;
}

}  // namespace

// Binary mode lets CR bytes and BOMs reach Parse unchanged.
IniFile IniFile::Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(text);
}

IniFile IniFile::Parse(std::string_view text) {
    std::string converted;
    // The bytes FF FE mark UTF-16LE and EF BB BF mark UTF-8; any other text is taken as UTF-8
    // without a BOM.
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
        static_cast<unsigned char>(text[1]) == 0xFE) {
        // converted owns the UTF-8 text and text only views it, so converted has to live until the
        // loop ends.
        converted = Utf16LeToUtf8(text.substr(2));
        text = converted;
    } else if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }

    IniFile ini;
    Section* current = nullptr;
    while (!text.empty()) {
        // The last line may lack a newline; npos then consumes the rest of the text.
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        line = Trim(line);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        // A header without ']' takes the rest of the line as its name, so "[main" gives "main";
        // text after ']' is ignored. Every header appends a new section, even when the name
        // repeats.
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            const std::string_view name = Trim(line.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            ini.sections_.push_back(Section{std::string(name), {}});
            // current is taken again after every push_back, because a push can move the earlier
            // sections.
            current = &ini.sections_.back();
            continue;
        }
        const std::size_t eq = line.find('=');
        if (current == nullptr || eq == std::string_view::npos) {
            continue;
        }
        // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c"; a line "=x" is kept
        // with an empty key.
        const std::string_view key = Trim(line.substr(0, eq));
        std::string_view value = Trim(line.substr(eq + 1));
        // Exactly one pair of matching quotes is removed; a value whose opening and closing quotes
        // differ is kept whole.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        current->entries.push_back(Entry{std::string(key), std::string(value)});
    }
    return ini;
}

// The arguments are trimmed just as stored names are. A key missing from the first matching
// section is looked for in later sections of the same name, and the first match in file order
// wins.
std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
    section = Trim(section);
    key = Trim(key);
    for (const Section& s : sections_) {
        if (!EqualIgnoreCase(s.name, section)) {
            continue;
        }
        for (const Entry& e : s.entries) {
            if (EqualIgnoreCase(e.key, key)) {
                return e.value;
            }
        }
    }
    return std::nullopt;
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view fallback) const {
    std::optional<std::string> value = Find(section, key);
    return value ? std::move(*value) : std::string(fallback);
}

int IniFile::GetInt(std::string_view section, std::string_view key, int fallback) const {
    const std::optional<std::string> value = Find(section, key);
    // An empty value returns the fallback like a missing key, while a non-numeric value returns 0
    // through ParseProfileInt.
    if (!value || value->empty()) {
        return fallback;
    }
    return ParseProfileInt(*value);
}

// Text with no leading number gives 0. Otherwise the unsigned result is cast to int, so
// "4294967295" and "-1" both give -1.
int ParseProfileInt(std::string_view value) {
    std::size_t pos = 0;
    std::uint32_t result = 0;
    if (!ScanDecimalItem(value, pos, result)) {
        return 0;
    }
    return static_cast<int>(result);
}

// Returns the item count, 0 or 1; target is written only on a match.
std::size_t ScanHex(std::string_view text, int maxDigits, std::uint32_t& target) {
    std::size_t pos = 0;
    return ScanHexItem(text, pos, maxDigits, target) ? 1 : 0;
}

// Scans as unsigned and then reinterprets the bits, so "ffffffff" stores -1.
std::size_t ScanHex(std::string_view text, int maxDigits, std::int32_t& target) {
    std::uint32_t value = 0;
    if (ScanHex(text, maxDigits, value) == 0) {
        return 0;
    }
    target = static_cast<std::int32_t>(value);
    return 1;
}

std::size_t ScanHexBytes(std::string_view text, int maxDigits, std::span<std::uint8_t> targets) {
    return ScanByteList(text, targets,
                        [maxDigits](std::string_view t, std::size_t& p, std::uint32_t& v) {
                            return ScanHexItem(t, p, maxDigits, v);
                        });
}

// ScanDecimalItem takes no width, so the function can be passed directly with no wrapping lambda.
std::size_t ScanDecimalBytes(std::string_view text, std::span<std::uint8_t> targets) {
    return ScanByteList(text, targets, ScanDecimalItem);
}

}  // namespace quillon::sys
