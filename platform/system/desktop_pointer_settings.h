#pragma once
// The desktop's own pointer, wheel and double-click settings: backends of
// PointerSettings for GNOME-family desktops (GSettings), KDE Plasma (its input
// settings files and reload signals) and plain X11 (x11_pointer_settings.h),
// and a factory that picks one from the environment it is given.
//
// The program hands over Windows-style values; each backend maps them to its
// desktop's units (below). What a desktop cannot take is reported through the
// backend's report function and skipped, never pretended; so is a settings
// tool that fails. Backends run their tools synchronously on the calling
// thread (the apply worker).
//
// Mapping, shared by every backend:
// - Pointer speed 1..20 (10 = the system's normal speed) becomes the libinput
//   speed -1..1 used by GNOME, Plasma and the X11 libinput driver:
//   (speed - 10) / 10, so 1 -> -0.9, 10 -> 0, 20 -> 1; speeds outside 1..20
//   are taken as the nearest end.
// - Acceleration {threshold 1, threshold 2, level}: on when the level is not 0
//   (Windows ignores the thresholds at level 0), which selects the adaptive
//   libinput profile; off selects the flat profile (a constant factor from
//   the speed), the equivalent of "enhance pointer precision" off.
// - Double-click time in ms: 0 means the Windows default of 500 ms; more than
//   5000 ms is taken as 5000 ms (the Windows maximum).
// - Wheel lines per notch: where the desktop has a lines setting; "one page
//   per notch" (kWheelScrollPage) has no desktop equivalent and is skipped.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/command_runner.h"
#include "platform/system/pointer_settings.h"

namespace quillon::sys {

// Where a backend says what it skipped or what failed, one line at a time.
using PointerReport = std::function<void(const std::string& line)>;
// Sends a report line to the debug output ("pointer settings: ...").
void ReportToDebugOutput(const std::string& line);

double LibinputSpeed(int speed);
bool AccelerationOn(const std::array<int, 3>& parameters);
std::uint32_t DoubleClickMilliseconds(std::uint32_t milliseconds);

// GNOME, Unity, Budgie, Pantheon: org.gnome.desktop.peripherals.mouse through
// `gsettings set` (keys speed, accel-profile 'flat'/'adaptive', double-click).
// GNOME has no lines-per-notch setting: wheel lines are reported and skipped.
class GnomePointerSettings final : public PointerSettings {
  public:
    // `runner` must outlive this object; `gsettings` is the tool's path.
    GnomePointerSettings(CommandRunner& runner, std::filesystem::path gsettings,
                         PointerReport report);
    // Everything but the wheel.
    PointerCapabilities Capabilities() const override { return {true, true, true, false, false}; }
    void SetDoubleClickTime(std::uint32_t milliseconds) override;
    void SetMouseAcceleration(const std::array<int, 3>& parameters) override;
    void SetMouseSpeed(int speed) override;
    void SetWheelScrollLines(std::uint32_t lines) override;

  private:
    void Set(const char* key, const std::string& value);
    CommandRunner& runner_;
    const std::filesystem::path gsettings_;
    const PointerReport report_;
};

// KDE Plasma 5.27 (and 6), through kwriteconfig5/6:
// - Wayland: kcminputrc [Libinput][Defaults][Pointer] PointerAcceleration
//   (-1..1, three decimals) and PointerAccelerationProfile (1 flat, 2
//   adaptive), which KWin applies to every mouse on the KGlobalSettings
//   "mouse settings changed" signal. Settings saved for one device in System
//   Settings take precedence over these defaults.
// - X11: kcminputrc [Mouse] XLbInptPointerAcceleration and
//   XLbInptAccelProfileFlat, applied to the X devices by "kcminit kcm_mouse".
// - Both: kdeglobals [KDE] DoubleClickInterval and WheelScrollLines, which
//   applications reread on the same signal.
// A missing signalling tool is reported: the value then takes effect at the
// next login.
class KdePointerSettings final : public PointerSettings {
  public:
    struct Tools {
        std::filesystem::path kwriteconfig;  // required
        std::filesystem::path dbusSend;      // the reload signal
        std::filesystem::path kcminit;       // X11 sessions: reapplies the mouse settings
    };
    enum class Session { X11, Wayland };

    // `runner` must outlive this object.
    KdePointerSettings(CommandRunner& runner, Tools tools, Session session, PointerReport report);
    // Everything but one page per wheel notch.
    PointerCapabilities Capabilities() const override { return {true, true, true, true, false}; }
    void SetDoubleClickTime(std::uint32_t milliseconds) override;
    void SetMouseAcceleration(const std::array<int, 3>& parameters) override;
    void SetMouseSpeed(int speed) override;
    void SetWheelScrollLines(std::uint32_t lines) override;

  private:
    bool Write(const std::vector<std::string>& fileAndGroups, const char* key,
               const std::string& value);
    void WritePointer(const char* waylandKey, const char* x11Key, const std::string& waylandValue,
                      const std::string& x11Value);
    void SignalMouseSettingsChanged();
    bool Run(const std::vector<std::string>& argv);
    CommandRunner& runner_;
    const Tools tools_;
    const Session session_;
    const PointerReport report_;
};

// The environment values the choice depends on, passed explicitly.
struct DesktopEnvironment {
    std::string currentDesktop;     // XDG_CURRENT_DESKTOP, e.g. "ubuntu:GNOME", "KDE"
    std::string sessionType;        // XDG_SESSION_TYPE: "x11", "wayland", ...
    std::string display;            // DISPLAY
    std::string waylandDisplay;     // WAYLAND_DISPLAY
    std::string kdeSessionVersion;  // KDE_SESSION_VERSION
    std::string path;               // PATH, to find the settings tools
};
// Picks the values above out of "NAME=value" entries (see EnvironmentEntries).
DesktopEnvironment DesktopEnvironmentFrom(const std::vector<std::string>& entries);

enum class PointerBackend { Recording, Gnome, Kde, X11 };

struct DesktopPointerSettings {
    PointerBackend backend = PointerBackend::Recording;
    std::unique_ptr<PointerSettings> settings;
};

// GNOME family when XDG_CURRENT_DESKTOP names GNOME, Unity, Budgie or Pantheon
// and gsettings is on PATH; Plasma when it names KDE and kwriteconfig6 (for
// KDE_SESSION_VERSION 6) or kwriteconfig5 is on PATH; otherwise plain X11 when
// DISPLAY is set and the session is not Wayland; otherwise the recording
// backend. The choice and anything missing are reported. `runner` must outlive
// the result.
DesktopPointerSettings MakeDesktopPointerSettings(const DesktopEnvironment& environment,
                                                  CommandRunner& runner, PointerReport report);

}  // namespace quillon::sys
