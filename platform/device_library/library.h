#pragma once
// The library behind the C exports: one backend, the transfer gate that
// serialises the calling threads, and a log of the latest transfers.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/device_library/backend.h"
#include "platform/device_library/pelmont.h"
#include "platform/device_library/transfer_gate.h"
#include "platform/system/clock.h"

namespace quillon::pelmont {

class CallLog {
  public:
    void Add(PelmontCallKind kind, const std::uint8_t* bytes, int length, int result);
    int Copy(PelmontCall* out, int max) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::array<PelmontCall, PELMONT_CALL_LOG_SIZE> ring_{};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

class Library {
  public:
    // `gateClock` times the lapse of a block hold (normally the real clock: a
    // stuck caller is a matter of real time, even when the program's waits run
    // on a virtual clock).
    Library(std::unique_ptr<Backend> backend, sys::Clock& gateClock,
            sys::Millis holdTimeout = kDefaultHoldTimeout);

    int SetVidPid(std::uint32_t vendorId, std::uint32_t productId);
    int OpenDevMonitor(std::uintptr_t window, std::uint32_t eventMessage,
                       std::uint32_t presenceMessage);
    int CloseDevMonitor();
    int OpenFeatureDevice();
    int CloseFeatureDevice();
    int OpenReportDevice();
    int CloseReportDevice();
    int SetFeature(unsigned char* buffer, int length);
    int GetFeature(unsigned char* buffer, int length);
    int WriteUsb(unsigned char* buffer, int length);
    int ReadUsb(unsigned char* buffer, int length);

    int Status();
    std::string LastError() const;
    void Shutdown() { backend_->Shutdown(); }

    Backend& backend() { return *backend_; }
    TransferGate& gate() { return gate_; }
    CallLog& log() { return log_; }

  private:
    std::unique_ptr<Backend> backend_;
    TransferGate gate_;
    CallLog log_;
};

// Holds the library object for the exports. A call made while the library is
// being unloaded finds it gone and fails; one still running then (at the end
// of the process the apply worker may be mid-apply) keeps a live object.
class LibraryAnchor {
  public:
    void Set(Library* library) { library_.store(library); }

    // f(library), or `gone` once the library was taken away.
    template <typename R, typename F>
    R Call(R gone, F&& f) {
        active_.fetch_add(1);
        Library* library = library_.load();
        R result = library != nullptr ? f(*library) : gone;
        active_.fetch_sub(1);
        return result;
    }

    // Takes the library away and stops its threads. Returns it for deleting
    // when no call is inside; otherwise nullptr: it is left to those calls.
    Library* Release() {
        Library* library = library_.exchange(nullptr);
        if (library == nullptr) {
            return nullptr;
        }
        library->Shutdown();
        return active_.load() == 0 ? library : nullptr;
    }

  private:
    std::atomic<Library*> library_{nullptr};
    std::atomic<int> active_{0};
};

}  // namespace quillon::pelmont
