// skin_gallery: shows every control of the skin library in a real window, so
// a person can try hover, press, focus, typing, dragging, menus and dialogs.
//
//   skin_gallery                      run until the window is closed
//   skin_gallery --screenshot FILE    paint once, save the window as PNG, end

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/skin/paint_manager.h"
#include "platform/skin/resource_manager.h"
#include "platform/skin/sdl/sdl_backend.h"
#include "platform/system/paths.h"
#include "tools/skin_gallery/gallery_window.h"

using namespace quillon;

int main(int argc, char** argv) {
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--screenshot FILE]\n", argv[0]);
            return 2;
        }
    }

    std::string error;
    auto backend = skin::sdl::SdlBackend::Create(&error);
    if (!backend) {
        std::fprintf(stderr, "skin_gallery: cannot open a display: %s\n", error.c_str());
        return 1;
    }
    skin::SetBackend(backend.get());

    const std::filesystem::path folder = sys::ProgramFolder() / "gallery";
    skin::CPaintManagerUI::SetResourcePath(folder.string());
    skin::CResourceManager::GetInstance()->LoadLanguage((folder / "Language/lan.xml").string());

    int status = 0;
    {
        gallery::CGalleryWnd window;
        if (!window.Create(0, "Quillon skin gallery", skin::WS_POPUP, 0)) {
            std::fprintf(stderr, "skin_gallery: cannot build %s\n",
                         (folder / "gallery.xml").c_str());
            status = 1;
        } else {
            window.CenterWindow();
            window.ShowWindow();
            if (!screenshot.empty()) {
                backend->Flush();
                if (!backend->SaveCanvas(window, screenshot)) {
                    std::fprintf(stderr, "skin_gallery: cannot write %s\n", screenshot.c_str());
                    status = 1;
                }
                window.Close(skin::IDOK);
            }
            skin::CPaintManagerUI::MessageLoop();
        }
    }
    skin::CPaintManagerUI::Term();
    skin::SetBackend(nullptr);
    return status;
}
