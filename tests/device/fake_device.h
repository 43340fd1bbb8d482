#pragma once
// A mouse behind the device library's entry points, for unit tests: answers
// the register-3 and version reads, fails chosen transfers, and records every
// transfer and wait (through the traffic trace) as lines in one list.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "device/device_library.h"
#include "device/traffic_trace.h"
#include "platform/system/clock.h"

namespace quillon::testing {

class FakeDevice {
  public:
    FakeDevice()
        : clock_(0), tracingClock_(clock_, [this](const std::string& l) { lines.push_back(l); }) {
        DeviceLibrary raw;
        raw.Set_VIDPID = [this](std::uint32_t v, std::uint32_t p) {
            calls.push_back("Set_VIDPID " + std::to_string(v) + " " + std::to_string(p));
            return 1;
        };
        raw.Open_DevMonitor = [this](sys::WindowHandle, std::uint32_t e, std::uint32_t p) {
            calls.push_back("Open_DevMonitor " + std::to_string(e) + " " + std::to_string(p));
            return 1;
        };
        raw.Close_DevMonitor = [this] { return Call("Close_DevMonitor"); };
        raw.Open_FeatureDevice = [this] { return Call("Open_FeatureDevice"); };
        raw.Close_FeatureDevice = [this] { return Call("Close_FeatureDevice"); };
        raw.Open_ReportDevice = [this] {
            calls.push_back("Open_ReportDevice");
            return present ? 1 : 0;
        };
        raw.Close_ReportDevice = [this] { return Call("Close_ReportDevice"); };
        raw.SetFeature = [this](unsigned char*, int length) { return Transfer(length == 8); };
        raw.GetFeature = [this](unsigned char* buffer, int length) {
            const int result = Transfer(length == 8);
            if (result == 0) {
                return 0;
            }
            if (buffer[0] == 0x8B) {
                unsigned sum = buffer[0];
                for (int i = 1; i < 7; ++i) {
                    buffer[i] = register3[i];
                    sum += buffer[i];
                }
                if (sealReplies) {
                    buffer[7] = static_cast<std::uint8_t>(0xFF - sum);
                }
            } else if (buffer[0] == 0x80) {
                buffer[1] = versionHigh;
                buffer[2] = versionLow;
            }
            return result;
        };
        raw.WriteUSB = [this](unsigned char*, int length) { return Transfer(length == 32); };
        raw.ReadUSB = [](unsigned char*, int) { return 0; };
        context.library =
            TraceDeviceLibrary(raw, [this](const std::string& l) { lines.push_back(l); });
        context.deviceState = kDeviceOpen;
    }

    // Installs the tracing virtual clock for the scope of the returned object.
    sys::ScopedClock UseClock() { return sys::ScopedClock(tracingClock_); }
    sys::VirtualClock& Clock() { return clock_; }

    DeviceContext context;
    std::vector<std::string> lines;  // set/get/write/wait, in order
    std::vector<std::string> calls;  // the other entry points
    bool present = true;
    std::set<int> failing;  // 1-based numbers of SetFeature/GetFeature/WriteUSB calls that fail
    bool failAll = false;
    std::uint8_t register3[7] = {0, 0x11, 0x22, 0x0F, 0x33, 0x44, 0x55};
    bool sealReplies = false;  // the register reply carries its own checksum
    std::uint8_t versionHigh = 1;
    std::uint8_t versionLow = 5;
    int transfers = 0;

  private:
    int Call(const char* name) {
        calls.push_back(name);
        return 1;
    }
    int Transfer(bool rightLength) {
        ++transfers;
        return rightLength && !failAll && failing.count(transfers) == 0 ? 1 : 0;
    }

    sys::VirtualClock clock_;
    TracingClock tracingClock_;
};

// An 8-byte command from its first bytes (hex, spaces allowed), padded with
// zeros, with the checksum that makes all eight add up to 0xFF.
inline std::string Cmd(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (char c : hex) {
        if (c != ' ') {
            digits.push_back(c);
        }
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    bytes.resize(7, 0);
    unsigned sum = 0;
    for (std::uint8_t b : bytes) {
        sum += b;
    }
    bytes.push_back(static_cast<std::uint8_t>((0xFF - sum) & 0xFF));
    return HexBytes(bytes);
}

// A 32-byte piece from its first bytes, zero-padded.
inline std::string PieceHex(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> piece(bytes);
    piece.resize(32, 0);
    return HexBytes(piece);
}

}  // namespace quillon::testing
