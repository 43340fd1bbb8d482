/*
 * Maps Windows virtual-key codes to set-1 scan codes for the keyboard layout configured on the
 * system. The layout name comes from the XKB_DEFAULT_* environment variables, else from the
 * default-keyboard file, else from the Xorg keyboard config, else "us". xkbcommon compiles that
 * name into a keymap, and each virtual key's keysyms are looked up among the base-level symbols of
 * the main-block keys to fill a 256-entry table. GetKeyboardLayout returns an installed override
 * if there is one, otherwise a layout built once per process; SetKeyboardLayout and
 * ScopedKeyboardLayout swap that override without owning it.
 */
#include "platform/system/keyboard_layout.h"

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iomanip>
#include <map>
#include <sstream>
#include <vector>

namespace quillon::sys {
namespace {

// Evdev keycodes 1..88 (Esc..F12) are the set-1 make codes of the main block;
// xkb numbers them 8 higher.
constexpr unsigned kXkbKeycodeOffset = 8;
// Evdev codes above this value are skipped when the table is built.
constexpr unsigned kLastMainBlockScanCode = 0x58;

// The keysyms that identify the key of a Windows virtual key, best first. The
// OEM keys use the character that the key bears on a US keyboard; VK_OEM_PLUS
// falls back to '+' where '=' is not on a key of its own.
std::vector<xkb_keysym_t> KeysymsOfVirtualKey(unsigned vk) {
    // Letters, digits and F1..F12 map by offset from 0x41, 0x30 and 0x70; e.g. VK 0x44 gives
    // XKB_KEY_a + 3. Letters map to lowercase keysyms because the keymap symbols are lowered
    // before lookup.
    if (vk >= 0x41 && vk <= 0x5A) {
        return {static_cast<xkb_keysym_t>(XKB_KEY_a + (vk - 0x41))};
    }
    if (vk >= 0x30 && vk <= 0x39) {
        return {static_cast<xkb_keysym_t>(XKB_KEY_0 + (vk - 0x30))};
    }
    if (vk >= 0x70 && vk <= 0x7B) {
        return {static_cast<xkb_keysym_t>(XKB_KEY_F1 + (vk - 0x70))};
    }
    switch (vk) {
        case 0x08:
            return {XKB_KEY_BackSpace};
        case 0x09:
            return {XKB_KEY_Tab};
        case 0x0D:
            return {XKB_KEY_Return};
        case 0x14:
            return {XKB_KEY_Caps_Lock};
        case 0x1B:
            return {XKB_KEY_Escape};
        case 0x20:
            return {XKB_KEY_space};
        case 0xBA:
            return {XKB_KEY_semicolon};
        case 0xBB:
            // '=' is tried before '+', because the table builder takes the first keysym it finds
            // on any key.
            return {XKB_KEY_equal, XKB_KEY_plus};
        case 0xBC:
            return {XKB_KEY_comma};
        case 0xBD:
            return {XKB_KEY_minus};
        case 0xBE:
            return {XKB_KEY_period};
        case 0xBF:
            return {XKB_KEY_slash};
        case 0xC0:
            return {XKB_KEY_grave};
        case 0xDB:
            return {XKB_KEY_bracketleft};
        case 0xDC:
            return {XKB_KEY_backslash};
        case 0xDD:
            return {XKB_KEY_bracketright};
        case 0xDE:
            return {XKB_KEY_apostrophe};
        default:
            return {};
    }
}

// Holds a copy of the VK-indexed table. 0 means the layout has no key for that VK, and a VK of 256
// or more also gives 0.
class XkbKeyboardLayout final : public KeyboardLayout {
  public:
    explicit XkbKeyboardLayout(const std::array<unsigned char, 256>& scanCodes)
        : scanCodes_(scanCodes) {}
    unsigned ScanCodeOfVirtualKey(unsigned vk) const override {
        return vk < scanCodes_.size() ? scanCodes_[vk] : 0;
    }

  private:
    std::array<unsigned char, 256> scanCodes_;
};

// Last-resort layout in which every lookup gives 0; used when not even "us" compiles.
class EmptyKeyboardLayout final : public KeyboardLayout {
  public:
    unsigned ScanCodeOfVirtualKey(unsigned) const override { return 0; }
};

// A layout or variant may be a comma list covering several groups; only the first entry is used,
// so "de,us" gives "de".
std::string FirstListEntry(const std::string& list) {
    return list.substr(0, list.find(','));
}

// Uses std::isspace, so newlines are trimmed as well; the unsigned char cast keeps bytes above
// 0x7F defined.
std::string Trim(std::string_view s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
        --e;
    }
    return std::string(s.substr(b, e - b));
}

std::string Unquote(std::string s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
        return s.substr(1, s.size() - 2);
    }
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A missing file reads as empty text, which the parsers turn into a name with no layout.
std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const KeyboardLayout& ConfiguredLayout() {
    // Built once on first use, under C++ static-initialisation rules, and kept for the whole
    // process. The fallback chain is the configured name, then plain "us", then the empty layout,
    // so there is always a layout to return.
    static const std::unique_ptr<KeyboardLayout> layout = [] {
        std::unique_ptr<KeyboardLayout> loaded = LoadKeyboardLayout(ConfiguredKeyboardLayoutName());
        if (!loaded) {
            loaded = LoadKeyboardLayout({"us", ""});
        }
        if (!loaded) {
            loaded = std::make_unique<EmptyKeyboardLayout>();
        }
        return loaded;
    }();
    return *layout;
}

// Non-owning pointer to the override; whoever installs a layout has to keep it alive while it is
// installed.
std::atomic<const KeyboardLayout*> g_installed{nullptr};

}  // namespace

// Reads shell-style KEY=value lines: '#' comments only at the start of a line, an optional export
// prefix, quotes removed. Keys match case-sensitively, and a later assignment overwrites an
// earlier one.
KeyboardLayoutName ParseDefaultKeyboardFile(std::string_view text) {
    KeyboardLayoutName name;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::string entry = Trim(line);
        if (entry.empty() || entry[0] == '#') {
            continue;
        }
        // rfind at position 0 tests for the prefix; 7 is the length of "export ".
        if (entry.rfind("export ", 0) == 0) {
            entry = Trim(entry.substr(7));
        }
        size_t eq = entry.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string key = Trim(entry.substr(0, eq));
        std::string value = Unquote(Trim(entry.substr(eq + 1)));
        if (key == "XKBLAYOUT") {
            name.layout = value;
        } else if (key == "XKBVARIANT") {
            name.variant = value;
        }
    }
    return name;
}

KeyboardLayoutName ParseXorgKeyboardConf(std::string_view text) {
    KeyboardLayoutName name;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        // Option "XkbLayout" "de"   (comments start with #)
        line = line.substr(0, line.find('#'));
        std::vector<std::string> words;
        std::istringstream in(line);
        std::string word;
        // std::quoted reads either a quoted word without its quotes or a bare word, so the example
        // line splits into Option, XkbLayout and de. Lines with fewer than three words are
        // skipped, and later matching lines overwrite earlier ones.
        while (in >> std::quoted(word)) {
            words.push_back(word);
        }
        if (words.size() < 3 || !EqualsNoCase(words[0], "Option")) {
            continue;
        }
        if (EqualsNoCase(words[1], "XkbLayout")) {
            name.layout = words[2];
        } else if (EqualsNoCase(words[1], "XkbVariant")) {
            name.variant = words[2];
        }
    }
    return name;
}

KeyboardLayoutName ResolveKeyboardLayoutName(const KeyboardLayoutSources& sources) {
    // A non-empty XKB_DEFAULT_LAYOUT wins outright, with its variant taken from the environment or
    // left empty; an empty layout string counts as unset.
    if (sources.envLayout != nullptr && *sources.envLayout != '\0') {
        return {sources.envLayout, sources.envVariant != nullptr ? sources.envVariant : ""};
    }
    // Both files are read and parsed before the loop starts. The default-keyboard file is tried
    // first, and a source counts only if it names a layout; its variant always comes from the same
    // source.
    for (const KeyboardLayoutName& name :
         {ParseDefaultKeyboardFile(ReadTextFile(sources.defaultKeyboardFile)),
          ParseXorgKeyboardConf(ReadTextFile(sources.xorgKeyboardConf))}) {
        if (!name.layout.empty()) {
            return name;
        }
    }
    return {"us", ""};
}

KeyboardLayoutName ConfiguredKeyboardLayoutName() {
    KeyboardLayoutSources sources;
    sources.envLayout = std::getenv("XKB_DEFAULT_LAYOUT");
    sources.envVariant = std::getenv("XKB_DEFAULT_VARIANT");
    return ResolveKeyboardLayoutName(sources);
}

std::unique_ptr<KeyboardLayout> LoadKeyboardLayout(const KeyboardLayoutName& name) {
    const std::string layout = FirstListEntry(name.layout);
    const std::string variant = FirstListEntry(name.variant);
    if (layout.empty()) {
        return nullptr;
    }
    // The names are given in full, so the environment must not fill any in.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (context == nullptr) {
        return nullptr;
    }
    // Only critical messages are logged, so an unknown layout shows up quietly as a null keymap.
    xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
    xkb_rule_names names{};
    // The "evdev" rules number keycodes as evdev codes plus 8, which kXkbKeycodeOffset depends on.
    names.rules = "evdev";
    names.model = "pc105";
    names.layout = layout.c_str();
    names.variant = variant.c_str();
    names.options = "";
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // The keymap keeps its own reference to the context, so the context can be released before the
    // keymap is read.
    xkb_context_unref(context);
    if (keymap == nullptr) {
        return nullptr;
    }

    // Base-level keysym -> the first (lowest) main-block key that bears it.
    std::map<xkb_keysym_t, unsigned> keyOfSym;
    const xkb_keycode_t first = xkb_keymap_min_keycode(keymap);
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t keycode = first; keycode <= last; ++keycode) {
        // Keeps keycodes 9..96, which are scan codes 1..0x58.
        if (keycode <= kXkbKeycodeOffset || keycode - kXkbKeycodeOffset > kLastMainBlockScanCode) {
            continue;
        }
        const xkb_keysym_t* syms = nullptr;
        // Layout 0, level 0: the unshifted symbols of the first group.
        const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &syms);
        for (int i = 0; i < count; ++i) {
            // Symbols are lowered so they match the lowercase letter keysyms. emplace keeps the
            // first key, the lowest code, when two keys bear the same symbol.
            keyOfSym.emplace(xkb_keysym_to_lower(syms[i]), keycode - kXkbKeycodeOffset);
        }
    }
    xkb_keymap_unref(keymap);
    // A keymap with no main-block symbols is treated like a failed compile, so ConfiguredLayout
    // moves on to its next fallback.
    if (keyOfSym.empty()) {
        return nullptr;
    }

    std::array<unsigned char, 256> scanCodes{};
    // For each VK, the first of its keysyms that some key bears wins, e.g. VK_OEM_PLUS takes the
    // key bearing '+' when no key bears '='. VKs with no match stay 0.
    for (unsigned vk = 0; vk < scanCodes.size(); ++vk) {
        for (xkb_keysym_t sym : KeysymsOfVirtualKey(vk)) {
            auto it = keyOfSym.find(sym);
            if (it != keyOfSym.end()) {
                scanCodes[vk] = static_cast<unsigned char>(it->second);
                break;
            }
        }
    }
    return std::make_unique<XkbKeyboardLayout>(scanCodes);
}

const KeyboardLayout& GetKeyboardLayout() {
    const KeyboardLayout* installed = g_installed.load();
    return installed != nullptr ? *installed : ConfiguredLayout();
}

// Installs a non-owning override; nullptr goes back to the configured layout.
void SetKeyboardLayout(const KeyboardLayout* layout) {
    g_installed.store(layout);
}

// Saves whatever was installed and puts it back on destruction, so nested scopes restore correctly
// when they end in reverse order.
ScopedKeyboardLayout::ScopedKeyboardLayout(const KeyboardLayout& layout)
    : previous_(g_installed.exchange(&layout)) {}

ScopedKeyboardLayout::~ScopedKeyboardLayout() {
    g_installed.store(previous_);
}

unsigned MapVirtualKeyToScanCode(unsigned vk) {
    return GetKeyboardLayout().ScanCodeOfVirtualKey(vk);
}

}  // namespace quillon::sys
