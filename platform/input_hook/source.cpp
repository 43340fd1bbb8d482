#include "platform/input_hook/source.h"

#include <array>

namespace quillon::tovrin {
namespace {

constexpr std::array<SourceKind, 4> kAllKinds = {SourceKind::kX11, SourceKind::kEvdev,
                                                 SourceKind::kWindow, SourceKind::kScript};

}  // namespace

const char* SourceName(SourceKind kind) {
    switch (kind) {
        case SourceKind::kX11:
            return "x11";
        case SourceKind::kEvdev:
            return "evdev";
        case SourceKind::kWindow:
            return "window";
        case SourceKind::kScript:
            return "script";
    }
    return "";
}

Reach ReachOf(SourceKind kind) {
    return kind == SourceKind::kWindow ? Reach::kFocus : Reach::kEverywhere;
}

std::vector<SourceKind> SourceOrder(const SourceEnvironment& environment) {
    for (SourceKind kind : kAllKinds) {
        if (environment.forced == SourceName(kind)) {
            return {kind};
        }
    }
    // Under Wayland the X server (Xwayland) sees input only while one of its
    // own windows has the focus: no better than our windows' feed.
    if (environment.wayland) {
        return {SourceKind::kEvdev, SourceKind::kWindow};
    }
    if (environment.x11) {
        return {SourceKind::kX11, SourceKind::kEvdev, SourceKind::kWindow};
    }
    return {SourceKind::kEvdev, SourceKind::kWindow};
}

}  // namespace quillon::tovrin
