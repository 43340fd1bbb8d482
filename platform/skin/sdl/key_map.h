#pragma once
// SDL key codes and modifiers in the terms the skin model uses: virtual-key
// codes and MK_* key-state bits.

#include <SDL2/SDL_keyboard.h>

#include <cstdint>

namespace quillon::skin::sdl {

// The virtual-key code of an SDL key, 0 for keys the model has no code for.
std::uint32_t VirtualKeyOf(SDL_Keycode key);
// MK_SHIFT / MK_CONTROL / MK_ALT of an SDL modifier state.
std::uint16_t KeyStateOf(Uint16 mod);

}  // namespace quillon::skin::sdl
