// One apply, timed two ways:
//  1. against the simulated mouse (Pelmont.so, PELMONT_DEVICE=sim) with real
//     waits: wall time of the device sequence against the sum of the waits it
//     is bound to (goal: at most 2 % over);
//  2. on the virtual clock: CPU time of one apply, with a library that answers
//     at once and with the simulated mouse (goal: under 50 us).
// Data files are written in a temporary folder; their cost is shown apart.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "data/data_files.h"
#include "data/function_codes.h"
#include "data/profile_defaults.h"
#include "device/apply_sequence.h"
#include "device/apply_worker.h"

namespace {

using namespace quillon;
namespace fs = std::filesystem;

double ThreadCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

double WallMillis() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sums the waits asked for, then waits for real on the inner clock.
class CountingClock final : public sys::Clock {
  public:
    explicit CountingClock(sys::Clock& inner) : inner_(inner) {}
    sys::Millis Now() const override { return inner_.Now(); }
    void Sleep(sys::Millis ms) override {
        asked_ += ms;
        waits_.push_back(ms);
        inner_.Sleep(ms);
    }
    bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   sys::Millis deadline, const std::function<bool()>& ready) override {
        return inner_.WaitUntil(cv, lock, deadline, ready);
    }
    sys::Millis asked_ = 0;
    std::vector<sys::Millis> waits_;

  private:
    sys::Clock& inner_;
};

AppConfig Config() {
    AppConfig config;
    config.sensor = 3335;
    config.distance = 1;
    config.distanceValues = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto& entry : config.buttonTable) {
        entry = {0, 0, 0, 0, 1};
    }
    return config;
}

// A profile with one macro and one recoil pattern, so every kind of block goes out.
ProfileData Profile() {
    ProfileData p = MakeDefaultProfile(3335, u"bench");
    ButtonFunction& macro = p.buttons[3];
    macro.code = kFunctionSelectMacro;
    macro.itemParam = 1;
    macro.stepCount = 40;
    for (std::size_t i = 0; i < kMaxMacroActions; ++i) {
        macro.actions[i] = MacroAction{0, 4, static_cast<std::uint8_t>(1 + i % 2), 0, 30, 0, 0, 0};
    }
    ButtonFunction& recoil = p.buttons[20];
    recoil.code = kFunctionSelectGun;
    recoil.stepCount = 30;
    for (std::size_t i = 0; i < kMaxBullets; ++i) {
        recoil.bullets[i] = BulletStep{1, 2, 0, 50};
    }
    return p;
}

DeviceLibrary InstantLibrary() {
    DeviceLibrary lib;
    const auto ok = [](unsigned char*, int) { return 1; };
    lib.SetFeature = ok;
    lib.GetFeature = ok;
    lib.WriteUSB = ok;
    return lib;
}

// Wall time of the device sequence with real waits, against the waits asked for.
void RealWaits(const char* what, DeviceContext& device, const ProfileData& profile,
               const AppConfig& config, int rounds) {
    sys::RealClock real;
    double worst = 0;
    double total = 0;
    double bare = 0;
    sys::Millis mandated = 0;
    std::size_t waits = 0;
    for (int i = 0; i < rounds; ++i) {
        CountingClock counting(real);
        {
            sys::ScopedClock scoped(counting);
            const double start = WallMillis();
            SendProfile(device, profile, config);
            const double wall = WallMillis() - start;
            total += wall;
            worst = std::max(worst, wall);
        }
        mandated = counting.asked_;
        waits = counting.waits_.size();
        // The same waits with nothing between them: what this machine's timer
        // wake-ups alone add.
        const double start = WallMillis();
        for (const sys::Millis ms : counting.waits_) {
            real.Sleep(ms);
        }
        bare += WallMillis() - start;
    }
    const double mean = total / rounds;
    bare /= rounds;
    std::printf(
        "%s, real waits: mandated %lld ms in %zu waits; wall %.2f ms mean (%.2f %% over), "
        "%.2f ms worst (%.2f %% over); the bare waits alone %.2f ms (%.2f %% over); %d applies\n",
        what, static_cast<long long>(mandated), waits, mean, 100.0 * (mean - mandated) / mandated,
        worst, 100.0 * (worst - mandated) / mandated, bare, 100.0 * (bare - mandated) / mandated,
        rounds);
}

struct CpuFigures {
    double sequence;  // us per apply: pointer settings, copy, every transfer
};

CpuFigures CpuCost(DeviceContext& device, const ProfileData& profile, const AppConfig& config,
                   int rounds) {
    sys::VirtualClock clock;
    sys::ScopedClock scoped(clock);
    sys::RecordingPointerSettings settings;
    ProfileData applied = profile;
    std::vector<double> samples;
    for (int i = 0; i < rounds; ++i) {
        const double start = ThreadCpuMicros();
        ApplyPointerSettings(profile, applied, settings);
        applied = profile;
        SendProfile(device, profile, config);
        samples.push_back(ThreadCpuMicros() - start);
    }
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2]};
}

}  // namespace

int main() {
    const AppConfig config = Config();
    const ProfileData profile = Profile();
    const fs::path temp = fs::temp_directory_path() / "quillon_apply_bench";
    fs::remove_all(temp);
    fs::create_directories(temp);

    // CPU cost with a library that answers at once.
    {
        DeviceContext device;
        device.library = InstantLibrary();
        device.deviceState = kDeviceOpen;
        CpuCost(device, profile, config, 200);  // warm up
        const CpuFigures cpu = CpuCost(device, profile, config, 2000);
        std::printf("cpu, instant library, virtual clock: %.1f us per apply (median of 2000)\n",
                    cpu.sequence);
    }

    // Data files of one apply (atomic writes with fsync), for comparison.
    {
        ProfileSnapshot snapshot;
        snapshot.profiles = {profile, profile, profile};
        const double start = WallMillis();
        const int rounds = 20;
        for (int i = 0; i < rounds; ++i) {
            SaveSnapshot(snapshot, temp);
        }
        std::printf("data files (3 profiles, atomic writes): %.2f ms per apply (wall)\n",
                    (WallMillis() - start) / rounds);
    }

    ::setenv("PELMONT_DEVICE", "sim", 1);
    ::setenv("PELMONT_SIM_STATE", (temp / "sim-mouse.bin").c_str(), 1);
    DeviceContext device;
    if (!BindDeviceLibrary(device.library, QUILLON_PROGRAM_DIR) || !device.library.Complete()) {
        std::printf("simulated mouse: skipped (no complete Pelmont.so in %s)\n",
                    QUILLON_PROGRAM_DIR);
        return 0;
    }
    CallEntry(device.library.Set_VIDPID, config.vid, config.pid);
    CallEntry(device.library.Open_FeatureDevice);
    if (CallEntry(device.library.Open_ReportDevice) == 0) {
        std::printf("simulated mouse: did not open\n");
        return 1;
    }
    device.deviceState = kDeviceOpen;

    {
        CpuCost(device, profile, config, 50);
        const CpuFigures cpu = CpuCost(device, profile, config, 500);
        std::printf("cpu, simulated mouse, virtual clock: %.1f us per apply (median of 500)\n",
                    cpu.sequence);
    }

    // Real waits, on a thread set up as the apply worker's.
    UsePreciseWaits();
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) {
        std::printf("load average: %.2f\n", load[0]);
    }
    RealWaits("simulated mouse", device, profile, config, 10);
    DeviceContext instant;
    instant.library = InstantLibrary();
    instant.deviceState = kDeviceOpen;
    RealWaits("instant library (waits alone)", instant, profile, config, 10);
    CallEntry(device.library.Close_FeatureDevice);
    CallEntry(device.library.Close_ReportDevice);
    fs::remove_all(temp);
    return 0;
}
