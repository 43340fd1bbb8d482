// quillon: the configurator. Any argument starts it hidden in the tray (the
// autostart entry passes one).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "data/user_data.h"
#include "device/device_library.h"
#include "device/input_hook.h"
#include "pages/common/library_input_hook.h"
#include "platform/skin/paint_manager.h"
#include "platform/skin/resource_manager.h"
#include "platform/skin/sdl/sdl_backend.h"
#include "platform/system/clock.h"
#include "platform/system/command_runner.h"
#include "platform/system/debug_output.h"
#include "platform/system/desktop_notification.h"
#include "platform/system/desktop_pointer_settings.h"
#include "platform/system/file_dialog.h"
#include "platform/system/focus_watch.h"
#include "platform/system/keyboard_layout.h"
#include "platform/system/launch.h"
#include "platform/system/paths.h"
#include "platform/system/quit_signals.h"
#include "platform/system/shell_open.h"
#include "platform/system/single_instance.h"

using namespace quillon;

int main(int argc, char** argv) {
    // Counts the argument characters plus one space between each pair; for the arguments "a" and
    // "bc" that is 1 + 1 + 2 = 4.
    std::size_t commandLineLength = 0;
    for (int i = 1; i < argc; ++i)
        commandLineLength += std::strlen(argv[i]) + (i > 1 ? 1 : 0);
    // Any argument hides the window at start, even when every argument is empty and the count
    // stays 0.
    const bool startHidden = commandLineLength > 0 || argc > 1;
    sys::DebugTrace("ilen = %d\r\n", static_cast<int>(commandLineLength));

    // One program per user: a second start shows the first one's window. A
    // start that cannot take the guard does not run: unguarded, two programs
    // would overwrite each other's saves.
    auto instance = std::make_unique<sys::SingleInstance>(
        sys::DefaultInstanceFolder(sys::InstanceEnvironmentFromProcess()));
    // A second copy asks the running one to show its window and then exits with status 1.
    if (instance->GetRole() == sys::SingleInstance::Role::Second) {
        instance->NotifyFirst(2000);
        return 1;
    }
    if (instance->GetRole() == sys::SingleInstance::Role::Failed) {
        std::fprintf(stderr, "quillon: cannot make sure that only one copy runs: %s\n",
                     instance->Error().c_str());
        return 1;
    }

    const std::filesystem::path programFolder = sys::ProgramFolder();
    // The data root may be read-only; the window gets that flag and tells the user that changes
    // are not kept.
    const DataRootChoice dataRoot = ChooseDataRoot(programFolder, UserDataEnvironmentFromProcess());
    app::MainWndPaths paths{programFolder, dataRoot.root, dataRoot.readOnly};

    // Asked to stop (the session ends, kill): close as the tray's exit does.
    sys::QuitOnSignals quitOnSignals(sys::ThisThreadQueue().Id());

    std::string error;
    skin::sdl::SdlBackendOptions options;
    options.identity = {"quillon", "quillon", "Quillon"};
    if (const char* dump = std::getenv("QUILLON_UI_DUMP"); dump != nullptr && *dump != '\0')
        options.uiDumpFile = dump;
    // Where the input hook can read no keyboard of its own, it takes what is
    // pressed in our windows.
    const InputHookFeed hookFeed = BindInputHookFeed(programFolder);
    options.rawInput = [&hookFeed](const skin::sdl::RawInput& in) {
        using Kind = skin::sdl::RawInput::Kind;
        // Each kind of input is forwarded only when the library provides the matching function; a
        // release is passed as 1 and a press as 0.
        if (in.kind == Kind::kKey && hookFeed.Tovrin_FeedKey)
            hookFeed.Tovrin_FeedKey(static_cast<unsigned>(in.code), in.up ? 1 : 0);
        else if (in.kind == Kind::kButton && hookFeed.Tovrin_FeedButton)
            hookFeed.Tovrin_FeedButton(in.code, in.up ? 1 : 0);
        else if (in.kind == Kind::kWheel && hookFeed.Tovrin_FeedWheel)
            hookFeed.Tovrin_FeedWheel(in.code);
    };
    auto backend = skin::sdl::SdlBackend::Create(options, &error);
    if (!backend) {
        std::fprintf(stderr, "quillon: cannot open a display: %s\n", error.c_str());
        return 1;
    }
    // The backend is made global before any skin call, and it is cleared only after Term at the
    // end of main.
    skin::SetBackend(backend.get());
    skin::CPaintManagerUI::SetResourceType(skin::UILIB_FILE);
    skin::CPaintManagerUI::SetResourcePath((programFolder / "res").string());
    skin::CResourceManager::GetInstance()->LoadResource("main.xml");

    // One snapshot of the environment serves both the process runner and the desktop detection.
    const std::vector<std::string> environment = sys::EnvironmentEntries(environ);
    sys::ProcessRunner runner(environment);
    sys::DesktopPointerSettings pointerSettings = sys::MakeDesktopPointerSettings(
        sys::DesktopEnvironmentFrom(environment), runner, sys::ReportToDebugOutput);
    const char* path = std::getenv("PATH");
    // With PATH unset, the search runs on an empty string.
    sys::DesktopShellOpener opener(sys::FindProgramOnPath("xdg-open", path != nullptr ? path : ""));

    app::MainWndServices services;
    services.bindDevice = [&programFolder](DeviceLibrary& library) {
        return BindDeviceLibrary(library, programFolder);
    };
    services.pointerSettings = pointerSettings.settings.get();
    services.openUrl = [&opener](const std::string& url) {
        if (const sys::LaunchResult r = opener.Open(url); !r.started)
            sys::DebugTrace("cannot open %s: %s\n", url.c_str(), r.message.c_str());
    };
    services.launchUpdater = [](const std::filesystem::path& updater) {
        return sys::LaunchDetached(updater);
    };
    // The desktop's file chooser where a portal answers; our own dialog elsewhere.
    sys::PortalFileDialog portal(sys::SessionBusAddress());
    services.fileDialogs = &portal;
    // Based on the effective user id, so a program started through a set-user-id root binary also
    // counts as running as root.
    services.runningAsRoot = ::geteuid() == 0;
    // Which application has the focus, for the profile per application.
    const sys::DesktopEnvironment desktop = sys::DesktopEnvironmentFrom(environment);
    std::unique_ptr<sys::FocusWatcher> focusWatcher =
        sys::MakeFocusWatcher(desktop.waylandDisplay, desktop.display);
    services.focusWatcher = focusWatcher.get();
    sys::DesktopNotifier notifier(sys::SessionBusAddress(), "Quillon Configure", 2500);
    services.notifier = &notifier;
    // The single-instance guard also carries the commands of later starts, which the window
    // answers.
    services.commands = instance.get();
    sys::RealClock clock;
    services.clock = &clock;
    services.keyboardLayout = &sys::GetKeyboardLayout();
    // The input hook library, one binding for the whole program: key capture
    // in the key-combination dialog and the macro page's recording.
    InputHook inputHook = InputHook::Load(programFolder);
    // One adapter over the single input-hook binding is shared by all the pages.
    pages::LibraryInputHook pagesInputHook(inputHook);
    services.inputHook = &pagesInputHook;

    int status = 0;
    {
        DeviceContext device;
        app::CMainWnd window(paths, device, services);
        // A window without a built skin root counts as a failure too, and the program exits with
        // status 1.
        if (window.Create(0, "", app::kMainWindowStyle, 0, 0, 0, app::kMainWindowWidth,
                          app::kMainWindowHeight) == 0 ||
            window.PaintManager().GetRoot() == nullptr) {
            std::fprintf(stderr, "quillon: cannot build the main window from %s\n",
                         (programFolder / "res" / "main.xml").c_str());
            status = 1;
        } else {
            window.CenterWindow();
            // The window stays hidden when the mouse is not open or not ready, or when the start
            // asked to be hidden; the tray icon remains.
            if (device.deviceState != kDeviceOpen || startHidden || device.deviceReady != 1)
                window.ShowWindow(false);
            // Listening starts only once the window exists, because the messages from later starts
            // are posted to its handle.
            instance->Listen(window.GetHWND(), app::kShowWindowMessage,
                                 app::kInstanceCommandMessage);
            // Runs until OnDestroy posts the quit message, or until a quit signal arrives.
            skin::CPaintManagerUI::MessageLoop();
        }
    }
    skin::CPaintManagerUI::Term();
    skin::SetBackend(nullptr);
    return status;
}
