// The simulated mouse writes its settings by itself once a burst of changes ends.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/device_library/sim_backend.h"

namespace quillon::pelmont {
namespace {

namespace fs = std::filesystem;

TEST(SimFlash, ChangesReachTheStateFileWithoutAskingAndPersist) {
    const fs::path dir = fs::temp_directory_path() / ("pelmont-flash-" + std::to_string(getpid()));
    fs::remove_all(dir);
    SimOptions options;
    options.statePath = dir / "sim-mouse.bin";
    options.flushQuietMillis = 0;
    SimBackend mouse(options);
    ASSERT_TRUE(mouse.OpenChannel(Channel::kFeature));
    std::uint8_t command[8] = {0x0C, 0x11, 0x22, 0x33};
    command[7] = Checksum(command);
    ASSERT_TRUE(mouse.SetFeature(command, 8));

    // The writer thread's file appears whole (renamed into place); the
    // deadline only keeps a broken writer from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(options.statePath) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(fs::exists(options.statePath));
    const SimBackend powerCycled(options);
    const PelmontSimState s = powerCycled.State();
    EXPECT_EQ(s.color[0], 0x11);
    EXPECT_EQ(s.color[1], 0x22);
    EXPECT_EQ(s.color[2], 0x33);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quillon::pelmont
