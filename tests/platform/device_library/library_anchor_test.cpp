// Unloading the library while another thread is inside it (the apply worker
// at the end of the process): the object stays for that call, later calls fail.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/device_library/library.h"
#include "platform/device_library/sim_backend.h"

namespace quillon::pelmont {
namespace {

TEST(LibraryAnchor, ACallInsideKeepsTheLibraryAndLaterCallsFail) {
    sys::RealClock clock;
    auto owned = std::make_unique<Library>(std::make_unique<SimBackend>(SimOptions{}), clock);
    LibraryAnchor anchor;
    anchor.Set(owned.get());

    std::atomic<bool> inside{false};
    std::atomic<bool> leave{false};
    std::thread worker([&] {
        const int result = anchor.Call(0, [&](Library& library) {
            inside = true;
            while (!leave) {
                std::this_thread::yield();
            }
            return library.OpenFeatureDevice();  // the object is still whole
        });
        EXPECT_EQ(result, 1);
    });
    while (!inside) {
        std::this_thread::yield();
    }
    EXPECT_EQ(anchor.Release(), nullptr);  // not for deleting: a call is inside
    EXPECT_EQ(anchor.Call(7, [](Library&) { return 1; }), 7);
    leave = true;
    worker.join();

    // With nobody inside, the library comes back for deleting.
    anchor.Set(owned.get());
    EXPECT_EQ(anchor.Release(), owned.get());
    EXPECT_EQ(anchor.Release(), nullptr);
}

}  // namespace
}  // namespace quillon::pelmont
