#pragma once
// Breaking text into lines and shortening a line with an ellipsis. Pure: the
// width of a piece of text comes from the caller, so this is tested without fonts.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::skin::sdl {

using MeasureFn = std::function<int(std::string_view)>;

// Splits at line feeds ("\r\n" counts as one); with `wrapWidth` > 0 also wraps
// at spaces, and splits a word that alone is wider than the width between
// characters. Never splits inside a UTF-8 sequence. Always at least one line.
std::vector<std::string> BreakLines(std::string_view utf8, int wrapWidth, const MeasureFn& measure);

// The longest prefix of `line` (whole characters, trailing spaces dropped)
// that fits `width` together with "...", followed by "..."; `line` itself
// when it fits. When not even "..." fits, as much of "..." as fits.
std::string Ellipsize(std::string_view line, int width, const MeasureFn& measure);

// Byte length of the UTF-8 sequence that starts with `lead` (1 for a stray
// continuation byte, so malformed text still advances).
int Utf8SequenceLength(unsigned char lead);

}  // namespace quillon::skin::sdl
