// Stop signals end the watched thread's message loop; the handlers before
// come back afterwards.

#include "platform/system/quit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace quillon::sys {
namespace {

void Ignore(int) {}

// The quit message that ends the loop of the calling thread.
Message NextMessage() {
    Message m;
    ThisThreadQueue().Get(m);
    return m;
}

TEST(QuitOnSignals, EachStopSignalEndsTheLoopOnce) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QuitOnSignals quit(ThisThreadQueue().Id());
        ASSERT_TRUE(quit.Active());
        ASSERT_EQ(::kill(::getpid(), signal), 0);
        const Message m = NextMessage();
        EXPECT_EQ(m.window, 0u);
        EXPECT_EQ(m.message, kQuitMessage);
        EXPECT_EQ(quit.Received(), signal);
    }
}

TEST(QuitOnSignals, OneAtATimeAndTheEarlierHandlersComeBack) {
    struct sigaction mine {};
    mine.sa_handler = Ignore;
    sigemptyset(&mine.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGTERM, &mine, &before), 0);
    {
        QuitOnSignals first(ThisThreadQueue().Id());
        QuitOnSignals second(ThisThreadQueue().Id());
        EXPECT_TRUE(first.Active());
        EXPECT_FALSE(second.Active());
        struct sigaction now {};
        ::sigaction(SIGTERM, nullptr, &now);
        EXPECT_NE(now.sa_handler, Ignore);
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, Ignore);
    ::sigaction(SIGTERM, &before, nullptr);
    // With none left, a new one takes the signals again.
    QuitOnSignals again(ThisThreadQueue().Id());
    EXPECT_TRUE(again.Active());
}

}  // namespace
}  // namespace quillon::sys
