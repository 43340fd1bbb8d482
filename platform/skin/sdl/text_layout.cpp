/*
 * Breaks text into lines and shortens lines with an ellipsis, learning widths only through the
 * caller's MeasureFn. BreakLines cuts the text at line feeds and passes each paragraph to
 * WrapParagraph, which adds space-separated words to a line while they fit and uses FittingPrefix
 * to cut a word that is too wide on its own. Ellipsize binary-searches the longest prefix that
 * still fits with "...". Both searches go through CharStarts, so every cut falls on a UTF-8
 * character boundary, and both assume a longer prefix never measures narrower.
 */
#include "platform/skin/sdl/text_layout.h"

#include <cstddef>

namespace quillon::skin::sdl {

int Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    // Only bytes outside F0–F7 get here, so lead bytes F8–FF count as one byte.
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

namespace {

// Byte offsets of character starts in `s`, plus s.size() at the end.
std::vector<std::size_t> CharStarts(std::string_view s) {
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    while (i < s.size()) {
        starts.push_back(i);
        std::size_t next = i + Utf8SequenceLength(static_cast<unsigned char>(s[i]));
        // A sequence cut short at the end is clamped: for "a\xE2" the starts are {0, 1, 2}, not
        // {0, 1, 4}.
        i = next > s.size() ? s.size() : next;
    }
    starts.push_back(s.size());
    return starts;
}

// Longest prefix of `s` (in whole characters, at least one) whose width fits.
std::size_t FittingPrefix(std::string_view s, int width, const MeasureFn& measure) {
    const auto starts = CharStarts(s);
    // Binary search over character counts: widths grow with the prefix.
    std::size_t lo = 1, hi = starts.size() - 1;  // lo always accepted
    while (lo < hi) {
        // `mid` rounds up, so `lo = mid` always moves. For "abcd" at 10 per character with width
        // 25: mid 3 (30) fails, mid 2 (20) fits, and the cut is at byte 2.
        std::size_t mid = (lo + hi + 1) / 2;
        if (measure(s.substr(0, starts[mid])) <= width) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return starts[lo];
}

void WrapParagraph(std::string_view para, int width, const MeasureFn& measure,
                   std::vector<std::string>& out) {
    std::string line;
    std::size_t pos = 0;
    bool any = false;
    while (pos < para.size()) {
        std::size_t spaceEnd = para.find_first_not_of(' ', pos);
        if (spaceEnd == std::string_view::npos)
            break;  // trailing spaces vanish at a wrap
        std::size_t wordEnd = para.find(' ', spaceEnd);
        if (wordEnd == std::string_view::npos)
            wordEnd = para.size();
        std::string_view spaces = para.substr(pos, spaceEnd - pos);
        std::string_view word = para.substr(spaceEnd, wordEnd - spaceEnd);
        pos = wordEnd;

        // The run of spaces before the word stays in the line with it, so leading spaces of a
        // paragraph are kept.
        std::string candidate = line;
        candidate.append(spaces).append(word);
        if (measure(candidate) <= width) {
            line = std::move(candidate);
            continue;
        }
        // The spaces in front of a word that starts a new line are dropped together with the
        // break.
        if (!line.empty()) {
            out.push_back(std::move(line));
            line.clear();
            any = true;
        }
        // The word starts a fresh line; split it while it is too wide alone.
        while (measure(word) > width) {
            std::size_t cut = FittingPrefix(word, width, measure);
            out.emplace_back(word.substr(0, cut));
            any = true;
            word.remove_prefix(cut);
        }
        line.assign(word);
    }
    // `any` makes an empty or all-space paragraph still give one empty line.
    if (!line.empty() || !any)
        out.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> BreakLines(std::string_view utf8, int wrapWidth,
                                    const MeasureFn& measure) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = utf8.find('\n', start);
        std::string_view para =
            utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // This drops the "\r" of a "\r\n" pair.
        if (!para.empty() && para.back() == '\r')
            para.remove_suffix(1);
        // A width of zero or less turns wrapping off, and each paragraph becomes one line.
        if (wrapWidth > 0) {
            WrapParagraph(para, wrapWidth, measure, lines);
        } else {
            lines.emplace_back(para);
        }
        // After a final "\n" one more pass runs, so "a\n" gives the two lines "a" and "".
        if (nl == std::string_view::npos)
            break;
        start = nl + 1;
    }
    return lines;
}

std::string Ellipsize(std::string_view line, int width, const MeasureFn& measure) {
    if (measure(line) <= width)
        return std::string(line);
    static constexpr std::string_view kDots = "...";
    // When even "..." is too wide, dots are dropped from the end until the rest fits, which may
    // leave an empty string.
    if (measure(kDots) > width) {
        std::string dots(kDots);
        while (!dots.empty() && measure(dots) > width)
            dots.pop_back();
        return dots;
    }
    const auto starts = CharStarts(line);
    // Largest character count whose prefix plus "..." fits (0 always does).
    std::size_t lo = 0, hi = starts.size() - 1;
    while (lo < hi) {
        std::size_t mid = (lo + hi + 1) / 2;
        std::string probe(line.substr(0, starts[mid]));
        probe.append(kDots);
        if (measure(probe) <= width) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    std::string out(line.substr(0, starts[lo]));
    // The search measured the trailing spaces, so dropping them only narrows the result. For
    // "hello world" at 10 per character with width 90, the search keeps "hello " and the result is
    // "hello...".
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    out.append(kDots);
    return out;
}

}  // namespace quillon::skin::sdl
