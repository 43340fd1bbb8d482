/*
 * Tests the two ShellOpener implementations through their shared interface: DesktopShellOpener
 * runs a given opener program with the target, while RecordingShellOpener only keeps the targets
 * it accepts. A fake opener script writes its argument count and first argument into a fifo, which
 * shows whether the target arrived as exactly one unchanged argument. Both implementations must
 * refuse the same bad targets with EINVAL before anything is started. Both must also report a
 * missing opener with ENOENT.
 */
#include "platform/system/shell_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace quillon::sys {
namespace {

namespace fs = std::filesystem;

// The process id keeps folders from parallel runs apart; any leftover folder is removed first, so
// the folder starts out empty.
fs::path TempFolder(const char* name) {
    const fs::path folder = fs::temp_directory_path() / ("quillon_open_" + std::string(name) + "_" +
                                                         std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// An opener that writes how many arguments it got and the first one to `fifo`.
fs::path FakeOpener(const fs::path& folder, const fs::path& fifo) {
    const fs::path script = folder / "xdg-open";
    // The script prints "$#|$1" to the fifo, whose path is written into the script in single
    // quotes.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" << fifo.string()
                          << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

TEST(ShellOpen, TheTargetReachesTheOpenerAsItsOnlyArgument) {
    const fs::path folder = TempFolder("start");
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    DesktopShellOpener opener(FakeOpener(folder, fifo));

    // The space, quotes, ampersand and question mark would be split or interpreted if a shell saw
    // the target, so "1|" followed by the unchanged target proves it was passed as one argument.
    const std::string target = "https://example.org/a b?x=1&y='2'";
    const LaunchResult result = opener.Open(target);
    ASSERT_TRUE(result.started) << result.message;
    std::ifstream in(fifo);  // opens once the opener writes: proof it ran
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "1|" + target);
    // A second read finds nothing: the opener wrote exactly one line.
    EXPECT_FALSE(std::getline(in, line));
    fs::remove_all(folder);
}

TEST(ShellOpen, BothBackendsRefuseTheSameTargetsAndReportAMissingOpener) {
    const fs::path folder = TempFolder("refuse");
    const fs::path log = folder / "log";
    const fs::path script = folder / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" >> '" << log.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);

    struct Case {
        std::string target;
        const char* why;
    };
    // A leading dash looks like an option to the opener; the newline and the NUL are both control
    // characters, and the explicit length of 8 keeps the NUL inside the string.
    const Case refused[] = {
        {"", "nothing to open"},
        {"--help", "option"},
        {"-e", "option"},
        {"file:///tmp/a\nb", "control character"},
        {std::string("/tmp/a\0b", 8), "control character"},
    };
    // The flag given to RecordingShellOpener decides whether it acts as if an opener is installed;
    // with false it reports ENOENT below.
    RecordingShellOpener recording(true);
    DesktopShellOpener desktop(script);
    for (ShellOpener* opener : std::vector<ShellOpener*>{&recording, &desktop}) {
        for (const Case& c : refused) {
            const LaunchResult result = opener->Open(c.target);
            EXPECT_FALSE(result.started) << c.target;
            EXPECT_EQ(result.error, EINVAL) << c.target;
            EXPECT_NE(result.message.find(c.why), std::string::npos) << result.message;
        }
    }
    EXPECT_TRUE(recording.Targets().empty());
    // The script appends to the log on every run, so a log that was never created shows it never
    // ran.
    EXPECT_FALSE(fs::exists(log));  // nothing was started for them

    RecordingShellOpener missingRecording(false);
    // An empty opener path and a path inside a folder that was never made both count as a missing
    // opener.
    DesktopShellOpener notInstalled{fs::path()};
    DesktopShellOpener gone(folder / "gone" / "xdg-open");
    for (ShellOpener* opener : std::vector<ShellOpener*>{&missingRecording, &notInstalled, &gone}) {
        const LaunchResult result = opener->Open("/home/user/manual.pdf");
        EXPECT_FALSE(result.started);
        EXPECT_EQ(result.error, ENOENT);
        EXPECT_FALSE(result.message.empty());
    }
    EXPECT_TRUE(missingRecording.Targets().empty());

    // Accepted targets are recorded in the order they were opened.
    ASSERT_TRUE(recording.Open("/home/user/manual.pdf").started);
    ASSERT_TRUE(recording.Open("https://example.org").started);
    EXPECT_EQ(recording.Targets(),
              (std::vector<std::string>{"/home/user/manual.pdf", "https://example.org"}));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace quillon::sys
