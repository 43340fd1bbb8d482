// Prints what the skin library costs: building a window of about 300 controls
// from XML, a full layout and paint of an 800 x 572 window with the software
// renderer, and how often an idle loop with hidden windows wakes up.
//
//   build/bench/skin_bench [--idle-seconds N]
//
// The idle figure uses the display SDL finds (run under xvfb-run to measure
// the X11 wait) or the offscreen driver when there is none.

#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/skin/paint_manager.h"
#include "platform/skin/resource_manager.h"
#include "platform/skin/sdl/sdl_backend.h"
#include "platform/skin/sdl/sdl_painter.h"
#include "platform/skin/user_actions.h"
#include "platform/skin/window_impl_base.h"
#include "platform/system/messages.h"

using namespace quillon;
using namespace quillon::skin;
using Clock = std::chrono::steady_clock;

namespace {

// Converts a steady-clock duration to fractional milliseconds.
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Stats {
    double median = 0, best = 0, worst = 0;
};

// The list must be non-empty. With the 100 timed paint passes, the median is v[50], the 51st
// smallest value.
Stats Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return Stats{v[v.size() / 2], v.front(), v.back()};
}

// A window whose layout is given as markup.
class MarkupWnd : public WindowImplBase {
  public:
    // GetSkinFile hands back the markup string itself where a skin file name is asked for.
    MarkupWnd(std::string markup, std::string folder = {})
        : markup_(std::move(markup)), folder_(std::move(folder)) {}
    std::string_view GetWindowClassName() const override { return "QuillonBenchWindow"; }
    std::string GetSkinFile() override { return markup_; }

  private:
    std::string markup_;
    std::string folder_;
};

// Rows of the kinds a page uses: about 11 controls a row.
std::string ManyControls(int rows) {
    std::string xml =
        "<Window size=\"800,572\"><Font id=\"0\" name=\"DejaVu Sans\" size=\"12\" "
        "default=\"true\"/><VerticalLayout vscrollbar=\"true\" bkcolor=\"#FFF4F6FA\">";
    for (int r = 0; r < rows; ++r) {
        std::string n = std::to_string(r);
        xml += "<HorizontalLayout height=\"20\" childpadding=\"4\">";
        xml += "<Label name=\"label_" + n + "\" text=\"Row " + n + "\" width=\"60\"/>";
        xml += "<Button name=\"btn_" + n +
               "\" text=\"Apply\" width=\"60\" bkcolor=\"#FF3A7BD5\" hotbkcolor=\"#FF5A95E5\" "
               "textcolor=\"#FFFFFFFF\" borderround=\"4,4\"/>";
        xml += "<Option name=\"opt_" + n + "\" group=\"g" + n +
               "\" text=\"On\" width=\"50\" selectedbkcolor=\"#FF3A7BD5\"/>";
        xml += "<CheckBox name=\"check_" + n + "\" text=\"Check\" width=\"70\"/>";
        xml += "<Edit name=\"edit_" + n +
               "\" text=\"Text\" width=\"90\" bordercolor=\"#FFB7C0CC\" bordersize=\"1\"/>";
        xml += "<Slider name=\"slider_" + n +
               "\" min=\"0\" max=\"100\" value=\"50\" width=\"120\" bkcolor=\"#FFD0D6DE\" "
               "forecolor=\"#FF3A7BD5\" thumbcolor=\"#FF22324A\" thumbsize=\"10,16\"/>";
        xml += "<Progress name=\"progress_" + n +
               "\" value=\"30\" width=\"80\" bkcolor=\"#FFD0D6DE\" forecolor=\"#FF5CB85C\"/>";
        xml += "<Combo name=\"combo_" + n +
               "\" width=\"100\" bordercolor=\"#FFB7C0CC\" bordersize=\"1\">"
               "<ListLabelElement text=\"One\" selected=\"true\"/>"
               "<ListLabelElement text=\"Two\"/></Combo>";
        xml += "</HorizontalLayout>";
    }
    xml += "</VerticalLayout></Window>";
    return xml;
}

// The callback always returns null, so the search with UIFIND_ALL never stops early and counts
// each control it visits.
int CountControls(CControlUI* root) {
    int count = 0;
    root->FindControl(
        [&](CControlUI*) -> CControlUI* {
            ++count;
            return nullptr;
        },
        UIFIND_ALL);
    return count;
}

// Of each of the 60 rounds, only Create is timed. The control count comes from the last window
// built. Each window is destroyed and pumped before the next one is built. This runs before main
// sets the gallery resource path.
void BenchBuild() {
    const std::string xml = ManyControls(27);
    std::vector<double> times;
    int controls = 0;
    for (int i = 0; i < 60; ++i) {
        MarkupWnd window(xml);
        auto start = Clock::now();
        window.Create(0, "bench", WS_POPUP, 0);
        times.push_back(Ms(Clock::now() - start));
        if (!window.GetPaintManager()->GetRoot()) {
            std::printf("build: the layout did not build\n");
            return;
        }
        controls = CountControls(window.GetPaintManager()->GetRoot());
        window.DestroyWindow();
        ui::PumpPending();
    }
    Stats s = Summarise(times);
    std::printf(
        "build a window of %d controls from XML: median %.2f ms (best %.2f, worst %.2f)"
        "  goal < 5 ms\n",
        controls, s.median, s.best, s.worst);
}

// Draws into an 800 x 572 ARGB surface through a software renderer, so no display is needed. The
// first of 101 passes is reported apart as the cold figure, and the other 100 are summarised. The
// painter lives in an inner scope so it is destroyed before the renderer and the surface.
void BenchPaint(std::string what, WindowImplBase& window) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 800, 572, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    double cold = 0;
    std::vector<double> times;
    {
        sdl::SdlPainter painter(renderer);
        painter.SetResourcePath(CPaintManagerUI::GetResourcePath());
        CPaintManagerUI* pm = window.GetPaintManager();
        const Rect full{0, 0, 800, 572};
        for (int i = 0; i < 101; ++i) {
            auto start = Clock::now();
            // SDL_RenderFlush below makes the renderer carry out queued drawing before the clock
            // stops.
            pm->GetRoot()->NeedUpdate();  // a full layout pass each time
            window.PaintClient(painter, full);
            SDL_RenderFlush(renderer);
            double ms = Ms(Clock::now() - start);
            if (i == 0) {
                cold = ms;
            } else {
                times.push_back(ms);
            }
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    Stats s = Summarise(times);
    std::printf(
        "layout + paint 800 x 572 (%s, software renderer): median %.2f ms (best %.2f, "
        "worst %.2f, first %.2f with empty caches)  goal < 4 ms\n",
        what.c_str(), s.median, s.best, s.worst, cold);
}

// When no driver is named and no X11 or Wayland display is set, the offscreen driver is forced.
// The backend is installed before the windows are built and cleared only after they are destroyed
// and Term has run.
void BenchIdle(double seconds) {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    std::string error;
    auto backend = sdl::SdlBackend::Create(&error);
    if (!backend) {
        std::printf("idle loop: no video driver (%s)\n", error.c_str());
        return;
    }
    SetBackend(backend.get());
    {
        MarkupWnd hidden(ManyControls(2));
        MarkupWnd alsoHidden(ManyControls(1));
        hidden.Create(0, "idle", WS_POPUP, 0);
        // The second window is created with the first as its parent, so the loop watches two
        // hidden windows.
        alsoHidden.Create(hidden.GetHWND(), "idle", WS_POPUP, 0);
        ui::PumpPending();

        // The UI thread's id is taken on this thread before the stopper starts, because the quit
        // message has to be posted to this thread's queue, where MessageLoop reads it.
        const sys::ThreadId ui = sys::CurrentThreadId();
        const auto wall = std::chrono::duration<double>(seconds);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const std::uint64_t waitsBefore = backend->WaitCount();
        auto start = Clock::now();
        std::thread stopper([&] {
            std::this_thread::sleep_for(wall);
            sys::PostThreadMessage(ui, sys::kQuitMessage, 0, 0);
        });
        CPaintManagerUI::MessageLoop();
        double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        stopper.join();
        getrusage(RUSAGE_SELF, &after);
        // The quit message itself wakes the loop once.
        std::uint64_t waits = backend->WaitCount() - waitsBefore;
        // For example, 3 waits over 2 s count as 2 wake-ups, which prints 1.00 per second.
        std::uint64_t wakeups = waits > 0 ? waits - 1 : 0;
        // Adds user and system time in ms: seconds times 1,000 plus microseconds divided by 1,000.
        auto cpu = [](const rusage& r) {
            return r.ru_utime.tv_sec * 1000.0 + r.ru_utime.tv_usec / 1000.0 +
                   r.ru_stime.tv_sec * 1000.0 + r.ru_stime.tv_usec / 1000.0;
        };
        std::printf(
            "idle loop, windows hidden (%s driver): %.2f wake-ups/s over %.1f s, "
            "%.1f ms CPU  goal 0\n",
            backend->VideoDriver(), static_cast<double>(wakeups) / elapsed, elapsed,
            cpu(after) - cpu(before));
        // The child window is destroyed before its parent.
        alsoHidden.DestroyWindow();
        hidden.DestroyWindow();
        ui::PumpPending();
    }
    CPaintManagerUI::Term();
    SetBackend(nullptr);
}

}  // namespace

// --idle-seconds consumes the value after it. BenchBuild runs first. The paint benches run with
// the gallery resources, and Term ends that skin session before BenchIdle installs the SDL
// backend.
int main(int argc, char** argv) {
    double idleSeconds = 2.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--idle-seconds") == 0 && i + 1 < argc) {
            idleSeconds = std::atof(argv[++i]);
        }
    }

    BenchBuild();

    CPaintManagerUI::SetResourcePath(QUILLON_GALLERY_DIR);
    CResourceManager::GetInstance()->LoadLanguage(std::string(QUILLON_GALLERY_DIR) +
                                                  "/Language/lan.xml");
    {
        MarkupWnd many(ManyControls(27));
        many.Create(0, "bench", WS_POPUP, 0);
        BenchPaint(
            std::to_string(CountControls(many.GetPaintManager()->GetRoot())) + "-control window",
            many);
        many.DestroyWindow();
        ui::PumpPending();
    }
    {
        // Loads gallery.xml from the resource path set above, so the gallery is painted with its
        // own skin files.
        class GalleryLike : public WindowImplBase {
          public:
            std::string_view GetWindowClassName() const override { return "QuillonBenchGallery"; }
            std::string GetSkinFile() override { return "gallery.xml"; }
        } gallery;
        gallery.Create(0, "bench", WS_POPUP, 0);
        BenchPaint("skin gallery", gallery);
        gallery.DestroyWindow();
        ui::PumpPending();
    }
    CPaintManagerUI::Term();

    BenchIdle(idleSeconds);
    return 0;
}
