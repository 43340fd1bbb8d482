/*
 * Checks the translation from SDL to the model's keys: VirtualKeyOf for keycodes and KeyStateOf
 * for modifier masks.
 */
#include "platform/skin/sdl/key_map.h"

#include <gtest/gtest.h>

#include "platform/skin/control.h"

namespace quillon::skin::sdl {
namespace {

// Letters map to uppercase characters and digits to themselves. Function and keypad ranges are
// checked at both ends, keypad Enter shares Return's code, and caps lock yields 0.
TEST(KeyMap, TranslatesKeysTheModelKnows) {
    const struct {
        SDL_Keycode key;
        std::uint32_t vk;
    } cases[] = {
        {SDLK_a, 'A'},
        {SDLK_z, 'Z'},
        {SDLK_0, '0'},
        {SDLK_9, '9'},
        {SDLK_F1, 0x70},
        {SDLK_F12, 0x7B},
        {SDLK_BACKSPACE, VK_BACK},
        {SDLK_TAB, VK_TAB},
        {SDLK_RETURN, VK_RETURN},
        {SDLK_KP_ENTER, VK_RETURN},
        {SDLK_ESCAPE, VK_ESCAPE},
        {SDLK_SPACE, VK_SPACE},
        {SDLK_PAGEUP, VK_PRIOR},
        {SDLK_PAGEDOWN, VK_NEXT},
        {SDLK_HOME, VK_HOME},
        {SDLK_END, VK_END},
        {SDLK_LEFT, VK_LEFT},
        {SDLK_RIGHT, VK_RIGHT},
        {SDLK_UP, VK_UP},
        {SDLK_DOWN, VK_DOWN},
        {SDLK_DELETE, VK_DELETE},
        {SDLK_KP_0, 0x60},
        {SDLK_KP_9, 0x69},
        {SDLK_CAPSLOCK, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VirtualKeyOf(c.key), c.vk) << SDL_GetKeyName(c.key);
    }
}

TEST(KeyMap, TranslatesModifiers) {
    EXPECT_EQ(KeyStateOf(KMOD_NONE), 0);
    EXPECT_EQ(KeyStateOf(KMOD_LSHIFT), MK_SHIFT);
    // Left and right variants of a modifier give the same flag, and the flags combine.
    EXPECT_EQ(KeyStateOf(KMOD_RCTRL | KMOD_LALT), MK_CONTROL | MK_ALT);
    EXPECT_EQ(KeyStateOf(KMOD_NUM | KMOD_CAPS), 0);  // locks are not modifiers
}

}  // namespace
}  // namespace quillon::skin::sdl
