#pragma once
// One skin window as an SDL window: borderless, painted by the software
// renderer into a canvas that is copied to the screen where it changed: to the
// window surface, or through a renderer of the window's own where the video
// driver has no window surface (see Present in sdl_backend.h).

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/skin/backend.h"
#include "platform/skin/sdl/dirty_region.h"
#include "platform/skin/sdl/sdl_painter.h"

namespace quillon::skin::sdl {

class SdlBackend;

class SdlWindow final : public INativeWindow {
  public:
    SdlWindow(SdlBackend& backend, const NativeWindowParams& params, SDL_Window* window,
              Uint32 ownerId);
    ~SdlWindow() override;

    void Show(bool activate) override;
    void Hide() override;
    void Minimize() override;
    void Restore() override;
    void BringToFront() override;
    void SetRect(const Rect& screenRect) override;
    void SetTopMost(bool topMost) override;
    void SetEnabled(bool enabled) override;
    void SetTitle(const std::string& utf8) override;
    void SetIcon(const std::string& pngPath) override;
    void SetRoundCorner(Size radius) override;
    void SetCaptionArea(const Rect& clientRect) override;
    void Invalidate(const Rect& clientRect) override;
    void SetTextInput(bool active, const Rect& caret) override;

    // ---- for the backend ----
    Uint32 Id() const { return id_; }
    Uint32 OwnerId() const { return ownerId_; }
    CWindowWnd* Model() const { return model_; }
    WindowKind Kind() const { return kind_; }
    bool IsPopup() const { return kind_ != WindowKind::kNormal; }
    bool IsShown() const { return shown_; }
    bool IsEnabled() const { return enabled_; }
    std::uint64_t ShowOrder() const { return showOrder_; }
    Rect ScreenRect() const;
    // Repaints what was invalidated and copies it to the screen.
    void Paint();
    // The screen lost the window's pixels (exposed): copy the canvas again.
    void PresentAll();
    // After the window system moved or resized the window: its place, and
    // whether the user did it (false while our own request is on its way).
    bool TakeUserMove(Rect& now);
    // The window manager resized the window: repaint it all if the size differs.
    void SizeChanged();
    SDL_Surface* Canvas() const { return canvas_.get(); }
    const std::vector<Rect>& LastRepaint() const { return lastRepaint_; }
    // Drops every SDL resource (SDL is shutting down before the model).
    void Release();

  private:
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const;
    };
    static SDL_HitTestResult HitTest(SDL_Window* window, const SDL_Point* area, void* data);
    Rect ClientRect() const;
    void EnsureCanvas(int w, int h);
    void DropCanvas();
    // The renderer that shows the canvas (the renderer route); made while the
    // window is still hidden, as a GL renderer may make the window again.
    bool EnsureScreen();
    void DropScreen();
    // Copies the changed parts of the canvas to the screen.
    void PresentToSurface(const std::vector<SDL_Rect>& updates);
    void PresentThroughRenderer(std::vector<SDL_Rect> updates);
    // Rounded corners: SDL shapes only windows made shapeable from the start,
    // so the plain window is swapped for such a one before anything has seen
    // it. Where the window system cannot shape windows, corners stay square.
    void BecomeShapeable();
    // Cuts the window to its outline after a change of size or corners.
    void ApplyShape();

    SdlBackend* backend_;
    CWindowWnd* model_;
    SDL_Window* window_;
    Uint32 id_;
    Uint32 ownerId_;
    WindowKind kind_;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> canvas_;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlPainter> painter_;
    SDL_Renderer* screen_ = nullptr;  // the renderer route's
    SDL_Texture* screenTexture_ = nullptr;
    Size screenTextureSize_;
    bool screenFailed_ = false;
    DirtyRegion dirty_;    // to repaint
    DirtyRegion present_;  // to copy to the screen
    std::vector<Rect> lastRepaint_;
    Size paintedSize_;
    Rect requested_;  // where the model last put the window
    bool moveRequested_ = false;
    Rect caption_;
    Size roundCorner_;
    Size shapedSize_;  // the size and corners the window's shape was made for
    Size shapedCorner_;
    std::string iconPath_;
    bool shown_ = false;
    bool enabled_ = true;
    std::uint64_t showOrder_ = 0;
};

}  // namespace quillon::skin::sdl
