/*
 * Binds the input hook library's exports by name into std::function slots and wraps them in
 * InputHook, which refuses every hook call unless the seven required entry points were all bound
 * when it was constructed. InputHook records which of its two hooks, key and mouse, it has
 * installed. It removes those hooks on destruction or before a move-assignment takes over another
 * holder's, and a move hands the duty over with it. Reach and NoticeTextKey ask the library for
 * its capture answer again on each call. The feed entry points are bound through their own module
 * handle, apart from any InputHookLibrary.
 */
#include "device/input_hook.h"

#include <utility>

#include "platform/input_hook/tovrin.h"
#include "platform/system/debug_output.h"

namespace quillon {
namespace {

// Overwrites `slot` either way, so an export the module lacks leaves the slot empty rather than
// keeping an earlier binding or a test fake.
template <typename Fn, typename Slot>
void BindEntry(const sys::DynamicLibrary& module, const char* name, Slot& slot) {
    if (Fn fn = module.Bind<Fn>(name)) {
        slot = fn;
    } else {
        slot = nullptr;
    }
}

}  // namespace

bool InputHookLibrary::Complete() const {
    // Tovrin_Capture and Tovrin_LastError are not checked: a library without them still counts as
    // complete, and Reach copes with their absence.
    return installhook && removehook && enablehook && installmousehook && removemousehook &&
           enablemousehook && MouseMoveHook;
}

bool BindInputHookLibrary(InputHookLibrary& library, const std::filesystem::path& programFolder) {
    // Cleared first so that a failed load returns with every slot empty instead of leaving stale
    // bindings behind.
    library = InputHookLibrary{};
    library.module = sys::DynamicLibrary::FromPath(programFolder / kInputHookLibraryFileName);
    if (!library.module.Loaded()) {
        sys::DebugTrace("input hook library not loaded: %s\r\n",
                        library.module.LoadError().c_str());
        // False only for a load failure; a loaded module with missing exports still returns true,
        // and that shows up only through Complete().
        return false;
    }
    const sys::DynamicLibrary& m = library.module;
    BindEntry<installhook_t>(m, "installhook", library.installhook);
    BindEntry<removehook_t>(m, "removehook", library.removehook);
    BindEntry<enablehook_t>(m, "enablehook", library.enablehook);
    BindEntry<installmousehook_t>(m, "installmousehook", library.installmousehook);
    BindEntry<removemousehook_t>(m, "removemousehook", library.removemousehook);
    BindEntry<enablemousehook_t>(m, "enablemousehook", library.enablemousehook);
    BindEntry<MouseMoveHook_t>(m, "MouseMoveHook", library.MouseMoveHook);
    BindEntry<Tovrin_Capture_t>(m, "Tovrin_Capture", library.Tovrin_Capture);
    BindEntry<Tovrin_LastError_t>(m, "Tovrin_LastError", library.Tovrin_LastError);
    if (!library.Complete()) {
        sys::DebugTrace("input hook library lacks entry points\r\n");
    }
    return true;
}

// No load check is made here, so each member has to be tested before it is called.
InputHookFeed BindInputHookFeed(const std::filesystem::path& programFolder) {
    InputHookFeed feed;
    feed.module = sys::DynamicLibrary::FromPath(programFolder / kInputHookLibraryFileName);
    BindEntry<Tovrin_FeedKey_t>(feed.module, "Tovrin_FeedKey", feed.Tovrin_FeedKey);
    BindEntry<Tovrin_FeedButton_t>(feed.module, "Tovrin_FeedButton", feed.Tovrin_FeedButton);
    BindEntry<Tovrin_FeedWheel_t>(feed.module, "Tovrin_FeedWheel", feed.Tovrin_FeedWheel);
    return feed;
}

// bound_ is fixed once, from the moved-in library; library_ is private, so the answer cannot go
// stale afterwards.
InputHook::InputHook(InputHookLibrary library)
    : library_(std::move(library)), bound_(library_.Complete()) {}

// The load result is dropped: a failed load leaves the library incomplete, so the holder simply
// comes out unbound.
InputHook InputHook::Load(const std::filesystem::path& programFolder) {
    InputHookLibrary library;
    BindInputHookLibrary(library, programFolder);
    return InputHook(std::move(library));
}

InputHook::~InputHook() {
    Release();
}

// The source's flags are cleared so that its destructor removes nothing; the hooks now belong to
// this holder.
InputHook::InputHook(InputHook&& other) noexcept
    : library_(std::move(other.library_)),
      bound_(std::exchange(other.bound_, false)),
      keyInstalled_(std::exchange(other.keyInstalled_, false)),
      mouseInstalled_(std::exchange(other.mouseInstalled_, false)) {}

InputHook& InputHook::operator=(InputHook&& other) noexcept {
    if (this != &other) {
        // Hooks this holder installed are removed before it takes over the other's, as the library
        // keeps only one hook of each kind.
        Release();
        library_ = std::move(other.library_);
        bound_ = std::exchange(other.bound_, false);
        keyInstalled_ = std::exchange(other.keyInstalled_, false);
        mouseInstalled_ = std::exchange(other.mouseInstalled_, false);
    }
    return *this;
}

void InputHook::Release() {
    // Only the kinds this holder installed are removed; each Remove call clears its own flag.
    if (keyInstalled_) {
        RemoveKeyHook();
    }
    if (mouseInstalled_) {
        RemoveMouseHook();
    }
}

CaptureReach InputHook::Reach() const {
    if (!bound_) {
        return CaptureReach::kUnavailable;
    }
    // A library without the question is taken at its word that it hooks.
    const int capture = library_.Tovrin_Capture ? library_.Tovrin_Capture()
                                                : static_cast<int>(TOVRIN_CAPTURE_EVERYWHERE);
    // Any other answer, an error value for example, counts as unavailable, and the library's last
    // error goes to the debug output when that export exists.
    switch (capture) {
        case TOVRIN_CAPTURE_EVERYWHERE:
            return CaptureReach::kEverywhere;
        case TOVRIN_CAPTURE_FOCUS:
            return CaptureReach::kFocusOnly;
        default:
            if (library_.Tovrin_LastError) {
                sys::DebugTrace("no input capture: %s\r\n", library_.Tovrin_LastError());
            }
            return CaptureReach::kUnavailable;
    }
}

// Goes through Reach, so each call asks the library again and may write a debug trace.
const char* InputHook::NoticeTextKey() const {
    switch (Reach()) {
        case CaptureReach::kUnavailable:
            return kCaptureUnavailableText;
        case CaptureReach::kFocusOnly:
            return kCaptureFocusOnlyText;
        case CaptureReach::kEverywhere:
            break;
    }
    // Reached only for kEverywhere, where no notice is shown.
    return "";
}

bool InputHook::InstallKeyHook(sys::WindowHandle window) {
    if (!bound_) {
        return false;
    }
    const bool installed = library_.installhook(window) != 0;
    // Once set, the flag survives a later failed install, since the earlier hook may still be
    // live; only RemoveKeyHook clears it.
    keyInstalled_ = keyInstalled_ || installed;
    return installed;
}

void InputHook::RemoveKeyHook() {
    if (bound_) {
        // The library's return value is ignored and the flag is cleared regardless, so Release
        // will not try again.
        library_.removehook();
        keyInstalled_ = false;
    }
}

void InputHook::EnableKeyHook(bool enable) {
    if (bound_) {
        // The bool is passed on as the library's int flag, 1 or 0.
        library_.enablehook(enable ? 1 : 0);
    }
}

bool InputHook::InstallMouseHook(sys::WindowHandle window) {
    if (!bound_) {
        return false;
    }
    const bool installed = library_.installmousehook(window) != 0;
    // Same rule as the key hook: a failed reinstall keeps the earlier success recorded.
    mouseInstalled_ = mouseInstalled_ || installed;
    return installed;
}

void InputHook::RemoveMouseHook() {
    if (bound_) {
        // Ends the library's mouse hook for every holder, not only this one; the flag is cleared
        // whatever the library returns.
        library_.removemousehook();
        mouseInstalled_ = false;
    }
}

void InputHook::EnableMouseHook(bool enable) {
    if (bound_) {
        library_.enablemousehook(enable ? 1 : 0);
    }
}

}  // namespace quillon
