#include <libudev.h>
#include <unistd.h>

#include "platform/device_library/hid_transport.h"

namespace quillon::pelmont {
namespace {

class UdevHotplug final : public HotplugSource {
  public:
    UdevHotplug(udev* context, udev_monitor* monitor) : udev_(context), monitor_(monitor) {}
    ~UdevHotplug() override {
        udev_monitor_unref(monitor_);
        udev_unref(udev_);
    }

    int Fd() const override { return udev_monitor_get_fd(monitor_); }

    void Drain() override {
        // The monitor's socket does not block: this takes what is queued.
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            udev_device_unref(device);
        }
    }

  private:
    udev* udev_;
    udev_monitor* monitor_;
};

}  // namespace

std::unique_ptr<HotplugSource> MakeUdevHotplugSource() {
    // Without the udev daemon no event ever arrives on the monitor.
    if (access("/run/udev/control", F_OK) != 0) {
        return nullptr;
    }
    udev* context = udev_new();
    if (context == nullptr) {
        return nullptr;
    }
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (monitor == nullptr ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        if (monitor != nullptr) {
            udev_monitor_unref(monitor);
        }
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<UdevHotplug>(context, monitor);
}

}  // namespace quillon::pelmont
