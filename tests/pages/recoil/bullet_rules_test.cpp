// The bullet editor's rules apart from the page: which arrow button a name
// names, and stepping whatever text a field holds.

#include "pages/recoil/bullet_rules.h"

#include <gtest/gtest.h>

namespace quillon::pages {
namespace {

TEST(BulletRulesTest, ArrowButtonNamesNameOneRowOfOneField) {
    struct Case {
        const char* name;
        std::optional<BulletButton> button;
    } cases[] = {
        {"zidan_delay_up_btn_1", BulletButton{BulletField::kDelay, 1, 1}},
        {"zidan_y_down_btn_30", BulletButton{BulletField::kY, -1, 30}},
        {"zidan_x_down_btn_7", BulletButton{BulletField::kX, 1, 7}},  // x runs the other way
        {"zidan_x_up_btn_7", BulletButton{BulletField::kX, -1, 7}},
        {"zidan_y_up_btn_0", std::nullopt},
        {"zidan_y_up_btn_31", std::nullopt},
        {"zidan_y_up_btn_3x", std::nullopt},
        {"zidan_y_up_btn_+1", std::nullopt},
        {"zidan_y_up_btn_", std::nullopt},
        {"edit_zidan_y_3", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseBulletButton(c.name), c.button) << c.name;
}

TEST(BulletRulesTest, SteppingAnyTextStaysWithinTheFieldsBounds) {
    struct Case {
        BulletField field;
        const char* text;
        int step;
        int result;
    } cases[] = {
        {BulletField::kDelay, "100", 1, 101},
        {BulletField::kDelay, "10", -1, 10},
        {BulletField::kDelay, "1270", 1, 1270},
        {BulletField::kDelay, "", 1, 11},  // empty reads as 0, bounded to 10 first
        {BulletField::kY, "-127", -1, -127},
        {BulletField::kY, "127", 1, 127},
        {BulletField::kX, "abc", 1, 1},
        {BulletField::kY, "9223372036854775807", 1, 127},  // no overflow past the end
        {BulletField::kY, "-9223372036854775808", -1, -127},
        {BulletField::kDelay, "99999999999999999999999", 1, 1270},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepBulletValue(c.field, c.text, c.step), c.result) << c.text << " " << c.step;
}

}  // namespace
}  // namespace quillon::pages
