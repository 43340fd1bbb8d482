#pragma once
// A record of the device traffic: a decorator around the bound library calls
// and a clock decorator, both writing one line per transfer or wait:
//   set HHHHHHHHHHHHHHHH R    the 8 bytes given to SetFeature, and its result
//   get HHHHHHHHHHHHHHHH R    the 8 bytes after GetFeature, and its result
//   write H...H R             the 32 bytes given to WriteUSB (64 digits), result
//   wait N                    a wait of N ms
// Hex digits are lowercase, results decimal.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>

#include "device/device_library.h"
#include "platform/system/clock.h"

namespace quillon {

using TraceSink = std::function<void(const std::string& line)>;

std::string HexBytes(std::span<const std::uint8_t> bytes);

// `inner` with SetFeature, GetFeature and WriteUSB traced to `sink`; the other
// entry points are passed through. A missing entry point stays missing.
DeviceLibrary TraceDeviceLibrary(const DeviceLibrary& inner, TraceSink sink);

// Passes every call to `inner`; each Sleep is traced first (only those of one
// thread once TraceOnly is called: the libraries share the clock).
class TracingClock final : public sys::Clock {
  public:
    TracingClock(sys::Clock& inner, TraceSink sink) : inner_(inner), sink_(std::move(sink)) {}
    void TraceOnly(std::thread::id thread) { only_ = thread; }
    sys::Millis Now() const override { return inner_.Now(); }
    sys::Micros NowMicros() const override { return inner_.NowMicros(); }
    void Sleep(sys::Millis ms) override;
    bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   sys::Millis deadline, const std::function<bool()>& ready) override {
        return inner_.WaitUntil(cv, lock, deadline, ready);
    }

  private:
    sys::Clock& inner_;
    TraceSink sink_;
    std::atomic<std::thread::id> only_{};
};

}  // namespace quillon
