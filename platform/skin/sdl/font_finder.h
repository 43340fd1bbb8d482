#pragma once
// Finds the font file for a face name through fontconfig. A face that is not
// installed falls back to the default sans face, so text always has a font
// when any font is installed.

#include <string>
#include <string_view>

namespace quillon::skin::sdl {

struct FontFile {
    std::string path;  // empty: no font found at all
    int index = 0;     // face index within a collection file
    // The file lacks the requested weight or slant; the renderer synthesises it.
    bool synthesiseBold = false;
    bool synthesiseItalic = false;
};

inline constexpr std::string_view kDefaultFace = "DejaVu Sans";

// `face` empty selects the default face. Results are cached per request.
FontFile FindFont(std::string_view face, bool bold, bool italic);

}  // namespace quillon::skin::sdl
