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

// Which settings a backend hands on to the desktop. What it cannot take it
// reports and skips, so the program can say so beside the setting instead of
// pretending.
struct PointerCapabilities {
    bool doubleClickTime = false;
    bool acceleration = false;
    bool speed = false;
    bool wheelLines = false;  // a number of lines per notch
    bool wheelPage = false;   // one page per notch (kWheelScrollPage)
    friend bool operator==(const PointerCapabilities&, const PointerCapabilities&) = default;
};
inline constexpr PointerCapabilities kNoPointerCapabilities{};
inline constexpr PointerCapabilities kAllPointerCapabilities{true, true, true, true, true};

class PointerSettings {
  public:
    virtual ~PointerSettings() = default;
    // What this backend can set on the desktop (fixed for its lifetime).
    virtual PointerCapabilities Capabilities() const = 0;
    virtual void SetDoubleClickTime(std::uint32_t milliseconds) = 0;
    // Acceleration as {threshold 1, threshold 2, level}; all zero turns it off.
    virtual void SetMouseAcceleration(const std::array<int, 3>& parameters) = 0;
    // Pointer speed 1 (slowest) to 20.
    virtual void SetMouseSpeed(int speed) = 0;
    // Lines per wheel notch, or kWheelScrollPage.
    virtual void SetWheelScrollLines(std::uint32_t lines) = 0;
};

// Keeps what was asked for. As the program's backend where no desktop
// settings can be changed it sets nothing (no capabilities); a test may give
// it the capabilities of the desktop it stands in for.
class RecordingPointerSettings final : public PointerSettings {
  public:
    RecordingPointerSettings() = default;
    explicit RecordingPointerSettings(PointerCapabilities capabilities)
        : capabilities_(capabilities) {}

    enum class Kind { DoubleClickTime, MouseAcceleration, MouseSpeed, WheelScrollLines };
    struct Call {
        Kind kind;
        std::int64_t value = 0;           // time, speed or lines
        std::array<int, 3> parameters{};  // acceleration only
        bool operator==(const Call&) const = default;
    };

    PointerCapabilities Capabilities() const override { return capabilities_; }
    void SetDoubleClickTime(std::uint32_t milliseconds) override;
    void SetMouseAcceleration(const std::array<int, 3>& parameters) override;
    void SetMouseSpeed(int speed) override;
    void SetWheelScrollLines(std::uint32_t lines) override;

    std::vector<Call> Calls() const;
    void Clear();

  private:
    void Record(const Call& call);
    const PointerCapabilities capabilities_{};
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

std::string ToString(const RecordingPointerSettings::Call& call);

// The process-wide backend (a recording one until a desktop backend is set).
PointerSettings& GetPointerSettings();
// Installs `settings` (not owned); nullptr restores the default.
void SetPointerSettings(PointerSettings* settings);

}  // namespace quillon::sys
