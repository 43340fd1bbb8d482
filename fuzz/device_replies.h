#pragma once
// The input of the device replies target, shared with the seed generator:
//   bytes 0-7   what GetFeature leaves in its buffer after the register-3
//               request (fewer bytes: the read fails);
//   bytes 8-15  the same after the version request;
//   then 3-byte events until the end:
//     0, b0, b1  an input report of the mouse (b0 kind, b1 value) as the
//                library decodes it and posts it;
//     1, w, -    a presence message with wParam w;
//     2, k, v    a device event message, wParam k << 8, lParam v.

#include <array>
#include <cstdint>
#include <vector>

namespace quillon::fuzz {

inline constexpr std::size_t kReplySize = 8;
inline constexpr std::uint8_t kEventInputReport = 0;
inline constexpr std::uint8_t kEventPresence = 1;
inline constexpr std::uint8_t kEventMessage = 2;

struct DeviceScript {
    std::array<std::uint8_t, kReplySize> register3{};
    std::array<std::uint8_t, kReplySize> version{};
    std::vector<std::array<std::uint8_t, 3>> events;

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> out(register3.begin(), register3.end());
        out.insert(out.end(), version.begin(), version.end());
        for (const auto& e : events) {
            out.insert(out.end(), e.begin(), e.end());
        }
        return out;
    }
};

}  // namespace quillon::fuzz
