#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/skin/paint_manager.h"
#include "platform/skin/resource_manager.h"
#include "platform/skin/sdl/sdl_backend.h"
#include "platform/skin/slider.h"
#include "platform/skin/user_actions.h"
#include "platform/skin/window.h"
#include "platform/system/messages.h"
#include "tools/skin_gallery/gallery_window.h"

namespace quillon::skin::sdl {
namespace {

constexpr Color kButton = 0xFF3A7BD5;
constexpr Color kButtonHot = 0xFF5A95E5;
constexpr Color kButtonDisabled = 0xFFB7C0CC;
constexpr Color kCaption = 0xFF22324A;
constexpr Color kOptionIdle = 0xFFFFFFFF;
constexpr Color kSliderThumb = 0xFF22324A;

// The gallery drawn by the SDL backend with SDL's offscreen driver: real
// windows, real painting, no display.
class GalleryRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        std::string error;
        backend_ = SdlBackend::Create(&error);
        ASSERT_NE(backend_, nullptr) << error;
        SetBackend(backend_.get());
        CPaintManagerUI::SetResourcePath(QUILLON_GALLERY_SOURCE_DIR);
        CResourceManager::GetInstance()->LoadLanguage(std::string(QUILLON_GALLERY_SOURCE_DIR) +
                                                      "/Language/lan.xml");
        window_ = std::make_unique<gallery::CGalleryWnd>();
        ASSERT_NE(window_->Create(0, "gallery", WS_POPUP, 0), 0u);
        window_->ShowWindow();
        backend_->Flush();
        ASSERT_NE(backend_->Canvas(*window_), nullptr);
    }
    void TearDown() override {
        if (window_ && window_->IsWindow()) {
            window_->DestroyWindow();
            ui::PumpPending();
        }
        // The gallery posts the quit message as it goes; no loop takes it here.
        sys::Message m;
        while (sys::ThisThreadQueue().Peek(m)) {
        }
        window_.reset();
        CPaintManagerUI::Term();
        SetBackend(nullptr);
        backend_.reset();
    }

    Color Pixel(int x, int y) const {
        SDL_Surface* canvas = backend_->Canvas(*window_);
        auto* row = static_cast<const Uint8*>(canvas->pixels) + y * canvas->pitch;
        return reinterpret_cast<const Uint32*>(row)[x] | 0xFF000000u;
    }
    CControlUI* Control(const char* name) const {
        CControlUI* c = ui::Find(*window_, name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // A point inside the control clear of its text and rounded corners.
    Color Inside(const char* name) const {
        const Rect& r = Control(name)->GetPos();
        return Pixel(r.left + 5, r.top + r.Height() / 2);
    }
    int CountColour(const Rect& area, Color c) const {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += Pixel(x, y) == c;
        return n;
    }

    std::unique_ptr<SdlBackend> backend_;
    std::unique_ptr<gallery::CGalleryWnd> window_;
};

TEST_F(GalleryRenderTest, ControlsShowTheirLooks) {
    EXPECT_EQ(Inside("plain_btn"), kButton);
    EXPECT_EQ(Inside("disabled_btn"), kButtonDisabled);
    EXPECT_EQ(Inside("opt_1"), kButton);  // selected
    EXPECT_EQ(Inside("opt_2"), kOptionIdle);

    // The title's text draws inside its label, on the caption colour.
    const Rect& title = Control("title_lbl")->GetPos();
    int ink = title.Width() * title.Height() - CountColour(title, kCaption);
    EXPECT_GT(ink, 100);
    // Between the title and the caption buttons the bar is plain.
    const Rect& min = Control("min_btn")->GetPos();
    EXPECT_EQ(CountColour(Rect{title.right, title.top, min.left, title.bottom}, kCaption),
              (min.left - title.right) * title.Height());

    // A click selects the other option of the group; the looks follow.
    ASSERT_TRUE(ui::Click(*window_, "opt_2"));
    ui::PumpPending();
    backend_->Flush();
    EXPECT_EQ(Inside("opt_2"), kButton);
    EXPECT_EQ(Inside("opt_1"), kOptionIdle);
}

TEST_F(GalleryRenderTest, SliderThumbSitsAtItsValue) {
    auto* slider = dynamic_cast<CSliderUI*>(Control("demo_slider"));
    ASSERT_NE(slider, nullptr);
    auto thumbCentre = [&] {
        const Rect& r = slider->GetPos();
        long sum = 0, n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (Pixel(x, y) == kSliderThumb) {
                    sum += x;
                    ++n;
                }
        return n ? static_cast<int>(sum / n) : -1;
    };
    const Rect& r = slider->GetPos();
    const int travel = r.Width() - slider->GetThumbSize().cx;
    const int start = r.left + slider->GetThumbSize().cx / 2;
    EXPECT_NEAR(thumbCentre(), start + travel * 40 / 100, 2);

    ASSERT_TRUE(ui::SlideTo(*window_, "demo_slider", 80));
    ui::PumpPending();
    backend_->Flush();
    EXPECT_NEAR(thumbCentre(), start + travel * 80 / 100, 2);
    EXPECT_EQ(Control("slider_value_lbl")->GetText(), "80");
}

TEST_F(GalleryRenderTest, HoverRepaintsOnlyWhatChanged) {
    const Rect& button = Control("plain_btn")->GetPos();
    ui::MouseMove(*window_, Point{button.left + 5, button.top + button.Height() / 2});
    ui::PumpPending();
    backend_->Flush();
    EXPECT_EQ(Inside("plain_btn"), kButtonHot);
    // The button changed its look and the status line its text; nothing else
    // is painted again.
    const Rect& status = Control("status_lbl")->GetPos();
    auto within = [](const Rect& inner, const Rect& outer) {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    };
    std::vector<Rect> repainted = backend_->LastRepaint(*window_);
    ASSERT_FALSE(repainted.empty());
    for (const Rect& r : repainted) {
        EXPECT_TRUE(within(r, button) || within(r, status))
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }

    // Nothing changed since: nothing is painted.
    backend_->Flush();
    EXPECT_TRUE(backend_->LastRepaint(*window_).empty());
}

// Real SDL input events, as the window system would deliver them, go through
// the backend's translation into user actions.
class GalleryInputTest : public GalleryRenderTest {
  protected:
    Uint32 Id(CWindowWnd& w) const { return backend_->SdlWindowId(w); }
    void Push(const SDL_Event& e) {
        SDL_Event copy = e;
        SDL_PushEvent(&copy);
    }
    void Click(Uint32 window, Point pt) {
        Move(window, pt);
        Button(SDL_MOUSEBUTTONDOWN, window, pt);
        Button(SDL_MOUSEBUTTONUP, window, pt);
    }
    void Button(Uint32 type, Uint32 window, Point pt) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = window;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.clicks = 1;
        e.button.x = pt.x;
        e.button.y = pt.y;
        Push(e);
    }
    void Move(Uint32 window, Point pt) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window;
        e.motion.x = pt.x;
        e.motion.y = pt.y;
        Push(e);
    }
    void Focus(Uint32 window) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        e.window.windowID = window;
        Push(e);
    }
    // A closed window goes at the pump after its close message.
    void Run() {
        backend_->DispatchEvents();
        ui::PumpPending();
        ui::PumpPending();
        backend_->Flush();
    }
    Point Centre(const char* name) const {
        const Rect& r = Control(name)->GetPos();
        return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

TEST_F(GalleryInputTest, ClicksTextAndPopUpsGoThroughTheBackend) {
    const Uint32 main = Id(*window_);
    ASSERT_NE(main, 0u);

    Click(main, Centre("plain_btn"));
    Run();
    EXPECT_EQ(window_->StatusText(), "click: plain_btn");

    // Typing into the edit field: SDL's text events reach the focused field.
    Click(main, Centre("name_edit"));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = main;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", " mouse");
    Push(text);
    Run();
    EXPECT_EQ(Control("name_edit")->GetText(), "Quillon mouse");

    // The menu opens in a window of its own; a press elsewhere closes it.
    Click(main, Centre("menu_btn"));
    Run();
    CMenuWnd* menu = window_->Menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->IsWindow());
    EXPECT_TRUE(menu->IsVisible());
    ASSERT_NE(backend_->Canvas(*menu), nullptr);
    Click(main, Centre("title_lbl"));
    Run();
    EXPECT_TRUE(window_->Menu() == nullptr || !window_->Menu()->IsWindow() ||
                !window_->Menu()->IsVisible());
}

TEST_F(GalleryInputTest, AReleaseWhileADialogRunsEndsTheDragItStarted) {
    // The thumb is pressed, a dialog opens before the button comes up, and
    // the release lands on the main window (which the dialog disables) or on
    // the dialog. Either way the slider lets go: once the dialog is gone, the
    // pointer moves over the track with no button held and nothing moves.
    const Uint32 main = Id(*window_);
    auto* slider = dynamic_cast<CSliderUI*>(Control("demo_slider"));
    ASSERT_NE(slider, nullptr);
    for (const bool overDialog : {false, true}) {
        SCOPED_TRACE(overDialog ? "released over the dialog" : "released over the main window");
        const int value = slider->GetValue();
        const Rect thumb = slider->GetThumbRect();
        const Point grip{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
        Move(main, grip);
        Button(SDL_MOUSEBUTTONDOWN, main, grip);
        backend_->DispatchEvents();
        ASSERT_TRUE(slider->IsDragging());

        bool released = false;
        ui::WhenModal("QuillonGalleryDialog", [&](CWindowWnd& dialog) {
            EXPECT_FALSE(window_->IsEnabled());
            Button(SDL_MOUSEBUTTONUP, overDialog ? Id(dialog) : main,
                   overDialog ? Point{10, 10} : grip);
            backend_->DispatchEvents();
            released = !slider->IsDragging();
            dialog.Close(IDCANCEL);
        });
        auto* dialog = new gallery::CGalleryDialog();  // deletes itself
        ASSERT_NE(
            dialog->Create(window_->GetHWND(), "dialog", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW),
            0u);
        dialog->ShowModal();
        EXPECT_TRUE(released);
        ASSERT_TRUE(window_->IsEnabled());

        const Rect& track = slider->GetPos();
        Move(main, Point{track.right - 2, grip.y});
        Run();
        EXPECT_FALSE(slider->IsDragging());
        EXPECT_EQ(slider->GetValue(), value);
    }
}

TEST_F(GalleryInputTest, TextInputFollowsTheWindowWithTheKeyboard) {
    const Uint32 main = Id(*window_);
    Click(main, Centre("name_edit"));
    Run();
    EXPECT_TRUE(SDL_IsTextInputActive());

    // A second window takes the keyboard with nothing to type into; the user
    // clicks back into the main window, whose field still has its focus.
    auto* other = new gallery::CGalleryDialog();  // deletes itself
    ASSERT_NE(other->Create(0, "other", WS_POPUP | WS_VISIBLE, 0), 0u);
    Run();
    EXPECT_FALSE(SDL_IsTextInputActive());
    Focus(main);
    Run();
    EXPECT_TRUE(SDL_IsTextInputActive());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = main;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "!");
    Push(text);
    Run();
    EXPECT_EQ(Control("name_edit")->GetText(), "Quillon!");
    Focus(Id(*other));
    Run();
    EXPECT_FALSE(SDL_IsTextInputActive());

    // Behind a modal dialog the main window's focus event gives the keyboard
    // to the dialog; the main window has it back when the dialog ends.
    other->DestroyWindow();
    Focus(main);
    Run();
    EXPECT_TRUE(SDL_IsTextInputActive());
    ui::WhenModal("QuillonGalleryDialog", [&](CWindowWnd& dialog) {
        Focus(main);
        backend_->DispatchEvents();
        EXPECT_FALSE(SDL_IsTextInputActive());
        EXPECT_EQ(CWindowWnd::GetForeground(), &dialog);
        dialog.Close(IDCANCEL);
    });
    auto* dialog = new gallery::CGalleryDialog();
    ASSERT_NE(dialog->Create(window_->GetHWND(), "dialog", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW),
              0u);
    dialog->ShowModal();
    EXPECT_TRUE(SDL_IsTextInputActive());
}

}  // namespace
}  // namespace quillon::skin::sdl
