#pragma once
// Reading of private-profile (.ini) files with the rules the installation
// configuration relies on:
//   - section and key names compare without regard to ASCII letter case;
//   - LF or CRLF line ends, an optional UTF-8 BOM; a UTF-16LE file with its
//     BOM is read too;
//   - names and values are trimmed of surrounding spaces and tabs; a value in
//     one pair of matching quotes ("..." or '...') loses the quotes;
//   - lines whose first non-blank character is ';' are comments; text after a
//     value is part of the value (no trailing comments);
//   - when a section or key appears twice, the first one counts;
//   - lines before the first section and lines without '=' are ignored.
// Integer reads follow the private-profile integer rules: a missing key or an
// empty value gives the default; otherwise leading blanks, an optional sign
// and the leading decimal digits are read ("12abc" is 12, "abc" is 0).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::sys {

class IniFile {
  public:
    IniFile() = default;
    // A missing or unreadable file reads as an empty one.
    static IniFile Load(const std::filesystem::path& path);
    static IniFile Parse(std::string_view text);

    // The value text, or none when the section or key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    // Like GetPrivateProfileString: the value, or `fallback` when missing.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view fallback = {}) const;
    // Like GetPrivateProfileInt (see the rules above).
    int GetInt(std::string_view section, std::string_view key, int fallback = -1) const;

  private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    std::vector<Section> sections_;
};

// The private-profile integer rule applied to a value text.
int ParseProfileInt(std::string_view value);

// Format-directed reads with the partial-parse rules of sscanf: each item
// skips leading white space; an item that finds no matching text leaves its
// target unchanged and ends the read; literal separators must match exactly.
// Each returns how many items were stored.

// One "%0Nx" item (N = maxDigits): optional sign, optional 0x prefix and hex
// digits, at most maxDigits characters in all.
std::size_t ScanHex(std::string_view text, int maxDigits, std::uint32_t& target);
std::size_t ScanHex(std::string_view text, int maxDigits, std::int32_t& target);
// "%0Nx,%0Nx,...": one byte per item (the low eight bits).
std::size_t ScanHexBytes(std::string_view text, int maxDigits, std::span<std::uint8_t> targets);
// "%d,%d,...": one byte per item (the low eight bits of the number).
std::size_t ScanDecimalBytes(std::string_view text, std::span<std::uint8_t> targets);

}  // namespace quillon::sys
