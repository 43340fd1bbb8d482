/*
 * Maps the program's pointer settings onto the running desktop by running that desktop's settings
 * tools through a CommandRunner. GnomePointerSettings turns each setting into one `gsettings set`
 * call. KdePointerSettings writes Plasma config keys with kwriteconfig and then asks the session
 * to reload them: by a D-Bus signal, or for pointer keys in X11 sessions by rerunning kcminit.
 * MakeDesktopPointerSettings tries GNOME-family desktops, then Plasma, then plain X11, then
 * recording, and moves on whenever a needed tool is not found on PATH. Failed commands and skipped
 * settings go out as lines through the report function.
 */
#include "platform/system/desktop_pointer_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "platform/system/debug_output.h"
#include "platform/system/launch.h"
#include "platform/system/x11_pointer_settings.h"

namespace quillon::sys {
namespace {

constexpr const char* kGnomeMouseSchema = "org.gnome.desktop.peripherals.mouse";
constexpr std::uint32_t kDefaultDoubleClickMs = 500;
constexpr std::uint32_t kMaxDoubleClickMs = 5000;
// KGlobalSettings::SettingsChanged and its category SETTINGS_MOUSE.
constexpr const char* kSettingsChanged = "int32:3";
constexpr const char* kMouseCategory = "int32:0";

// Locale-independent fixed-point text ("-0.90"), as the settings tools parse it.
std::string Fixed(double value, int decimals) {
    char buffer[32];
    // Speeds here lie in -0.9..1, so at two or three decimals the text is at most six characters
    // and fits in the buffer.
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating NUL, so the string is built from the range up to result.ptr.
    return std::string(buffer, result.ptr);
}

// Lowercases byte by byte through unsigned char, so bytes above 127 never reach tolower as
// negative values.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Only for report lines: arguments are joined by single spaces without quoting, e.g. "gsettings
// set org.gnome.desktop.peripherals.mouse speed 0.50".
std::string Join(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& arg : argv) {
        text += (text.empty() ? "" : " ") + arg;
    }
    return text;
}

// Splits a colon-separated XDG_CURRENT_DESKTOP value and compares each entry, lowercased, with
// `names`, which must be given in lower case. "ubuntu:GNOME" yields "ubuntu", then "gnome", and so
// matches {"gnome"}. An empty list matches nothing.
bool NamesDesktop(std::string_view list, std::initializer_list<std::string_view> names) {
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string entry = Lower(list.substr(0, colon));
        // After the last entry the view is emptied, which ends the loop.
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
        if (std::find(names.begin(), names.end(), entry) != names.end()) {
            return true;
        }
    }
    return false;
}

}  // namespace

void ReportToDebugOutput(const std::string& line) {
    // The trailing \r\n ends the debug line, since report lines carry none.
    DebugTrace("pointer settings: %s\r\n", line.c_str());
}

double LibinputSpeed(int speed) {
    // Clamps before scaling: speed 15 gives 0.5, while 0 and 25 give -0.9 and 1.0.
    return (std::clamp(speed, 1, 20) - 10) / 10.0;
}

bool AccelerationOn(const std::array<int, 3>& parameters) {
    // Only the level, parameters[2], decides; both thresholds are ignored.
    return parameters[2] != 0;
}

std::uint32_t DoubleClickMilliseconds(std::uint32_t milliseconds) {
    // For example, 0 gives 500, 400 stays 400, and 8000 gives 5000.
    return milliseconds == 0 ? kDefaultDoubleClickMs : std::min(milliseconds, kMaxDoubleClickMs);
}

// GNOME ---------------------------------------------------------------------

GnomePointerSettings::GnomePointerSettings(CommandRunner& runner, std::filesystem::path gsettings,
                                           PointerReport report)
    : runner_(runner), gsettings_(std::move(gsettings)), report_(std::move(report)) {}

void GnomePointerSettings::Set(const char* key, const std::string& value) {
    // One process per setting. A failure is reported with the whole command line and is not
    // retried.
    const std::vector<std::string> argv{gsettings_.string(), "set", kGnomeMouseSchema, key, value};
    const CommandResult result = runner_.Run(argv);
    if (!result.Succeeded()) {
        report_(Join(argv) + " failed: " + result.message);
    }
}

void GnomePointerSettings::SetDoubleClickTime(std::uint32_t milliseconds) {
    Set("double-click", std::to_string(DoubleClickMilliseconds(milliseconds)));
}

void GnomePointerSettings::SetMouseAcceleration(const std::array<int, 3>& parameters) {
    // The single quotes make the value a GVariant string literal, which is the text form gsettings
    // parses.
    Set("accel-profile", AccelerationOn(parameters) ? "'adaptive'" : "'flat'");
}

void GnomePointerSettings::SetMouseSpeed(int speed) {
    // Two decimals, so speed 1 is written as "-0.90".
    Set("speed", Fixed(LibinputSpeed(speed), 2));
}

void GnomePointerSettings::SetWheelScrollLines(std::uint32_t lines) {
    // Only reports; no command runs, so a page per notch and a line count are skipped alike.
    report_("wheel " +
            (lines == kWheelScrollPage ? std::string("one page") : std::to_string(lines)) +
            " per notch: GNOME has no such setting; skipped");
}

// KDE Plasma ----------------------------------------------------------------

KdePointerSettings::KdePointerSettings(CommandRunner& runner, Tools tools, Session session,
                                       PointerReport report)
    : runner_(runner), tools_(std::move(tools)), session_(session), report_(std::move(report)) {}

// Shared by every Plasma command. The bool lets callers send a reload only after a write that
// worked.
bool KdePointerSettings::Run(const std::vector<std::string>& argv) {
    const CommandResult result = runner_.Run(argv);
    if (!result.Succeeded()) {
        report_(Join(argv) + " failed: " + result.message);
    }
    return result.Succeeded();
}

// fileAndGroups: the file, then the nested groups.
bool KdePointerSettings::Write(const std::vector<std::string>& fileAndGroups, const char* key,
                               const std::string& value) {
    // fileAndGroups must hold at least the file name. Each further entry adds one --group, nested
    // in order.
    std::vector<std::string> argv{tools_.kwriteconfig.string(), "--file", fileAndGroups[0]};
    for (std::size_t i = 1; i < fileAndGroups.size(); ++i) {
        // {"kcminputrc", "Libinput", "Defaults", "Pointer"} gives --file kcminputrc --group
        // Libinput --group Defaults --group Pointer.
        argv.insert(argv.end(), {"--group", fileAndGroups[i]});
    }
    // "--" keeps a negative value from being read as an option.
    argv.insert(argv.end(), {"--key", key, "--", value});
    return Run(argv);
}

void KdePointerSettings::SignalMouseSettingsChanged() {
    // An empty dbusSend path means the tool was not found; the value written stays in the file.
    if (tools_.dbusSend.empty()) {
        report_("dbus-send not found: the change takes effect at the next login");
        return;
    }
    // A session-bus signal on /KGlobalSettings; its two int32 arguments are the constants above.
    Run({tools_.dbusSend.string(), "--session", "--type=signal", "/KGlobalSettings",
         "org.kde.KGlobalSettings.notifyChange", kSettingsChanged, kMouseCategory});
}

void KdePointerSettings::WritePointer(const char* waylandKey, const char* x11Key,
                                      const std::string& waylandValue,
                                      const std::string& x11Value) {
    // Only one of the two keys is written per call, chosen by the session fixed at construction. A
    // failed write stops before any reload.
    if (session_ == Session::Wayland) {
        if (Write({"kcminputrc", "Libinput", "Defaults", "Pointer"}, waylandKey, waylandValue)) {
            SignalMouseSettingsChanged();
        }
        return;
    }
    if (!Write({"kcminputrc", "Mouse"}, x11Key, x11Value)) {
        return;
    }
    if (tools_.kcminit.empty()) {
        report_("kcminit not found: the change takes effect at the next login");
        return;
    }
    Run({tools_.kcminit.string(), "kcm_mouse"});
}

void KdePointerSettings::SetDoubleClickTime(std::uint32_t milliseconds) {
    // Double-click time lives in kdeglobals rather than kcminputrc, so it is written the same way
    // in both sessions.
    if (Write({"kdeglobals", "KDE"}, "DoubleClickInterval",
              std::to_string(DoubleClickMilliseconds(milliseconds)))) {
        SignalMouseSettingsChanged();
    }
}

void KdePointerSettings::SetMouseAcceleration(const std::array<int, 3>& parameters) {
    const bool on = AccelerationOn(parameters);
    // The two keys have opposite senses. On writes "2" on Wayland and
    // XLbInptAccelProfileFlat=false on X11; off writes "1" and true.
    WritePointer("PointerAccelerationProfile", "XLbInptAccelProfileFlat", on ? "2" : "1",
                 on ? "false" : "true");
}

void KdePointerSettings::SetMouseSpeed(int speed) {
    // Three decimals for Plasma, so speed 15 becomes "0.500"; the same text serves both sessions.
    const std::string value = Fixed(LibinputSpeed(speed), 3);
    WritePointer("PointerAcceleration", "XLbInptPointerAcceleration", value, value);
}

void KdePointerSettings::SetWheelScrollLines(std::uint32_t lines) {
    // Checked before writing, so kWheelScrollPage never lands in WheelScrollLines as a number.
    if (lines == kWheelScrollPage) {
        report_("wheel one page per notch: Plasma has no such setting; skipped");
        return;
    }
    if (Write({"kdeglobals", "KDE"}, "WheelScrollLines", std::to_string(lines))) {
        SignalMouseSettingsChanged();
    }
}

// Choice --------------------------------------------------------------------

DesktopEnvironment DesktopEnvironmentFrom(const std::vector<std::string>& entries) {
    // Unknown names and entries without '=' are skipped, and names must match exactly, case
    // included. The value is everything after the first '=', so "PATH=/a=b" gives "/a=b". A later
    // duplicate overwrites an earlier one.
    DesktopEnvironment environment;
    const std::pair<std::string_view, std::string*> names[] = {
        {"XDG_CURRENT_DESKTOP", &environment.currentDesktop},
        {"XDG_SESSION_TYPE", &environment.sessionType},
        {"DISPLAY", &environment.display},
        {"WAYLAND_DISPLAY", &environment.waylandDisplay},
        {"KDE_SESSION_VERSION", &environment.kdeSessionVersion},
        {"PATH", &environment.path},
    };
    for (const std::string& entry : entries) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string_view name(entry.data(), equals);
        for (const auto& [known, value] : names) {
            if (name == known) {
                *value = entry.substr(equals + 1);
            }
        }
    }
    return environment;
}

DesktopPointerSettings MakeDesktopPointerSettings(const DesktopEnvironment& environment,
                                                  CommandRunner& runner, PointerReport report) {
    const std::string_view desktops = environment.currentDesktop;
    // Either signal counts as Wayland. This keeps the X11 fallback from being chosen when DISPLAY
    // is set inside a Wayland session.
    const bool wayland =
        !environment.waylandDisplay.empty() || Lower(environment.sessionType) == "wayland";
    const auto find = [&](std::string_view name) {
        // Searches the PATH value given in `environment`, not this process's; an empty result is
        // treated as not found.
        return FindProgramOnPath(name, environment.path);
    };
    const std::string described = "desktop \"" + environment.currentDesktop + "\"";

    // The checks run in a fixed order and fall through: a GNOME-family desktop without gsettings
    // still reaches the KDE check, X11 and recording.
    if (NamesDesktop(desktops, {"gnome", "unity", "budgie", "pantheon"})) {
        std::filesystem::path gsettings = find("gsettings");
        if (!gsettings.empty()) {
            report(described + ": GSettings (" + gsettings.string() + ")");
            return {PointerBackend::Gnome,
                    std::make_unique<GnomePointerSettings>(runner, std::move(gsettings), report)};
        }
        report(described + ": gsettings is not on PATH");
    }
    if (NamesDesktop(desktops, {"kde"})) {
        // KDE_SESSION_VERSION 6 prefers kwriteconfig6 and anything else prefers kwriteconfig5; the
        // other tool is tried next.
        const bool six = environment.kdeSessionVersion == "6";
        std::filesystem::path kwriteconfig = find(six ? "kwriteconfig6" : "kwriteconfig5");
        if (kwriteconfig.empty()) {
            kwriteconfig = find(six ? "kwriteconfig5" : "kwriteconfig6");
        }
        if (!kwriteconfig.empty()) {
            const auto session =
                wayland ? KdePointerSettings::Session::Wayland : KdePointerSettings::Session::X11;
            report(described + ": Plasma input settings (" + kwriteconfig.string() + ", " +
                   (wayland ? "Wayland" : "X11") + ")");
            // dbus-send and kcminit may be empty paths. The backend reports their absence only
            // when a change needs them.
            KdePointerSettings::Tools tools{std::move(kwriteconfig), find("dbus-send"),
                                            find("kcminit")};
            return {PointerBackend::Kde, std::make_unique<KdePointerSettings>(
                                             runner, std::move(tools), session, report)};
        }
        report(described + ": kwriteconfig5/6 is not on PATH");
    }
    // Plain X11 needs DISPLAY and a session that is not Wayland; otherwise only recording is left.
    if (!environment.display.empty() && !wayland) {
        report(described + ": X11 pointer control on display " + environment.display);
        return {PointerBackend::X11,
                std::make_unique<X11PointerSettings>(
                    std::make_unique<XcbPointerServer>(environment.display), report)};
    }
    report(described + ": no way to change the desktop's settings; they are only recorded");
    return {PointerBackend::Recording, std::make_unique<RecordingPointerSettings>()};
}

}  // namespace quillon::sys
