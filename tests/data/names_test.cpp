// Name fields: UTF-8 conversion, the 49-unit limit and case-insensitive comparison.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "data/names.h"

namespace quillon {
namespace {

// ASCII, accented, Greek, Cyrillic, CJK and a text with a surrogate pair all fit the field and
// must come back unchanged.
TEST(Names, RoundTripThroughField) {
    for (const std::string text : {"", "Profile1", "Größe", "Ωμέγα", "Мышь", "日本語", "a😀b"}) {
        NameField field;
        EXPECT_TRUE(SetName(field, text));
        EXPECT_EQ(NameToUtf8(field), text);
        // The unit at kMaxNameUnits must hold the terminator whatever the text.
        EXPECT_EQ(field[kMaxNameUnits], u'\0');
    }
}

TEST(Names, TruncatesAtFortyNineUnitsWithoutSplittingPairs) {
    struct Case {
        std::u16string input;
        std::size_t storedUnits;
        bool whole;
    };
    // Worked case: 48 x plus this pair is 50 units, and the pair would end past the 49-unit limit,
    // so it is dropped and 48 units remain. With 47 x the pair ends exactly at 49.
    const std::u16string pair = u"\U0001F600";  // two units
    const Case cases[] = {
        {std::u16string(49, u'x'), 49, true},
        {std::u16string(50, u'x'), 49, false},
        {std::u16string(200, u'x'), 49, false},
        // A pair that would straddle the limit is dropped whole.
        {std::u16string(48, u'x') + pair, 48, false},
        {std::u16string(47, u'x') + pair + u"y", 49, false},
        {std::u16string(47, u'x') + pair, 49, true},
        // A NUL ends the name.
        {u"ab" + std::u16string(1, u'\0') + u"cd", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.size());
        NameField field;
        // The field is prefilled with '?' so the loop below shows that SetName clears every unit
        // after the stored text to the end of the field.
        std::fill(std::begin(field), std::end(field), u'?');
        EXPECT_EQ(SetName(field, c.input), c.whole);
        EXPECT_EQ(NameView(field).size(), c.storedUnits);
        EXPECT_EQ(NameView(field), std::u16string_view(c.input).substr(0, c.storedUnits));
        for (std::size_t i = c.storedUnits; i < kNameUnits; ++i) {
            EXPECT_EQ(field[i], u'\0') << i;
        }
    }
}

// With no NUL anywhere, NameView stops at the end of the field and gives all 50 units rather than
// reading past it.
TEST(Names, DamagedFieldWithoutTerminatorReadsFiftyUnits) {
    NameField field;
    std::fill(std::begin(field), std::end(field), u'z');
    EXPECT_EQ(NameView(field).size(), 50u);
    EXPECT_EQ(NameToUtf8(field), std::string(50, 'z'));
}

TEST(Names, InvalidTextBecomesReplacementCharacter) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    // A single bad byte, a truncated or broken multibyte prefix and an encoded surrogate each
    // become one replacement character. The overlong pair gives one replacement per byte, and a
    // following valid character such as x survives.
    const Case cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"},                  // truncated sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},        // overlong
        {"\xED\xA0\x80", u"\uFFFD"},          // encoded surrogate
        {"\xE2\x82x", u"\uFFFDx"},            // broken in the middle
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // valid four-byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    }
    // Unpaired surrogates on the way out.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"),
              "\xEF\xBF\xBD"
              "a");
    // A lone low surrogate on the way out is replaced just like a lone high one.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Names, CaseInsensitiveBeyondAscii) {
    struct Case {
        std::u16string a;
        std::u16string b;
        bool equal;
    };
    // Single characters fold one to one across scripts, including the Kelvin sign and long s to
    // ASCII letters. The negative cases show there is no accent stripping (é vs e) and no
    // expansion to several units (ß vs ss).
    const Case cases[] = {
        {u"abc", u"ABC", true},
        {u"Alpha", u"ALPHA", true},
        {u"ÀÉÎÕÜÝÞ", u"àéîõüýþ", true},          // Latin-1
        {u"ŁĄĘŚŹŻŽČŘŐŰ", u"łąęśźżžčřőű", true},  // Latin Extended-A
        {u"Ÿ", u"ÿ", true},
        {u"ǄǇǊ", u"ǆǉǌ", true},                  // Latin Extended-B titlecase digraphs
        {u"ΑΒΓΔΩΆΈΊΌΎΏ", u"αβγδωάέίόύώ", true},  // Greek
        {u"ΣΟΦΟΣ", u"σοφος", true},              // final sigma
        {u"ПРИВЕТ ЁЖ", u"привет ёж", true},      // Cyrillic
        {u"ЄЇЎ", u"єїў", true},
        {u"ԱԲԳ", u"աբգ", true},        // Armenian
        {u"ＡＢＣ", u"ａｂｃ", true},  // fullwidth
        {u"ẞ", u"ß", true},
        {u"K", u"k", true},  // Kelvin sign
        {u"ſ", u"s", true},  // long s
        {u"abc", u"abd", false},
        {u"abc", u"abcd", false},
        {u"é", u"e", false},
        {u"ß", u"ss", false},
        {u"1_", u"1-", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.a) + " / " + Utf16ToUtf8(c.b));
        EXPECT_EQ(NamesEqualIgnoreCase(c.a, c.b), c.equal);
        // Each pair is checked both ways round, so the comparison must be symmetric.
        EXPECT_EQ(NamesEqualIgnoreCase(c.b, c.a), c.equal);
    }
}

TEST(Names, FoldingIgnoresProcessLocale) {
    // The current locale is saved and restored at the end so later tests run under it unchanged.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old != nullptr ? old : "C";
    for (const char* locale : {"C", "tr_TR.UTF-8", "C.UTF-8"}) {
        std::setlocale(LC_ALL, locale);  // may fail: the folding must not care either way
        EXPECT_EQ(FoldCase(u'I'), u'i');
        EXPECT_EQ(FoldCase(u'Ж'), u'ж');
        EXPECT_TRUE(NamesEqualIgnoreCase(u"Ölçü", u"ÖLÇÜ"));
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Names, FieldComparison) {
    NameField a;
    NameField b;
    SetName(a, "Folder Ä");
    SetName(b, u"fOLDER ä");
    // Field to field and field to string both compare only up to the terminator, so FOLDER alone
    // does not match Folder Ä.
    EXPECT_TRUE(NamesEqualIgnoreCase(a, b));
    EXPECT_TRUE(NamesEqualIgnoreCase(a, u"FOLDER Ä"));
    EXPECT_FALSE(NamesEqualIgnoreCase(a, u"FOLDER"));
}

TEST(Names, UniqueNameCountsOnAndKeepsTheSuffixWhole) {
    const std::u16string long49(kMaxNameUnits, u'x');
    struct Case {
        std::u16string base;
        std::vector<std::u16string> taken;
        std::u16string expected;
    };
    // UniqueName tries the base, then base_1, base_2 and so on until taken says no. With 49 x
    // taken, the base is cut to 47 so that _1 fits in 49 units. With 46 x, a pair and x taken, a
    // cut to 47 would split the pair, so the pair goes too and the result is 46 x plus _1.
    const Case cases[] = {
        {u"FPS", {}, u"FPS"},
        {u"FPS", {u"fps"}, u"FPS_1"},
        {u"FPS", {u"FPS", u"FPS_1"}, u"FPS_2"},
        // Too long for a field: cut to 49, and cut further so "_1" fits.
        {long49 + u"yy", {}, long49},
        {long49, {long49}, std::u16string(kMaxNameUnits - 2, u'x') + u"_1"},
        // A surrogate pair at the cut is dropped whole.
        {std::u16string(46, u'x') + u"\U0001F600x",
         {std::u16string(46, u'x') + u"\U0001F600x"},
         std::u16string(46, u'x') + u"_1"},
    };
    for (const Case& c : cases) {
        // The predicate ignores case, so a taken fps blocks FPS.
        const auto taken = [&](std::u16string_view name) {
            return std::any_of(c.taken.begin(), c.taken.end(), [&](const std::u16string& t) {
                return NamesEqualIgnoreCase(t, name);
            });
        };
        const std::u16string name = UniqueName(c.base, taken);
        EXPECT_EQ(name, c.expected) << Utf16ToUtf8(c.base);
        // Whatever the base, the result fits a field.
        EXPECT_LE(name.size(), kMaxNameUnits);
    }
}

}  // namespace
}  // namespace quillon
