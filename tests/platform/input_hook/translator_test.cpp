// Input events to hook events, X buttons to input events, and the order in
// which sources are tried.

#include "platform/input_hook/translator.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <optional>
#include <vector>

#include "platform/input_hook/source.h"
#include "platform/input_hook/x11_source.h"
#include "platform/system/keyboard_layout.h"

namespace quillon::tovrin {
namespace {

class NoKeys final : public sys::KeyboardLayout {
  public:
    unsigned ScanCodeOfVirtualKey(unsigned) const override { return 0; }
};

struct Input {
    unsigned type;
    unsigned code;
    int value;
};

std::vector<HookEvent> TranslateAll(const std::vector<Input>& inputs) {
    const NoKeys layout;
    EventTranslator translator{VirtualKeyMap(layout)};
    std::vector<HookEvent> out;
    for (const Input& in : inputs) {
        if (std::optional<HookEvent> e = translator.Translate(in.type, in.code, in.value)) {
            out.push_back(*e);
        }
    }
    return out;
}

HookEvent Key(std::uintptr_t vk, bool up) {
    return HookEvent{false, vk, up ? 1 : 0};
}
HookEvent Mouse(std::uintptr_t message, std::intptr_t l = 0) {
    return HookEvent{true, message, l};
}

struct TranslateCase {
    const char* name;
    std::vector<Input> inputs;
    std::vector<HookEvent> events;
};

class Translate : public ::testing::TestWithParam<TranslateCase> {};

TEST_P(Translate, GivesTheHookEvents) {
    EXPECT_EQ(TranslateAll(GetParam().inputs), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Translate,
    ::testing::Values(
        TranslateCase{"KeyDownUp",
                      {{EV_KEY, KEY_A, 1}, {EV_SYN, SYN_REPORT, 0}, {EV_KEY, KEY_A, 0}},
                      {Key('A', false), Key('A', true)}},
        TranslateCase{"HeldKeyReportsOnePress",
                      {{EV_KEY, KEY_F5, 1},
                       {EV_KEY, KEY_F5, 2},
                       {EV_KEY, KEY_F5, 2},
                       {EV_KEY, KEY_F5, 1},
                       {EV_KEY, KEY_F5, 0},
                       {EV_KEY, KEY_F5, 1}},
                      {Key(0x74, false), Key(0x74, true), Key(0x74, false)}},
        TranslateCase{"ReleaseWithoutPressIsDropped",
                      {{EV_KEY, KEY_LEFTSHIFT, 0},
                       {EV_KEY, BTN_LEFT, 0},
                       {EV_KEY, KEY_LEFTSHIFT, 1},
                       {EV_KEY, KEY_LEFTSHIFT, 0},
                       {EV_KEY, KEY_LEFTSHIFT, 0}},
                      {Key(0xA0, false), Key(0xA0, true)}},
        TranslateCase{"ModifiersAndKeypadEnter",
                      {{EV_KEY, KEY_RIGHTCTRL, 1},
                       {EV_KEY, KEY_LEFTMETA, 1},
                       {EV_KEY, KEY_RIGHTALT, 1},
                       {EV_KEY, KEY_KPENTER, 1},
                       {EV_KEY, KEY_ENTER, 1}},
                      {Key(0xA3, false), Key(0x5B, false), Key(0xA5, false), Key(0x6C, false),
                       Key(0x0D, false)}},
        TranslateCase{"KeysWithoutVirtualKeyAndOtherEventsAreDropped",
                      {{EV_KEY, KEY_POWER, 1},
                       {EV_KEY, BTN_SOUTH, 1},
                       {EV_KEY, KEY_A, 7},
                       {EV_REL, REL_X, 5},
                       {EV_REL, REL_WHEEL_HI_RES, 120},
                       {EV_ABS, ABS_X, 3},
                       {EV_MSC, MSC_SCAN, 30},
                       {EV_KEY, 0x2FF, 1},
                       {EV_KEY, 0x300, 1}},
                      {}},
        TranslateCase{
            "Buttons",
            {{EV_KEY, BTN_LEFT, 1},
             {EV_KEY, BTN_LEFT, 0},
             {EV_KEY, BTN_RIGHT, 1},
             {EV_KEY, BTN_RIGHT, 0},
             {EV_KEY, BTN_MIDDLE, 1},
             {EV_KEY, BTN_MIDDLE, 0}},
            {Mouse(0x201), Mouse(0x202), Mouse(0x204), Mouse(0x205), Mouse(0x207), Mouse(0x208)}},
        TranslateCase{"ExtraButtonsByEitherName",
                      {{EV_KEY, BTN_SIDE, 1},
                       {EV_KEY, BTN_SIDE, 0},
                       {EV_KEY, BTN_EXTRA, 1},
                       {EV_KEY, BTN_EXTRA, 0},
                       {EV_KEY, BTN_BACK, 1},
                       {EV_KEY, BTN_BACK, 0},
                       {EV_KEY, BTN_FORWARD, 1},
                       {EV_KEY, BTN_FORWARD, 0}},
                      {Mouse(0x20B, 1), Mouse(0x20C, 1), Mouse(0x20B, 2), Mouse(0x20C, 2),
                       Mouse(0x20B, 1), Mouse(0x20C, 1), Mouse(0x20B, 2), Mouse(0x20C, 2)}},
        TranslateCase{"HeldButtonReportsOnePress",
                      {{EV_KEY, BTN_LEFT, 1}, {EV_KEY, BTN_LEFT, 1}, {EV_KEY, BTN_LEFT, 0}},
                      {Mouse(0x201), Mouse(0x202)}},
        TranslateCase{"WheelInWindowsUnits",
                      {{EV_REL, REL_WHEEL, 1}, {EV_REL, REL_WHEEL, -2}, {EV_REL, REL_WHEEL, 0}},
                      {Mouse(0x20A, 120), Mouse(0x20A, -240)}}),
    [](const ::testing::TestParamInfo<TranslateCase>& param) { return param.param.name; });

TEST(Translate, ResetForgetsHeldKeys) {
    const NoKeys layout;
    EventTranslator translator{VirtualKeyMap(layout)};
    ASSERT_TRUE(translator.Translate(EV_KEY, KEY_B, 1));
    EXPECT_FALSE(translator.Translate(EV_KEY, KEY_B, 1));
    translator.Reset();
    EXPECT_EQ(translator.Translate(EV_KEY, KEY_B, 1), Key('B', false));
}

TEST(XButtons, AsInputEvents) {
    struct Case {
        unsigned button;
        bool press;
        std::optional<std::vector<int>> input;  // type, code, value
    };
    const Case cases[] = {
        {1, true, {{EV_KEY, BTN_LEFT, 1}}},
        {1, false, {{EV_KEY, BTN_LEFT, 0}}},
        {2, true, {{EV_KEY, BTN_MIDDLE, 1}}},
        {3, false, {{EV_KEY, BTN_RIGHT, 0}}},
        {8, true, {{EV_KEY, BTN_SIDE, 1}}},
        {9, false, {{EV_KEY, BTN_EXTRA, 0}}},
        {4, true, {{EV_REL, REL_WHEEL, 1}}},
        {5, true, {{EV_REL, REL_WHEEL, -1}}},
        {4, false, std::nullopt},
        {5, false, std::nullopt},
        {6, true, std::nullopt},
        {7, true, std::nullopt},
        {10, true, std::nullopt},
        {0, true, std::nullopt},
    };
    for (const Case& c : cases) {
        RawInput input;
        const bool made = InputOfXButton(c.button, c.press, input);
        ASSERT_EQ(made, c.input.has_value()) << c.button << " " << c.press;
        if (made) {
            EXPECT_EQ((std::vector<int>{int(input.type), int(input.code), input.value}), *c.input)
                << c.button;
        }
    }
}

TEST(SourceOrder, BestFirstForTheSession) {
    using K = SourceKind;
    struct Case {
        SourceEnvironment environment;
        std::vector<K> order;
    };
    const Case cases[] = {
        {{"", true, false}, {K::kX11, K::kEvdev, K::kWindow}},
        {{"", true, true}, {K::kEvdev, K::kWindow}},  // Xwayland sees only its own windows
        {{"", false, true}, {K::kEvdev, K::kWindow}},
        {{"", false, false}, {K::kEvdev, K::kWindow}},
        {{"script", true, false}, {K::kScript}},
        {{"window", true, false}, {K::kWindow}},
        {{"x11", false, true}, {K::kX11}},
        {{"evdev", true, false}, {K::kEvdev}},
        {{"bogus", true, false}, {K::kX11, K::kEvdev, K::kWindow}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SourceOrder(c.environment), c.order)
            << "'" << c.environment.forced << "' x11 " << c.environment.x11 << " wayland "
            << c.environment.wayland;
    }
    EXPECT_EQ(ReachOf(K::kWindow), Reach::kFocus);
    EXPECT_EQ(ReachOf(K::kX11), Reach::kEverywhere);
    EXPECT_EQ(ReachOf(K::kEvdev), Reach::kEverywhere);
}

}  // namespace
}  // namespace quillon::tovrin
