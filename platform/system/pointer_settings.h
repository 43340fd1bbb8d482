#pragma once
// The desktop's pointer, wheel and double-click settings. The program hands
// them over at each apply; a recording backend keeps what was asked for (tests,
// the command-line tool, and desktops we cannot set yet).

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace quillon::sys {

// Wheel lines value meaning "one notch scrolls a page".
inline constexpr std::uint32_t kWheelScrollPage = 0xFFFFFFFFu;

class PointerSettings {
  public:
    virtual ~PointerSettings() = default;
    virtual void SetDoubleClickTime(std::uint32_t milliseconds) = 0;
    // Acceleration as {threshold 1, threshold 2, level}; all zero turns it off.
    virtual void SetMouseAcceleration(const std::array<int, 3>& parameters) = 0;
    // Pointer speed 1 (slowest) to 20.
    virtual void SetMouseSpeed(int speed) = 0;
    // Lines per wheel notch, or kWheelScrollPage.
    virtual void SetWheelScrollLines(std::uint32_t lines) = 0;
};

class RecordingPointerSettings final : public PointerSettings {
  public:
    enum class Kind { DoubleClickTime, MouseAcceleration, MouseSpeed, WheelScrollLines };
    struct Call {
        Kind kind;
        std::int64_t value = 0;           // time, speed or lines
        std::array<int, 3> parameters{};  // acceleration only
        bool operator==(const Call&) const = default;
    };

    void SetDoubleClickTime(std::uint32_t milliseconds) override;
    void SetMouseAcceleration(const std::array<int, 3>& parameters) override;
    void SetMouseSpeed(int speed) override;
    void SetWheelScrollLines(std::uint32_t lines) override;

    std::vector<Call> Calls() const;
    void Clear();

  private:
    void Record(const Call& call);
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

std::string ToString(const RecordingPointerSettings::Call& call);

// The process-wide backend (a recording one until a desktop backend is set).
PointerSettings& GetPointerSettings();
// Installs `settings` (not owned); nullptr restores the default.
void SetPointerSettings(PointerSettings* settings);

}  // namespace quillon::sys
