// The simulated mouse worked from outside: requests and replies, a program
// serving its state file, and the stored state when nobody serves it.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/device_library/sim_backend.h"
#include "platform/device_library/sim_control.h"
#include "platform/system/messages.h"

namespace quillon::pelmont {
namespace {

namespace fs = std::filesystem;

// Message numbers for the monitors opened below; posted events and presence changes are told apart
// by them.
constexpr std::uint32_t kEventMessage = 1325;
constexpr std::uint32_t kPresenceMessage = 1326;

// From the steps: press dpi steps the stage up from 1, press mode takes the button set from 1 to
// 2, and version takes two numbers 0 to 255 with spaces allowed. A malformed request answers
// "error …", one the unplugged mouse cannot do answers "fail …"; neither changes the state, so the
// stage stays 3.
TEST(SimRequests, EachRequestGetsItsReply) {
    SimBackend sim(SimOptions{});  // settings in memory only
    struct Step {
        const char* request;
        const char* reply;  // exact, or the start of it ending in ' '
    };
    const Step steps[] = {
        {"press dpi", "ok 2"},
        {"press dpi", "ok 3"},
        {"press rate", "ok 1"},  // factory interval 2 ms
        {"press mode", "ok 2"},
        {"  version   3 14 ", "ok"},
        {"version 256 1", "error "},
        {"version 3", "error "},
        {"version -1 2", "error "},
        {"press wheel", "error "},
        {"press", "error "},
        {"", "error "},
        {"format disk", "error "},
        {"unplug", "ok"},
        {"unplug", "fail "},
        {"press dpi", "fail "},
        {"plug", "ok"},
        {"plug", "fail "},
        {"flush", "ok"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.request);
        const std::string reply = RunSimRequest(sim, step.request);
        const std::string expected = step.reply;
        // A reply ending in a space is only a prefix: the real reply must start with it and carry
        // a reason after it.
        if (expected.back() == ' ') {
            EXPECT_EQ(reply.rfind(expected, 0), 0u) << reply;
            EXPECT_GT(reply.size(), expected.size());
        } else {
            EXPECT_EQ(reply, expected);
        }
    }
    PelmontSimState s = sim.State();
    EXPECT_EQ(s.currentStage, 3);
    EXPECT_EQ(s.reportRate, 1);
    EXPECT_EQ(s.buttonSet, 2);
    EXPECT_EQ(s.versionHigh, 3);
    EXPECT_EQ(s.versionLow, 14);
    EXPECT_EQ(s.plugged, 1);

    // reset brings back the factory state: stage 1, version high 1.
    EXPECT_EQ(RunSimRequest(sim, "reset"), "ok");
    s = sim.State();
    EXPECT_EQ(s.currentStage, 1);
    EXPECT_EQ(s.versionHigh, 1);
}

// The state reply is "ok " then a hex text of the whole PelmontSimState, which must decode to the
// same bytes. Wrong length (one byte short or long), a non-hex digit, upper case or empty text
// fails and leaves the target untouched, buttonSet still 42.
TEST(SimRequests, TheStateTravelsWhole) {
    SimBackend sim(SimOptions{});
    ASSERT_EQ(RunSimRequest(sim, "press mode"), "ok 2");
    const std::string reply = RunSimRequest(sim, "state");
    ASSERT_EQ(reply.rfind("ok ", 0), 0u);
    PelmontSimState decoded{};
    ASSERT_TRUE(DecodeSimState(reply.substr(3), decoded));
    const PelmontSimState s = sim.State();
    EXPECT_EQ(std::memcmp(&decoded, &s, sizeof s), 0);

    const std::string hex = reply.substr(3);
    std::string badDigit = hex;
    badDigit[10] = 'g';
    std::string upper = hex;
    upper[0] = 'A';
    for (const std::string& bad : {hex.substr(2), hex + "00", badDigit, upper, std::string()}) {
        PelmontSimState untouched{};
        untouched.buttonSet = 42;
        EXPECT_FALSE(DecodeSimState(bad, untouched));
        EXPECT_EQ(untouched.buttonSet, 42);
    }
}

// Each test gets a state directory named by process id and test name, emptied before and after;
// two windows let the second-program test see which program was told.
class SimControl : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pelmont-control-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        window_ = sys::RegisterWindowHandle(queue_);
        other_ = sys::RegisterWindowHandle(otherQueue_);
    }
    void TearDown() override {
        sys::UnregisterWindowHandle(window_);
        sys::UnregisterWindowHandle(other_);
        fs::remove_all(dir_);
    }

    // A program's mouse (serving while its monitor is open) or quillonctl's view.
    SimOptions Options(bool serve) const {
        SimOptions options;
        options.statePath = dir_ / "sim-mouse.bin";
        options.serve = serve;
        return options;
    }
    static std::vector<sys::Message> Posted(sys::MessageQueue& queue) {
        std::vector<sys::Message> out;
        sys::Message m;
        while (queue.Peek(m)) {
            out.push_back(m);
        }
        return out;
    }

    fs::path dir_;
    sys::MessageQueue queue_;
    sys::MessageQueue otherQueue_;
    sys::WindowHandle window_ = 0;
    sys::WindowHandle other_ = 0;
};

// Serving begins only once the monitor is open. A served request acts on the program's live mouse,
// so it posts exactly like a real one: press dpi gives wParam 0x0700 with lParam 2, unplug a
// presence message with 0.
TEST_F(SimControl, ARunningProgramAnswersAndPostsItsEvents) {
    SimBackend program(Options(true));
    EXPECT_FALSE(program.Serving());
    ASSERT_TRUE(program.OpenMonitor({window_, kEventMessage, kPresenceMessage}));
    ASSERT_TRUE(program.OpenChannel(Channel::kFeature));
    EXPECT_TRUE(program.Serving());

    SimOutcome outcome = WorkSimulatedMouse(Options(false), "press dpi");
    EXPECT_EQ(outcome.where, SimOutcome::kServed);
    EXPECT_EQ(outcome.reply, "ok 2");
    auto posted = Posted(queue_);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, window_);
    EXPECT_EQ(posted[0].message, kEventMessage);
    EXPECT_EQ(posted[0].wParam, 0x0700u);
    EXPECT_EQ(posted[0].lParam, 2);

    outcome = WorkSimulatedMouse(Options(false), "unplug");
    EXPECT_EQ(outcome.where, SimOutcome::kServed);
    EXPECT_EQ(outcome.reply, "ok");
    posted = Posted(queue_);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, kPresenceMessage);
    EXPECT_EQ(posted[0].wParam, 0u);

    // The live state, run-time fields included.
    outcome = WorkSimulatedMouse(Options(false), "state");
    ASSERT_EQ(outcome.where, SimOutcome::kServed);
    PelmontSimState live{};
    ASSERT_TRUE(DecodeSimState(outcome.reply.substr(3), live));
    EXPECT_EQ(live.plugged, 0);
    EXPECT_EQ(live.monitorOpen, 1);
    EXPECT_EQ(live.currentStage, 2);

    // Once the monitor closes, the program no longer serves: the stored state
    // is worked instead and nothing reaches the program.
    ASSERT_TRUE(program.CloseMonitor());
    EXPECT_FALSE(program.Serving());
    outcome = WorkSimulatedMouse(Options(false), "plug");
    EXPECT_EQ(outcome.where, SimOutcome::kStored);
    EXPECT_EQ(outcome.reply, "ok");
    EXPECT_TRUE(Posted(queue_).empty());
    EXPECT_EQ(program.State().plugged, 0);
    // A fresh SimBackend reads the file and sees the plug, while the program that no longer serves
    // still holds its unplugged state.
    EXPECT_EQ(SimBackend(Options(false)).State().plugged, 1);
}

// With nobody serving, each request loads the state file, applies the request and stores it again,
// so the steps build on each other and the next program starts from the result.
TEST_F(SimControl, TheStoredStateIsWorkedWhenNobodyServesIt) {
    const struct {
        const char* request;
        const char* reply;
    } steps[] = {
        {"press dpi", "ok 2"},
        {"press dpi", "ok 3"},
        {"version 7 9", "ok"},
        {"unplug", "ok"},
        {"press dpi", "fail the simulated mouse is unplugged"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.request);
        const SimOutcome outcome = WorkSimulatedMouse(Options(false), step.request);
        EXPECT_EQ(outcome.where, SimOutcome::kStored);
        EXPECT_EQ(outcome.reply, step.reply);
    }
    // What the next program finds.
    const PelmontSimState s = SimBackend(Options(true)).State();
    EXPECT_EQ(s.currentStage, 3);
    EXPECT_EQ(s.versionHigh, 7);
    EXPECT_EQ(s.versionLow, 9);
    EXPECT_EQ(s.plugged, 0);

    // Default options have no state path, so nothing can be served or stored; the reply names the
    // PELMONT_SIM_STATE variable.
    SimOptions nowhere;
    const SimOutcome outcome = WorkSimulatedMouse(nowhere, "press dpi");
    EXPECT_EQ(outcome.where, SimOutcome::kNoAnswer);
    EXPECT_NE(outcome.reply.find("PELMONT_SIM_STATE"), std::string::npos);
}

// Both open their monitors on the same file, but only the first serves; the request reaches only
// the first's queue, and the second's state keeps button set 1.
TEST_F(SimControl, ASecondProgramOnTheSameFileLeavesTheServingToTheFirst) {
    SimBackend first(Options(true));
    SimBackend second(Options(true));
    ASSERT_TRUE(first.OpenMonitor({window_, kEventMessage, kPresenceMessage}));
    ASSERT_TRUE(second.OpenMonitor({other_, kEventMessage, kPresenceMessage}));
    EXPECT_TRUE(first.Serving());
    EXPECT_FALSE(second.Serving());

    EXPECT_EQ(WorkSimulatedMouse(Options(false), "press mode").reply, "ok 2");
    EXPECT_EQ(Posted(queue_).size(), 1u);
    EXPECT_TRUE(Posted(otherQueue_).empty());
    EXPECT_EQ(second.State().buttonSet, 1);
}

// A program does not watch the file while it does not serve; opening the monitor reloads it, so
// the version written from outside shows up only then.
TEST_F(SimControl, AProgramThatBeginsServingReadsTheChangesItMissed) {
    SimBackend program(Options(true));  // loaded the (factory) state
    ASSERT_EQ(WorkSimulatedMouse(Options(false), "version 5 6").where, SimOutcome::kStored);
    EXPECT_EQ(program.State().versionHigh, 1);
    ASSERT_TRUE(program.OpenMonitor({window_, kEventMessage, kPresenceMessage}));
    EXPECT_EQ(program.State().versionHigh, 5);
    EXPECT_EQ(program.State().versionLow, 6);
}

// The name depends on the file, not on how its path is spelled: "./" makes no difference. A
// 300-character file name still gives a short name, so the name is not the path as written.
TEST_F(SimControl, StateFilesHaveTheirOwnNames) {
    const fs::path a = dir_ / "a.bin";
    EXPECT_EQ(SimSocketName(a), SimSocketName(dir_ / "." / "a.bin"));
    EXPECT_NE(SimSocketName(a), SimSocketName(dir_ / "b.bin"));
    // An abstract socket name has room for 107 bytes, whatever the path.
    EXPECT_LT(SimSocketName(dir_ / std::string(300, 'x')).size(), 107u);
}

}  // namespace
}  // namespace quillon::pelmont
