/*
 * Turns typed text into bounded numbers: ParseDecimal reads, and the clamp and the filter bound
 * the results for the pages' fields.
 */
#include "pages/common/typed_numbers.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace quillon::pages {

long long ParseDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        // Checked before multiplying: value*10+digit fits only while value <=
        // (LLONG_MAX-digit)/10, so an overflow returns the signed limit instead.
        if (value > (LLONG_MAX - digit) / 10)
            return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

int ClampCoordinate(long long value) {
    return static_cast<int>(std::clamp<long long>(value, -127, 127));
}

std::string FilterCoordinateText(std::string_view text) {
    std::string kept;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-')
            kept.push_back(c);
    }
    // The kept text is tested as a number but returned as kept, so "2x00" becomes "200" and then
    // "127", while "-5" stays "-5".
    const long long value = ParseDecimal(kept);
    if (value > 127)
        return "127";
    if (value < -127)
        return "-127";
    return kept;
}

}  // namespace quillon::pages
