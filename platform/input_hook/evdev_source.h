#pragma once
// Keys and buttons read straight from the input devices (/dev/input/event*)
// that the user may read, as under Wayland with membership of the `input`
// group. Only keyboards, mice and other devices with a key or button the
// hook reports are kept open; devices that appear later (or become readable
// once udev has set their permissions) are picked up while capturing.

#include <linux/input.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/input_hook/source.h"

struct libevdev;

namespace quillon::tovrin {

// One open input device.
class EvdevDevice {
  public:
    virtual ~EvdevDevice() = default;
    virtual int Fd() const = 0;
    // Hands every pending event to `each` without waiting; false when the
    // device is gone (unplugged) and should be closed.
    virtual bool Read(const std::function<void(const input_event&)>& each) = 0;
};

// Makes a device of an opened event node (taking the descriptor), or nullptr
// (closing it) when the device is of no interest.
using DeviceOpener = std::function<std::unique_ptr<EvdevDevice>(int fd)>;

// Through libevdev: keeps devices that ReportsHookInput.
std::unique_ptr<EvdevDevice> OpenLibevdevDevice(int fd);
// Whether a device described by libevdev has a key or button the hook reports.
bool ReportsHookInput(const libevdev* device);

// `folder`: where the event nodes are (/dev/input).
std::unique_ptr<Source> MakeEvdevSource(std::filesystem::path folder, DeviceOpener opener);

}  // namespace quillon::tovrin
