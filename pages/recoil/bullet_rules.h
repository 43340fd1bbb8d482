#pragma once
// The bullet editor's rules, apart from any control: the bounds of typed
// values, what the arrow buttons do, and the plot's steps.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "data/library_records.h"
#include "platform/skin/recoil_plot.h"

namespace quillon::pages {

inline constexpr int kMinBulletDelay = 10;
inline constexpr int kMaxBulletDelay = 1270;
inline constexpr int kNewBulletDelay = 10;

enum class BulletField { kDelay, kY, kX };

// A value typed or stepped into a field, within its bounds: x and y
// -127 .. 127, delay 10 .. 1270 (what the mouse's step format can carry).
int ClampBulletValue(BulletField field, long long value);

// An arrow button of a row: which field it changes and by how much. The x
// buttons run the other way from the others: "zidan_x_down_btn_%d" adds one
// (the layout shows it as "+").
struct BulletButton {
    BulletField field = BulletField::kDelay;
    int step = 0;
    int row = 0;  // 1 .. 30
    friend bool operator==(const BulletButton&, const BulletButton&) = default;
};
// The button a control name names ("zidan_y_up_btn_3"); nothing for any
// other name or a row outside 1 .. 30.
std::optional<BulletButton> ParseBulletButton(std::string_view name);

// The field's new value after an arrow button: the text read as a decimal
// number (0 when it is none), stepped and kept within the field's bounds.
int StepBulletValue(BulletField field, std::string_view text, int step);

// The path the first `count` bullets take the aim.
std::vector<skin::PlotStep> PlotStepsOf(const BulletStep* bullets, int count);
// Their total time in milliseconds.
long long TotalDelay(const BulletStep* bullets, int count);

}  // namespace quillon::pages
