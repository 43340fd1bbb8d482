#pragma once
// Name fields: folder, macro, pattern and profile names are stored as 50 UTF-16
// code units, NUL-terminated, so at most 49 characters. These helpers move text
// between the fields and UTF-8 and compare names without regard to letter case.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/system/text_encoding.h"

namespace quillon {

inline constexpr std::size_t kNameUnits = 50;     // code units in a name field
inline constexpr std::size_t kMaxNameUnits = 49;  // room left for the terminator

using NameField = char16_t[kNameUnits];

// The stored name: the units before the first NUL (all 50 when a damaged
// record has none).
std::u16string_view NameView(const NameField& field);
std::string NameToUtf8(const NameField& field);

// Clears the field and stores as much of `name` as fits in 49 units, never
// splitting a surrogate pair. Returns false when the name was shortened.
bool SetName(NameField& field, std::u16string_view name);
// Same from UTF-8; invalid sequences become U+FFFD.
bool SetName(NameField& field, std::string_view utf8);

// Conversions. Invalid UTF-8 and unpaired surrogates become U+FFFD.
using sys::Utf16ToUtf8;
using sys::Utf8ToUtf16;

// `text` cut to at most `maxUnits` UTF-16 units without splitting a pair.
std::u16string_view TruncateName(std::u16string_view text, std::size_t maxUnits = kMaxNameUnits);

// A name that `taken` does not know: `base` itself, else base_1, base_2, ...
// Each candidate fits a name field: the base is shortened so that the suffix
// stays whole and every candidate stays distinct once stored.
std::u16string UniqueName(std::u16string_view base,
                          const std::function<bool(std::u16string_view)>& taken);

// Simple case folding of one UTF-16 unit (letters of the Basic Multilingual
// Plane: Latin, Greek, Cyrillic, Armenian, Georgian, fullwidth, ...). The same
// result whatever the process locale.
char16_t FoldCase(char16_t unit);

// Equal without regard to letter case.
bool NamesEqualIgnoreCase(std::u16string_view a, std::u16string_view b);
bool NamesEqualIgnoreCase(const NameField& a, std::u16string_view b);
bool NamesEqualIgnoreCase(const NameField& a, const NameField& b);

}  // namespace quillon
