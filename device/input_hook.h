#pragma once
// The input hook library (Tovrin.so) as the pages bind it: seven entry points
// found by name in the program folder, and what the library says of its
// capture. The macro page and the key-combination dialog each hold an
// InputHook; none of them calls the library by hand. A library that is
// missing, or lacks one of the seven, binds nothing usable: every call is
// then refused without reaching it, and Reach() says capture is unavailable.
//
// Events arrive as window messages 1280 (keys: wParam virtual key, lParam 0
// down, non-zero up) and 1281 (mouse buttons and wheel: wParam the Windows
// mouse message, lParam the extra button's number) at the window given to the
// install; see platform/input_hook/tovrin.h.
//
// One hook of each kind exists in the library for the whole program: an
// install from one holder replaces the window of another's, and a remove ends
// it for both.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/system/dynamic_library.h"
#include "platform/system/messages.h"

namespace quillon {

inline constexpr char kInputHookLibraryFileName[] = "Tovrin.so";

// Messages the library posts to the hooked windows.
inline constexpr std::uint32_t kKeyHookMessage = 1280;
inline constexpr std::uint32_t kMouseHookMessage = 1281;

inline constexpr std::array<const char*, 7> kInputHookExportNames = {
    "installhook",     "removehook",      "enablehook",   "installmousehook",
    "removemousehook", "enablemousehook", "MouseMoveHook"};

// Text keys for what the user is told where keys are captured.
inline constexpr char kCaptureUnavailableText[] = "capture_unavailable_text";
inline constexpr char kCaptureFocusOnlyText[] = "capture_focus_only_text";

// The bound entry points. Each is empty until bound; tests fill them with fakes.
struct InputHookLibrary {
    sys::DynamicLibrary module;  // never unloaded
    std::function<int(sys::WindowHandle window)> installhook;
    std::function<int()> removehook;
    std::function<int(int enable)> enablehook;
    std::function<int(sys::WindowHandle window)> installmousehook;
    std::function<int()> removemousehook;
    std::function<int(int enable)> enablemousehook;
    std::function<int(int enable)> MouseMoveHook;  // bound, never called
    // Beyond the seven (may be missing): TovrinCapture of the source in use,
    // and why sources could not capture, for the debug output.
    std::function<int()> Tovrin_Capture;
    std::function<const char*()> Tovrin_LastError;

    // All seven entry points are bound.
    bool Complete() const;
};

// Loads Tovrin.so from `programFolder` and binds the names; true when the
// module loaded. Any earlier binding in `library` is replaced.
bool BindInputHookLibrary(InputHookLibrary& library, const std::filesystem::path& programFolder);

// Our own windows' input for the library's window source, where nothing else
// can capture (a plain Wayland session); see Tovrin_Feed* in
// platform/input_hook/tovrin.h. Members stay empty where the library or the
// export is missing. The library takes what it is fed only while that source
// is in use.
struct InputHookFeed {
    sys::DynamicLibrary module;  // never unloaded
    std::function<int(unsigned usage, int up)> Tovrin_FeedKey;
    std::function<int(int button, int up)> Tovrin_FeedButton;
    std::function<int(int notches)> Tovrin_FeedWheel;
};
InputHookFeed BindInputHookFeed(const std::filesystem::path& programFolder);

// How far capture reaches where the user captures.
enum class CaptureReach {
    kUnavailable,  // no library, or no source can capture
    kFocusOnly,    // only while one of our windows has the focus
    kEverywhere,
};

class InputHook {
  public:
    // Nothing bound: capture is unavailable.
    InputHook() = default;
    explicit InputHook(InputHookLibrary library);
    // Binds Tovrin.so of `programFolder`.
    static InputHook Load(const std::filesystem::path& programFolder);
    // Removes the hooks this holder installed and did not remove.
    ~InputHook();
    InputHook(InputHook&& other) noexcept;
    InputHook& operator=(InputHook&& other) noexcept;
    InputHook(const InputHook&) = delete;
    InputHook& operator=(const InputHook&) = delete;

    // The seven entry points are bound: the hook calls may be made.
    bool Bound() const { return bound_; }
    // Asks the library now (its sources can change with the session).
    CaptureReach Reach() const;
    // The text key to show where the user captures: kCaptureUnavailableText,
    // kCaptureFocusOnlyText, or "" when capture reaches everywhere.
    const char* NoticeTextKey() const;

    // The calls of the seven exports; each does nothing when not Bound().
    // An install is true when the library reports to `window` from now on.
    bool InstallKeyHook(sys::WindowHandle window);
    void RemoveKeyHook();
    void EnableKeyHook(bool enable);
    bool InstallMouseHook(sys::WindowHandle window);
    void RemoveMouseHook();
    void EnableMouseHook(bool enable);

  private:
    void Release();

    InputHookLibrary library_;
    bool bound_ = false;
    bool keyInstalled_ = false;
    bool mouseInstalled_ = false;
};

}  // namespace quillon
