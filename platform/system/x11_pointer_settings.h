#pragma once
// Pointer settings of a plain X11 session (no settings daemon of a desktop we
// know): the X server's core pointer acceleration for devices the server
// accelerates itself, and the libinput driver's device properties ("libinput
// Accel Speed", "libinput Accel Profile Enabled") for mice it drives, which
// ignore the core acceleration. Touchpads are left alone, as the desktops'
// mouse settings do.
//
// - Acceleration: on restores the server's default core acceleration and
//   selects the adaptive libinput profile; off sets the core factor to 1 and
//   selects the flat profile.
// - Speed: the libinput speed (see desktop_pointer_settings.h); the core
//   pointer has no speed apart from acceleration, so without a libinput mouse
//   the speed is reported and skipped.
// - Double-click time and wheel lines: X11 has no server-wide setting for
//   them; reported and skipped.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/desktop_pointer_settings.h"

namespace quillon::sys {

struct X11Pointer {
    int id = 0;
    std::string name;
    bool libinputSpeed = false;    // has "libinput Accel Speed"
    bool libinputProfile = false;  // has "libinput Accel Profile Enabled"
    bool touchpad = false;         // has "libinput Tapping Enabled"
};

// What the backend needs from the X server. Each call returns false, with
// `error` saying why, when the server cannot be reached or refuses.
class X11PointerServer {
  public:
    virtual ~X11PointerServer() = default;
    // The enabled physical pointers (XInput 2 slave pointers).
    virtual bool ListPointers(std::vector<X11Pointer>& pointers, std::string& error) = 0;
    // On: the server's default acceleration and threshold; off: factor 1.
    virtual bool SetCoreAcceleration(bool on, std::string& error) = 0;
    virtual bool SetLibinputSpeed(int device, float speed, std::string& error) = 0;
    virtual bool SetLibinputFlatProfile(int device, bool flat, std::string& error) = 0;
};

// The real server over XCB and its XInput extension (no process-wide Xlib
// error handler is touched). Connects on first use and again after the
// connection broke. Thread-safe.
class XcbPointerServer final : public X11PointerServer {
  public:
    // `display`: the DISPLAY value; empty never connects.
    explicit XcbPointerServer(std::string display);
    ~XcbPointerServer() override;
    XcbPointerServer(const XcbPointerServer&) = delete;
    XcbPointerServer& operator=(const XcbPointerServer&) = delete;

    bool ListPointers(std::vector<X11Pointer>& pointers, std::string& error) override;
    bool SetCoreAcceleration(bool on, std::string& error) override;
    bool SetLibinputSpeed(int device, float speed, std::string& error) override;
    bool SetLibinputFlatProfile(int device, bool flat, std::string& error) override;

  private:
    struct Connection;
    bool Connect(std::string& error);
    const std::string display_;
    std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
};

class X11PointerSettings final : public PointerSettings {
  public:
    X11PointerSettings(std::unique_ptr<X11PointerServer> server, PointerReport report);
    // Acceleration and speed (the speed where a libinput mouse is plugged in).
    PointerCapabilities Capabilities() const override { return {false, true, true, false, false}; }
    void SetDoubleClickTime(std::uint32_t milliseconds) override;
    void SetMouseAcceleration(const std::array<int, 3>& parameters) override;
    void SetMouseSpeed(int speed) override;
    void SetWheelScrollLines(std::uint32_t lines) override;

  private:
    // The libinput mice (no touchpads); empty, reported, when the server is unreachable.
    std::vector<X11Pointer> Mice(bool& reachable);
    const std::unique_ptr<X11PointerServer> server_;
    const PointerReport report_;
};

}  // namespace quillon::sys
