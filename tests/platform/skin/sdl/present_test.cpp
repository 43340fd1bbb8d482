// How windows reach the screen. With SDL's offscreen driver both routes (the
// window surface and a renderer) show exactly what was painted. On real
// display servers the gallery must be seen on the screen: on X11 (Xvfb) and on
// Wayland (weston, with its X11 backend inside Xvfb so that the picture can be
// read back). A server that is not installed skips its case.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_LSAN 1
#endif
#endif
#ifdef QUILLON_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/skin/paint_manager.h"
#include "platform/skin/resource_manager.h"
#include "platform/skin/sdl/sdl_backend.h"
#include "platform/skin/user_actions.h"
#include "platform/system/messages.h"
#include "tools/skin_gallery/gallery_window.h"

// Xlib (also through SDL_syswm.h) last: its macros (None, Bool, Status) would break the headers above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace quillon::skin::sdl {
namespace {

constexpr Color kCaption = 0xFF22324A;  // the gallery's title bar
constexpr Color kBody = 0xFFF4F6FA;     // and its background

// The gallery window on a backend, taken down in order.
class Gallery {
  public:
    explicit Gallery(std::unique_ptr<SdlBackend> backend) : backend_(std::move(backend)) {
        SetBackend(backend_.get());
        CPaintManagerUI::SetResourcePath(QUILLON_GALLERY_SOURCE_DIR);
        CResourceManager::GetInstance()->LoadLanguage(std::string(QUILLON_GALLERY_SOURCE_DIR) +
                                                      "/Language/lan.xml");
        window_ = std::make_unique<gallery::CGalleryWnd>();
        if (window_->Create(0, "gallery", WS_POPUP, 0) != 0) {
            window_->CenterWindow();
            window_->ShowWindow();
            ui::PumpPending();
            backend_->Flush();
        }
    }
    ~Gallery() {
        if (window_->IsWindow()) {
            window_->DestroyWindow();
            ui::PumpPending();
        }
        sys::Message m;
        while (sys::ThisThreadQueue().Peek(m)) {
        }
        window_.reset();
        CPaintManagerUI::Term();
        SetBackend(nullptr);
        backend_.reset();
    }
    SdlBackend& Backend() { return *backend_; }
    gallery::CGalleryWnd& Window() { return *window_; }
    SDL_Window* Native() { return SDL_GetWindowFromID(backend_->SdlWindowId(*window_)); }

  private:
    std::unique_ptr<SdlBackend> backend_;
    std::unique_ptr<gallery::CGalleryWnd> window_;
};

std::vector<Uint32> CanvasPixels(SDL_Surface* canvas, int w, int h) {
    std::vector<Uint32> out;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(canvas->pixels) + y * canvas->pitch);
        out.insert(out.end(), row, row + w);
    }
    return out;
}

// What the window shows: its surface, or what its renderer presented.
std::vector<Uint32> ScreenPixels(SDL_Window* window, int w, int h) {
    std::vector<Uint32> out(static_cast<std::size_t>(w) * h);
    if (SDL_Renderer* renderer = SDL_GetRenderer(window)) {
        SDL_Rect all{0, 0, w, h};
        if (SDL_RenderReadPixels(renderer, &all, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4) != 0)
            ADD_FAILURE() << SDL_GetError();
        return out;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) {
        ADD_FAILURE() << SDL_GetError();
        return out;
    }
    SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    out = CanvasPixels(copy, w, h);
    SDL_FreeSurface(copy);
    return out;
}

int Differences(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += (a[i] | 0xFF000000u) != (b[i] | 0xFF000000u);
    return n;
}

class OffscreenPresentTest : public ::testing::TestWithParam<Present> {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");  // no GL without a display
    }
    void TearDown() override { SDL_ResetHint(SDL_HINT_RENDER_DRIVER); }
};

TEST_P(OffscreenPresentTest, WindowsShowExactlyTheirCanvas) {
    std::string error;
    auto backend = SdlBackend::Create(GetParam(), &error);
    ASSERT_NE(backend, nullptr) << error;
    EXPECT_EQ(backend->PresentsThroughRenderer(), GetParam() == Present::kRenderer);
    Gallery gallery(std::move(backend));
    ASSERT_TRUE(gallery.Window().IsWindow());
    SDL_Window* native = gallery.Native();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(SDL_GetRenderer(native) != nullptr, GetParam() == Present::kRenderer);
    int w = 0, h = 0;
    SDL_GetWindowSize(native, &w, &h);
    ASSERT_GT(w * h, 0);

    SDL_Surface* canvas = gallery.Backend().Canvas(gallery.Window());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(Differences(ScreenPixels(native, w, h), CanvasPixels(canvas, w, h)), 0);

    // A change repaints part of the window; the screen follows.
    CControlUI* button = ui::Find(gallery.Window(), "plain_btn");
    ASSERT_NE(button, nullptr);
    const Rect& r = button->GetPos();
    const std::vector<Uint32> before = ScreenPixels(native, w, h);
    ui::MouseMove(gallery.Window(), Point{r.left + 5, r.top + r.Height() / 2});
    ui::PumpPending();
    gallery.Backend().Flush();
    ASSERT_FALSE(gallery.Backend().LastRepaint(gallery.Window()).empty());
    const std::vector<Uint32> after = ScreenPixels(native, w, h);
    EXPECT_GT(Differences(before, after), 0);
    EXPECT_EQ(Differences(after, CanvasPixels(canvas, w, h)), 0);
}

INSTANTIATE_TEST_SUITE_P(Routes, OffscreenPresentTest,
                         ::testing::Values(Present::kWindowSurface, Present::kRenderer),
                         [](const ::testing::TestParamInfo<Present>& param) {
                             return param.param == Present::kRenderer ? "Renderer"
                                                                      : "WindowSurface";
                         });

TEST(OffscreenPresent, TheOffscreenDriverKeepsItsWindowSurface) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    std::string error;
    auto backend = SdlBackend::Create(&error);
    ASSERT_NE(backend, nullptr) << error;
    EXPECT_FALSE(backend->PresentsThroughRenderer());
}

// ---- real display servers ----

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return {};
}

// A server process of the test, ended with it.
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Stop(); }

    // Runs `argv` with `env` added to the environment, output to `log`; the
    // descriptors in `keep` stay open in it (all others of the test close).
    bool Start(const std::vector<std::string>& argv,
               const std::vector<std::pair<std::string, std::string>>& env,
               const std::vector<int>& keep, const std::string& log) {
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            for (int fd : keep)
                fcntl(fd, F_SETFD, 0);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        return true;
    }
    void Stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

// A count of the pixels of each colour of interest on the whole screen.
struct ScreenCounts {
    int caption = 0;
    int body = 0;
};

ScreenCounts CountOnScreen(const std::string& display, const std::string& png) {
    ScreenCounts counts;
    const std::string command = "import -display " + display + " -window root png:" + png;
    if (std::system(command.c_str()) != 0)
        return counts;
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded)
        return counts;
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!shot)
        return counts;
    for (int y = 0; y < shot->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shot->pixels) +
                                                          y * shot->pitch);
        for (int x = 0; x < shot->w; ++x) {
            const Uint32 c = row[x] | 0xFF000000u;
            counts.caption += c == kCaption;
            counts.body += c == kBody;
        }
    }
    SDL_FreeSurface(shot);
    return counts;
}

enum class Server { kX11, kWayland };

class ScreenTest : public ::testing::TestWithParam<Server> {
  protected:
    void SetUp() override {
        xvfb_ = FindProgram("Xvfb");
        import_ = FindProgram("import");
        if (xvfb_.empty() || import_.empty())
            GTEST_SKIP() << "Xvfb or ImageMagick's import is not installed";
        if (GetParam() == Server::kWayland) {
            weston_ = FindProgram("weston");
            if (weston_.empty())
                GTEST_SKIP() << "weston is not installed";
        }
        dir_ =
            std::filesystem::temp_directory_path() / ("quillon_screen_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ASSERT_TRUE(StartXvfb());
    }
    void TearDown() override {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        compositor_.Stop();
        xserver_.Stop();
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }

    // Xvfb writes the display it took once it is ready for clients.
    bool StartXvfb() {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            return false;
        const bool started = xserver_.Start({xvfb_, "-displayfd", std::to_string(ready[1]),
                                             "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                                            {}, {ready[1]}, (dir_ / "xvfb.log").string());
        close(ready[1]);
        std::string number;
        pollfd pfd{ready[0], POLLIN, 0};
        char c = 0;
        while (started && poll(&pfd, 1, 20000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (number.empty()) {
            ADD_FAILURE() << "Xvfb did not start";
            return false;
        }
        display_ = ":" + number;
        return true;
    }

    // Weston serves this process alone, over a socket pair, and draws its
    // output into a window of the Xvfb screen.
    bool StartWeston() {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return false;
        const bool started = compositor_.Start({weston_, "--backend=x11-backend.so", "--use-pixman",
                                                "--idle-time=0", "--width=1500", "--height=900"},
                                               {{"DISPLAY", display_},
                                                {"XDG_RUNTIME_DIR", dir_.string()},
                                                {"WAYLAND_SERVER_SOCKET", std::to_string(pair[0])}},
                                               {pair[0]}, (dir_ / "weston.log").string());
        close(pair[0]);
        if (!started) {
            close(pair[1]);
            return false;
        }
        setenv("WAYLAND_SOCKET", std::to_string(pair[1]).c_str(), 1);  // taken by SDL
        return true;
    }

    std::string xvfb_, import_, weston_, display_;
    std::filesystem::path dir_;
    Child xserver_, compositor_;
};

TEST_P(ScreenTest, TheGalleryIsSeenOnTheScreen) {
#ifdef QUILLON_LSAN
    // The display servers' client libraries that SDL loads (D-Bus, libdecor,
    // the GL driver, unloaded again at the end) keep memory for the process;
    // our own paths are leak-checked by the offscreen tests.
    __lsan::ScopedDisabler notLeakChecked;
#endif
    const bool wayland = GetParam() == Server::kWayland;
    std::string oldDisplay;
    if (const char* d = std::getenv("DISPLAY"))
        oldDisplay = d;
    if (wayland) {
        ASSERT_TRUE(StartWeston());
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    } else {
        setenv("DISPLAY", display_.c_str(), 1);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    std::string error;
    auto backend = SdlBackend::Create(&error);
    unsetenv("WAYLAND_SOCKET");
    if (oldDisplay.empty()) {
        unsetenv("DISPLAY");
    } else {
        setenv("DISPLAY", oldDisplay.c_str(), 1);
    }
    if (!backend && wayland && error.find("wayland") != std::string::npos)
        GTEST_SKIP() << "this SDL has no Wayland driver: " << error;
    ASSERT_NE(backend, nullptr) << error;
    EXPECT_EQ(backend->PresentsThroughRenderer(), wayland);

    Gallery gallery(std::move(backend));
    ASSERT_TRUE(gallery.Window().IsWindow());
    // The server shows the window a little later: look until it is there.
    const std::string shot = (dir_ / "screen.png").string();
    ScreenCounts seen;
    for (int look = 0; look < 50 && (seen.caption < 30000 || seen.body < 200000); ++look) {
        gallery.Backend().DispatchEvents();
        ui::PumpPending();
        gallery.Backend().Flush();
        seen = CountOnScreen(display_, shot);
    }
    // The title bar (800 by 44 less its text and round corners) and most of
    // the body.
    EXPECT_GE(seen.caption, 30000);
    EXPECT_GE(seen.body, 200000);
}

// Another thread's wake-up may reach a window the UI thread has just closed:
// the server's BadWindow must not end the program (Xlib's default handler
// would exit), while the backend goes on working.
TEST_P(ScreenTest, AWakeUpThatMeetsAClosedWindowDoesNotEndTheProgram) {
    if (GetParam() != Server::kX11)
        GTEST_SKIP() << "an X11 matter";
#ifdef QUILLON_LSAN
    __lsan::ScopedDisabler notLeakChecked;
#endif
    std::string oldDisplay;
    if (const char* d = std::getenv("DISPLAY"))
        oldDisplay = d;
    setenv("DISPLAY", display_.c_str(), 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    std::string error;
    auto backend = SdlBackend::Create(&error);
    if (oldDisplay.empty()) {
        unsetenv("DISPLAY");
    } else {
        setenv("DISPLAY", oldDisplay.c_str(), 1);
    }
    ASSERT_NE(backend, nullptr) << error;

    SDL_Window* window = SDL_CreateWindow("closed", 0, 0, 40, 30, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
    Display* display = info.info.x11.display;
    const Window gone = info.info.x11.window;
    SDL_DestroyWindow(window);

    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = gone;
    wake.xclient.format = 32;
    XSendEvent(display, gone, False, NoEventMask, &wake);
    XSync(display, False);  // the error arrives here

    // Still here, and the backend still makes windows and serves events.
    SDL_Window* next = SDL_CreateWindow("next", 0, 0, 40, 30, SDL_WINDOW_HIDDEN);
    EXPECT_NE(next, nullptr) << SDL_GetError();
    if (next)
        SDL_DestroyWindow(next);
    backend->DispatchEvents();
}

INSTANTIATE_TEST_SUITE_P(Servers, ScreenTest, ::testing::Values(Server::kX11, Server::kWayland),
                         [](const ::testing::TestParamInfo<Server>& param) {
                             return param.param == Server::kWayland ? "Wayland" : "X11";
                         });

}  // namespace
}  // namespace quillon::skin::sdl
