/*
 * Checks, without any window, the pure helpers behind the macro page. It covers how hook events
 * become key actions, how the fixed array of actions is edited, where a measured pause is put, and
 * how pauses and typed numbers are rounded and bounded. Each test runs a table of cases through
 * one helper and prints the inputs of any case that fails. The insertion test relies on
 * InsertAction moving its position argument past each action it inserts.
 */
#include "pages/macros/macro_actions.h"

#include <gtest/gtest.h>

#include <climits>

#include "app/main_wnd.h"
#include "data/key_table.h"
#include "pages/common/input_hook.h"

namespace quillon::pages {
namespace {

// A press of `code` with a delay of 10 and every other field zero, so actions can be told apart by
// keyCode alone.
MacroAction Key(std::uint8_t code) {
    return MacroAction{0, code, kActionPress, 0, 10, 0, 0, 0};
}

TEST(MacroActions, HookEventsBecomeKeyCodesPressesAndReleases) {
    const app::UsKeyPositions us;
    struct Case {
        std::uintptr_t w;
        std::intptr_t l;
        std::optional<HookAction> action;
    };
    // The wheel gives no action. The extra buttons take l as 1 for backward and 2 for forward, and
    // any other value gives none. For keys, w is the virtual key and any nonzero l (1 or -1) means
    // a release. A key outside the US table still gives a press, with key code 0.
    const Case cases[] = {
        {kHookWheel, 0, std::nullopt},
        {kHookWheel, 120, std::nullopt},
        {kHookLeftDown, 0, HookAction{kKeyLeftButton, kActionPress}},
        {kHookLeftUp, 5, HookAction{kKeyLeftButton, kActionRelease}},
        {kHookRightDown, 0, HookAction{kKeyRightButton, kActionPress}},
        {kHookRightUp, 0, HookAction{kKeyRightButton, kActionRelease}},
        {kHookMiddleDown, 0, HookAction{kKeyMiddleButton, kActionPress}},
        {kHookMiddleUp, 0, HookAction{kKeyMiddleButton, kActionRelease}},
        {kHookExtraDown, 1, HookAction{kKeyBackwardButton, kActionPress}},
        {kHookExtraDown, 2, HookAction{kKeyForwardButton, kActionPress}},
        {kHookExtraUp, 1, HookAction{kKeyBackwardButton, kActionRelease}},
        {kHookExtraUp, 2, HookAction{kKeyForwardButton, kActionRelease}},
        {kHookExtraUp, 3, std::nullopt},  // no such button
        {'A', 0, HookAction{4, kActionPress}},
        {'A', 1, HookAction{4, kActionRelease}},
        {'A', -1, HookAction{4, kActionRelease}},
        {0x20, 0, HookAction{44, kActionPress}},  // Space
        {0xFF, 0, HookAction{0, kActionPress}},   // no key of the table
        {0x1234, 0, HookAction{0, kActionPress}},
    };
    // w is printed in hex so that virtual keys such as 0x20 read as they are written above.
    for (const Case& c : cases) {
        EXPECT_EQ(TranslateHookEvent(c.w, c.l, us), c.action) << std::hex << c.w << " " << c.l;
    }
}

TEST(MacroActions, InsertingSwappingAndRemoving) {
    ActionArray actions{};
    int count = 0;
    int append = -1;
    // A negative position means append; three appends leave it at -1 and give {1, 2, 3}.
    for (std::uint8_t code : {1, 2, 3})
        ASSERT_TRUE(InsertAction(actions, count, append, Key(code)));
    EXPECT_EQ(append, -1);
    // Insertions after action 0 follow each other.
    int at = 1;
    // Inserting at 1 puts 7 before the old action 1 and moves `at` to 2, so 8 lands right after 7:
    // {1, 7, 8, 2, 3} with `at` ending at 3.
    ASSERT_TRUE(InsertAction(actions, count, at, Key(7)));
    ASSERT_TRUE(InsertAction(actions, count, at, Key(8)));
    EXPECT_EQ(at, 3);
    const std::uint8_t expected[] = {1, 7, 8, 2, 3};
    ASSERT_EQ(count, 5);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(actions[i].keyCode, expected[i]) << i;
    // A position past the end appends.
    int far = 30;
    // 30 is past count 5, so the action is appended at index 5 and `far` becomes 6, the index
    // after it.
    ASSERT_TRUE(InsertAction(actions, count, far, Key(9)));
    EXPECT_EQ(actions[5].keyCode, 9);
    EXPECT_EQ(far, 6);

    // With count 6, indexes -1 and 6 are out of range: the swap returns false and changes nothing.
    EXPECT_TRUE(SwapActions(actions, count, 0, 1));
    EXPECT_EQ(actions[0].keyCode, 7);
    EXPECT_FALSE(SwapActions(actions, count, -1, 0));
    EXPECT_FALSE(SwapActions(actions, count, 5, 6));
    // Removing index 0 shifts the rest down, takes count from 6 to 5 and resets the freed slot 5
    // to a default action; index 5 is then past the end and fails.
    EXPECT_TRUE(RemoveAction(actions, count, 0));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(actions[0].keyCode, 1);
    EXPECT_EQ(actions[5], MacroAction{});
    EXPECT_FALSE(RemoveAction(actions, count, 5));

    // Forty is full.
    while (count < 40)
        ASSERT_TRUE(InsertAction(actions, count, append, Key(1)));
    // The array holds 40 actions; a further insertion returns false and leaves count at 40.
    EXPECT_FALSE(InsertAction(actions, count, append, Key(2)));
    EXPECT_EQ(count, 40);
}

TEST(MacroActions, WhereARecordedPauseGoes) {
    struct Case {
        int count, start, pos, target;
    };
    // Fields are the action count, where the insertion started (-1 when appending), the current
    // insertion point, and the index of the action that takes the pause (-1 for none).
    const Case cases[] = {
        {0, -1, -1, -1},  // appending to nothing: the pause is dropped
        {3, -1, -1, 2},   // appending: the last action
        {5, 4, 4, 4},     // the first event of an insertion: the action after the point
        {6, 4, 5, 4},     // later: the action inserted last
        {39, 40, 40, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PendingDelayTarget(c.count, c.start, c.pos), c.target) << c.count << c.pos;
}

TEST(MacroActions, MeasuredPausesRoundToTheNearestMillisecond) {
    // Microseconds round half up to milliseconds: 499 gives 0, 500 gives 1. Results are bounded to
    // 0..65535, so -5 gives 0 and 99 seconds gives 65535.
    const std::pair<sys::Micros, int> cases[] = {{0, 0},
                                                 {499, 0},
                                                 {500, 1},
                                                 {1499, 1},
                                                 {250'499, 250},
                                                 {250'500, 251},
                                                 {65'535'499, 65535},
                                                 {99'000'000, 65535},
                                                 {-5, 0}};
    for (const auto& [us, ms] : cases)
        EXPECT_EQ(MeasuredDelay(us), ms) << us;
}

TEST(MacroActions, TypedNumbers) {
    // Leading spaces and one sign are read, then digits up to the first other character. No digits
    // gives 0 ("--5"), and values too large saturate at LLONG_MAX or LLONG_MIN.
    const std::pair<const char*, long long> parsed[] = {{"", 0},
                                                        {"abc", 0},
                                                        {"42", 42},
                                                        {" 7x", 7},
                                                        {"-13", -13},
                                                        {"+5", 5},
                                                        {"5-3", 5},
                                                        {"--5", 0},
                                                        {"99999999999999999999999", LLONG_MAX},
                                                        {"-99999999999999999999999", LLONG_MIN}};
    for (const auto& [text, value] : parsed)
        EXPECT_EQ(ParseDecimal(text), value) << text;
    // Typed delays are bounded to 10..65535, loop counts to 1..255, coordinates to -127..127, and
    // the default delay is bounded below by 0.
    EXPECT_EQ(ClampTypedDelay(LLONG_MIN), 10);
    EXPECT_EQ(ClampTypedDelay(9), 10);
    EXPECT_EQ(ClampTypedDelay(65536), 65535);
    EXPECT_EQ(ClampLoopCount(0), 1);
    EXPECT_EQ(ClampLoopCount(256), 255);
    EXPECT_EQ(ClampCoordinate(-128), -127);
    EXPECT_EQ(ClampDefaultDelay(-1), 0);
    // Characters other than digits and a sign are dropped and the result is bounded to ±127. A
    // lone "-" stays so that a negative number can still be typed; overflowing digits show 127.
    const std::pair<const char*, const char*> filtered[] = {
        {"12", "12"},     {"1a2", "12"}, {"x-5", "-5"}, {"128", "127"},
        {"-128", "-127"}, {"-", "-"},    {"", ""},      {"9999999999999999999999", "127"}};
    for (const auto& [text, shown] : filtered)
        EXPECT_EQ(FilterCoordinateText(text), shown) << text;
}

}  // namespace
}  // namespace quillon::pages
