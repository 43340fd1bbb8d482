/*
 * Checks the framing layer, which turns commands and payloads into transfers. It covers the
 * checksum that completes each 8-byte command, and SendBlock, which sends a header and then the
 * payload in 32-byte zero-padded pieces with waits taken from a BlockWaits table. It also covers
 * ReadBack, which fills a reply over a prototype, and the transfer lock that keeps multi-step
 * exchanges whole. FakeDevice records each transfer as "set/get/write <hex> <result>" and each
 * clock wait as "wait N", so the expected line lists describe the traffic exactly. The last two
 * tests replace library calls, first to probe the lock from another thread and then to run two
 * senders at once.
 */
#include "device/framing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "device/settings_commands.h"

#include "fake_device.h"

namespace quillon {
namespace {

using testing::Cmd;
using testing::FakeDevice;
using testing::PieceHex;
using Lines = std::vector<std::string>;

TEST(Framing, ChecksumMakesAllEightBytesAddUpToFF) {
    struct Case {
        Command command;
        std::uint8_t checksum;
    };
    // Each checksum is 0xFF minus the low byte of the sum of bytes 0 to 6. For example, 0x12 +
    // 0x01 + 0x40 = 0x53, and 0xFF - 0x53 = 0xAC. Seven 0xFF bytes sum to 0x6F9, whose low byte
    // 0xF9 leaves 0x06.
    const Case cases[] = {
        {{0x01, 0x02, 0, 0, 0, 0, 0, 0}, 0xFC},                 // 500 reports per second
        {{0x12, 0x01, 0x40, 0, 0, 0, 0, 0}, 0xAC},              // key map page 1 header
        {{0x10, 0x00, 0x18, 0, 0, 0, 0, 0}, 0xD7},              // colour table 0 header
        {{0x83, 0, 0, 0, 0, 0, 0, 0}, 0x7C},                    // register 3 read
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}, 0x06},  // wraps around
        {{0, 0, 0, 0, 0, 0, 0, 0x55}, 0xFF},                    // byte 7 is not summed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Checksum(c.command), c.checksum) << HexBytes(c.command);
    }
    // BuildCommand fills unused bytes with zero and puts the checksum in byte 7: 0x0D + 0x04 +
    // 0x03 + 0xFF = 0x113, whose low byte 0x13 gives 0xEC.
    const Command built = BuildCommand(0x0D, 0x04, 0x03, 0xFF);
    EXPECT_EQ(HexBytes(built), "0d0403ff000000ec");
    // Cmd builds the same padded, checksummed hex from the listed bytes, so the two spellings must
    // agree.
    EXPECT_EQ(HexBytes(BuildCommand(0x11, 1, 2, 3, 4, 5, 6)), Cmd("11 01 02 03 04 05 06"));
}

TEST(Framing, BlocksGoOutInZeroPaddedPiecesWithTheirWaits) {
    // 24 bytes fit in one piece, and 128 bytes make exactly four.
    std::vector<std::uint8_t> payload24(24), payload128(128);
    for (std::size_t i = 0; i < payload24.size(); ++i) {
        payload24[i] = static_cast<std::uint8_t>(i + 1);
    }
    for (std::size_t i = 0; i < payload128.size(); ++i) {
        payload128[i] = static_cast<std::uint8_t>(0x80 + i);
    }
    FakeDevice fake;
    auto clock = fake.UseClock();
    EXPECT_EQ(SendBlock(fake.context, BuildCommand(0x10, 0, 0x18), payload24, kColorTableWaits), 1);
    ASSERT_EQ(fake.lines.size(), 4u);
    EXPECT_EQ(fake.lines[0], "set " + Cmd("10 00 18") + " 1");
    EXPECT_EQ(fake.lines[1], "wait 20");
    EXPECT_EQ(fake.lines[2], "write " + PieceHex(payload24) + " 1");
    // The six characters of "write " and the 48 hex digits of payload come before the padding, so
    // the piece is 32 bytes with its last 8 zero.
    EXPECT_EQ(fake.lines[2].substr(6 + 48, 16), "0000000000000000");  // last 8 bytes zero
    EXPECT_EQ(fake.lines[3], "wait 20");

    fake.lines.clear();
    // Upload pages wait 10 after the header and after each of the four pieces, where colour tables
    // wait 20.
    SendBlock(fake.context, BuildCommand(0x13, 1, 0x80), payload128, kUploadPageWaits);
    Lines expected = {"set " + Cmd("13 01 80") + " 1", "wait 10"};
    for (std::size_t p = 0; p < 4; ++p) {
        expected.push_back(
            "write " + PieceHex({payload128.begin() + 32 * p, payload128.begin() + 32 * (p + 1)}) +
            " 1");
        expected.push_back("wait 10");
    }
    EXPECT_EQ(fake.lines, expected);
}

TEST(Framing, FailedTransfersKeepTheirWaitsAsTheTableSays) {
    // Eight bytes go out as a single piece, so each case shows one header, one write and at most
    // one piece wait.
    const std::vector<std::uint8_t> codes(8, 0x11);
    struct Case {
        BlockWaits waits;
        Lines expected;
    };
    // Every transfer fails: header waits always; the piece wait only where
    // it does not depend on the piece being sent.
    const Case cases[] = {
        {kDpiWaits,
         {"set " + Cmd("11 08 08") + " 0", "wait 20", "write " + PieceHex(codes) + " 0"}},
        {kColorTableWaits,
         {"set " + Cmd("11 08 08") + " 0", "wait 20", "write " + PieceHex(codes) + " 0",
          "wait 20"}},
        {kUploadPageWaits,
         {"set " + Cmd("11 08 08") + " 0", "wait 10", "write " + PieceHex(codes) + " 0",
          "wait 10"}},
    };
    for (const Case& c : cases) {
        FakeDevice fake;
        fake.failAll = true;
        auto clock = fake.UseClock();
        // SendBlock reports 0 here, yet it still sends the piece after the header failed.
        EXPECT_EQ(SendBlock(fake.context, BuildCommand(0x11, 8, 8), codes, c.waits), 0);
        EXPECT_EQ(fake.lines, c.expected);
    }

    FakeDevice fake;
    fake.failAll = true;
    auto clock = fake.UseClock();
    // The command is sent once, and the 20 wait is made only after a successful send.
    EXPECT_EQ(SendCommandAndWait(fake.context, BuildCommand(0x01, 2), 20), 0);
    EXPECT_EQ(fake.lines, Lines{"set " + Cmd("01 02") + " 0"});  // no wait when not sent
}

TEST(Framing, ReadBackKeepsThePrototypeWhenTheMouseDoesNotAnswer) {
    // The prototype supplies the expected first byte 0x8B and the last byte of the reply.
    const Command request = BuildCommand(0x83);
    const Command prototype = {0x8B, 0, 0, 0, 0, 0, 0, 0x74};
    {
        FakeDevice fake;
        auto clock = fake.UseClock();
        int result = 0;
        const Command reply = ReadBack(fake.context, request, prototype, &result);
        EXPECT_EQ(result, 1);
        // The fake's reply comes back whole, with result 1.
        EXPECT_EQ(HexBytes(reply), "8b11220f33445574");
    }
    {
        // A library that scribbles on the buffer and then fails.
        FakeDevice fake;
        auto clock = fake.UseClock();
        // Byte 1 is written and 0 is returned, so ReadBack must drop the whole buffer and return
        // the prototype unchanged, and set result to 0 over its earlier 1.
        fake.context.library.GetFeature = [](unsigned char* buffer, int) {
            buffer[1] = 0xEE;
            return 0;
        };
        int result = 1;
        EXPECT_EQ(ReadBack(fake.context, request, prototype, &result), prototype);
        EXPECT_EQ(result, 0);
    }
}

// Whether another thread could take the transfer lock right now.
bool OtherThreadCanLock(DeviceContext& device) {
    bool locked = false;
    // The try runs on a fresh thread, so the answer concerns other threads whatever the calling
    // thread holds; a successful try is undone at once, leaving the lock as it was.
    std::thread([&] {
        locked = device.transferMutex.try_lock();
        if (locked) {
            device.transferMutex.unlock();
        }
    }).join();
    return locked;
}

TEST(Framing, BlocksAndReadBacksHoldTheTransferLockThroughout) {
    FakeDevice fake;
    auto clock = fake.UseClock();
    std::vector<bool> free;
    // The original calls are kept and forwarded to, so the fake still records and answers while
    // the probe runs inside each transfer.
    auto write = fake.context.library.WriteUSB;
    fake.context.library.WriteUSB = [&](unsigned char* b, int n) {
        free.push_back(OtherThreadCanLock(fake.context));
        return write(b, n);
    };
    auto get = fake.context.library.GetFeature;
    fake.context.library.GetFeature = [&](unsigned char* b, int n) {
        free.push_back(OtherThreadCanLock(fake.context));
        return get(b, n);
    };
    const std::vector<std::uint8_t> payload(128, 7);
    SendBlock(fake.context, BuildCommand(0x13, 1, 0x80), payload, kUploadPageWaits);
    SendDistanceOption(fake.context, 1);
    // Five probes are expected: the four payload writes of the 128-byte page and the one read
    // inside the distance option. The headers and the final set go through SetFeature, which is
    // not probed.
    EXPECT_EQ(free, std::vector<bool>(5, false));
    // Once both calls have returned, the lock is free again.
    EXPECT_TRUE(OtherThreadCanLock(fake.context));
}

TEST(Framing, AnotherThreadsCommandsNeverCutIntoABlock) {
    FakeDevice fake;
    sys::VirtualClock virtualClock;  // untraced: both threads wait on it
    sys::ScopedClock clock(virtualClock);
    std::mutex linesMutex;
    Lines lines;
    // Only the first byte of each buffer is recorded, which is enough to tell the commands apart;
    // linesMutex stops the two threads from pushing into the vector at once.
    const auto record = [&](const char* what, const unsigned char* b) {
        {
            std::lock_guard lock(linesMutex);
            lines.push_back(std::string(what) + HexBytes({b, 1}));
        }
        std::this_thread::yield();  // give the other thread its chance to cut in
    };
    fake.context.library.SetFeature = [&](unsigned char* b, int) {
        record("set ", b);
        return 1;
    };
    // Returns 1 without touching the buffer, so its first byte stays the prototype's 0x8B and the
    // distance option goes on to its write.
    fake.context.library.GetFeature = [&](unsigned char* b, int) {
        record("get ", b);
        return 1;
    };
    fake.context.library.WriteUSB = [&](unsigned char* b, int) {
        record("write ", b);
        return 1;
    };
    const std::vector<std::uint8_t> payload(128, 0x5A);
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i) {
            SendBlock(fake.context, BuildCommand(0x13, 1, 0x80), payload, kUploadPageWaits);
        }
    });
    for (int i = 0; i < 300; ++i) {
        SendDistanceOption(fake.context, 1);
    }
    worker.join();
    // Each block gives one set and four writes; each distance option gives a set, a get and a set.
    ASSERT_EQ(lines.size(), 300u * 5 + 300u * 3);
    // Wherever a sequence starts, its remaining lines must follow at once, with nothing from the
    // other thread in between.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "set 13") {
            for (std::size_t p = 1; p <= 4; ++p) {
                ASSERT_EQ(lines[i + p], "write 5a") << "at " << i;
            }
        } else if (lines[i] == "set 83") {
            ASSERT_EQ(lines[i + 1], "get 8b") << "at " << i;
            ASSERT_EQ(lines[i + 2], "set 03") << "at " << i;
        }
    }
}

}  // namespace
}  // namespace quillon
