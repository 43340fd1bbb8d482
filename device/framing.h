#pragma once
// Framing of every exchange with the mouse: 8-byte commands (SetFeature /
// GetFeature) whose last byte makes all eight add up to 0xFF, announced
// payloads cut into zero-padded 32-byte pieces (WriteUSB), read-backs, and the
// fixed waits that follow each transfer.

#include <array>
#include <cstdint>
#include <span>

#include "device/device_library.h"
#include "platform/system/clock.h"

namespace quillon {

using Command = std::array<std::uint8_t, 8>;
using Piece = std::array<std::uint8_t, 32>;

inline constexpr std::size_t kCommandSize = 8;
inline constexpr std::size_t kPieceSize = 32;

// Waits after transfers, in milliseconds.
namespace waits {
inline constexpr sys::Millis kSettingsCommand = 20;  // 0x01 0x02 0x03 0x0B 0x0C 0x0D, if sent
inline constexpr sys::Millis kLiftOff = 20;          // 0x04, always (also when not sent)
inline constexpr sys::Millis kRangeFlags = 20;       // 0x07, always (also when not sent)
inline constexpr sys::Millis kVersionRequest = 30;   // always
inline constexpr sys::Millis kVersionReply = 30;     // after a reply only
inline constexpr sys::Millis kArrival = 500;         // before opening an arrived mouse
}  // namespace waits

// Waits of one announced payload: after the header, after each piece.
struct BlockWaits {
    sys::Millis header;
    sys::Millis piece;
    bool pieceOnlyIfSent;  // the piece wait happens only when WriteUSB succeeded
};
inline constexpr BlockWaits kColorTableWaits{20, 20, false};   // 0x10 tables 0 and 1
inline constexpr BlockWaits kDpiWaits{20, 10, true};           // 0x11
inline constexpr BlockWaits kUploadPageWaits{10, 10, false};   // 0x12, 0x13
inline constexpr BlockWaits kRecoilColorWaits{10, 10, false};  // 0x10 table 3

// 0xFF minus the sum of bytes 0 to 6, modulo 256.
std::uint8_t Checksum(const Command& command);
// Recomputes byte 7.
void Seal(Command& command);
// A zero-filled command with the given bytes and its checksum.
Command BuildCommand(std::uint8_t code, std::uint8_t b1 = 0, std::uint8_t b2 = 0,
                     std::uint8_t b3 = 0, std::uint8_t b4 = 0, std::uint8_t b5 = 0,
                     std::uint8_t b6 = 0);

// SetFeature(command, 8); the library's result (0 = not sent).
int SendCommand(DeviceContext& device, const Command& command);
// SendCommand, then `waitIfSent` when it was sent.
int SendCommandAndWait(DeviceContext& device, const Command& command, sys::Millis waitIfSent);
// Sends the header (byte 2 = payload length), then the payload in zero-padded
// 32-byte pieces, with the given waits; the header and its pieces go out
// together, never interleaved with another thread's transfer. Returns the
// result of the last WriteUSB (0 when there was no piece).
int SendBlock(DeviceContext& device, const Command& header, std::span<const std::uint8_t> payload,
              const BlockWaits& waits);
// Sends `request`, waits `waitAfterRequest` (whatever the result), then calls
// GetFeature with a buffer holding `prototype`. Returns the reply, or the
// prototype when GetFeature failed; its result goes to `result` if given.
Command ReadBack(DeviceContext& device, const Command& request, const Command& prototype,
                 int* result = nullptr, sys::Millis waitAfterRequest = 0);

// Waits on the program's clock.
void Wait(sys::Millis ms);

}  // namespace quillon
