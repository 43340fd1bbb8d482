#pragma once
// The layer below the real backend: finding the mouse's HID interfaces,
// opening one, moving reports, and hearing about hot-plug. hidapi and libudev
// implement it for the real mouse; tests put a fake in its place.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon::pelmont {

struct HidInterface {
    std::string path;  // /dev/hidrawN
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t usagePage = 0;  // 0: not reported
    std::uint16_t usage = 0;
    int interfaceNumber = -1;
};

enum class OpenError { kNone, kNotFound, kPermissionDenied, kOther };

// One open interface. Feature and output reports carry their report ID in
// byte 0 (as hidapi and hidraw take them); results are byte counts including
// it, -1 on failure.
class HidTransport {
  public:
    virtual ~HidTransport() = default;
    virtual int SendFeatureReport(const std::uint8_t* data, std::size_t length) = 0;
    virtual int GetFeatureReport(std::uint8_t* data, std::size_t length) = 0;
    virtual int Write(const std::uint8_t* data, std::size_t length) = 0;
    // Waits up to timeoutMs (0: not at all) for an input report as the mouse
    // sends it; its length, 0 when none came, -1 when the interface is gone.
    virtual int Read(std::uint8_t* data, std::size_t length, int timeoutMs) = 0;
    // Makes a Read waiting on another thread return soon.
    virtual void CancelRead() {}
};

class HidEnumerator {
  public:
    virtual ~HidEnumerator() = default;
    virtual std::vector<HidInterface> Enumerate(std::uint16_t vendorId,
                                                std::uint16_t productId) = 0;
    // nullptr on failure, with `error` and `message` saying why.
    virtual std::unique_ptr<HidTransport> Open(const std::string& path, OpenError& error,
                                               std::string& message) = 0;
};

// Tells the watcher that devices came or went.
class HotplugSource {
  public:
    virtual ~HotplugSource() = default;
    // Readable when something changed.
    virtual int Fd() const = 0;
    // Takes the pending notifications.
    virtual void Drain() = 0;
};

std::unique_ptr<HidEnumerator> MakeHidapiEnumerator();
// A libudev monitor of the hidraw subsystem; nullptr where udev does not run
// (then the watcher enumerates periodically).
std::unique_ptr<HotplugSource> MakeUdevHotplugSource();

}  // namespace quillon::pelmont
