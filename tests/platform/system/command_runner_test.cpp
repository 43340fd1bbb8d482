/*
 * Checks how commands are run and what their results report. The process runner is tested against
 * real shell commands under a fixed environment. The recording runner keeps each argument list and
 * fakes a failure for commands with a matching argument. A null-terminated environment block is
 * copied into strings.
 */
#include "platform/system/command_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::sys {
namespace {

TEST(CommandRunner, ProcessRunnerReportsExitCodesStandardErrorAndStartFailures) {
    // The runner is given only this one environment entry, so the child sees GREETING but no HOME.
    ProcessRunner runner({"GREETING=hello world"});
    struct Case {
        std::vector<std::string> argv;
        bool ran;
        int exitCode;
        std::string message;  // expected within the message
    };
    // Each case gives whether the program started, its exit code, and text that the message must
    // contain. A death by signal reports exit code -1 and mentions "signal". A program that cannot
    // start, or an empty argv, reports ran as false.
    const Case cases[] = {
        {{"/bin/sh", "-c", "test \"$GREETING\" = 'hello world'"}, true, 0, ""},
        {{"/bin/sh", "-c", "test -z \"$HOME\""}, true, 0, ""},  // only the given environment
        {{"/bin/sh", "-c", "echo \"No such key 'speed'\" >&2; exit 1"},
         true,
         1,
         "No such key 'speed'"},
        {{"/bin/sh", "-c", "exit 3"}, true, 3, "exit code 3"},
        {{"/bin/sh", "-c", "kill -TERM $$"}, true, -1, "signal"},
        {{"/bin/sh", "-c", "read line; test -z \"$line\""}, true, 0, ""},  // stdin is empty
        {{"/nonexistent/gsettings", "set"}, false, -1, "/nonexistent/gsettings"},
        {{}, false, -1, "no program"},
    };
    for (const Case& c : cases) {
        // A failing case is labelled by its last argument, or by "(empty)" when there is none.
        const std::string what = c.argv.empty() ? "(empty)" : c.argv.back();
        const CommandResult result = runner.Run(c.argv);
        EXPECT_EQ(result.ran, c.ran) << what;
        EXPECT_EQ(result.exitCode, c.exitCode) << what;
        EXPECT_EQ(result.Succeeded(), c.ran && c.exitCode == 0) << what;
        if (c.message.empty()) {
            EXPECT_EQ(result.message, "") << what;
        } else {
            // On a mismatch the whole message is printed, so the text around the expected part can
            // be seen.
            EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
        }
    }
}

TEST(CommandRunner, RecordingRunnerKeepsCommandsAndFailsThoseItWasToldTo) {
    RecordingRunner runner;
    // Any later command with "double-click" among its arguments gets exit code 1 and this message,
    // while every other command succeeds.
    runner.FailWhen("double-click", 1, "No such key");
    EXPECT_TRUE(runner.Run({"/usr/bin/gsettings", "set", "a", "speed", "0.5"}).Succeeded());
    const CommandResult failed =
        runner.Run({"/usr/bin/gsettings", "set", "a", "double-click", "1"});
    EXPECT_TRUE(failed.ran);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.message, "No such key");
    // The program's own name is not an argument.
    EXPECT_TRUE(runner.Run({"double-click"}).Succeeded());
    // Four commands are run but three are counted below, so the empty command is refused without
    // being recorded.
    EXPECT_FALSE(runner.Run({}).ran);
    EXPECT_EQ(runner.Commands().size(), 3u);
    EXPECT_EQ(runner.Commands()[1][3], "double-click");
    runner.Clear();
    EXPECT_TRUE(runner.Commands().empty());
}

TEST(CommandRunner, EnvironmentEntriesCopyTheBlock) {
    char a[] = "DISPLAY=:1";
    char b[] = "XDG_CURRENT_DESKTOP=ubuntu:GNOME";
    char* block[] = {a, b, nullptr};
    EXPECT_EQ(EnvironmentEntries(block),
              (std::vector<std::string>{"DISPLAY=:1", "XDG_CURRENT_DESKTOP=ubuntu:GNOME"}));
    // A null block gives no entries.
    EXPECT_TRUE(EnvironmentEntries(nullptr).empty());
}

}  // namespace
}  // namespace quillon::sys
