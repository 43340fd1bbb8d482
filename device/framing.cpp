/*
 * Builds checksummed 8-byte commands and carries them, along with 32-byte payload pieces, through
 * the bound library. It holds the device's transfer lock while doing so and counts every transfer
 * that returns 0 in failedTransfers. SendBlock and ReadBack take the lock around their whole
 * exchange and then call SendCommand, which takes it again, so the lock must stay recursive.
 */
#include "device/framing.h"

#include <algorithm>
#include <mutex>

namespace quillon {

std::uint8_t Checksum(const Command& command) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 7; ++i) {
        // Example: 11 03 08 00 00 00 00 sums to 0x1C, so byte 7 is 0xFF - 0x1C = 0xE3, and all
        // eight bytes add to 0xFF.
        sum = static_cast<std::uint8_t>(sum + command[i]);
    }
    return static_cast<std::uint8_t>(0xFF - sum);
}

void Seal(Command& command) {
    command[7] = Checksum(command);
}

Command BuildCommand(std::uint8_t code, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3,
                     std::uint8_t b4, std::uint8_t b5, std::uint8_t b6) {
    Command command{code, b1, b2, b3, b4, b5, b6, 0};
    Seal(command);
    return command;
}

void Wait(sys::Millis ms) {
    sys::GetClock().Sleep(ms);
}

namespace {

// A transfer's result, noted when it failed.
int Counted(DeviceContext& device, int result) {
    if (result == 0) {
        device.failedTransfers.fetch_add(1);
    }
    return result;
}

}  // namespace

int SendCommand(DeviceContext& device, const Command& command) {
    // The library gets its own copy: it may not write into our command.
    Command buffer = command;
    std::lock_guard lock(device.transferMutex);
    return Counted(device, CallEntry(device.library.SetFeature, buffer.data(),
                                     static_cast<int>(kCommandSize)));
}

int SendCommandAndWait(DeviceContext& device, const Command& command, sys::Millis waitIfSent) {
    const int result = SendCommand(device, command);
    if (result != 0) {
        Wait(waitIfSent);
    }
    return result;
}

int SendBlock(DeviceContext& device, const Command& header, std::span<const std::uint8_t> payload,
              const BlockWaits& waits) {
    std::lock_guard lock(device.transferMutex);
    // The header's own result is ignored here: the pieces go out even if it failed, and only the
    // last WriteUSB result is returned.
    SendCommand(device, header);
    Wait(waits.header);
    int result = 0;
    for (std::size_t offset = 0; offset < payload.size(); offset += kPieceSize) {
        Piece piece{};
        // The last piece is cut short and left zero-padded, so a 40-byte payload goes out as two
        // pieces, the second holding 8 bytes and 24 zeros.
        const std::size_t n = std::min(kPieceSize, payload.size() - offset);
        std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(offset), n, piece.begin());
        result = Counted(
            device, CallEntry(device.library.WriteUSB, piece.data(), static_cast<int>(kPieceSize)));
        if (result != 0 || !waits.pieceOnlyIfSent) {
            Wait(waits.piece);
        }
    }
    return result;
}

Command ReadBack(DeviceContext& device, const Command& request, const Command& prototype,
                 int* result, sys::Millis waitAfterRequest) {
    std::lock_guard lock(device.transferMutex);
    SendCommand(device, request);
    if (waitAfterRequest > 0) {
        Wait(waitAfterRequest);
    }
    // GetFeature is handed a buffer that starts out holding the prototype's bytes.
    Command buffer = prototype;
    const int got = Counted(device, CallEntry(device.library.GetFeature, buffer.data(),
                                              static_cast<int>(kCommandSize)));
    if (got == 0) {
        // Whatever a failing library left in the buffer, the prototype stands.
        buffer = prototype;
    }
    if (result != nullptr) {
        *result = got;
    }
    return buffer;
}

}  // namespace quillon
