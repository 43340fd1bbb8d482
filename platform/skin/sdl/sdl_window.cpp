#include "platform/skin/sdl/sdl_window.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_shape.h>

#include <algorithm>

#include "platform/skin/paint_manager.h"
#include "platform/skin/sdl/sdl_backend.h"
#include "platform/skin/sdl/window_shape.h"
#include "platform/skin/window.h"
#include "platform/system/debug_output.h"

namespace quillon::skin::sdl {

namespace {

// What shows where the skin paints nothing.
constexpr Color kWindowBackground = 0xFFF0F0F0;

SDL_Rect ToSdl(const Rect& r) {
    return SDL_Rect{r.left, r.top, r.Width(), r.Height()};
}

}  // namespace

void SdlWindow::SurfaceDeleter::operator()(SDL_Surface* s) const {
    if (s)
        SDL_FreeSurface(s);
}

SdlWindow::SdlWindow(SdlBackend& backend, const NativeWindowParams& params, SDL_Window* window,
                     Uint32 ownerId)
    : backend_(&backend),
      model_(params.window),
      window_(window),
      id_(SDL_GetWindowID(window)),
      ownerId_(ownerId),
      kind_(params.kind) {
    SDL_SetWindowHitTest(window_, &SdlWindow::HitTest, this);
    backend_->Register(this);
}

SdlWindow::~SdlWindow() {
    if (backend_)
        backend_->Unregister(this);
    Release();
}

void SdlWindow::Release() {
    DropCanvas();
    DropScreen();
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    backend_ = nullptr;
}

void SdlWindow::DropCanvas() {
    painter_.reset();  // its textures belong to the renderer
    if (renderer_) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    canvas_.reset();
}

bool SdlWindow::EnsureScreen() {
    if (screen_)
        return true;
    if (!window_ || screenFailed_)
        return false;
    screen_ = SDL_CreateRenderer(window_, -1, 0);
    if (!screen_) {
        screenFailed_ = true;  // asked once: the window surface is all that is left
        sys::DebugTrace("skin: no renderer for a window: %s\r\n", SDL_GetError());
        return false;
    }
    return true;
}

void SdlWindow::DropScreen() {
    if (screenTexture_) {
        SDL_DestroyTexture(screenTexture_);
        screenTexture_ = nullptr;
    }
    if (screen_) {
        SDL_DestroyRenderer(screen_);
        screen_ = nullptr;
    }
    screenTextureSize_ = Size{};
}

Rect SdlWindow::ClientRect() const {
    int w = 0, h = 0;
    if (window_)
        SDL_GetWindowSize(window_, &w, &h);
    return Rect{0, 0, w, h};
}

Rect SdlWindow::ScreenRect() const {
    int x = 0, y = 0, w = 0, h = 0;
    if (window_) {
        SDL_GetWindowPosition(window_, &x, &y);
        SDL_GetWindowSize(window_, &w, &h);
    }
    return Rect{x, y, x + w, y + h};
}

void SdlWindow::Show(bool activate) {
    if (!window_)
        return;
    // A dialog stays above its owner. Only a shown owner: some window managers
    // keep a window hidden while the one it belongs to is (the message box
    // of a program that lives in the notification area must still show).
    if (!IsPopup() && ownerId_ != 0 && backend_) {
        SdlWindow* owner = backend_->FromSdlId(ownerId_);
        if (owner && owner->IsShown())
            SDL_SetWindowModalFor(window_, SDL_GetWindowFromID(ownerId_));
    }
    // A hidden window is placed as it is mapped (a window manager reads the
    // place then; SDL does not move a window that is not mapped yet).
    if (moveRequested_)
        SDL_SetWindowPosition(window_, requested_.left, requested_.top);
    // The renderer is made while the window is still hidden and has the size
    // it shows at: a GL renderer makes the window again, and on Wayland a GL
    // surface made before the window first shows keeps the size it was made
    // at through a resize.
    if (backend_ && backend_->PresentsThroughRenderer())
        EnsureScreen();
    if (!activate)
        SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
    SDL_ShowWindow(window_);
    if (!activate)
        SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "0");
    if (moveRequested_) {
        Rect now = ScreenRect();
        if (now.left != requested_.left || now.top != requested_.top)
            SDL_SetWindowPosition(window_, requested_.left, requested_.top);
    }
    if (activate && !IsPopup())
        SDL_RaiseWindow(window_);
    shown_ = true;
    showOrder_ = backend_ ? backend_->NextShowOrder() : 0;
    dirty_.Add(ClientRect());
}

void SdlWindow::Hide() {
    if (!window_)
        return;
    SDL_HideWindow(window_);
    shown_ = false;
}

void SdlWindow::Minimize() {
    if (window_)
        SDL_MinimizeWindow(window_);
}

void SdlWindow::Restore() {
    if (window_)
        SDL_RestoreWindow(window_);
}

void SdlWindow::BringToFront() {
    if (window_)
        SDL_RaiseWindow(window_);
}

void SdlWindow::SetRect(const Rect& r) {
    if (!window_)
        return;
    requested_ = r;
    moveRequested_ = true;
    Rect now = ScreenRect();
    if (shown_ && (now.left != r.left || now.top != r.top))
        SDL_SetWindowPosition(window_, r.left, r.top);
    if (now.Width() != r.Width() || now.Height() != r.Height()) {
        SDL_SetWindowSize(window_, std::max(1, r.Width()), std::max(1, r.Height()));
        dirty_.Add(ClientRect());
        ApplyShape();
    }
}

bool SdlWindow::TakeUserMove(Rect& now) {
    now = ScreenRect();
    if (!moveRequested_)
        return true;
    // Our own request on its way: events before it arrives are stale.
    if (now.left == requested_.left && now.top == requested_.top &&
        now.Width() == requested_.Width() && now.Height() == requested_.Height()) {
        moveRequested_ = false;
    }
    return false;
}

void SdlWindow::SetTopMost(bool topMost) {
    if (window_)
        SDL_SetWindowAlwaysOnTop(window_, topMost ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::SetEnabled(bool enabled) {
    enabled_ = enabled;
}

void SdlWindow::SetTitle(const std::string& utf8) {
    if (window_)
        SDL_SetWindowTitle(window_, utf8.c_str());
}

void SdlWindow::SetIcon(const std::string& pngPath) {
    iconPath_ = pngPath;
    if (!window_ || pngPath.empty())
        return;
    if (SDL_Surface* icon = IMG_Load(pngPath.c_str())) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
}

void SdlWindow::SetRoundCorner(Size corner) {
    roundCorner_ = Size{std::max(0, corner.cx), std::max(0, corner.cy)};
    if (roundCorner_.cx > 0 && roundCorner_.cy > 0)
        BecomeShapeable();
    ApplyShape();
}

void SdlWindow::BecomeShapeable() {
    // Shapes are cut on the window surface's route (X11) only.
    if (!window_ || !backend_ || shown_ || SDL_IsShapedWindow(window_) || screen_ ||
        backend_->PresentsThroughRenderer()) {
        return;
    }
    for (const auto& [id, other] : backend_->windows_) {
        if (other->OwnerId() == id_)
            return;  // a window already hangs from this one's id
    }
    const Rect place = moveRequested_ ? requested_ : ScreenRect();
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const Uint32 kept = SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR |
                        SDL_WINDOW_UTILITY | SDL_WINDOW_TOOLTIP | SDL_WINDOW_POPUP_MENU;
    // Made at (0, 0): SDL then leaves its place alone, and Show puts it where
    // the model wants it, as for any hidden window.
    SDL_Window* shaped = SDL_CreateShapedWindow(
        SDL_GetWindowTitle(window_), 0, 0, static_cast<unsigned>(std::max(1, w)),
        static_cast<unsigned>(std::max(1, h)),
        (SDL_GetWindowFlags(window_) & kept) | SDL_WINDOW_HIDDEN);
    if (!shaped)
        return;
    backend_->Unregister(this);
    SDL_DestroyWindow(window_);
    window_ = shaped;
    id_ = SDL_GetWindowID(window_);
    SDL_SetWindowHitTest(window_, &SdlWindow::HitTest, this);
    backend_->Register(this);
    if (!iconPath_.empty())
        SetIcon(iconPath_);
    requested_ = place;
    moveRequested_ = true;
    shapedSize_ = shapedCorner_ = Size{};
}

void SdlWindow::ApplyShape() {
    if (!window_ || !SDL_IsShapedWindow(window_))
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (Size{w, h} == shapedSize_ && roundCorner_ == shapedCorner_)
        return;
    SDL_Surface* shape = MakeRoundShape(w, h, roundCorner_);
    if (!shape)
        return;
    SDL_WindowShapeMode mode;
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    if (SDL_SetWindowShape(window_, shape, &mode) == 0) {
        shapedSize_ = Size{w, h};
        shapedCorner_ = roundCorner_;
    }
    SDL_FreeSurface(shape);
    // SDL parks a shaped window off screen while it is resized and puts it
    // back only from a place other than 0: the model's place wins.
    if (shown_ && moveRequested_)
        SDL_SetWindowPosition(window_, requested_.left, requested_.top);
}

void SdlWindow::SetCaptionArea(const Rect& clientRect) {
    caption_ = clientRect;
}

void SdlWindow::Invalidate(const Rect& clientRect) {
    dirty_.Add(IntersectRect(clientRect, ClientRect()));
}

void SdlWindow::SetTextInput(bool active, const Rect& caret) {
    if (active) {
        SDL_Rect r = ToSdl(caret);
        SDL_SetTextInputRect(&r);
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

SDL_HitTestResult SdlWindow::HitTest(SDL_Window*, const SDL_Point* area, void* data) {
    auto* self = static_cast<SdlWindow*>(data);
    Point pt{area->x, area->y};
    if (!self->model_ || !self->enabled_ || !self->caption_.Contains(pt.x, pt.y)) {
        return SDL_HITTEST_NORMAL;
    }
    // Controls inside the caption (the close button) still take the press.
    if (!self->model_->IsCaptionPoint(pt))
        return SDL_HITTEST_NORMAL;
    self->moveRequested_ = false;  // the user moves it from here on
    return SDL_HITTEST_DRAGGABLE;
}

void SdlWindow::EnsureCanvas(int w, int h) {
    if (canvas_ && canvas_->w >= w && canvas_->h >= h)
        return;
    // The canvas only grows, so a window that shrinks and grows back keeps
    // its painter and the painter's caches.
    int cw = std::max(w, canvas_ ? canvas_->w : 0);
    int ch = std::max(h, canvas_ ? canvas_->h : 0);
    DropCanvas();
    canvas_.reset(SDL_CreateRGBSurfaceWithFormat(0, cw, ch, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!canvas_)
        return;
    SDL_SetSurfaceBlendMode(canvas_.get(), SDL_BLENDMODE_NONE);
    renderer_ = SDL_CreateSoftwareRenderer(canvas_.get());
    if (!renderer_) {
        canvas_.reset();
        return;
    }
    painter_ = std::make_unique<SdlPainter>(renderer_);
    dirty_.Add(Rect{0, 0, w, h});
}

void SdlWindow::Paint() {
    lastRepaint_.clear();
    if (!window_ || !shown_ || !model_)
        return;
    if (dirty_.Empty() && present_.Empty())
        return;
    Rect client = ClientRect();
    if (client.Empty())
        return;
    EnsureCanvas(client.Width(), client.Height());
    if (!painter_)
        return;
    paintedSize_ = Size{client.Width(), client.Height()};

    // A pending layout pass first: what it moves is invalidated now and
    // painted in this round, not the next.
    if (CPaintManagerUI* pm = model_->GetPaintManager())
        pm->UpdateLayout();
    dirty_.ClipTo(client);
    const std::vector<Rect> painting = dirty_.Rects();
    dirty_.Clear();
    if (!painting.empty()) {
        painter_->SetResourcePath(CPaintManagerUI::GetResourcePath());
        for (const Rect& part : painting) {
            painter_->PushClip(part);
            painter_->FillRect(part, kWindowBackground);
            model_->PaintClient(*painter_, part);
            painter_->PopClip();
            present_.Add(part);
        }
        // What painting itself invalidated inside the painted parts is done.
        dirty_.RemoveCovered(painting);
        SDL_RenderFlush(renderer_);
        lastRepaint_ = painting;
    }

    present_.ClipTo(client);
    std::vector<SDL_Rect> updates;
    for (const Rect& part : present_.Rects())
        updates.push_back(ToSdl(part));
    present_.Clear();
    if (updates.empty())
        return;
    if (backend_ && backend_->PresentsThroughRenderer() && EnsureScreen()) {
        PresentThroughRenderer(std::move(updates));
    } else {
        PresentToSurface(updates);
    }
}

void SdlWindow::PresentToSurface(const std::vector<SDL_Rect>& updates) {
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (!screen)
        return;
    for (SDL_Rect r : updates) {
        SDL_Rect dst = r;
        SDL_BlitSurface(canvas_.get(), &r, screen, &dst);
    }
    SDL_UpdateWindowSurfaceRects(window_, updates.data(), static_cast<int>(updates.size()));
}

void SdlWindow::PresentThroughRenderer(std::vector<SDL_Rect> updates) {
    const Rect client = ClientRect();
    const Size size{client.Width(), client.Height()};
    if (!screenTexture_ || screenTextureSize_ != size) {
        if (screenTexture_)
            SDL_DestroyTexture(screenTexture_);
        screenTexture_ = SDL_CreateTexture(screen_, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, size.cx, size.cy);
        screenTextureSize_ = screenTexture_ ? size : Size{};
        if (!screenTexture_) {
            sys::DebugTrace("skin: no texture for a window: %s\r\n", SDL_GetError());
            return;
        }
        SDL_SetTextureBlendMode(screenTexture_, SDL_BLENDMODE_NONE);
        updates.assign(1, ToSdl(client));  // a new texture holds nothing yet
    }
    const auto* pixels = static_cast<const Uint8*>(canvas_->pixels);
    for (const SDL_Rect& r : updates) {
        const Uint8* from = pixels + r.y * canvas_->pitch + r.x * 4;
        SDL_UpdateTexture(screenTexture_, &r, from, canvas_->pitch);
    }
    // What a renderer showed before is gone after it presents: every frame is
    // the whole window.
    SDL_RenderCopy(screen_, screenTexture_, nullptr, nullptr);
    SDL_RenderPresent(screen_);
}

void SdlWindow::PresentAll() {
    present_.Add(ClientRect());
}

void SdlWindow::SizeChanged() {
    Rect client = ClientRect();
    if (client.Width() != paintedSize_.cx || client.Height() != paintedSize_.cy)
        dirty_.Add(client);
    ApplyShape();
}

}  // namespace quillon::skin::sdl
