#pragma once
// Conversions between UTF-8 and UTF-16, as the platform's multi-byte to wide
// character conversions do for UTF-8. Invalid UTF-8 and unpaired surrogates
// become U+FFFD; nothing is dropped silently.

#include <string>
#include <string_view>

namespace quillon::sys {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace quillon::sys
