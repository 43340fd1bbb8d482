// What the program passes to the SDL2 backend: the UI dump (with SDL's
// offscreen driver) and the windows' identity (under X11, skipped without a
// display).

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/skin/paint_manager.h"
#include "platform/skin/resource_manager.h"
#include "platform/skin/sdl/sdl_backend.h"
#include "platform/skin/user_actions.h"
#include "platform/system/messages.h"
#include "tools/skin_gallery/gallery_window.h"

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>

namespace quillon::skin::sdl {
namespace {

namespace fs = std::filesystem;

// A window with nothing but a class name, which is enough for the backend to make the native
// window that the X11 test inspects.
class PlainWnd : public CWindowWnd {
  public:
    std::string_view GetWindowClassName() const override { return "PlainWnd"; }
};

// Peeks until the calling thread's queue reports nothing. No message loop runs in these tests, so
// messages posted during teardown would otherwise stay queued.
void DrainQueue() {
    sys::Message m;
    while (sys::ThisThreadQueue().Peek(m)) {
    }
}

// With uiDumpFile set, a flush that repaints writes a JSON description of the windows and their
// controls. A flush with nothing repainted leaves the file alone.
TEST(SdlBackendOptions, TheUiDumpFollowsWhatIsPainted) {
    // The process id in the name keeps concurrent runs apart, and remove_all clears whatever an
    // earlier run left.
    const fs::path dir =
        fs::temp_directory_path() / ("quillon-sdl-dump-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SdlBackendOptions options;
    options.uiDumpFile = dir / "ui.json";
    std::string error;
    auto backend = SdlBackend::Create(options, &error);
    ASSERT_NE(backend, nullptr) << error;
    // The backend is installed before any window exists and is uninstalled only after the last
    // window is gone.
    SetBackend(backend.get());
    CPaintManagerUI::SetResourcePath(QUILLON_GALLERY_SOURCE_DIR);
    CResourceManager::GetInstance()->LoadLanguage(std::string(QUILLON_GALLERY_SOURCE_DIR) +
                                                  "/Language/lan.xml");
    auto window = std::make_unique<gallery::CGalleryWnd>();
    ASSERT_NE(window->Create(0, "gallery", WS_POPUP, 0, 40, 30, 0, 0), 0u);
    window->ShowWindow();
    // This flush paints the newly shown window, so it writes the dump that is read below.
    backend->Flush();

    std::ifstream in(options.uiDumpFile);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json dump = nlohmann::json::parse(text.str());
    ASSERT_EQ(dump["windows"].size(), 1u);
    const nlohmann::json& win = dump["windows"][0];
    EXPECT_EQ(win["class"], "QuillonSkinGallery");
    EXPECT_EQ(win["visible"], true);
    // Window fields in the dump use screen coordinates equal to GetWindowRect. A control's x is
    // the window's left plus the control's own left, so a window at 40 with a button at 12 gives
    // 52.
    const Rect place = window->GetWindowRect();
    EXPECT_EQ(win["x"], place.left);
    EXPECT_EQ(win["w"], place.Width());
    bool found = false;
    for (const auto& c : win["controls"]) {
        if (c["name"] != "plain_btn")
            continue;
        found = true;
        const Rect pos = ui::Find(*window, "plain_btn")->GetPos();
        EXPECT_EQ(c["x"], place.left + pos.left);
        EXPECT_EQ(c["y"], place.top + pos.top);
        EXPECT_EQ(c["w"], pos.Width());
        EXPECT_EQ(c["kind"], "Button");
        EXPECT_EQ(c["text"], "Button");
        EXPECT_EQ(c["visible"], true);
    }
    EXPECT_TRUE(found);

    // Nothing repainted and nothing changed: the file is left alone.
    fs::remove(options.uiDumpFile);
    backend->Flush();
    EXPECT_FALSE(fs::exists(options.uiDumpFile));
    // Changing the text makes the button repaint, so this flush writes the dump again.
    ui::Find(*window, "plain_btn")->SetText("Pressed");
    backend->Flush();
    ASSERT_TRUE(fs::exists(options.uiDumpFile));

    // Teardown reverses setup. The window is destroyed and its pending work pumped while the
    // backend is still installed, leftover messages are dropped, the paint manager terminates, and
    // only then is the backend uninstalled and freed.
    window->DestroyWindow();
    ui::PumpPending();
    DrainQueue();
    window.reset();
    CPaintManagerUI::Term();
    SetBackend(nullptr);
    backend.reset();
    fs::remove_all(dir);
}

// The identity given in the options must become the X class hint of the native window without
// staying in the process environment.
TEST(SdlBackendOptions, WindowsCarryTheProgramsClassUnderX11) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X11 display";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // Checked before Create, because an inherited value would fail the later checks whatever the
    // backend does.
    ASSERT_EQ(std::getenv("SDL_VIDEO_X11_WMCLASS"), nullptr);
    SdlBackendOptions options;
    options.identity = WindowIdentity{"quillon", "quillon", "Quillon"};
    std::string error;
    auto backend = SdlBackend::Create(options, &error);
    if (backend == nullptr)
        GTEST_SKIP() << "the X11 display does not answer: " << error;
    // Only SDL's start saw the class names; programs we start do not.
    EXPECT_EQ(std::getenv("SDL_VIDEO_X11_WMCLASS"), nullptr);
    EXPECT_EQ(std::getenv("SDL_VIDEO_WAYLAND_WMCLASS"), nullptr);
    SetBackend(backend.get());
    {
        PlainWnd window;
        ASSERT_NE(window.Create(0, "Quillon", WS_POPUP | WS_VISIBLE, 0, 10, 10, 200, 100), 0u);
        ui::PumpPending();
        backend->Flush();

        // SdlWindowId gives SDL's id for the model window, which leads to the native X11 handle.
        SDL_Window* native = SDL_GetWindowFromID(backend->SdlWindowId(window));
        ASSERT_NE(native, nullptr);
        SDL_SysWMinfo info;
        // SDL_GetWindowWMInfo needs the caller's SDL version filled in before the call.
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(native, &info));
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        XClassHint hint{};
        ASSERT_NE(XGetClassHint(info.info.x11.display, info.info.x11.window, &hint), 0);
        EXPECT_STREQ(hint.res_name, "quillon");
        EXPECT_STREQ(hint.res_class, "Quillon");
        // XGetClassHint returns both strings allocated by Xlib, and each is released with XFree.
        XFree(hint.res_name);
        XFree(hint.res_class);
        window.DestroyWindow();
        ui::PumpPending();
    }
    // Drained after the window's scope ends, so messages posted by its destruction are dropped as
    // well.
    DrainQueue();
    SetBackend(nullptr);
    backend.reset();
}

// During DispatchEvents the rawInput callback receives keys, mouse buttons and wheel turns as SDL
// reports them, each as a kind, a code and an up flag.
TEST(SdlBackendOptions, WhatTheUserPressesIsPassedOnAsIs) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    std::vector<std::vector<int>> seen;  // kind, code, up
    SdlBackendOptions options;
    options.rawInput = [&seen](const RawInput& in) {
        seen.push_back({static_cast<int>(in.kind), in.code, in.up ? 1 : 0});
    };
    std::string error;
    auto backend = SdlBackend::Create(options, &error);
    ASSERT_NE(backend, nullptr) << error;
    // SDL_PushEvent copies the event into SDL's queue, so editing key or e after a push does not
    // change what was already queued.
    const auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    push(key);
    // A key repeat arrives as another press with the same code.
    key.key.repeat = 1;
    push(key);
    key.type = SDL_KEYUP;
    key.key.repeat = 0;
    key.key.keysym.scancode = SDL_SCANCODE_RCTRL;
    push(key);
    // Buttons keep SDL's numbers 1 to 5. Button 6 has no entry in the expected list, so it is not
    // passed on.
    const Uint8 buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE,
                             SDL_BUTTON_X1,   SDL_BUTTON_X2,    6};
    for (Uint8 b : buttons) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = b;
        push(e);
        e.type = SDL_MOUSEBUTTONUP;
        push(e);
    }
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    push(wheel);
    // A flipped wheel negates the amount, so y 2 is reported as -2.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    push(wheel);
    // A purely horizontal turn (x 3, y 0) produces no entry.
    wheel.wheel.y = 0;
    wheel.wheel.x = 3;
    push(wheel);
    // One dispatch drains every pushed event in order, so seen follows the push order.
    backend->DispatchEvents();
    const int k = static_cast<int>(RawInput::Kind::kKey);
    const int b = static_cast<int>(RawInput::Kind::kButton);
    const int w = static_cast<int>(RawInput::Kind::kWheel);
    // Key codes are SDL scancodes, not keycodes: SDL_SCANCODE_A is 4 and SDL_SCANCODE_RCTRL is
    // 228. The up flag is 1 only for the key release.
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{k, 4, 0},
                                                   {k, 4, 0},
                                                   {k, 228, 1},
                                                   {b, 1, 0},
                                                   {b, 1, 1},
                                                   {b, 2, 0},
                                                   {b, 2, 1},
                                                   {b, 3, 0},
                                                   {b, 3, 1},
                                                   {b, 4, 0},
                                                   {b, 4, 1},
                                                   {b, 5, 0},
                                                   {b, 5, 1},
                                                   {w, 2, 0},
                                                   {w, -2, 0}}));
}

}  // namespace
}  // namespace quillon::skin::sdl
