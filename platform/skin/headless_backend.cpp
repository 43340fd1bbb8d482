/*
 * Supplies the screenless backend: a process-wide backend pointer with a headless fallback, a
 * rough text metric, a painter that records operations instead of drawing, and in-memory windows
 * and tray icons. Windows and tray icons register with their backend when constructed and
 * unregister when destroyed. Flush walks the registered windows, paints each visible window's
 * collected invalid area into the one shared recording painter, then refreshes the optional UI
 * dump. WaitForEvents returns at once when the thread queue holds messages. For an unbounded wait
 * it first offers the stall handler a turn, and otherwise blocks on the queue.
 */
#include "platform/skin/headless_backend.h"

#include <algorithm>
#include <atomic>

#include "platform/skin/window.h"
#include "platform/system/messages.h"

namespace quillon::skin {
namespace {

// Null until SetBackend is called; the release store pairs with the acquire load in GetBackend, so
// a backend set on one thread is seen fully built on another.
std::atomic<IWindowBackend*> g_backend{nullptr};

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx); for example the two-byte "é"
// counts once. Bytes are not otherwise validated.
std::size_t CodePoints(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    }
    return n;
}

}  // namespace

HeadlessBackend& DefaultHeadlessBackend() {
    // A function-local static is built on the first call, and that first construction is
    // thread-safe.
    static HeadlessBackend* backend = new HeadlessBackend();  // lives as long as windows may
    return *backend;
}

IWindowBackend& GetBackend() {
    IWindowBackend* backend = g_backend.load(std::memory_order_acquire);
    return backend != nullptr ? *backend : DefaultHeadlessBackend();
}

void SetBackend(IWindowBackend* backend) {
    g_backend.store(backend, std::memory_order_release);
}

Size IWindowBackend::MeasureText(std::string_view utf8, const FontSpec& font, int width) {
    // About 0.55 em per character and 1.25 em per line.
    const int size = std::max(1, font.size);
    // Line height is 1.25 em, rounded: size 12 gives (60+3)/4 = 15.
    const int lineHeight = (size * 5 + 3) / 4;
    // Width is 0.55 em per code point, rounded to nearest: 10 characters at size 12 give
    // (1320+19)/20 = 66.
    const int total =
        static_cast<int>((CodePoints(utf8) * static_cast<std::size_t>(size) * 11 + 19) / 20);
    // A width of 0 or less never wraps. Otherwise the text wraps into ceil(total/width) lines:
    // total 66 at width 30 gives 3 lines, Size{30, 45}.
    if (width > 0 && total > width) {
        const int lines = (total + width - 1) / width;
        return Size{width, lines * lineHeight};
    }
    // Empty text measures zero in both directions.
    return Size{total, utf8.empty() ? 0 : lineHeight};
}

// ---- RecordingPainter ----

bool RecordingPainter::Clipped(const Rect& rect) const {
    // Only the innermost clip is tested. Any operation that touches it is kept with its full rect,
    // and with no clip pushed nothing is dropped.
    return !m_clips.empty() && IntersectRect(rect, m_clips.back()).Empty();
}

void RecordingPainter::PushClip(const Rect& rect) {
    // Each new clip is narrowed by the current one, so the stack only ever shrinks the visible
    // area.
    m_clips.push_back(m_clips.empty() ? rect : IntersectRect(rect, m_clips.back()));
}

void RecordingPainter::PopClip() {
    if (!m_clips.empty())
        m_clips.pop_back();
}

void RecordingPainter::FillRect(const Rect& rect, Color color) {
    if (!Clipped(rect))
        m_ops.push_back(Op{"fill", rect, color, {}});
}

void RecordingPainter::FillRoundRect(const Rect& rect, int /*radius*/, Color color) {
    if (!Clipped(rect))
        m_ops.push_back(Op{"round", rect, color, {}});
}

void RecordingPainter::DrawRect(const Rect& rect, int /*width*/, Color color) {
    if (!Clipped(rect))
        m_ops.push_back(Op{"rect", rect, color, {}});
}

void RecordingPainter::DrawRoundRect(const Rect& rect, int /*radius*/, int /*width*/, Color color) {
    // Rounded outlines are recorded under the same "rect" kind as DrawRect; radius and width are
    // not kept.
    if (!Clipped(rect))
        m_ops.push_back(Op{"rect", rect, color, {}});
}

void RecordingPainter::DrawLine(int x0, int y0, int x1, int y1, int /*width*/, Color color) {
    // A line is stored as its bounding box with exclusive right and bottom edges: (5,5)-(5,10)
    // becomes {5,5,6,11}.
    const Rect rc{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
    if (!Clipped(rc))
        m_ops.push_back(Op{"line", rc, color, {}});
}

bool RecordingPainter::DrawImage(const Rect& controlRect, const ImageDraw& image) {
    Rect rc = controlRect;
    // A non-empty dest is relative to the control, so it is shifted by the control's top-left
    // corner.
    if (!image.dest.Empty())
        rc = OffsetRect(image.dest, controlRect.left, controlRect.top);
    if (!Clipped(rc))
        m_ops.push_back(Op{"image", rc, 0, image.file});
    // Reports success even when the image was clipped away.
    return true;
}

void RecordingPainter::DrawText(const Rect& rect, std::string_view utf8, const FontSpec& /*font*/,
                                Color color, unsigned /*style*/) {
    if (!Clipped(rect))
        m_ops.push_back(Op{"text", rect, color, std::string(utf8)});
}

Size RecordingPainter::MeasureText(std::string_view utf8, const FontSpec& font, int width) {
    // The qualified call skips any override and uses the base estimate, so the painter and the
    // backend measure text alike.
    return DefaultHeadlessBackend().IWindowBackend::MeasureText(utf8, font, width);
}

const RecordingPainter::Op* RecordingPainter::FindText(std::string_view text) const {
    // Searches from the end, so the most recent matching draw is returned.
    for (auto it = m_ops.rbegin(); it != m_ops.rend(); ++it) {
        if (it->kind == "text" && it->text == text)
            return &*it;
    }
    return nullptr;
}

// ---- HeadlessWindow ----

HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, const NativeWindowParams& params)
    : window(params.window),
      className(params.className),
      kind(params.kind),
      owner(params.owner),
      topMost((params.exStyle & WS_EX_TOPMOST) != 0),
      rect(params.rect),
      title(params.title),
      m_backend(backend) {
    // Paired with the erase in the destructor; the backend must outlive its windows.
    m_backend.m_windows.push_back(this);
}

HeadlessWindow::~HeadlessWindow() {
    std::erase(m_backend.m_windows, this);
}

void HeadlessWindow::Show(bool activate) {
    visible = true;
    shownAt.push_back(rect);
    minimized = false;
    // Nothing was painted while hidden: all of it, as a screen would expose it.
    invalid = Rect{0, 0, rect.Width(), rect.Height()};
    if (activate)
        ++raised;
}
void HeadlessWindow::Hide() {
    visible = false;
}
void HeadlessWindow::Minimize() {
    minimized = true;
}
void HeadlessWindow::Restore() {
    // Restore also makes the window visible, while Minimize leaves the visible flag as it is.
    minimized = false;
    visible = true;
}
void HeadlessWindow::BringToFront() {
    ++raised;
}
void HeadlessWindow::SetRect(const Rect& screenRect) {
    rect = screenRect;
}
void HeadlessWindow::SetTopMost(bool top) {
    topMost = top;
}
void HeadlessWindow::SetEnabled(bool enable) {
    enabled = enable;
}
void HeadlessWindow::SetTitle(const std::string& utf8) {
    title = utf8;
}
void HeadlessWindow::SetIcon(const std::string& pngPath) {
    icon = pngPath;
}
void HeadlessWindow::SetRoundCorner(Size radius) {
    roundCorner = radius;
}
void HeadlessWindow::SetCaptionArea(const Rect& clientRect) {
    captionArea = clientRect;
}
void HeadlessWindow::Invalidate(const Rect& clientRect) {
    // Invalidations pile up into one bounding rectangle until the next Flush clears it.
    invalid = UnionRect(invalid, clientRect);
}
void HeadlessWindow::SetTextInput(bool active, const Rect& caret) {
    m_backend.m_textInput = active;
    // The caret is reset when input is turned off, so a stale caret is never reported.
    m_backend.m_textCaret = active ? caret : Rect{};
}

// ---- HeadlessTrayIcon ----

HeadlessTrayIcon::HeadlessTrayIcon(HeadlessBackend& backend, const TrayParams& params)
    : icon(params.iconPng), tip(params.tip), m_backend(backend), m_onMouse(params.onMouse) {
    m_backend.m_trays.push_back(this);
}

HeadlessTrayIcon::~HeadlessTrayIcon() {
    std::erase(m_backend.m_trays, this);
}

void HeadlessTrayIcon::Click(std::uint32_t mouseMessage) const {
    // A tray icon created without a handler ignores clicks.
    if (m_onMouse)
        m_onMouse(mouseMessage);
}

// ---- HeadlessBackend ----

HeadlessBackend::HeadlessBackend(std::filesystem::path uiDumpFile)
    : m_pUiDump(uiDumpFile.empty() ? nullptr : std::make_unique<CUiDump>(std::move(uiDumpFile))) {}

std::unique_ptr<INativeWindow> HeadlessBackend::CreateNativeWindow(
    const NativeWindowParams& params) {
    return std::make_unique<HeadlessWindow>(*this, params);
}

std::unique_ptr<INativeTrayIcon> HeadlessBackend::CreateTrayIcon(const TrayParams& params) {
    return std::make_unique<HeadlessTrayIcon>(*this, params);
}

void HeadlessBackend::WaitForEvents(sys::Millis deadline) {
    sys::MessageQueue& queue = sys::ThisThreadQueue();
    if (queue.Size() > 0)
        return;
    // The stall handler is consulted only for a wait with no deadline. Waits with a deadline go to
    // the queue, which can advance the clock to the next timer.
    if (deadline == sys::kNoDeadline && m_onStall && m_onStall())
        return;
    queue.WaitForMessage(deadline);
}

void HeadlessBackend::Flush() {
    ++m_flushes;
    m_painter.Clear();
    bool painted = false;
    // Iterates a snapshot of the list, so windows added during painting are not visited in this
    // pass.
    const std::vector<HeadlessWindow*> windows = m_windows;
    for (HeadlessWindow* w : windows) {
        // Hidden or unattached windows lose their pending area instead of keeping it; Show
        // invalidates the whole client again anyway.
        if (w->invalid.Empty() || !w->visible || w->window == nullptr) {
            w->invalid = Rect{};
            continue;
        }
        const Rect dirty = w->invalid;
        // Cleared before painting, so an Invalidate made during PaintClient survives until the
        // next Flush.
        w->invalid = Rect{};
        ++w->paints;
        w->window->PaintClient(m_painter, dirty);
        painted = true;
    }
    if (m_pUiDump)
        m_pUiDump->Update(painted);
}

HeadlessWindow* HeadlessBackend::Find(const CWindowWnd* window) const {
    // A linear scan that returns the first window wrapping `window`, or nullptr when none does.
    for (HeadlessWindow* w : m_windows) {
        if (w->window == window)
            return w;
    }
    return nullptr;
}

}  // namespace quillon::skin
