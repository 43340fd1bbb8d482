#pragma once
// The skin's window system on SDL2: one borderless SDL window per skin window,
// painted by the software renderer into a canvas and copied to the screen only
// where the model invalidated it. Real input becomes user actions. The UI
// thread sleeps in the event wait until input, a posted message (the queue's
// post hook pushes an SDL event) or the next due timer.
//
// With SDL's offscreen or dummy video driver there is no input to wait for, so
// the wait is the message queue's own (which also follows the virtual clock):
// the render test and the benchmarks run without a display.

#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/skin/backend.h"
#include "platform/skin/sdl/ui_tasks.h"
#include "platform/skin/sdl/window_identity.h"
#include "platform/skin/ui_dump.h"

namespace quillon::skin::sdl {

class SdlWindow;
class SdlPainter;

// How a window's canvas reaches the screen.
enum class Present {
    // The window surface where the video driver has one of its own (X11, and
    // the offscreen and dummy drivers), the renderer elsewhere (Wayland).
    kAuto,
    // SDL's software window surface, updated where the canvas changed.
    kWindowSurface,
    // A renderer per window showing the canvas through a streaming texture.
    // Without framebuffer acceleration (see Start) it is the only way onto
    // a Wayland screen.
    kRenderer,
};

// What the program tells the backend about itself; all optional.
// A key, button or wheel turn the user made in one of our windows, as SDL
// reports it, for whoever captures input through our own windows.
struct RawInput {
    enum class Kind { kKey, kButton, kWheel };
    Kind kind = Kind::kKey;
    // kKey: the HID keyboard usage (SDL's scancode); kButton: 1 left,
    // 2 right, 3 middle, 4 back, 5 forward; kWheel: notches, positive away
    // from the user.
    int code = 0;
    bool up = false;  // kKey, kButton: released
};

struct SdlBackendOptions {
    // The window system's name for every window (WM_CLASS, app id).
    WindowIdentity identity;
    // Rewritten with the UI dump (ui_dump.h) after each repaint
    // (QUILLON_UI_DUMP); empty: no dump, at no cost.
    std::filesystem::path uiDumpFile;
    // How windows reach the screen.
    Present present = Present::kAuto;
    // Told every key, button and wheel turn of our windows before the
    // windows see it, auto-repeat included; empty: nobody is told.
    std::function<void(const RawInput&)> rawInput;
};

class SdlBackend final : public IWindowBackend {
  public:
    // Starts SDL's video; nullptr (and `error`) when there is no display.
    // The calling thread becomes the UI thread.
    static std::unique_ptr<SdlBackend> Create(std::string* error = nullptr);
    static std::unique_ptr<SdlBackend> Create(const SdlBackendOptions& options,
                                              std::string* error = nullptr);
    static std::unique_ptr<SdlBackend> Create(Present present, std::string* error);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    std::unique_ptr<INativeWindow> CreateNativeWindow(const NativeWindowParams& params) override;
    std::unique_ptr<INativeTrayIcon> CreateTrayIcon(const TrayParams& params) override;
    Rect WorkArea() const override;
    Point CursorPos() const override;
    void WaitForEvents(sys::Millis deadline) override;
    bool DispatchEvents() override;
    void Flush() override;
    // Measures with the fonts that paint (menus and auto-sized labels fit).
    Size MeasureText(std::string_view utf8, const FontSpec& font, int width) override;

    // What the program and its checks may look at.
    const char* VideoDriver() const;
    // Whether windows reach the screen through a renderer (else the surface).
    bool PresentsThroughRenderer() const { return present_ == Present::kRenderer; }
    // How often the loop waited (one wait per loop turn).
    std::uint64_t WaitCount() const { return waits_; }
    // The window's painted client area (nullptr before it was first shown).
    SDL_Surface* Canvas(const CWindowWnd& window) const;
    // The SDL window id of a skin window (0: none).
    Uint32 SdlWindowId(const CWindowWnd& window) const;
    // Writes the window's client area as last painted to a PNG file.
    bool SaveCanvas(const CWindowWnd& window, const std::string& pngPath) const;
    // The client rectangles the last Flush repainted in `window` (none: empty).
    std::vector<Rect> LastRepaint(const CWindowWnd& window) const;
    // Runs work on the UI thread at its next dispatch; callable from any thread.
    const std::shared_ptr<UiTasks>& Tasks() const { return tasks_; }

  private:
    friend class SdlWindow;
    struct WakeState;

    explicit SdlBackend(Present present);
    bool Start(const SdlBackendOptions& options, std::string* error);
    SdlWindow* FromSdlId(Uint32 id) const;
    SdlWindow* FromModel(const CWindowWnd& window) const;
    void Register(SdlWindow* window);
    void Unregister(SdlWindow* window);
    std::uint64_t NextShowOrder() { return ++showCounter_; }
    // The enabled window that takes input for `window`: itself, or the modal
    // dialog (the newest shown, enabled window it owns, recursively).
    SdlWindow* InputTarget(SdlWindow* window) const;
    bool HasPendingEvents() const;
    void HandleEvent(const SDL_Event& event);
    // Passes what the user pressed on to rawInput_.
    void ReportRawInput(const SDL_Event& event) const;
    void HandleWindowEvent(const SDL_WindowEvent& event);
    // A left button release ends the press of every window that holds one.
    void ReleaseLeftButton(const SDL_MouseButtonEvent& button, std::uint16_t mods);
    // The window that keyboard input goes to: the newest open pop-up, else
    // the window with the keyboard focus.
    SdlWindow* KeyboardTarget(Uint32 focusId) const;
    // Closes the open pop-ups that are neither `keep` nor one of its owners.
    void DismissPopupsExcept(SdlWindow* keep);

    bool started_ = false;
    Present present_;
    bool nativeWait_ = true;  // false: the driver has no input (offscreen, dummy)
    std::shared_ptr<WakeState> wake_;
    std::shared_ptr<UiTasks> tasks_;
    // Text measuring outside of painting: a painter on a one-pixel surface.
    SDL_Surface* measureSurface_ = nullptr;
    SDL_Renderer* measureRenderer_ = nullptr;
    std::unique_ptr<SdlPainter> measurer_;
    std::map<Uint32, SdlWindow*> windows_;  // by SDL window id
    std::uint64_t showCounter_ = 0;
    std::uint64_t waits_ = 0;
    bool focusLost_ = false;
    WindowIdentity identity_;
    std::unique_ptr<CUiDump> uiDump_;
    std::function<void(const RawInput&)> rawInput_;
};

}  // namespace quillon::skin::sdl
