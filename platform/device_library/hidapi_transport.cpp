/*
 * Lists and opens the mouse's HID interfaces through hidapi and moves reports over an opened one.
 * HidapiEnumerator counts its live instances so that the first constructed calls hid_init and the
 * last destroyed calls hid_exit. Open wraps each hid_device in a HidapiTransport, which closes it
 * when destroyed. Enumerating, opening and the init count all run under one process-wide mutex.
 */
#include <hidapi.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/device_library/hid_transport.h"

namespace quillon::pelmont {
namespace {

// hidapi keeps process-wide state (its init flag, the global error text):
// enumerating and opening go one at a time.
std::mutex& HidapiMutex() {
    // A function-local static is built on first use, so it exists before any enumerator locks it.
    static std::mutex mutex;
    return mutex;
}

// Keeps ASCII characters and turns every other one into '?', so L"é" gives "?". A null pointer
// gives "".
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    }
    return out;
}

class HidapiTransport final : public HidTransport {
  public:
    // Owns `device`: the destructor calls hid_close on it.
    explicit HidapiTransport(hid_device* device) : device_(device) {}
    ~HidapiTransport() override { hid_close(device_); }

    int SendFeatureReport(const std::uint8_t* data, std::size_t length) override {
        return hid_send_feature_report(device_, data, length);
    }
    int GetFeatureReport(std::uint8_t* data, std::size_t length) override {
        return hid_get_feature_report(device_, data, length);
    }
    int Write(const std::uint8_t* data, std::size_t length) override {
        return hid_write(device_, data, length);
    }
    int Read(std::uint8_t* data, std::size_t length, int timeoutMs) override {
        // The reader polls with a short timeout, so CancelRead needs no signal.
        return hid_read_timeout(device_, data, length, timeoutMs);
    }

  private:
    hid_device* device_;
};

class HidapiEnumerator final : public HidEnumerator {
  public:
    HidapiEnumerator() {
        std::lock_guard lock(HidapiMutex());
        // With two enumerators, only the first calls hid_init, and hid_exit runs only once both
        // are destroyed.
        if (users_++ == 0) {
            hid_init();
        }
    }
    ~HidapiEnumerator() override {
        std::lock_guard lock(HidapiMutex());
        if (--users_ == 0) {
            hid_exit();
        }
    }

    std::vector<HidInterface> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
        std::lock_guard lock(HidapiMutex());
        std::vector<HidInterface> out;
        hid_device_info* list = hid_enumerate(vendorId, productId);
        for (const hid_device_info* d = list; d != nullptr; d = d->next) {
            HidInterface info;
            // A null path is stored as "".
            info.path = d->path != nullptr ? d->path : "";
            info.vendorId = d->vendor_id;
            info.productId = d->product_id;
            info.usagePage = d->usage_page;
            info.usage = d->usage;
            info.interfaceNumber = d->interface_number;
            out.push_back(std::move(info));
        }
        // The results are copied into strings before the list is freed, so `out` holds no hidapi
        // memory.
        hid_free_enumeration(list);
        return out;
    }

    std::unique_ptr<HidTransport> Open(const std::string& path, OpenError& error,
                                       std::string& message) override {
        std::lock_guard lock(HidapiMutex());
        if (hid_device* device = hid_open_path(path.c_str())) {
            error = OpenError::kNone;
            return std::make_unique<HidapiTransport>(device);
        }
        // hidapi does not keep errno; ask the node itself why.
        const std::string why = Narrow(hid_error(nullptr));
        // EACCES or EPERM mean permission denied and ENOENT means not found. If the node is
        // readable and writable, the result is kOther with hidapi's text, or a fixed text when
        // hidapi gave none.
        if (access(path.c_str(), R_OK | W_OK) != 0) {
            const int e = errno;
            error = e == EACCES || e == EPERM ? OpenError::kPermissionDenied
                    : e == ENOENT             ? OpenError::kNotFound
                                              : OpenError::kOther;
            message = std::strerror(e);
        } else {
            error = OpenError::kOther;
            message = why.empty() ? "hid_open_path failed" : why;
        }
        return nullptr;
    }

  private:
    // One counter shared by every instance.
    static inline int users_ = 0;  // guarded by HidapiMutex()
};

}  // namespace

std::unique_ptr<HidEnumerator> MakeHidapiEnumerator() {
    return std::make_unique<HidapiEnumerator>();
}

}  // namespace quillon::pelmont
