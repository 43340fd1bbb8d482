/*
 * Runs the skin's windows on SDL2 video. Start sets hints and chooses how to wait and present; the
 * loop then calls WaitForEvents, DispatchEvents and Flush in turn. Dispatch turns SDL events into
 * ui:: user actions on the model window that should get them. Input to a disabled window goes to
 * its modal dialog, and keys go to the newest pop-up. A shared WakeState lets posts from any
 * thread wake the SDL wait with a private event type. SdlWindow objects are tracked by SDL id in
 * windows_ through Register and Unregister.
 */
#include "platform/skin/sdl/sdl_backend.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/skin/paint_manager.h"
#include "platform/skin/sdl/key_map.h"
#include "platform/skin/sdl/sdl_painter.h"
#include "platform/skin/sdl/sdl_tray.h"
#include "platform/skin/sdl/sdl_window.h"
#include "platform/skin/user_actions.h"
#include "platform/skin/window.h"
#include "platform/system/messages.h"

namespace quillon::skin::sdl {

// Shared with the queue's post hook, which may run on another thread and
// outlive the backend.
struct SdlBackend::WakeState {
    // Cleared by the destructor, so a hook still held on another thread stops pushing events once
    // the backend is gone.
    std::atomic<bool> alive{true};
    // Set while a wake event sits in SDL's queue; DispatchEvents clears it when it pops that
    // event.
    std::atomic<bool> pending{false};
    // The private SDL event type registered in Start; 0 until then.
    Uint32 eventType = 0;

    void Wake() {
        // exchange lets only the first wake before the next dispatch push an event, so a burst of
        // posts queues a single wake.
        if (!alive.load() || pending.exchange(true))
            return;
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = eventType;
        SDL_PushEvent(&event);
    }
};

std::unique_ptr<SdlBackend> SdlBackend::Create(std::string* error) {
    return Create(SdlBackendOptions{}, error);
}

std::unique_ptr<SdlBackend> SdlBackend::Create(Present present, std::string* error) {
    SdlBackendOptions options;
    options.present = present;
    return Create(options, error);
}

std::unique_ptr<SdlBackend> SdlBackend::Create(const SdlBackendOptions& options,
                                               std::string* error) {
    // Construction and Start are separate, so a failed start returns nullptr and the destructor
    // releases whatever Start had already set up.
    std::unique_ptr<SdlBackend> backend(new SdlBackend(options.present));
    if (!backend->Start(options, error))
        return nullptr;
    return backend;
}

SdlBackend::SdlBackend(Present present) : present_(present), wake_(std::make_shared<WakeState>()) {}

bool SdlBackend::Start(const SdlBackendOptions& options, std::string* error) {
    identity_ = options.identity;
    rawInput_ = options.rawInput;
    if (!options.uiDumpFile.empty())
        uiDump_ = std::make_unique<CUiDump>(options.uiDumpFile);
    // A configurator neither keeps the screen awake nor takes over Ctrl+C.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A click on an inactive window acts at once, and closing the last
    // window is the program's business.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Where the video driver has a window surface of its own, windows show
    // the software canvas through it: SDL must not move them onto an OpenGL
    // texture (it would make each window again, losing its place, and load a
    // GL driver for nothing). Other drivers (Wayland) then have no window
    // surface at all, and windows go through a renderer of their own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int started = 0;
    {
        const ScopedIdentityEnvironment named(identity_);  // read as video starts
        started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (started != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    started_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    // Only the offscreen and dummy drivers clear nativeWait_; an unknown or null driver name still
    // waits on SDL.
    nativeWait_ =
        !(driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0));
    // An explicit Present from the options is kept; only kAuto is resolved here, once the driver
    // is known.
    if (present_ == Present::kAuto) {
        const bool ownSurface = driver && (std::strcmp(driver, "x11") == 0 || !nativeWait_);
        present_ = ownSurface ? Present::kWindowSurface : Present::kRenderer;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    SDL_StopTextInput();  // on only while an edit field has the focus
    // SDL_RegisterEvents returns (Uint32)-1 when no type is left, and then the post hook below is
    // not installed.
    wake_->eventType = SDL_RegisterEvents(1);
    // A task wakes either wait: the SDL one and the message queue's.
    tasks_ = std::make_shared<UiTasks>([state = wake_, queue = &sys::ThisThreadQueue()] {
        state->Wake();
        queue->Wake();
    });
    if (nativeWait_ && wake_->eventType != static_cast<Uint32>(-1)) {
        sys::ThisThreadQueue().SetPostHook([state = wake_] { state->Wake(); });
    }
    return true;
}

SdlBackend::~SdlBackend() {
    if (tasks_)
        tasks_->Close();
    // After this, a Wake from a thread that still holds the shared state returns without touching
    // SDL.
    wake_->alive = false;
    if (nativeWait_)
        sys::ThisThreadQueue().SetPostHook(nullptr);
    if (&GetBackend() == this)
        SetBackend(nullptr);
    // The painter goes before the renderer it was built on, and the renderer before its surface.
    measurer_.reset();
    if (measureRenderer_)
        SDL_DestroyRenderer(measureRenderer_);
    if (measureSurface_)
        SDL_FreeSurface(measureSurface_);
    // Windows the model still holds lose their SDL side before SDL goes.
    for (auto& [id, window] : windows_)
        window->Release();
    windows_.clear();
    // SDL video and SDL_image were initialised only by a successful Start, so a failed start quits
    // neither.
    if (started_) {
        IMG_Quit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

const char* SdlBackend::VideoDriver() const {
    return SDL_GetCurrentVideoDriver();
}

void SdlBackend::Register(SdlWindow* window) {
    windows_[window->Id()] = window;
    // Also for a window made again (shaped): named before it is first mapped.
    ApplyIdentity(SDL_GetWindowFromID(window->Id()), identity_);
}

void SdlBackend::Unregister(SdlWindow* window) {
    windows_.erase(window->Id());
}

SdlWindow* SdlBackend::FromSdlId(Uint32 id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second;
}

SdlWindow* SdlBackend::FromModel(const CWindowWnd& model) const {
    for (const auto& [id, window] : windows_) {
        if (window->Model() == &model)
            return window;
    }
    return nullptr;
}

SDL_Surface* SdlBackend::Canvas(const CWindowWnd& window) const {
    SdlWindow* w = FromModel(window);
    return w ? w->Canvas() : nullptr;
}

Uint32 SdlBackend::SdlWindowId(const CWindowWnd& window) const {
    SdlWindow* w = FromModel(window);
    return w ? w->Id() : 0;
}

bool SdlBackend::SaveCanvas(const CWindowWnd& window, const std::string& pngPath) const {
    SdlWindow* w = FromModel(window);
    SDL_Surface* canvas = w ? w->Canvas() : nullptr;
    if (!canvas)
        return false;
    // The canvas may be larger than the window: save the client part only.
    Rect client = w->ScreenRect();
    // The copy is 32-bit ARGB and the size of the client area; a null destination rect puts the
    // blit at the copy's origin.
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, client.Width(), client.Height(), 32,
                                                       SDL_PIXELFORMAT_ARGB8888);
    if (!shot)
        return false;
    SDL_Rect part{0, 0, client.Width(), client.Height()};
    SDL_BlitSurface(canvas, &part, shot, nullptr);
    bool ok = IMG_SavePNG(shot, pngPath.c_str()) == 0;
    SDL_FreeSurface(shot);
    return ok;
}

std::vector<Rect> SdlBackend::LastRepaint(const CWindowWnd& window) const {
    SdlWindow* w = FromModel(window);
    return w ? w->LastRepaint() : std::vector<Rect>{};
}

std::unique_ptr<INativeWindow> SdlBackend::CreateNativeWindow(const NativeWindowParams& params) {
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    // Any kind other than kNormal becomes a popup-menu window that also skips the taskbar.
    if (params.kind != WindowKind::kNormal)
        flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
    if (params.exStyle & WS_EX_TOOLWINDOW)
        flags |= SDL_WINDOW_SKIP_TASKBAR;
    if (params.exStyle & WS_EX_TOPMOST)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    const Rect& r = params.rect;
    // SDL needs a positive size, so an empty rectangle is created as at least 1x1; an empty title
    // falls back to the class name.
    SDL_Window* window =
        SDL_CreateWindow(params.title.empty() ? params.className.c_str() : params.title.c_str(),
                         r.left, r.top, std::max(1, r.Width()), std::max(1, r.Height()), flags);
    if (!window)
        return nullptr;

    Uint32 ownerId = 0;
    // The owner is matched by pointer among the registered windows; an unregistered or null owner
    // leaves ownerId 0.
    for (const auto& [id, candidate] : windows_) {
        if (candidate == params.owner)
            ownerId = id;
    }
    return std::make_unique<SdlWindow>(*this, params, window, ownerId);
}

std::unique_ptr<INativeTrayIcon> SdlBackend::CreateTrayIcon(const TrayParams& params) {
    return CreateDesktopTrayIcon(params, tasks_);
}

Rect SdlBackend::WorkArea() const {
    SDL_Rect r;
    // Falls back from the usable bounds to the full display bounds when the usable area fails or
    // is empty, and to 1024x768 when both fail.
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) {
        if (SDL_GetDisplayBounds(0, &r) != 0)
            return Rect{0, 0, 1024, 768};
    }
    return Rect{r.x, r.y, r.x + r.w, r.y + r.h};
}

Point SdlBackend::CursorPos() const {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return Point{x, y};
}

bool SdlBackend::HasPendingEvents() const {
    // Pumping first moves pending OS input into SDL's queue, so the peek can see it.
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

void SdlBackend::WaitForEvents(sys::Millis deadline) {
    // Counted before the early returns, so WaitCount counts calls, not sleeps.
    ++waits_;
    if (sys::ThisThreadQueue().Size() > 0 || HasPendingEvents())
        return;
    sys::Clock& clock = sys::GetClock();
    const bool realTime = dynamic_cast<sys::RealClock*>(&clock) != nullptr;
    // A virtual clock with a deadline must not sleep in real time, so the queue wait, which
    // follows the clock, takes over.
    if (!nativeWait_ || (!realTime && deadline != sys::kNoDeadline)) {
        // No input can come (or time is virtual): the queue's wait wakes on a
        // post and follows the clock to the deadline.
        sys::ThisThreadQueue().WaitForMessage(deadline);
        return;
    }
    if (deadline == sys::kNoDeadline) {
        // With no deadline, any SDL event wakes it, including the wake event pushed by the post
        // hook.
        SDL_WaitEvent(nullptr);
        return;
    }
    // Example: a deadline of 5000 at now 4990 leaves a 10 ms timeout; a deadline already passed
    // returns at once.
    sys::Millis left = deadline - clock.Now();
    if (left <= 0)
        return;
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<sys::Millis>(left, INT_MAX)));
}

bool SdlBackend::DispatchEvents() {
    bool any = false;
    // Reset for each batch, so only a focus loss seen in this batch can dismiss pop-ups.
    focusLost_ = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Wake events only end the sleep; popping one re-arms Wake, and it does not count as work.
        if (event.type == wake_->eventType) {
            wake_->pending = false;
            continue;
        }
        HandleEvent(event);
        any = true;
    }
    if (tasks_->RunPending())
        any = true;
    // The user went to another program: open menus and drop-downs close,
    // and no window of ours keeps the keyboard.
    if (focusLost_ && SDL_GetKeyboardFocus() == nullptr) {
        DismissPopupsExcept(nullptr);
        ui::SwitchToOtherProgram();
    }
    return any;
}

void SdlBackend::Flush() {
    // Ids are copied and each is looked up again, so changes to windows_ during a Paint cannot
    // break the loop.
    std::vector<Uint32> ids;
    ids.reserve(windows_.size());
    for (const auto& [id, window] : windows_)
        ids.push_back(id);
    bool painted = false;
    for (Uint32 id : ids) {
        if (SdlWindow* window = FromSdlId(id)) {
            window->Paint();
            painted = painted || !window->LastRepaint().empty();
        }
    }
    if (uiDump_)
        uiDump_->Update(painted);
}

Size SdlBackend::MeasureText(std::string_view utf8, const FontSpec& font, int width) {
    // Built lazily on first use. If the one-pixel surface or its software renderer cannot be made,
    // the base class measures instead.
    if (!measurer_) {
        measureSurface_ = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
        if (measureSurface_)
            measureRenderer_ = SDL_CreateSoftwareRenderer(measureSurface_);
        if (!measureRenderer_)
            return IWindowBackend::MeasureText(utf8, font, width);
        measurer_ = std::make_unique<SdlPainter>(measureRenderer_);
    }
    return measurer_->MeasureText(utf8, font, width);
}

SdlWindow* SdlBackend::InputTarget(SdlWindow* window) const {
    // Walks from a disabled window to the shown window it owns with the highest ShowOrder, until
    // an enabled one turns up. Owned dialogs with orders 3 and 5 lead to the one with 5, or to its
    // own newest child if that one is disabled too. The guard caps the walk at windows_.size()+1
    // steps.
    for (std::size_t guard = 0; window && !window->IsEnabled() && guard <= windows_.size();
         ++guard) {
        SdlWindow* child = nullptr;
        for (const auto& [id, candidate] : windows_) {
            if (candidate->OwnerId() == window->Id() && candidate->IsShown() &&
                (!child || candidate->ShowOrder() > child->ShowOrder())) {
                child = candidate;
            }
        }
        window = child;
    }
    // A walk that ends on no child, or on a window still disabled, yields nullptr, and the input
    // is dropped.
    return window && window->IsEnabled() ? window : nullptr;
}

SdlWindow* SdlBackend::KeyboardTarget(Uint32 focusId) const {
    // Pop-ups never take the keyboard focus from the window manager, so keys
    // go to the newest open one.
    SdlWindow* popup = nullptr;
    for (const auto& [id, window] : windows_) {
        if (window->IsPopup() && window->IsShown() &&
            (!popup || window->ShowOrder() > popup->ShowOrder())) {
            popup = window;
        }
    }
    if (popup)
        return popup;
    // With no pop-up open, the focused window is routed like mouse input, to its modal dialog when
    // it is disabled.
    return InputTarget(FromSdlId(focusId));
}

void SdlBackend::DismissPopupsExcept(SdlWindow* keep) {
    // `keep` and the pop-ups it hangs from (a submenu's parents) stay open.
    std::vector<Uint32> chain;
    // Follows owner ids upward from keep, capped at windows_.size()+1 entries.
    for (SdlWindow* w = keep; w && chain.size() <= windows_.size(); w = FromSdlId(w->OwnerId())) {
        chain.push_back(w->Id());
    }
    std::vector<sys::WindowHandle> doomed;
    for (const auto& [id, window] : windows_) {
        // Handles are kept rather than pointers, so a window destroyed by an earlier dismissal is
        // simply not found.
        if (window->IsPopup() && window->IsShown() && window->Model() &&
            std::find(chain.begin(), chain.end(), id) == chain.end()) {
            doomed.push_back(window->Model()->GetHWND());
        }
    }
    // Closing one pop-up may close others: look each up again.
    for (sys::WindowHandle handle : doomed) {
        if (CWindowWnd* popup = CWindowWnd::FromHandle(handle))
            ui::DismissPopup(*popup);
    }
}

void SdlBackend::ReleaseLeftButton(const SDL_MouseButtonEvent& button, std::uint16_t mods) {
    // The release goes to whichever window holds the press, whatever state
    // it is in now (a dialog opened since the press disables it) and over
    // whichever window it lands.
    SdlWindow* over = FromSdlId(button.windowID);
    // Event coordinates are relative to the window under the pointer; adding its screen origin
    // gives screen coordinates, so (10,20) in a window at (100,50) becomes (110,70).
    Point screen{button.x, button.y};
    if (over) {
        const Rect place = over->ScreenRect();
        screen = Point{screen.x + place.left, screen.y + place.top};
    }
    std::vector<sys::WindowHandle> pressed;
    for (const auto& [id, window] : windows_) {
        CWindowWnd* model = window->Model();
        CPaintManagerUI* pm = model ? model->GetPaintManager() : nullptr;
        // Every window whose paint manager has a captured control gets the release, whether or not
        // it is enabled.
        if (pm && pm->GetCaptured())
            pressed.push_back(model->GetHWND());
    }
    // A release handler may close windows: look each up again.
    for (sys::WindowHandle handle : pressed) {
        CWindowWnd* model = CWindowWnd::FromHandle(handle);
        SdlWindow* window = model ? FromModel(*model) : nullptr;
        if (!window)
            continue;
        const Rect place = window->ScreenRect();
        // The screen point is made relative to each pressed window: (110,70) for a window at
        // (90,40) gives (20,30).
        ui::ButtonUp(*model, Point{screen.x - place.left, screen.y - place.top}, mods);
    }
}

void SdlBackend::ReportRawInput(const SDL_Event& event) const {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Keys report the physical scancode, not the layout-dependent keycode.
            rawInput_({RawInput::Kind::kKey, static_cast<int>(event.key.keysym.scancode),
                       event.type == SDL_KEYUP});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int button = 0;
            switch (event.button.button) {
                case SDL_BUTTON_LEFT:
                    button = 1;
                    break;
                case SDL_BUTTON_RIGHT:
                    button = 2;
                    break;
                case SDL_BUTTON_MIDDLE:
                    button = 3;
                    break;
                case SDL_BUTTON_X1:
                    button = 4;
                    break;
                case SDL_BUTTON_X2:
                    button = 5;
                    break;
                default:
                    return;
            }
            rawInput_({RawInput::Kind::kButton, button, event.type == SDL_MOUSEBUTTONUP});
            break;
        }
        case SDL_MOUSEWHEEL: {
            // A flipped wheel is negated so positive always means away from the user; a turn with
            // no vertical notches is not reported.
            const int notches =
                event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            if (notches != 0)
                rawInput_({RawInput::Kind::kWheel, notches, false});
            break;
        }
        default:
            break;
    }
}

void SdlBackend::HandleEvent(const SDL_Event& event) {
    // Every event is offered to raw input before any window sees it; ReportRawInput ignores the
    // types it does not know.
    if (rawInput_)
        ReportRawInput(event);
    // Mouse actions take the global modifier state; the key presses below use the modifiers
    // carried in the event.
    const std::uint16_t mods = KeyStateOf(SDL_GetModState());
    switch (event.type) {
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window);
            break;
        case SDL_MOUSEMOTION:
            if (SdlWindow* w = FromSdlId(event.motion.windowID); w && w->IsEnabled()) {
                ui::MouseMove(*w->Model(), Point{event.motion.x, event.motion.y}, mods);
            }
            break;
        case SDL_MOUSEBUTTONDOWN: {
            SdlWindow* w = FromSdlId(event.button.windowID);
            if (!w)
                break;
            // A press anywhere closes the pop-ups that are neither this window nor one of its
            // owners. The window is then looked up again, since that closing may have destroyed
            // it.
            DismissPopupsExcept(w);
            w = FromSdlId(event.button.windowID);
            if (!w)
                break;
            if (!w->IsEnabled()) {
                // A press on a window behind its modal dialog brings the dialog up.
                if (SdlWindow* dialog = InputTarget(w))
                    dialog->BringToFront();
                break;
            }
            Point pt{event.button.x, event.button.y};
            // Only the left button acts on press; the right acts on release, and the middle not at
            // all.
            if (event.button.button == SDL_BUTTON_LEFT) {
                // Even click counts are double-clicks and odd ones are presses: 2 and 4
                // double-click, 1 and 3 press.
                if (event.button.clicks >= 2 && event.button.clicks % 2 == 0) {
                    ui::DoubleClickAt(*w->Model(), pt, mods);
                } else {
                    ui::ButtonDown(*w->Model(), pt, mods);
                }
            }
            break;
        }
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // The left release goes through ReleaseLeftButton even for disabled windows, so a
                // press that began before a modal dialog opened is still ended.
                ReleaseLeftButton(event.button, mods);
            } else if (SdlWindow* w = FromSdlId(event.button.windowID);
                       w && w->IsEnabled() && event.button.button == SDL_BUTTON_RIGHT) {
                ui::RightButtonUp(*w->Model(), Point{event.button.x, event.button.y}, mods);
            }
            break;
        case SDL_MOUSEWHEEL:
            if (SdlWindow* w = FromSdlId(event.wheel.windowID); w && w->IsEnabled()) {
                int notches = event.wheel.y;
                if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                    notches = -notches;
                if (notches == 0)
                    break;
                int x = 0, y = 0;
                // The position comes from SDL's mouse state, not from the wheel event.
                SDL_GetMouseState(&x, &y);
                ui::Wheel(*w->Model(), Point{x, y}, notches, mods);
            }
            break;
        case SDL_KEYDOWN:
            if (SdlWindow* w = KeyboardTarget(event.key.windowID)) {
                if (std::uint32_t vk = VirtualKeyOf(event.key.keysym.sym)) {
                    ui::KeyDown(*w->Model(), vk, KeyStateOf(event.key.keysym.mod));
                }
            }
            break;
        case SDL_TEXTINPUT:
            if (SdlWindow* w = KeyboardTarget(event.text.windowID)) {
                ui::TextInput(*w->Model(), event.text.text);
            }
            break;
        default:
            break;
    }
}

void SdlBackend::HandleWindowEvent(const SDL_WindowEvent& event) {
    SdlWindow* w = FromSdlId(event.windowID);
    if (!w || !w->Model())
        return;
    CWindowWnd& model = *w->Model();
    switch (event.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            w->PresentAll();
            break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // The user (through the window manager) moved or resized it: the
            // model follows.
            Rect now;
            // The model is moved only when TakeUserMove yields a rectangle that differs from the
            // model's own, so an unchanged position sends no MoveWindow.
            if (w->TakeUserMove(now) && !(now == model.GetWindowRect()))
                ui::MoveWindow(model, now);
            if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                w->SizeChanged();
            break;
        }
        case SDL_WINDOWEVENT_CLOSE:
            ui::CloseWindow(model);
            break;
        case SDL_WINDOWEVENT_LEAVE:
            ui::MouseLeave(model);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Behind a modal dialog, the dialog takes the keyboard.
            if (SdlWindow* target = InputTarget(w); target && target->Model())
                ui::ActivateWindow(*target->Model());
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Acted on after the whole batch in DispatchEvents, and only if none of our windows
            // has the focus by then.
            focusLost_ = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // Checked first so a model already minimised is not minimised again.
            if (!model.IsMinimized())
                model.Minimize();
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (model.IsMinimized())
                model.Restore();
            break;
        default:
            break;
    }
}

}  // namespace quillon::skin::sdl
