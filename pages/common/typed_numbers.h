#pragma once
// Numbers typed into the pages' fields, apart from any control.

#include <string>
#include <string_view>

namespace quillon::pages {

// Typed numbers: optional blanks, an optional sign and decimal digits; what
// follows is ignored, no digits read as 0, and far too large values stop at
// the limits of long long.
long long ParseDecimal(std::string_view text);
// A mouse movement step: -127 .. 127.
int ClampCoordinate(long long value);
// The movement fields while typing: only digits and '-' stay, and a value
// beyond +-127 becomes "127" / "-127".
std::string FilterCoordinateText(std::string_view text);

}  // namespace quillon::pages
