#pragma once
// What several fuzz targets share: a folder of the fuzz process's own to hand
// inputs to the readers of files, and an apply into a mouse that checks what
// it is sent, so the records read reach the code an apply runs on them.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "data/app_config.h"
#include "data/profile_data.h"
#include "device/apply_sequence.h"
#include "device/device_library.h"
#include "platform/system/clock.h"

namespace quillon::fuzz {

// A temporary folder, removed when the process ends normally.
class Folder {
  public:
    explicit Folder(const char* name) {
        std::error_code ec;
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
        std::string pattern = (base / (std::string("quillon-fuzz-") + name + "-XXXXXX")).string();
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : base.string();
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `size` bytes as the file `relative` (its folders made).
    std::filesystem::path Write(const std::filesystem::path& relative, const std::uint8_t* data,
                                std::size_t size) const {
        const std::filesystem::path file = path_ / relative;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            std::abort();
        }
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0) {
                std::abort();
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return file;
    }

  private:
    std::filesystem::path path_;
};

// Sends `profile` as an apply does, on the virtual clock, to a mouse that
// traps on a malformed transfer: a command whose bytes do not add up to 0xFF
// or a piece that is not 32 bytes.
inline void ApplyToCheckingMouse(const ProfileData& profile, const AppConfig& config) {
    static sys::VirtualClock clock;
    sys::ScopedClock useClock(clock);
    DeviceContext device;
    auto command = [](unsigned char* bytes, int length) {
        unsigned sum = 0;
        for (int i = 0; i < length; ++i) {
            sum += bytes[i];
        }
        if (length != 8 || (sum & 0xFF) != 0xFF) {
            __builtin_trap();
        }
        return 1;
    };
    device.library.SetFeature = command;
    device.library.GetFeature = [](unsigned char*, int length) { return length == 8 ? 1 : 0; };
    device.library.WriteUSB = [](unsigned char*, int length) {
        if (length != 32) {
            __builtin_trap();
        }
        return 1;
    };
    device.deviceState = kDeviceOpen;
    SendProfile(device, profile, config);
}

// The configuration of the shipped Data.ini, built in.
inline AppConfig ShippedConfig() {
    AppConfig config;
    config.sensor = 3335;
    config.distance = 1;
    config.distanceValues = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto& entry : config.buttonTable) {
        entry = {0, 0, 0, 0, 1};
    }
    return config;
}

}  // namespace quillon::fuzz
