/*
 * Converts between a packed colour and its red, green and blue components, and reads what a user
 * typed into a component field as a value plus an optional rewrite.
 */
#include "pages/common/colour.h"

#include <algorithm>

namespace quillon::pages {
namespace {

constexpr int kMaxComponent = 255;

int ShiftOf(Component component) {
    switch (component) {
        case Component::kRed:
            return 16;
        case Component::kGreen:
            return 8;
        case Component::kBlue:
            return 0;
    }
    return 0;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

int ComponentOf(skin::Color color, Component component) {
    return static_cast<int>((color >> ShiftOf(component)) & 0xFFu);
}

skin::Color WithComponent(skin::Color color, Component component, int value) {
    const int shift = ShiftOf(component);
    const auto byte = static_cast<skin::Color>(std::clamp(value, 0, kMaxComponent));
    // Example: 0xFF112233 with green set to 300 clamps the value to 255 and gives 0xFF11FF33.
    return 0xFF000000u | (color & ~(0xFFu << shift)) | (byte << shift);
}

ComponentEntry ReadComponentField(std::string_view text) {
    const std::string_view number = Trimmed(text);
    if (number.empty() || number == "-" || number == "+")
        return {0, std::nullopt};
    std::string_view digits = number;
    const bool negative = digits.front() == '-';
    if (digits.front() == '-' || digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {0, std::string("0")};
    // Saturates: any number of digits only says "more than 255".
    long long magnitude = 0;
    for (char c : digits)
        magnitude = std::min<long long>(magnitude * 10 + (c - '0'), kMaxComponent + 1);
    // A minus sign makes any number 0, so "-5" gives 0 rewritten as "0".
    const int value =
        negative ? 0 : static_cast<int>(std::min<long long>(magnitude, kMaxComponent));
    std::string shown = std::to_string(value);
    // Example: "007" reads as 7, and because "7" differs from the field's text it comes back with
    // the rewrite "7".
    if (shown == text)
        return {value, std::nullopt};
    return {value, std::move(shown)};
}

}  // namespace quillon::pages
