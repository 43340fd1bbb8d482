#pragma once
// The two forms of a colour and the red, green and blue number fields that
// edit one. Profiles and library records keep 0x00BBGGRR (red in the lowest
// byte); skin controls take 0xAARRGGBB, always opaque here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/profile_data.h"
#include "platform/skin/painter.h"

namespace quillon::pages {

// Profile form to skin form: red and blue swap places, alpha becomes 0xFF.
constexpr skin::Color ToSkinColor(Colour colour) {
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// Skin form to profile form: alpha is dropped, red and blue swap back.
constexpr Colour ToProfileColor(skin::Color color) {
    return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

// The components of a skin colour, as the number fields name them.
enum class Component { kRed, kGreen, kBlue };
int ComponentOf(skin::Color color, Component component);
// `color` with one component replaced by `value` (0-255); alpha stays 0xFF.
skin::Color WithComponent(skin::Color color, Component component, int value);

// What a component field holds, read the way a user means it: the value to
// use (0-255) and, when the field shows something other than that value, the
// text it should show instead.
//   empty or blanks       -> 0, left as it is (the user is typing)
//   a lone "-" or "+"     -> 0, left as it is (the start of a number)
//   a whole number        -> clamped to 0-255; rewritten when clamped or when
//                            written otherwise than "%d" ("007", " 5", "+5")
//   anything else (pasted -> 0, rewritten "0"
//   words, "12abc", "1e3")
struct ComponentEntry {
    int value = 0;
    std::optional<std::string> rewrite;
    friend bool operator==(const ComponentEntry&, const ComponentEntry&) = default;
};
ComponentEntry ReadComponentField(std::string_view text);

}  // namespace quillon::pages
