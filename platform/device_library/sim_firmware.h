#pragma once
// The simulated mouse's firmware: checks and applies commands and pieces,
// answers read requests, works its own buttons, and turns its settings into
// the bytes of its flash memory and back.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/device_library/backend.h"
#include "platform/device_library/pelmont.h"

namespace quillon::pelmont {

// The factory version, answered to 0x80 until told otherwise.
inline constexpr std::uint8_t kSimVersionHigh = 1;
inline constexpr std::uint8_t kSimVersionLow = 0;

class SimFirmware {
  public:
    SimFirmware() { FactoryReset(); }

    // Factory settings; the run-time fields are left alone.
    void FactoryReset();

    // A command (SetFeature): false, and nothing applied, when it is malformed.
    bool Command(const std::uint8_t* bytes, int length);
    // A reply (GetFeature): needs the read request before it and the
    // matching prototype in byte 0.
    bool Reply(std::uint8_t* buffer, int length);
    // A piece of the announced block (WriteUSB).
    bool Piece(const std::uint8_t* bytes, int length);

    MouseEvent PressDpi();
    MouseEvent PressRate();
    MouseEvent PressMode();

    // Bytes of a state file image (the largest kind it reads).
    static const std::size_t kImageSize;

    // The settings and whether the mouse is plugged in, as the state file
    // stores them, and back. Load also reads the older image without the
    // plug (leaving it as it is); it refuses anything else and keeps the
    // settings then.
    std::vector<std::uint8_t> SaveSettings() const;
    bool LoadSettings(const std::vector<std::uint8_t>& image);

    const PelmontSimState& state() const { return state_; }
    PelmontSimState& state() { return state_; }

  private:
    struct Block {
        std::uint8_t* target = nullptr;  // where the payload goes when complete
        int length = 0;
        int received = 0;
        std::uint8_t code = 0;
        std::uint8_t parameter = 0;  // byte 1 of the header
        std::uint8_t data[128] = {};
    };

    bool Header(const std::uint8_t* bytes);

    PelmontSimState state_{};
    std::optional<Block> block_;
    std::uint8_t pendingReply_ = 0;  // 0: no read request seen
};

}  // namespace quillon::pelmont
