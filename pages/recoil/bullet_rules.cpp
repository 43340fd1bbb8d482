/*
 * Holds the bullet editor's rules apart from any control: clamping field values, decoding an arrow
 * button's name, stepping a field's text, and turning bullets into plot steps and a total delay.
 */
#include "pages/recoil/bullet_rules.h"

#include <algorithm>
#include <charconv>

#include "pages/common/typed_numbers.h"

namespace quillon::pages {

// A delay of 5 becomes 10 and one of 5000 becomes 1270; x and y are bounded by ClampCoordinate.
int ClampBulletValue(BulletField field, long long value) {
    if (field == BulletField::kDelay)
        return static_cast<int>(std::clamp<long long>(value, kMinBulletDelay, kMaxBulletDelay));
    return ClampCoordinate(value);
}

std::optional<BulletButton> ParseBulletButton(std::string_view name) {
    struct Kind {
        std::string_view prefix;
        BulletField field;
        int step;
    };
    static constexpr Kind kKinds[] = {
        {"zidan_delay_up_btn_", BulletField::kDelay, 1},
        {"zidan_delay_down_btn_", BulletField::kDelay, -1},
        {"zidan_y_up_btn_", BulletField::kY, 1},
        {"zidan_y_down_btn_", BulletField::kY, -1},
        {"zidan_x_down_btn_", BulletField::kX, 1},
        {"zidan_x_up_btn_", BulletField::kX, -1},
    };
    // The first matching prefix decides; a tail that is not wholly a row number in 1 ..
    // kMaxBullets gives nothing, so "zidan_y_up_btn_3a" and "zidan_y_up_btn_0" are both rejected.
    for (const Kind& kind : kKinds) {
        if (!name.starts_with(kind.prefix))
            continue;
        const std::string_view digits = name.substr(kind.prefix.size());
        int row = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), row);
        if (error != std::errc() || end != digits.data() + digits.size() || row < 1 ||
            row > static_cast<int>(kMaxBullets))
            return std::nullopt;
        return BulletButton{kind.field, kind.step, row};
    }
    return std::nullopt;
}

// For example delay text "5000" with step +1 is bounded to 1270, stepped to 1271 and bounded back
// to 1270.
int StepBulletValue(BulletField field, std::string_view text, int step) {
    // Bounded before the step: the text may hold any number.
    return ClampBulletValue(field, ClampBulletValue(field, ParseDecimal(text)) + step);
}

// Each bullet becomes one step of x, y and delay, in that order; a count of zero or less gives no
// steps.
std::vector<skin::PlotStep> PlotStepsOf(const BulletStep* bullets, int count) {
    std::vector<skin::PlotStep> steps;
    for (int i = 0; i < count; ++i)
        steps.push_back(skin::PlotStep{bullets[i].x, bullets[i].y, bullets[i].delay});
    return steps;
}

// Summed in long long; a count of zero or less gives 0.
long long TotalDelay(const BulletStep* bullets, int count) {
    long long total = 0;
    for (int i = 0; i < count; ++i)
        total += bullets[i].delay;
    return total;
}

}  // namespace quillon::pages
