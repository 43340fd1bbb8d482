/*
 * Checks the backends that turn Windows-style mouse values into desktop settings. A GNOME backend
 * runs gsettings, a Plasma backend runs kwriteconfig followed by a reload tool chosen by session,
 * and an X11 backend calls a server interface that is faked here. Commands go through a recording
 * runner, or through a real process runner for gsettings. Anything a backend cannot set is
 * reported as a line to a sink that Reports collects. A factory picks the backend from the desktop
 * environment and the tools on PATH, and each backend's declared capabilities are checked against
 * what its setters actually reach.
 */
#include "platform/system/desktop_pointer_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/system/launch.h"
#include "platform/system/x11_pointer_settings.h"

namespace quillon::sys {
namespace {

namespace fs = std::filesystem;
using Commands = std::vector<std::vector<std::string>>;

// The tests expect acceleration to be on exactly when the third value is nonzero: {1, 6, 10} and
// {6, 10, 1} are on, {0, 0, 0} and {6, 10, 0} are off.
constexpr std::array<int, 3> kAccelerationOn{1, 6, 10};
constexpr std::array<int, 3> kAccelerationOff{0, 0, 0};

// Collects every line a backend reports, so tests can count the lines and search them by
// substring.
struct Reports {
    std::vector<std::string> lines;
    // The sink captures this, so the Reports object must outlive every settings object given the
    // sink.
    PointerReport Sink() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
    bool Any(const std::string& part) const {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

// What the program's apply does when everything changed.
void ApplyAll(PointerSettings& settings, std::uint32_t doubleClick,
              const std::array<int, 3>& acceleration, int speed, std::uint32_t lines) {
    // The recorded command lists below are compared in exactly this call order.
    settings.SetDoubleClickTime(doubleClick);
    settings.SetMouseAcceleration(acceleration);
    settings.SetMouseSpeed(speed);
    settings.SetWheelScrollLines(lines);
}

TEST(DesktopPointerSettings, WindowsValuesMapToDesktopUnits) {
    // Speeds 1 to 20 map to (speed - 10) / 10, so 4 gives -0.6 and 20 gives 1.0. Values below 1
    // are clamped to the result for 1, which is -0.9, and values above 20 are clamped to 1.0.
    const std::pair<int, double> speeds[] = {{1, -0.9}, {2, -0.8}, {4, -0.6},  {10, 0.0}, {11, 0.1},
                                             {20, 1.0}, {0, -0.9}, {-5, -0.9}, {21, 1.0}};
    for (const auto& [speed, libinput] : speeds) {
        EXPECT_NEAR(LibinputSpeed(speed), libinput, 1e-9) << speed;
    }
    const std::pair<std::uint32_t, std::uint32_t> times[] = {
        {0, 500}, {130, 130}, {830, 830}, {5000, 5000}, {5001, 5000}, {0xFFFFFFFFu, 5000}};
    for (const auto& [asked, set] : times) {
        EXPECT_EQ(DoubleClickMilliseconds(asked), set) << asked;
    }
    EXPECT_TRUE(AccelerationOn(kAccelerationOn));
    EXPECT_TRUE(AccelerationOn({6, 10, 1}));
    EXPECT_FALSE(AccelerationOn(kAccelerationOff));
    EXPECT_FALSE(AccelerationOn({6, 10, 0}));  // level 0 is off whatever the thresholds
}

TEST(DesktopPointerSettings, GnomeWritesTheMouseSchemaAndSkipsWheelLines) {
    RecordingRunner runner;
    Reports reports;
    GnomePointerSettings gnome(runner, "/usr/bin/gsettings", reports.Sink());
    ApplyAll(gnome, 830, kAccelerationOn, 4, 3);
    // In the second apply, 0 ms becomes 500, acceleration off becomes 'flat', speed 20 becomes
    // 1.00, and the page-per-notch wheel is only reported.
    ApplyAll(gnome, 0, kAccelerationOff, 20, kWheelScrollPage);

    const auto set = [](const char* key, const char* value) {
        return std::vector<std::string>{"/usr/bin/gsettings", "set",
                                        "org.gnome.desktop.peripherals.mouse", key, value};
    };
    // Each setter issues one gsettings set on the mouse schema, with speed printed to two decimals
    // (4 gives -0.60). The wheel setter issues no command at all.
    EXPECT_EQ(runner.Commands(), (Commands{
                                     set("double-click", "830"),
                                     set("accel-profile", "'adaptive'"),
                                     set("speed", "-0.60"),
                                     set("double-click", "500"),
                                     set("accel-profile", "'flat'"),
                                     set("speed", "1.00"),
                                 }));
    // Only the two wheel calls report, one from each apply.
    ASSERT_EQ(reports.lines.size(), 2u);
    EXPECT_TRUE(reports.Any("wheel 3 per notch: GNOME has no such setting; skipped"));
    EXPECT_TRUE(reports.Any("wheel one page per notch"));

    // A failed double-click run turns into a report that carries the tool's own message.
    runner.FailWhen("double-click", 1, "No such key \"double-click\"");
    gnome.SetDoubleClickTime(400);
    EXPECT_TRUE(reports.Any("double-click 400 failed: No such key"));
}

// Key=value lines of one group of a GLib key file.
std::map<std::string, std::string> KeyFileGroup(const fs::path& file, const std::string& group) {
    // A line starting with '[' switches the section. Only key=value lines inside the named group
    // are kept, split at the first '=', and a repeated key keeps its last value.
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            inside = line == "[" + group + "]";
        } else if (inside && line.find('=') != std::string::npos) {
            values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return values;
}

TEST(DesktopPointerSettings, GnomeCommandsAreAcceptedByTheRealGsettings) {
    const fs::path gsettings = FindProgramOnPath("gsettings", "/usr/bin:/bin");
    ASSERT_FALSE(gsettings.empty()) << "gsettings (libglib2.0-bin) is needed; see install-deps";
    // The process id keeps concurrent runs from sharing one directory.
    const fs::path home =
        fs::temp_directory_path() / ("quillon_gsettings_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    // The key file backend writes where this test can read, with no session bus.
    ProcessRunner runner(
        {"GSETTINGS_BACKEND=keyfile", "HOME=" + home.string(), "XDG_CONFIG_HOME=" + home.string()});
    Reports reports;
    GnomePointerSettings gnome(runner, gsettings, reports.Sink());
    ApplyAll(gnome, 830, kAccelerationOff, 1, 3);

    // The test expects the values in this file, under a group named by the schema path written
    // with slashes.
    auto values = KeyFileGroup(home / "glib-2.0" / "settings" / "keyfile",
                               "org/gnome/desktop/peripherals/mouse");
    EXPECT_EQ(values["double-click"], "830");
    EXPECT_EQ(values["accel-profile"], "'flat'");
    ASSERT_FALSE(values["speed"].empty());
    // Speed 1 is stored as -0.9, the bottom of the mapped range.
    EXPECT_NEAR(std::stod(values["speed"]), -0.9, 1e-9);
    // Every set except the wheel lines succeeds against the real tool, so the wheel report is the
    // only line.
    EXPECT_EQ(reports.lines.size(), 1u);  // the wheel only

    gnome.SetMouseAcceleration(kAccelerationOn);
    gnome.SetMouseSpeed(20);
    values = KeyFileGroup(home / "glib-2.0" / "settings" / "keyfile",
                          "org/gnome/desktop/peripherals/mouse");
    EXPECT_EQ(values["accel-profile"], "'adaptive'");
    EXPECT_NEAR(std::stod(values["speed"]), 1.0, 1e-9);
    // Changing acceleration and speed again adds no report, because both reach the tool.
    EXPECT_EQ(reports.lines.size(), 1u);
    fs::remove_all(home);
}

// Builds the expected kwriteconfig5 argument list. The first element is the file, and each later
// element becomes one --group in nesting order. The "--" before the value keeps a leading minus,
// as in -0.900, from being read as an option.
std::vector<std::string> Write(const std::vector<std::string>& fileAndGroups, const char* key,
                               const char* value) {
    std::vector<std::string> argv{"/usr/bin/kwriteconfig5", "--file", fileAndGroups[0]};
    for (std::size_t i = 1; i < fileAndGroups.size(); ++i) {
        argv.insert(argv.end(), {"--group", fileAndGroups[i]});
    }
    argv.insert(argv.end(), {"--key", key, "--", value});
    return argv;
}

// The signal the Plasma backend is expected to send after each write that needs one.
const std::vector<std::string> kSignal{"/usr/bin/dbus-send",
                                       "--session",
                                       "--type=signal",
                                       "/KGlobalSettings",
                                       "org.kde.KGlobalSettings.notifyChange",
                                       "int32:3",
                                       "int32:0"};
const std::vector<std::string> kKcminit{"/usr/bin/kcminit", "kcm_mouse"};
// The writer, the signal sender and the reloader, in that order; a later test leaves the last two
// empty to model tools that are not installed.
const KdePointerSettings::Tools kKdeTools{"/usr/bin/kwriteconfig5", "/usr/bin/dbus-send",
                                          "/usr/bin/kcminit"};

TEST(DesktopPointerSettings, PlasmaOnWaylandWritesKWinDefaultsAndSignals) {
    RecordingRunner runner;
    Reports reports;
    KdePointerSettings kde(runner, kKdeTools, KdePointerSettings::Session::Wayland, reports.Sink());
    // On Wayland, each write is followed by one kSignal. Speed 1 is written as -0.900 with three
    // decimals, acceleration on as profile 2, and off as profile 1.
    ApplyAll(kde, 830, kAccelerationOn, 1, 5);
    kde.SetMouseAcceleration(kAccelerationOff);
    kde.SetWheelScrollLines(kWheelScrollPage);

    const std::vector<std::string> pointer{"kcminputrc", "Libinput", "Defaults", "Pointer"};
    // Pointer keys go to the Libinput/Defaults/Pointer group of kcminputrc, while double-click and
    // wheel lines go to the KDE group of kdeglobals.
    EXPECT_EQ(runner.Commands(), (Commands{
                                     Write({"kdeglobals", "KDE"}, "DoubleClickInterval", "830"),
                                     kSignal,
                                     Write(pointer, "PointerAccelerationProfile", "2"),
                                     kSignal,
                                     Write(pointer, "PointerAcceleration", "-0.900"),
                                     kSignal,
                                     Write({"kdeglobals", "KDE"}, "WheelScrollLines", "5"),
                                     kSignal,
                                     Write(pointer, "PointerAccelerationProfile", "1"),
                                     kSignal,
                                 }));
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_TRUE(reports.Any("wheel one page per notch: Plasma has no such setting; skipped"));
}

TEST(DesktopPointerSettings, PlasmaOnX11WritesTheMouseGroupAndReappliesIt) {
    RecordingRunner runner;
    Reports reports;
    KdePointerSettings kde(runner, kKdeTools, KdePointerSettings::Session::X11, reports.Sink());
    kde.SetMouseAcceleration(kAccelerationOff);
    kde.SetMouseSpeed(15);
    kde.SetMouseAcceleration(kAccelerationOn);
    // On X11 the keys go to the Mouse group, and each write is followed by kcminit kcm_mouse.
    // Acceleration off is written as flat profile true, and speed 15 becomes 0.500.
    EXPECT_EQ(runner.Commands(),
              (Commands{
                  Write({"kcminputrc", "Mouse"}, "XLbInptAccelProfileFlat", "true"),
                  kKcminit,
                  Write({"kcminputrc", "Mouse"}, "XLbInptPointerAcceleration", "0.500"),
                  kKcminit,
                  Write({"kcminputrc", "Mouse"}, "XLbInptAccelProfileFlat", "false"),
                  kKcminit,
              }));
    EXPECT_TRUE(reports.lines.empty());
}

TEST(DesktopPointerSettings, PlasmaReportsFailedWritesAndMissingReloadTools) {
    RecordingRunner runner;
    Reports reports;
    runner.FailWhen("DoubleClickInterval", 1, "cannot write kdeglobals");
    // The signal and reload paths are empty, so writes still run but each missing tool is reported
    // instead of run.
    KdePointerSettings kde(runner, {"/usr/bin/kwriteconfig5", {}, {}},
                           KdePointerSettings::Session::X11, reports.Sink());
    kde.SetDoubleClickTime(400);  // fails: nothing to reload
    kde.SetWheelScrollLines(3);   // written; no dbus-send
    kde.SetMouseSpeed(10);        // written; no kcminit
    // A failed write is followed by no reload attempt. The kdeglobals write still calls for
    // dbus-send in an X11 session, while the Mouse-group write calls for kcminit.
    EXPECT_EQ(runner.Commands(),
              (Commands{
                  Write({"kdeglobals", "KDE"}, "DoubleClickInterval", "400"),
                  Write({"kdeglobals", "KDE"}, "WheelScrollLines", "3"),
                  Write({"kcminputrc", "Mouse"}, "XLbInptPointerAcceleration", "0.000"),
              }));
    ASSERT_EQ(reports.lines.size(), 3u);
    EXPECT_TRUE(reports.Any("DoubleClickInterval -- 400 failed: cannot write kdeglobals"));
    EXPECT_TRUE(reports.Any("dbus-send not found: the change takes effect at the next login"));
    EXPECT_TRUE(reports.Any("kcminit not found: the change takes effect at the next login"));
}

// An X server as the backend sees it: devices with the properties their
// drivers have; setting a property a device lacks is refused, as the real
// server does.
class FakeX11Server final : public X11PointerServer {
  public:
    // The devices the fake lists. A device takes a speed or a profile only when its libinputSpeed
    // or libinputProfile flag is set.
    std::vector<X11Pointer> pointers;
    // When false, listing and core acceleration fail with a connection error. The per-device
    // setters do not check this flag.
    bool reachable = true;
    // Each successful server call appends a short text, and tests compare these in order.
    std::vector<std::string> calls;

    bool ListPointers(std::vector<X11Pointer>& out, std::string& error) override {
        if (!reachable) {
            error = "cannot connect to X display :7";
            return false;
        }
        out = pointers;
        return true;
    }
    bool SetCoreAcceleration(bool on, std::string& error) override {
        if (!reachable) {
            error = "cannot connect to X display :7";
            return false;
        }
        calls.push_back(on ? "core default" : "core 1/1");
        return true;
    }
    bool SetLibinputSpeed(int device, float speed, std::string& error) override {
        const X11Pointer* p = Find(device);
        if (p == nullptr || !p->libinputSpeed) {
            error = "libinput Accel Speed refused (X error 8)";
            return false;
        }
        char text[64];
        // Two decimals make a float such as -0.8f read as -0.80.
        std::snprintf(text, sizeof(text), "speed %d %.2f", device, static_cast<double>(speed));
        calls.push_back(text);
        return true;
    }
    bool SetLibinputFlatProfile(int device, bool flat, std::string& error) override {
        const X11Pointer* p = Find(device);
        if (p == nullptr || !p->libinputProfile) {
            error = "libinput Accel Profile Enabled cannot be read";
            return false;
        }
        calls.push_back("profile " + std::to_string(device) + (flat ? " flat" : " adaptive"));
        return true;
    }

  private:
    const X11Pointer* Find(int device) const {
        for (const X11Pointer& p : pointers) {
            if (p.id == device) {
                return &p;
            }
        }
        return nullptr;
    }
};

TEST(DesktopPointerSettings, X11SetsCoreAccelerationAndLibinputMiceButNotTouchpads) {
    auto server = std::make_unique<FakeX11Server>();
    FakeX11Server& x = *server;
    // Device 9 is the only one given a profile and speed. Devices 4 and 12 lack the libinput
    // properties, and 11 has them but is skipped, which the test name calls the touchpad case.
    x.pointers = {
        {4, "Virtual core XTEST pointer", false, false, false},
        {9, "Quillon Gaming Mouse", true, true, false},
        {11, "SynPS/2 Touchpad", true, true, true},
        {12, "Old evdev mouse", false, false, false},
    };
    Reports reports;
    X11PointerSettings settings(std::move(server), reports.Sink());
    ApplyAll(settings, 830, kAccelerationOff, 2, 3);
    settings.SetMouseAcceleration(kAccelerationOn);
    // Acceleration sets the core acceleration first and then each libinput mouse's profile: off
    // gives "core 1/1" and flat, on gives "core default" and adaptive. Speed 2 maps to -0.80.
    EXPECT_EQ(x.calls, (std::vector<std::string>{"core 1/1", "profile 9 flat", "speed 9 -0.80",
                                                 "core default", "profile 9 adaptive"}));
    ASSERT_EQ(reports.lines.size(), 2u);
    EXPECT_TRUE(reports.Any("double-click time 830 ms: X11 has no server-wide setting; skipped"));
    EXPECT_TRUE(reports.Any("wheel 3 per notch: X11 has no server-wide setting; skipped"));
}

TEST(DesktopPointerSettings, X11ReportsWhatItCannotSet) {
    auto server = std::make_unique<FakeX11Server>();
    FakeX11Server& x = *server;
    Reports reports;
    X11PointerSettings settings(std::move(server), reports.Sink());

    // Only core-accelerated devices: acceleration is set, the speed has nowhere to go.
    x.pointers = {{12, "Old evdev mouse", false, false, false}};
    settings.SetMouseAcceleration(kAccelerationOn);
    settings.SetMouseSpeed(14);
    EXPECT_EQ(x.calls, (std::vector<std::string>{"core default"}));
    EXPECT_TRUE(reports.Any("mouse speed 14: no mouse here takes a speed"));

    // No server: nothing is set, the reason is reported.
    x.calls.clear();
    reports.lines.clear();
    x.reachable = false;
    settings.SetMouseAcceleration(kAccelerationOff);
    settings.SetMouseSpeed(14);
    EXPECT_TRUE(x.calls.empty());
    // Each setter fails once, on the core call or on the listing, and the server's error text is
    // passed on unchanged.
    EXPECT_EQ(reports.lines, (std::vector<std::string>{"cannot connect to X display :7",
                                                       "cannot connect to X display :7"}));
}

// Makes per-desktop folders of empty executable scripts. A PATH built from chosen folders then
// decides which tools the factory finds; the runner only records commands, so the scripts are
// never run here.
fs::path ToolFolder() {
    const fs::path folder =
        fs::temp_directory_path() / ("quillon_tools_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    for (const char* sub : {"gnome", "kde5", "kde6", "common"}) {
        fs::create_directories(folder / sub);
    }
    const auto tool = [&](const char* sub, const char* name) {
        std::ofstream(folder / sub / name) << "#!/bin/sh\n";
        fs::permissions(folder / sub / name, fs::perms::owner_all);
    };
    tool("gnome", "gsettings");
    tool("kde5", "kwriteconfig5");
    tool("kde6", "kwriteconfig6");
    tool("common", "dbus-send");
    tool("common", "kcminit");
    return folder;
}

// What each backend says it sets on the desktop: what its calls above reach.
PointerCapabilities CapabilitiesOf(PointerBackend backend) {
    switch (backend) {
        case PointerBackend::Gnome:  // no lines per notch
            return {true, true, true, false, false};
        case PointerBackend::Kde:  // no page per notch
            return {true, true, true, true, false};
        case PointerBackend::X11:  // no server-wide double-click or wheel setting
            return {false, true, true, false, false};
        case PointerBackend::Recording:  // changes nothing on the desktop
            return kNoPointerCapabilities;
    }
    // Reached only for a value outside the listed enumerators.
    return kAllPointerCapabilities;
}

TEST(DesktopPointerSettings, TheFactoryPicksTheDesktopsOwnSettingsElseX11ElseRecording) {
    const fs::path tools = ToolFolder();
    const std::string gnome = (tools / "gnome").string();
    const std::string kde5 = (tools / "kde5").string();
    const std::string kde6 = (tools / "kde6").string();
    const std::string common = (tools / "common").string();
    const std::string all = gnome + ":" + kde5 + ":" + kde6 + ":" + common;

    struct Case {
        DesktopEnvironment environment;
        PointerBackend backend;
        std::string tool;  // the program the first setting runs, if any
    };
    // Read from the cases: a GNOME-family desktop with gsettings on PATH gets the GNOME backend
    // whatever its session. Without gsettings, an x11 session falls back to X11. KDE prefers the
    // kwriteconfig matching its session version, else the one found, as version 5 with only
    // kwriteconfig6 shows. Plasma on Wayland without either tool, a missing or non-x11 session
    // type, a Wayland compositor and a tty all get the recording backend.
    const Case cases[] = {
        {{"ubuntu:GNOME", "wayland", "", "wayland-0", "", all},
         PointerBackend::Gnome,
         gnome + "/gsettings"},
        {{"Budgie:GNOME", "x11", ":0", "", "", all}, PointerBackend::Gnome, gnome + "/gsettings"},
        {{"Pantheon", "x11", ":0", "", "", all}, PointerBackend::Gnome, gnome + "/gsettings"},
        {{"GNOME", "x11", ":0", "", "", kde5}, PointerBackend::X11, ""},  // no gsettings
        {{"KDE", "x11", ":0", "", "5", all}, PointerBackend::Kde, kde5 + "/kwriteconfig5"},
        {{"KDE", "wayland", ":1", "wayland-0", "6", all},
         PointerBackend::Kde,
         kde6 + "/kwriteconfig6"},
        {{"KDE", "x11", ":0", "", "5", kde6}, PointerBackend::Kde, kde6 + "/kwriteconfig6"},
        {{"KDE", "wayland", "", "wayland-0", "5", gnome}, PointerBackend::Recording, ""},
        {{"XFCE", "x11", ":0", "", "", all}, PointerBackend::X11, ""},
        {{"XFCE", "", ":0", "wayland-1", "", all}, PointerBackend::Recording, ""},
        {{"sway", "wayland", ":0", "", "", all}, PointerBackend::Recording, ""},
        {{"", "tty", "", "", "", all}, PointerBackend::Recording, ""},
    };
    for (const Case& c : cases) {
        RecordingRunner runner;
        Reports reports;
        DesktopPointerSettings chosen =
            MakeDesktopPointerSettings(c.environment, runner, reports.Sink());
        const std::string what = c.environment.currentDesktop + "/" + c.environment.sessionType;
        ASSERT_NE(chosen.settings, nullptr) << what;
        EXPECT_EQ(chosen.backend, c.backend) << what;
        // Every choice, including each fallback, produces at least one report.
        EXPECT_FALSE(reports.lines.empty()) << what;  // the choice is always said
        EXPECT_EQ(chosen.settings->Capabilities(), CapabilitiesOf(c.backend)) << what;
        if (c.backend == PointerBackend::Gnome || c.backend == PointerBackend::Kde) {
            // For command backends, setting a speed runs the chosen tool first, which shows which
            // path and kwriteconfig version were found.
            chosen.settings->SetMouseSpeed(10);
            ASSERT_FALSE(runner.Commands().empty()) << what;
            EXPECT_EQ(runner.Commands()[0][0], c.tool) << what;
        }
        if (c.backend == PointerBackend::Recording) {
            chosen.settings->SetMouseSpeed(7);
            // The recording backend keeps one call for each setter invoked.
            auto* recording = dynamic_cast<RecordingPointerSettings*>(chosen.settings.get());
            ASSERT_NE(recording, nullptr) << what;
            EXPECT_EQ(recording->Calls().size(), 1u);
        }
    }

    // The session decides where Plasma's pointer settings go.
    RecordingRunner runner;
    Reports reports;
    // Both factories share one runner, so the commands come in call order: the Wayland write to
    // the Libinput group and its dbus-send, then the X11 write to the Mouse group and kcminit.
    // Element 4 of a write is its first group name.
    auto wayland = MakeDesktopPointerSettings({"KDE", "wayland", "", "wayland-0", "5", all}, runner,
                                              reports.Sink());
    wayland.settings->SetMouseAcceleration(kAccelerationOff);
    auto x11 =
        MakeDesktopPointerSettings({"KDE", "x11", ":0", "", "5", all}, runner, reports.Sink());
    x11.settings->SetMouseAcceleration(kAccelerationOff);
    const Commands commands = runner.Commands();
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0][4], "Libinput");
    EXPECT_EQ(commands[1][0], common + "/dbus-send");
    EXPECT_EQ(commands[2][4], "Mouse");
    EXPECT_EQ(commands[3], (std::vector<std::string>{common + "/kcminit", "kcm_mouse"}));
    fs::remove_all(tools);
}

// A backend says it takes a setting exactly when setting it reaches the
// desktop (a command or a server call) instead of a "skipped" report.
TEST(DesktopPointerSettings, EachBackendTakesWhatItSaysItTakes) {
    using Setter = std::function<void(PointerSettings&)>;
    // Pairs each capability flag, as a pointer to member, with a call that exercises it. Page per
    // notch is the wheel setter given kWheelScrollPage.
    const std::pair<bool PointerCapabilities::*, Setter> settings[] = {
        {&PointerCapabilities::doubleClickTime,
         [](PointerSettings& p) { p.SetDoubleClickTime(400); }},
        {&PointerCapabilities::acceleration,
         [](PointerSettings& p) { p.SetMouseAcceleration(kAccelerationOn); }},
        {&PointerCapabilities::speed, [](PointerSettings& p) { p.SetMouseSpeed(14); }},
        {&PointerCapabilities::wheelLines, [](PointerSettings& p) { p.SetWheelScrollLines(5); }},
        {&PointerCapabilities::wheelPage,
         [](PointerSettings& p) { p.SetWheelScrollLines(kWheelScrollPage); }},
    };
    RecordingRunner runner;
    Reports reports;
    GnomePointerSettings gnome(runner, "/usr/bin/gsettings", reports.Sink());
    KdePointerSettings kde(runner,
                           {"/usr/bin/kwriteconfig5", "/usr/bin/dbus-send", "/usr/bin/kcminit"},
                           KdePointerSettings::Session::Wayland, reports.Sink());
    auto server = std::make_unique<FakeX11Server>();
    FakeX11Server& x = *server;
    x.pointers = {{11, "Quillon Mouse", true, true, false}};
    X11PointerSettings x11(std::move(server), reports.Sink());

    const std::pair<const char*, PointerSettings*> backends[] = {
        {"gnome", &gnome}, {"kde", &kde}, {"x11", &x11}};
    for (const auto& [name, backend] : backends) {
        const PointerCapabilities capabilities = backend->Capabilities();
        for (const auto& [capability, set] : settings) {
            // The runner, the fake's calls and the reports are shared by all three backends, so
            // each case clears them first.
            runner.Clear();
            x.calls.clear();
            reports.lines.clear();
            set(*backend);
            // A setting counts as reached if it produced a command or a server call. That must
            // equal the declared flag, and a "skipped" report must appear exactly when the flag is
            // false.
            const bool reached = !runner.Commands().empty() || !x.calls.empty();
            EXPECT_EQ(reached, capabilities.*capability) << name;
            EXPECT_EQ(reports.Any("skipped"), !(capabilities.*capability)) << name;
        }
    }
}

TEST(DesktopPointerSettings, EnvironmentValuesArePickedOutOfEntries) {
    // Only the named variables are picked up. "MALFORMED" has no '=', and DISPLAY_EXTRA merely
    // starts with DISPLAY, so neither changes a field and display stays ":0".
    const DesktopEnvironment environment = DesktopEnvironmentFrom({
        "HOME=/home/q",
        "XDG_CURRENT_DESKTOP=ubuntu:GNOME",
        "XDG_SESSION_TYPE=wayland",
        "DISPLAY=:0",
        "WAYLAND_DISPLAY=wayland-0",
        "KDE_SESSION_VERSION=5",
        "PATH=/usr/local/bin:/usr/bin",
        "MALFORMED",
        "DISPLAY_EXTRA=x",
    });
    EXPECT_EQ(environment.currentDesktop, "ubuntu:GNOME");
    EXPECT_EQ(environment.sessionType, "wayland");
    EXPECT_EQ(environment.display, ":0");
    EXPECT_EQ(environment.waylandDisplay, "wayland-0");
    EXPECT_EQ(environment.kdeSessionVersion, "5");
    EXPECT_EQ(environment.path, "/usr/local/bin:/usr/bin");
}

}  // namespace
}  // namespace quillon::sys
