#pragma once
// Where the keyboard layout in use places a key. The hook reports Windows
// virtual-key codes; the key table needs the physical key (its PC set-1 scan
// code) so that, say, the Z label on a German keyboard maps to the key that
// sits where a US keyboard has Y.

#include <memory>
#include <string>
#include <string_view>

namespace quillon::sys {

class KeyboardLayout {
  public:
    virtual ~KeyboardLayout() = default;
    // PC set-1 make code of the key that carries virtual key `vk` in this
    // layout; 0 when the layout has no such key.
    virtual unsigned ScanCodeOfVirtualKey(unsigned vk) const = 0;
};

// An xkb layout and variant, as in "de" / "nodeadkeys". Lists such as "us,de"
// are allowed; the first entry counts.
struct KeyboardLayoutName {
    std::string layout;
    std::string variant;
    bool operator==(const KeyboardLayoutName&) const = default;
};

// XKBLAYOUT / XKBVARIANT of a /etc/default/keyboard text; empty when absent.
KeyboardLayoutName ParseDefaultKeyboardFile(std::string_view text);
// Option "XkbLayout" / "XkbVariant" of an xorg.conf(.d) text; empty when absent.
KeyboardLayoutName ParseXorgKeyboardConf(std::string_view text);

// Where the configured layout is looked for, in this order.
struct KeyboardLayoutSources {
    const char* envLayout = nullptr;   // XKB_DEFAULT_LAYOUT
    const char* envVariant = nullptr;  // XKB_DEFAULT_VARIANT
    std::string defaultKeyboardFile = "/etc/default/keyboard";
    std::string xorgKeyboardConf = "/etc/X11/xorg.conf.d/00-keyboard.conf";
};
// The first source that names a layout, else "us".
KeyboardLayoutName ResolveKeyboardLayoutName(const KeyboardLayoutSources& sources);
// The same, with the process environment and the system's files.
KeyboardLayoutName ConfiguredKeyboardLayoutName();

// The xkb layout of that name (its first group); nullptr when xkb cannot
// build it (unknown name, no xkb data).
std::unique_ptr<KeyboardLayout> LoadKeyboardLayout(const KeyboardLayoutName& name);

// The process-wide layout: the configured one, loaded on first use ("us" when
// that fails, and a layout that knows no key when xkb has no data at all),
// unless another was installed.
const KeyboardLayout& GetKeyboardLayout();
// Installs `layout` (not owned); nullptr returns to the configured layout.
void SetKeyboardLayout(const KeyboardLayout* layout);

// Installs a layout for the lifetime of a scope.
class ScopedKeyboardLayout {
  public:
    explicit ScopedKeyboardLayout(const KeyboardLayout& layout);
    ~ScopedKeyboardLayout();
    ScopedKeyboardLayout(const ScopedKeyboardLayout&) = delete;
    ScopedKeyboardLayout& operator=(const ScopedKeyboardLayout&) = delete;

  private:
    const KeyboardLayout* previous_;
};

// MapVirtualKey(vk, VK_TO_VSC) on the process-wide layout.
unsigned MapVirtualKeyToScanCode(unsigned vk);

}  // namespace quillon::sys
