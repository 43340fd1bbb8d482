/*
 * Works on a fixed action array plus a separate count, so every edit checks indices against the
 * count and the capacity. The insert, swap and remove functions edit the working copy.
 * PendingDelayTarget and MeasuredDelay let the recorder place and size pauses, and
 * TranslateHookEvent maps hook events to key codes. The rest format the room line and bound typed
 * numbers.
 */
#include "pages/macros/macro_actions.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <utility>

#include "data/key_table.h"
#include "pages/common/input_hook.h"

namespace quillon::pages {

bool InsertAction(ActionArray& actions, int& count, int& insertPos, const MacroAction& action) {
    if (count < 0 || count >= static_cast<int>(kMaxMacroActions))
        return false;
    // -1 appends; any other position is clamped, so 99 with 3 actions inserts at 3 and -4 inserts
    // at 0.
    const int at = insertPos == -1 ? count : std::clamp(insertPos, 0, count);
    // Shifting from the end downward moves each action before its slot is overwritten.
    for (int i = count; i > at; --i)
        actions[i] = actions[i - 1];
    actions[at] = action;
    ++count;
    if (insertPos != -1)
        insertPos = at + 1;
    return true;
}

std::string MacroRoomText(const MacroFit& fit, const TextLookup& text) {
    // Rounded up: a macro one byte over the room never reads 100%.
    const std::size_t percent = (fit.bytes * 100 + kMacroStepRoom - 1) / kMacroStepRoom;
    // Without a lookup the line starts empty and comes back empty.
    std::string line =
        text ? text(fit.whole ? "macro_room_text" : "macro_room_over_text") : std::string();
    const std::pair<std::string_view, std::string> values[] = {
        {"{percent}", std::to_string(percent)}, {"{sent}", std::to_string(fit.sent)}};
    for (const auto& [placeholder, value] : values) {
        // The next search starts past the inserted value, so a value that contains a placeholder
        // is never replaced again.
        for (std::size_t at = line.find(placeholder); at != std::string::npos;
             at = line.find(placeholder, at + value.size()))
            line.replace(at, placeholder.size(), value);
    }
    return line;
}

bool SwapActions(ActionArray& actions, int count, int a, int b) {
    if (a < 0 || b < 0 || a >= count || b >= count)
        return false;
    std::swap(actions[a], actions[b]);
    return true;
}

bool RemoveAction(ActionArray& actions, int& count, int i) {
    if (i < 0 || i >= count)
        return false;
    // Removing action 1 of 3 moves action 2 to slot 1, zeroes slot 2 and leaves a count of 2.
    for (int k = i; k + 1 < count; ++k)
        actions[k] = actions[k + 1];
    std::memset(&actions[count - 1], 0, sizeof(MacroAction));
    --count;
    return true;
}

int PendingDelayTarget(int count, int insertStart, int insertPos) {
    int target = -1;
    // Counting 5 actions while appending gives 4; insertStart 2 with insertPos 2 (nothing recorded
    // yet) gives 2; after two insertions insertPos is 4, giving 3.
    if (insertPos == -1)
        target = count - 1;
    else if (insertStart == insertPos)
        target = insertPos;
    else
        target = insertPos - 1;
    return target >= 0 && target < static_cast<int>(kMaxMacroActions) ? target : -1;
}

std::uint16_t MeasuredDelay(sys::Micros elapsed) {
    if (elapsed <= 0)
        return 0;
    // Adding 500 rounds to the nearest millisecond: 1499 gives 1 and 1500 gives 2.
    const sys::Micros ms = (elapsed + 500) / 1000;
    return static_cast<std::uint16_t>(std::min<sys::Micros>(ms, 65535));
}

std::optional<HookAction> TranslateHookEvent(std::uintptr_t wParam, std::intptr_t lParam,
                                             const sys::KeyboardLayout& layout) {
    switch (wParam) {
        case kHookWheel:
            return std::nullopt;
        case kHookLeftDown:
            return HookAction{kKeyLeftButton, kActionPress};
        case kHookLeftUp:
            return HookAction{kKeyLeftButton, kActionRelease};
        case kHookRightDown:
            return HookAction{kKeyRightButton, kActionPress};
        case kHookRightUp:
            return HookAction{kKeyRightButton, kActionRelease};
        case kHookMiddleDown:
            return HookAction{kKeyMiddleButton, kActionPress};
        case kHookMiddleUp:
            return HookAction{kKeyMiddleButton, kActionRelease};
        case kHookExtraDown:
        case kHookExtraUp: {
            // Only the two extra buttons there are; anything else is no button.
            if (lParam != kHookExtraBack && lParam != kHookExtraForward)
                return std::nullopt;
            // lParam tells which extra button it was; the same mapping serves press and release.
            const std::uint8_t code =
                lParam == kHookExtraBack ? kKeyBackwardButton : kKeyForwardButton;
            return HookAction{code, wParam == kHookExtraDown ? kActionPress : kActionRelease};
        }
        default: {
            std::uint8_t code = 0;
            // Values above 0xFF are not looked up and keep code 0; for keys an lParam of 0 marks a
            // press.
            if (wParam <= 0xFF)
                VirtualKeyToCode(static_cast<unsigned>(wParam), code, layout);
            return HookAction{code, lParam == 0 ? kActionPress : kActionRelease};
        }
    }
}

// Each clamp saturates a parsed value, so a huge or negative typed number becomes the nearest
// bound.
int ClampTypedDelay(long long value) {
    return static_cast<int>(std::clamp<long long>(value, 10, 65535));
}
int ClampLoopCount(long long value) {
    return static_cast<int>(std::clamp<long long>(value, 1, 255));
}
int ClampDefaultDelay(long long value) {
    return static_cast<int>(std::clamp<long long>(value, 0, 65535));
}

}  // namespace quillon::pages
