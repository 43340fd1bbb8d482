#pragma once
// The simulated mouse as a backend: the firmware model behind plug state,
// open channels and injected failures, posting its button presses and
// plugging like the real library, and keeping its settings in a state file
// as the mouse keeps them in flash.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/device_library/backend.h"
#include "platform/device_library/sim_firmware.h"

namespace quillon::pelmont {

class SimControlServer;

struct SimOptions {
    std::filesystem::path statePath;  // empty: settings live in memory only
    // Plugged in or not at start; nullopt: as the state file left it
    // (plugged in when there is none).
    std::optional<bool> plugged;
    // Serve requests of other processes on the state file while the device
    // monitor is open (sim_control.h).
    bool serve = false;
    // A firmware version to flash at start (PELMONT_SIM_VERSION).
    int versionHigh = -1;
    int versionLow = -1;
    // How long the settings must stay unchanged before they are written: one
    // apply is a burst of commands a few tens of milliseconds apart.
    int flushQuietMillis = 100;
};

// Reads PELMONT_SIM_STATE, XDG_STATE_HOME, HOME, PELMONT_SIM_PRESENT and
// PELMONT_SIM_VERSION; serves other processes.
SimOptions SimOptionsFromEnvironment();

class SimBackend final : public Backend {
  public:
    explicit SimBackend(SimOptions options);
    ~SimBackend() override;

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
    const char* Name() const override { return "sim"; }
    SimBackend* AsSim() override { return this; }
    void Shutdown() override;

    PelmontSimState State() const;
    bool PressDpi();
    bool PressRate();
    bool PressMode();
    bool Unplug();
    bool Plug();
    void FailTransfer(int n);
    void SetVersion(std::uint8_t high, std::uint8_t low);
    void Reset();
    void Reload();
    bool Flush();
    // Runs after every Reset (the library clears its call log).
    void SetResetHook(std::function<void()> hook) { resetHook_ = std::move(hook); }
    // True while this mouse serves other processes' requests.
    bool Serving() const;

  private:
    enum class Kind { kSet, kGet, kWrite };

    template <typename Apply>
    bool Transfer(Kind kind, Apply&& apply);
    bool Press(MouseEvent (SimFirmware::*press)());
    void Post(std::uint32_t MonitorTarget::*message, std::uintptr_t wParam, std::intptr_t lParam);
    // Reads the state file; `takePlug`: also whether the mouse is plugged in
    // (at start only: later it is the simulation's own state).
    void LoadLocked(bool takePlug);
    // Another process may have changed the state file before this one began
    // to serve it: read it again unless changes of ours wait to be written.
    void ReloadIfClean();
    void StopServing();
    void MarkDirtyLocked();
    void FlushLoop();

    const std::filesystem::path statePath_;
    const std::chrono::milliseconds flushQuiet_;
    const bool serve_;
    std::function<void()> resetHook_;
    mutable std::mutex serverMutex_;  // never taken with mutex_ or fileMutex_ held
    std::unique_ptr<SimControlServer> server_;
    mutable std::mutex mutex_;
    SimFirmware firmware_;
    MonitorTarget target_;
    int failCountdown_ = 0;
    std::deque<MouseEvent> inputReports_;
    std::string lastError_;

    // Flash writing: a change marks the settings dirty; a writer thread
    // stores them once changes pause, so a burst of commands costs one write.
    std::mutex fileMutex_;  // one writer of the state file at a time
    std::condition_variable flushCv_;
    std::thread flusher_;
    bool dirty_ = false;
    std::uint64_t changes_ = 0;
    std::uint64_t failedChanges_ = ~std::uint64_t{0};  // changes_ when a write failed
    bool stopping_ = false;
    bool flusherIdle_ = false;  // waiting for a change, not for quiet
};

}  // namespace quillon::pelmont
