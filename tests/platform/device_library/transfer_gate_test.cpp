// Transfers from two threads: a block header and its pieces, or a read request
// and its reply, are never split by the other thread; a holder that stops
// half-way is let go after its time.

#include "platform/device_library/transfer_gate.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/device_library/library.h"
#include "platform/device_library/sim_backend.h"
#include "platform/system/clock.h"

namespace quillon::pelmont {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes(8, 0) leaves byte 7 zero while Checksum reads the buffer, and the head holds at most three
// bytes.
Bytes Command(std::initializer_list<std::uint8_t> head) {
    Bytes c(8, 0);
    std::copy(head.begin(), head.end(), c.begin());
    c[7] = Checksum(c.data());
    return c;
}

enum Kind { kSet, kGet, kWrite };
struct Step {
    Kind kind;
    Bytes bytes;
};

int Transfer(Library& library, Step step) {
    const int n = static_cast<int>(step.bytes.size());
    switch (step.kind) {
        case kSet:
            return library.SetFeature(step.bytes.data(), n);
        case kGet:
            return library.GetFeature(step.bytes.data(), n);
        case kWrite:
            return library.WriteUsb(step.bytes.data(), n);
    }
    // Only reached for a value outside the three kinds.
    return 0;
}

// The simulated backend is built from default options. Both channels are opened, so commands,
// pieces and replies all get through.
std::unique_ptr<Library> OpenSimulated(sys::Clock& gateClock, sys::Millis holdTimeout) {
    auto library = std::make_unique<Library>(std::make_unique<SimBackend>(SimOptions{}), gateClock,
                                             holdTimeout);
    EXPECT_EQ(library->OpenFeatureDevice(), 1);
    EXPECT_EQ(library->OpenReportDevice(), 1);
    return library;
}

// The logged transfers in order, oldest first, as byte vectors, up to PELMONT_CALL_LOG_SIZE of
// them.
std::vector<Bytes> LoggedBytes(Library& library) {
    PelmontCall calls[PELMONT_CALL_LOG_SIZE];
    const int n = library.log().Copy(calls, PELMONT_CALL_LOG_SIZE);
    std::vector<Bytes> out;
    for (int i = 0; i < n; ++i) {
        out.emplace_back(calls[i].bytes, calls[i].bytes + calls[i].length);
    }
    return out;
}

// The main thread starts an exchange, and a second thread tries a plain command in the middle of
// it. The log must show the opener first and the intruder's command last, with nothing of the
// intruder's in between.
TEST(TransferGate, AnotherThreadWaitsUntilTheExchangeIsWhole) {
    const Bytes reply8B = [] {
        Bytes b(8, 0);
        b[0] = 0x8B;
        return b;
    }();
    // Each exchange opens with a command: its first three bytes, then zeros.
    struct Case {
        const char* name;
        std::array<std::uint8_t, 3> opener;
        std::vector<Step> rest;
    };
    const Case cases[] = {
        {"key map page", {0x12, 0x01, 0x40}, {{kWrite, Bytes(32, 1)}, {kWrite, Bytes(32, 2)}}},
        {"macro page",
         {0x13, 0x02, 0x80},
         {{kWrite, Bytes(32, 1)},
          {kWrite, Bytes(32, 2)},
          {kWrite, Bytes(32, 3)},
          {kWrite, Bytes(32, 4)}}},
        {"colour table", {0x10, 0x00, 0x18}, {{kWrite, Bytes(32, 5)}}},
        {"register read", {0x83}, {{kGet, reply8B}}},
    };
    sys::RealClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Step opener{kSet, Command({c.opener[0], c.opener[1], c.opener[2]})};
        // A long hold timeout: only the exchange's end may let the other thread in.
        auto library = OpenSimulated(clock, 600000);
        ASSERT_EQ(Transfer(*library, opener), 1);
        const Bytes other = Command({0x01, 0x08});
        std::atomic<bool> intruderDone{false};
        std::thread intruder([&] {
            EXPECT_EQ(Transfer(*library, {kSet, other}), 1);
            intruderDone = true;
        });
        // Waits until the intruder is blocked at the gate, or already done, so a gate that lets it
        // straight through fails the log checks instead of hanging.
        while (library->gate().Waiting() == 0 && !intruderDone) {
            std::this_thread::yield();
        }
        for (const Step& step : c.rest) {
            EXPECT_EQ(Transfer(*library, step), 1);
        }
        intruder.join();
        const std::vector<Bytes> logged = LoggedBytes(*library);
        // The opener, each remaining step and the intruder's command: a macro page with four
        // pieces gives six entries.
        ASSERT_EQ(logged.size(), c.rest.size() + 2);
        EXPECT_EQ(logged.front(), opener.bytes);
        EXPECT_EQ(logged.back(), other);
        EXPECT_FALSE(library->gate().Held());
    }
}

// 0x40 bytes need two pieces, so the hold lasts until the second one. A read request holds until
// its reply, and any other transfer by the holder ends the hold early. A header with zero length
// never starts a hold.
TEST(TransferGate, AHoldEndsWithTheExchangeOrAnythingElseTheHolderDoes) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool held;
    };
    const Case cases[] = {
        {"header alone", {{kSet, Command({0x12, 0x01, 0x40})}}, true},
        {"one piece of two", {{kSet, Command({0x12, 0x01, 0x40})}, {kWrite, Bytes(32, 0)}}, true},
        {"both pieces",
         {{kSet, Command({0x12, 0x01, 0x40})}, {kWrite, Bytes(32, 0)}, {kWrite, Bytes(32, 0)}},
         false},
        {"a command instead",
         {{kSet, Command({0x13, 0x01, 0x80})}, {kSet, Command({0x01, 4})}},
         false},
        {"DPI header", {{kSet, Command({0x11, 0x04, 0x08})}}, true},
        {"zero length is no header", {{kSet, Command({0x10, 0x00, 0x00})}}, false},
        {"single command", {{kSet, Command({0x0B, 0x01})}}, false},
        {"version request", {{kSet, Command({0x80})}}, true},
        {"a piece instead of the reply", {{kSet, Command({0x80})}, {kWrite, Bytes(32, 0)}}, false},
    };
    sys::RealClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto library = OpenSimulated(clock, 600000);
        for (const Step& step : c.steps) {
            // Return values are ignored: some steps, such as a piece after a read request, are
            // meant to be refused.
            Transfer(*library, step);
        }
        EXPECT_EQ(library->gate().Held(), c.held);
    }
}

TEST(TransferGate, AHolderThatStopsHalfWayIsLetGoAfterTheTimeout) {
    sys::VirtualClock clock(5000);
    auto library = OpenSimulated(clock, kDefaultHoldTimeout);
    // 0x80 bytes need four pieces, and only the first one is sent.
    ASSERT_EQ(Transfer(*library, {kSet, Command({0x13, 0x01, 0x80})}), 1);
    ASSERT_EQ(Transfer(*library, {kWrite, Bytes(32, 1)}), 1);
    // The holder never sends the rest; another thread gets its turn a second
    // after the last piece (the virtual clock jumps to the deadline).
    int result = 0;
    // Joined at once, so the main thread sends nothing more. The waiting thread can only get
    // through because the gate moves the virtual clock to the hold deadline.
    std::thread([&] { result = Transfer(*library, {kSet, Command({0x01, 0x08})}); }).join();
    EXPECT_EQ(result, 1);
    // Neither transfer moved the clock, so the deadline is measured from 5000 exactly.
    EXPECT_EQ(clock.Now(), 5000 + kDefaultHoldTimeout);
    EXPECT_FALSE(library->gate().Held());
}

}  // namespace
}  // namespace quillon::pelmont
