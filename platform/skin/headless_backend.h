#pragma once
// The backend without a screen: windows, their state and invalidated areas
// and tray icons live in memory, painting goes to a recording painter, and the
// wait is the thread queue's wait on sys::GetClock() (so the virtual clock
// jumps straight to the next due timer). Tests and command-line tools use it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/skin/backend.h"
#include "platform/skin/painter.h"
#include "platform/skin/ui_dump.h"

namespace quillon::skin {

// Keeps what was painted, for tests that check a look.
class RecordingPainter : public IPainter {
  public:
    struct Op {
        std::string kind;  // "fill", "round", "rect", "line", "image", "text"
        Rect rect;
        Color color = 0;
        std::string text;  // text, or the image file
    };

    void PushClip(const Rect& rect) override;
    void PopClip() override;
    void FillRect(const Rect& rect, Color color) override;
    void FillRoundRect(const Rect& rect, int radius, Color color) override;
    void DrawRect(const Rect& rect, int width, Color color) override;
    void DrawRoundRect(const Rect& rect, int radius, int width, Color color) override;
    void DrawLine(int x0, int y0, int x1, int y1, int width, Color color) override;
    bool DrawImage(const Rect& controlRect, const ImageDraw& image) override;
    void DrawText(const Rect& rect, std::string_view utf8, const FontSpec& font, Color color,
                  unsigned style) override;
    Size MeasureText(std::string_view utf8, const FontSpec& font, int width) override;

    const std::vector<Op>& Ops() const { return m_ops; }
    void Clear() { m_ops.clear(); }
    // The last text op drawing `text`, or nullptr.
    const Op* FindText(std::string_view text) const;

  private:
    bool Clipped(const Rect& rect) const;
    std::vector<Op> m_ops;
    std::vector<Rect> m_clips;
};

class HeadlessBackend;

class HeadlessWindow : public INativeWindow {
  public:
    HeadlessWindow(HeadlessBackend& backend, const NativeWindowParams& params);
    ~HeadlessWindow() override;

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

    CWindowWnd* window = nullptr;
    std::string className;
    WindowKind kind = WindowKind::kNormal;
    INativeWindow* owner = nullptr;
    bool visible = false;
    bool minimized = false;
    bool enabled = true;
    bool topMost = false;
    Rect rect;
    std::string title;
    std::string icon;
    Size roundCorner;
    Rect captionArea;
    Rect invalid;               // waiting for the next Flush
    int paints = 0;             // Flush calls that painted this window
    int raised = 0;             // BringToFront calls
    std::vector<Rect> shownAt;  // where each Show put it

  private:
    HeadlessBackend& m_backend;
};

class HeadlessTrayIcon : public INativeTrayIcon {
  public:
    HeadlessTrayIcon(HeadlessBackend& backend, const TrayParams& params);
    ~HeadlessTrayIcon() override;
    void SetIcon(const std::string& pngPath) override { icon = pngPath; }
    void SetTip(const std::string& utf8) override { tip = utf8; }
    void SetVisible(bool shown) override { visible = shown; }
    // What the desktop does when the user uses the icon.
    void Click(std::uint32_t mouseMessage) const;

    std::string icon;
    std::string tip;
    bool visible = true;

  private:
    HeadlessBackend& m_backend;
    std::function<void(std::uint32_t)> m_onMouse;
};

class HeadlessBackend : public IWindowBackend {
  public:
    HeadlessBackend() = default;
    // Keeps `uiDumpFile` up to date with the UI dump (ui_dump.h) after each
    // Flush, as the SDL2 backend does for QUILLON_UI_DUMP.
    explicit HeadlessBackend(std::filesystem::path uiDumpFile);

    std::unique_ptr<INativeWindow> CreateNativeWindow(const NativeWindowParams& params) override;
    std::unique_ptr<INativeTrayIcon> CreateTrayIcon(const TrayParams& params) override;
    Rect WorkArea() const override { return m_workArea; }
    Point CursorPos() const override { return m_cursor; }
    void WaitForEvents(sys::Millis deadline) override;
    bool DispatchEvents() override { return false; }
    void Flush() override;

    void SetWorkArea(const Rect& rc) { m_workArea = rc; }
    void SetCursorPos(Point pt) { m_cursor = pt; }
    // Called instead of sleeping forever: nothing is queued, no timer is due
    // and no other thread may post. Return true after acting (closing a
    // dialog, failing a test); false sleeps until another thread posts.
    void SetStallHandler(std::function<bool()> handler) { m_onStall = std::move(handler); }

    const std::vector<HeadlessWindow*>& Windows() const { return m_windows; }
    HeadlessWindow* Find(const CWindowWnd* window) const;
    const std::vector<HeadlessTrayIcon*>& TrayIcons() const { return m_trays; }
    // Every op of the last Flush, all windows.
    const RecordingPainter& LastPaint() const { return m_painter; }
    int FlushCount() const { return m_flushes; }
    // Text input is one switch for the process, as the window system's is:
    // whichever window set it last decides. The caret is in that window's
    // client coordinates.
    bool TextInputActive() const { return m_textInput; }
    const Rect& TextInputCaret() const { return m_textCaret; }

  private:
    friend class HeadlessWindow;
    friend class HeadlessTrayIcon;
    std::vector<HeadlessWindow*> m_windows;
    std::vector<HeadlessTrayIcon*> m_trays;
    Rect m_workArea{0, 0, 1920, 1040};
    Point m_cursor{100, 100};
    std::function<bool()> m_onStall;
    RecordingPainter m_painter;
    int m_flushes = 0;
    std::unique_ptr<CUiDump> m_pUiDump;  // none: no dump, no cost
    bool m_textInput = false;
    Rect m_textCaret;
};

// The backend GetBackend() serves when no other was set.
HeadlessBackend& DefaultHeadlessBackend();

}  // namespace quillon::skin
