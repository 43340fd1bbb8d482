/*
 * Converts SDL keycodes and modifier bits to the skin model's virtual-key codes and MK_* key-state
 * flags. Letters, digits, function keys and keypad digits map by contiguous ranges, and the other
 * keys go through a table. Any unlisted key yields 0.
 */
#include "platform/skin/sdl/key_map.h"

#include "platform/skin/control.h"

namespace quillon::skin::sdl {

std::uint32_t VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + static_cast<std::uint32_t>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + static_cast<std::uint32_t>(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return 0x70 + static_cast<std::uint32_t>(key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        return 0x61 + static_cast<std::uint32_t>(key - SDLK_KP_1);
    }
    switch (key) {
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_END:
            return VK_END;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_INSERT:
            return 0x2D;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return 0x10;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return 0x11;
        case SDLK_LALT:
        case SDLK_RALT:
            return 0x12;
        case SDLK_KP_0:
            return 0x60;
        // A 0 result means no key; HandleEvent drops such presses.
        default:
            return 0;
    }
}

// Left and right keys set the same flag, because KMOD_SHIFT, KMOD_CTRL and KMOD_ALT each cover
// both sides.
std::uint16_t KeyStateOf(Uint16 mod) {
    std::uint16_t state = 0;
    if (mod & KMOD_SHIFT)
        state |= MK_SHIFT;
    if (mod & KMOD_CTRL)
        state |= MK_CONTROL;
    if (mod & KMOD_ALT)
        state |= MK_ALT;
    return state;
}

}  // namespace quillon::skin::sdl
