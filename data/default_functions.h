#pragma once
// The function code each of the 32 button slots gets in a new profile: the
// office set (slots 0-15) and the game set (slots 16-31).

#include <array>
#include <cstdint>

namespace quillon {

inline constexpr std::array<std::uint8_t, 32> kDefaultFunctionTable = {
    1,  2, 3, 4, 5, 7, 8, 0, 0, 0, 0, 0, 0, 0, 11, 12,  // office set
    25, 2, 3, 4, 5, 7, 8, 0, 0, 0, 0, 0, 0, 0, 11, 12,  // game set
};

}  // namespace quillon
