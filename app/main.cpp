// quillon: the configurator. Any argument starts it hidden in the tray (the
// autostart entry passes one).

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/main_wnd.h"
#include "data/user_data.h"
#include "device/device_library.h"
#include "platform/skin/paint_manager.h"
#include "platform/skin/resource_manager.h"
#include "platform/skin/sdl/sdl_backend.h"
#include "platform/system/debug_output.h"
#include "platform/system/file_dialog.h"
#include "platform/system/launch.h"
#include "platform/system/paths.h"

using namespace quillon;

int main(int argc, char** argv) {
    std::size_t commandLineLength = 0;
    for (int i = 1; i < argc; ++i)
        commandLineLength += std::strlen(argv[i]) + (i > 1 ? 1 : 0);
    const bool startHidden = commandLineLength > 0 || argc > 1;
    sys::DebugTrace("ilen = %d\r\n", static_cast<int>(commandLineLength));

    const std::filesystem::path programFolder = sys::ProgramFolder();
    app::MainWndPaths paths{programFolder,
                            ChooseDataRoot(programFolder, UserDataEnvironmentFromProcess())};

    std::string error;
    auto backend = skin::sdl::SdlBackend::Create(&error);
    if (!backend) {
        std::fprintf(stderr, "quillon: cannot open a display: %s\n", error.c_str());
        return 1;
    }
    skin::SetBackend(backend.get());
    skin::CPaintManagerUI::SetResourceType(skin::UILIB_FILE);
    skin::CPaintManagerUI::SetResourcePath((programFolder / "res").string());
    skin::CResourceManager::GetInstance()->LoadResource("main.xml");

    sys::RecordingPointerSettings pointerSettings;
    app::MainWndServices services;
    services.bindDevice = [&programFolder](DeviceLibrary& library) {
        return BindDeviceLibrary(library, programFolder);
    };
    services.pointerSettings = &pointerSettings;
    services.launchUpdater = [](const std::filesystem::path& updater) {
        return sys::LaunchDetached(updater);
    };
    // The desktop's file chooser where a portal answers; our own dialog elsewhere.
    sys::PortalFileDialog portal(sys::SessionBusAddress());
    services.fileDialogs = &portal;

    int status = 0;
    {
        DeviceContext device;
        app::CMainWnd window(paths, device, services);
        if (window.Create(0, "", app::kMainWindowStyle, 0, 0, 0, app::kMainWindowWidth,
                          app::kMainWindowHeight) == 0 ||
            window.PaintManager().GetRoot() == nullptr) {
            std::fprintf(stderr, "quillon: cannot build the main window from %s\n",
                         (programFolder / "res" / "main.xml").c_str());
            status = 1;
        } else {
            window.CenterWindow();
            if (device.deviceState != kDeviceOpen || startHidden || device.deviceReady != 1)
                window.ShowWindow(false);
            skin::CPaintManagerUI::MessageLoop();
        }
    }
    skin::CPaintManagerUI::Term();
    skin::SetBackend(nullptr);
    return status;
}
