#pragma once
// The real mouse over hidraw: picks the interface that takes the commands,
// owns the report-ID byte, watches for arrival and removal (udev events, or
// periodic enumeration where udev does not run), and turns the mouse's own
// input reports into posted device events.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_library/backend.h"
#include "platform/device_library/hid_transport.h"

namespace quillon::pelmont {

// The report ID in front of every report: the mouse's reports are unnumbered.
inline constexpr std::uint8_t kReportId = 0;

// The interface that takes the commands: the one with a vendor usage page
// (0xFF00 and above; the lowest interface number among several); with none,
// the one with the highest interface number.
std::optional<HidInterface> PickInterface(const std::vector<HidInterface>& interfaces);

struct RealOptions {
    bool watch = true;                       // run the presence watcher while the monitor is open
    std::unique_ptr<HotplugSource> hotplug;  // nullptr: enumerate every pollMillis
    int pollMillis = 1000;
    int readTimeoutMillis = 250;  // how soon the reader notices it should stop
};

class RealBackend final : public Backend {
  public:
    RealBackend(std::unique_ptr<HidEnumerator> hid, RealOptions options);
    ~RealBackend() override;

    void SetIds(std::uint16_t vendorId, std::uint16_t productId) override;
    bool OpenMonitor(const MonitorTarget& target) override;
    bool CloseMonitor() override;
    bool OpenChannel(Channel channel) override;
    bool CloseChannel(Channel channel) override;
    bool SetFeature(const std::uint8_t* command, int length) override;
    bool GetFeature(std::uint8_t* buffer, int length) override;
    bool Write(const std::uint8_t* piece, int length) override;
    int Read(std::uint8_t* buffer, int length) override;
    int Status() override;
    std::string LastError() const override;
    const char* Name() const override { return "real"; }
    void Shutdown() override;

    // One look at the bus (the watcher's step): posts presenceMessage when the
    // mouse came or went, and closes the channels when it went.
    void Rescan();
    // Makes the watcher look now.
    void Kick();

  private:
    std::optional<HidInterface> Find(std::uint16_t vendorId, std::uint16_t productId);
    void SetError(const std::string& text);
    void StartReaderLocked();
    void StopReaderLocked();
    void CloseDeviceLocked();
    void StopWatcher();
    void WatchLoop();
    void ReadLoop(HidTransport* transport, MonitorTarget target);

    const std::unique_ptr<HidEnumerator> hid_;
    const bool watch_;
    std::unique_ptr<HotplugSource> hotplug_;
    const int pollMillis_;
    const int readTimeoutMillis_;

    mutable std::mutex mutex_;
    std::uint16_t vendorId_ = kDefaultVendorId;
    std::uint16_t productId_ = kDefaultProductId;
    MonitorTarget target_;
    bool monitorOpen_ = false;
    bool present_ = false;
    bool featureOpen_ = false;
    bool reportOpen_ = false;
    std::unique_ptr<HidTransport> device_;
    std::string devicePath_;
    std::string lastError_;

    // The reader: its own handle on the interface, so it never shares one
    // with the transfers.
    std::unique_ptr<HidTransport> readerDevice_;
    std::thread reader_;
    std::atomic<bool> readerStop_{false};
    std::atomic<bool> deviceLost_{false};  // the reader's handle failed

    std::thread watcher_;
    int wakeFd_ = -1;
    std::atomic<bool> watcherStop_{false};
};

}  // namespace quillon::pelmont
