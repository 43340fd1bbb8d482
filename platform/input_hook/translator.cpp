#include "platform/input_hook/translator.h"

#include <linux/input-event-codes.h>

namespace quillon::tovrin {
namespace {

bool IsButton(unsigned code) {
    return code >= BTN_MISC && code < KEY_OK;
}

}  // namespace

std::optional<HookEvent> EventTranslator::Translate(unsigned type, unsigned code, int value) {
    if (type == EV_REL && code == REL_WHEEL && value != 0) {
        return HookEvent{true, kWheel, value * kWheelDelta};
    }
    if (type != EV_KEY || code >= down_.size() || (value != 0 && value != 1)) {
        return std::nullopt;
    }
    const bool press = value == 1;
    if (!Change(code, press)) {
        return std::nullopt;
    }
    return IsButton(code) ? Button(code, press) : Key(code, press);
}

bool EventTranslator::Change(unsigned code, bool press) {
    if (down_.test(code) == press) {
        return false;
    }
    down_.set(code, press);
    return true;
}

std::optional<HookEvent> EventTranslator::Key(unsigned code, bool press) {
    const unsigned vk = keys_.Of(code);
    if (vk == 0) {
        return std::nullopt;
    }
    return HookEvent{false, vk, press ? 0 : 1};
}

std::optional<HookEvent> EventTranslator::Button(unsigned code, bool press) {
    switch (code) {
        case BTN_LEFT:
            return HookEvent{true, press ? kLeftDown : kLeftUp, 0};
        case BTN_RIGHT:
            return HookEvent{true, press ? kRightDown : kRightUp, 0};
        case BTN_MIDDLE:
            return HookEvent{true, press ? kMiddleDown : kMiddleUp, 0};
        case BTN_SIDE:
        case BTN_BACK:
            return HookEvent{true, press ? kExtraDown : kExtraUp, kExtraBack};
        case BTN_EXTRA:
        case BTN_FORWARD:
            return HookEvent{true, press ? kExtraDown : kExtraUp, kExtraForward};
        default:
            return std::nullopt;
    }
}

}  // namespace quillon::tovrin
