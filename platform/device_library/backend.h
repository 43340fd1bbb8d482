#pragma once
// What the library's exports drive: the real mouse over hidraw or the
// simulated one. Calls arrive already serialised by the transfer gate, except
// the presence and status calls, which a backend guards itself.

#include <cstdint>
#include <string>

#include "platform/system/messages.h"

namespace quillon::pelmont {

inline constexpr std::uint16_t kDefaultVendorId = 0x04D9;
inline constexpr std::uint16_t kDefaultProductId = 0xA09F;

inline constexpr int kCommandLength = 8;
inline constexpr int kPieceLength = 32;

enum class Channel { kFeature, kReport };

// Something the mouse changed by itself: the kind (posted as wParam) and the
// value (lParam).
inline constexpr std::uint16_t kEventDpiStage = 0x0700;
inline constexpr std::uint16_t kEventReportRate = 0x0500;
inline constexpr std::uint16_t kEventButtonSet = 0x0800;
struct MouseEvent {
    std::uint16_t kind = 0;
    std::uint8_t value = 0;
};
inline constexpr int kInputReportLength = 2;

// The mouse's vendor input report: byte 0 the kind's high byte, byte 1 the
// value. Anything else is not an event.
inline bool DecodeInputReport(const std::uint8_t* report, int length, MouseEvent& event) {
    if (length < kInputReportLength) {
        return false;
    }
    const std::uint16_t kind = static_cast<std::uint16_t>(report[0] << 8);
    if (kind != kEventDpiStage && kind != kEventReportRate && kind != kEventButtonSet) {
        return false;
    }
    event = {kind, report[1]};
    return true;
}

// Where the library posts what the mouse does by itself.
struct MonitorTarget {
    sys::WindowHandle window = 0;
    std::uint32_t eventMessage = 0;
    std::uint32_t presenceMessage = 0;
};

class SimBackend;

class Backend {
  public:
    virtual ~Backend() = default;

    virtual void SetIds(std::uint16_t vendorId, std::uint16_t productId) = 0;
    virtual bool OpenMonitor(const MonitorTarget& target) = 0;
    virtual bool CloseMonitor() = 0;
    // True when the channel is open afterwards (the mouse is present and usable).
    virtual bool OpenChannel(Channel channel) = 0;
    virtual bool CloseChannel(Channel channel) = 0;

    virtual bool SetFeature(const std::uint8_t* command, int length) = 0;
    // Fills `buffer` (pre-filled with the reply prototype) with the reply.
    virtual bool GetFeature(std::uint8_t* buffer, int length) = 0;
    virtual bool Write(const std::uint8_t* piece, int length) = 0;
    // One pending input report, without waiting; its length, 0 when none.
    virtual int Read(std::uint8_t* buffer, int length) = 0;

    virtual int Status() = 0;  // a PelmontStatus value
    virtual std::string LastError() const = 0;
    virtual const char* Name() const = 0;
    virtual SimBackend* AsSim() { return nullptr; }
    // Stops the backend's threads and writes what it keeps, leaving the object
    // usable: calls still under way finish, later ones find the mouse closed.
    virtual void Shutdown() {}
};

// The eight bytes of a command add up to 0xFF.
inline std::uint8_t Checksum(const std::uint8_t* bytes7) {
    unsigned sum = 0;
    for (int i = 0; i < 7; ++i) {
        sum += bytes7[i];
    }
    return static_cast<std::uint8_t>(0xFF - (sum & 0xFF));
}

}  // namespace quillon::pelmont
