/*
 * Records pointer-setting calls and holds the process-wide PointerSettings pointer. Each setter
 * wraps its argument in a Call and passes it to Record. Record traces the call when debug output
 * is on and appends it under the mutex. Calls returns a copy of the list and Clear empties it.
 * GetPointerSettings returns the installed backend, or a default recording one with no
 * capabilities when none is set.
 */
#include "platform/system/pointer_settings.h"

#include <atomic>

#include "platform/system/debug_output.h"

namespace quillon::sys {
namespace {

RecordingPointerSettings& DefaultSettings() {
    // Allocated once and never deleted, so the reference it returns never dangles.
    static RecordingPointerSettings* settings = new RecordingPointerSettings();
    return *settings;
}

std::atomic<PointerSettings*> g_settings{nullptr};

}  // namespace

void RecordingPointerSettings::SetDoubleClickTime(std::uint32_t milliseconds) {
    Record(Call{Kind::DoubleClickTime, milliseconds, {}});
}

void RecordingPointerSettings::SetMouseAcceleration(const std::array<int, 3>& parameters) {
    Record(Call{Kind::MouseAcceleration, 0, parameters});
}

void RecordingPointerSettings::SetMouseSpeed(int speed) {
    Record(Call{Kind::MouseSpeed, speed, {}});
}

void RecordingPointerSettings::SetWheelScrollLines(std::uint32_t lines) {
    // value is 64-bit, so kWheelScrollPage is kept as 4294967295 and any int speed fits as well.
    Record(Call{Kind::WheelScrollLines, lines, {}});
}

std::vector<RecordingPointerSettings::Call> RecordingPointerSettings::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void RecordingPointerSettings::Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void RecordingPointerSettings::Record(const Call& call) {
    // The trace is written before the mutex is taken, so the lock covers only the append.
    if (DebugOutputEnabled()) {
        DebugTrace("pointer settings: %s\r\n", ToString(call).c_str());
    }
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
}

std::string ToString(const RecordingPointerSettings::Call& call) {
    using Kind = RecordingPointerSettings::Kind;
    switch (call.kind) {
        case Kind::DoubleClickTime:
            return "double-click time " + std::to_string(call.value);
        case Kind::MouseAcceleration:
            return "acceleration " + std::to_string(call.parameters[0]) + "," +
                   std::to_string(call.parameters[1]) + "," + std::to_string(call.parameters[2]);
        case Kind::MouseSpeed:
            return "mouse speed " + std::to_string(call.value);
        case Kind::WheelScrollLines:
            return "wheel lines " + std::to_string(call.value);
    }
    // Reached only for a kind value outside the four enumerators.
    return "?";
}

PointerSettings& GetPointerSettings() {
    PointerSettings* settings = g_settings.load(std::memory_order_acquire);
    return settings != nullptr ? *settings : DefaultSettings();
}

void SetPointerSettings(PointerSettings* settings) {
    g_settings.store(settings, std::memory_order_release);
}

}  // namespace quillon::sys
