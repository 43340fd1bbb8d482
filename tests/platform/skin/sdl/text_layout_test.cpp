/*
 * Tests BreakLines and Ellipsize with a fixed measuring function, so the expected lines are exact
 * rather than font-dependent. TenPerChar gives 10 pixels per UTF-8 character, which lets widths
 * translate directly into character counts: 40 pixels fits 4 characters. The cases cover newlines,
 * wrapping at spaces, cutting words wider than the line, ellipsis placement, multi-byte characters
 * and malformed input.
 */
#include "platform/skin/sdl/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::skin::sdl {
namespace {

// Every character (not byte) is 10 pixels wide.
int TenPerChar(std::string_view s) {
    int chars = 0;
    for (unsigned char c : s)
        chars += (c & 0xC0) != 0x80;
    return chars * 10;
}

struct BreakCase {
    const char* text;
    int width;
    std::vector<std::string> lines;
};

TEST(TextLayout, BreaksLines) {
    // Width 0 means no wrapping: only \n and \r\n split lines, and a trailing newline leaves an
    // empty last line. At width 110, "alpha beta" (100) fits but adding " gamma" would reach 160.
    // The spaces where a line breaks are dropped. A word wider than the line is cut every 4
    // characters at width 40. At width 1, one character per line still goes through. At width 20,
    // two-byte characters go two to a line.
    const BreakCase cases[] = {
        {"", 0, {""}},
        {"one line", 0, {"one line"}},
        {"a\nb\r\nc", 0, {"a", "b", "c"}},
        {"a\n", 0, {"a", ""}},
        {"alpha beta gamma", 110, {"alpha beta", "gamma"}},
        {"alpha beta gamma", 1000, {"alpha beta gamma"}},
        {"alpha   beta", 60, {"alpha", "beta"}},
        {"abcdefghij", 40, {"abcd", "efgh", "ij"}},
        {"ab abcdefgh", 40, {"ab", "abcd", "efgh"}},
        {"x", 1, {"x"}},  // narrower than one character: still progresses
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 20, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        {"one two\nthree", 50, {"one", "two", "three"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BreakLines(c.text, c.width, TenPerChar), c.lines)
            << "text '" << c.text << "' width " << c.width;
    }
}

TEST(TextLayout, WrappedLinesFitTheirWidth) {
    const std::string text = "the quick brown fox jumps over the lazy dog again and again";
    // No word in the text is longer than 5 characters, so at width 30 the longer words must be
    // cut. Every resulting line must still measure within the width.
    for (int width : {30, 50, 70, 100, 130}) {
        for (const auto& line : BreakLines(text, width, TenPerChar)) {
            EXPECT_LE(TenPerChar(line), width) << line;
        }
    }
}

TEST(TextLayout, Ellipsizes) {
    // The dots take 30 pixels, so at width 90 six characters remain ("longer"). At 60, "ab " is
    // kept and its trailing space dropped. At width 30 only the dots fit, and at 20 only two of
    // them.
    struct Case {
        const char* text;
        int width;
        const char* expected;
    } cases[] = {
        {"short", 50, "short"},
        {"longer text", 90, "longer..."},
        {"ab cdef", 60, "ab..."},  // the space before the dots goes
        {"abcdef", 30, "..."},
        {"abcdef", 20, ".."},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 50, "\xC3\xA9\xC3\xA9..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ellipsize(c.text, c.width, TenPerChar), c.expected) << c.text;
    }
}

TEST(TextLayout, MalformedUtf8StillAdvances) {
    // A stray continuation byte and a truncated sequence are single characters.
    const std::string text = "\x80\x80\xE2\x82";
    auto lines =
        BreakLines(text, 10, [](std::string_view s) { return static_cast<int>(s.size()) * 10; });
    std::string joined;
    for (const auto& l : lines)
        joined += l;
    EXPECT_EQ(joined, text);
}

}  // namespace
}  // namespace quillon::skin::sdl
