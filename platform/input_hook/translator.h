#pragma once
// Turns input events, in the terms of Linux input devices (EV_KEY key and
// button codes with value 1 press, 0 release, 2 auto-repeat; EV_REL
// REL_WHEEL), into the events the hook reports. Every source speaks these
// terms: the evdev source as it reads them, the X11 source and our windows'
// feed after converting theirs.

#include <bitset>
#include <cstdint>
#include <optional>

#include "platform/input_hook/key_codes.h"

namespace quillon::tovrin {

inline constexpr std::uint32_t kKeyMessage = 1280;
inline constexpr std::uint32_t kMouseMessage = 1281;

// Windows mouse messages.
inline constexpr std::uintptr_t kLeftDown = 0x201;
inline constexpr std::uintptr_t kLeftUp = 0x202;
inline constexpr std::uintptr_t kRightDown = 0x204;
inline constexpr std::uintptr_t kRightUp = 0x205;
inline constexpr std::uintptr_t kMiddleDown = 0x207;
inline constexpr std::uintptr_t kMiddleUp = 0x208;
inline constexpr std::uintptr_t kWheel = 0x20A;
inline constexpr std::uintptr_t kExtraDown = 0x20B;
inline constexpr std::uintptr_t kExtraUp = 0x20C;
inline constexpr std::intptr_t kExtraBack = 1;
inline constexpr std::intptr_t kExtraForward = 2;
inline constexpr std::intptr_t kWheelDelta = 120;

struct HookEvent {
    bool mouse = false;  // else keyboard
    std::uintptr_t w = 0;
    std::intptr_t l = 0;
    bool operator==(const HookEvent&) const = default;
};

class EventTranslator {
  public:
    explicit EventTranslator(const VirtualKeyMap& keys) : keys_(keys) {}

    // The hook event of one input event, if it makes one: a press of a key
    // or button that is already down (auto-repeat) does not, nor does a
    // release of one that is not (it was down before the capture began, or
    // the sender repeats itself), nor anything the hook does not report.
    std::optional<HookEvent> Translate(unsigned type, unsigned code, int value);
    // Forgets which keys are down (a new capture begins).
    void Reset() { down_.reset(); }

  private:
    std::optional<HookEvent> Key(unsigned code, bool press);
    std::optional<HookEvent> Button(unsigned code, bool press);
    // Marks the key's state; false when it was so already.
    bool Change(unsigned code, bool press);

    VirtualKeyMap keys_;
    std::bitset<0x300> down_;
};

}  // namespace quillon::tovrin
