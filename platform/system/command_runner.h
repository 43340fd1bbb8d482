#pragma once
// Running a helper program to its end (the desktop's settings tools). Backends
// that talk to the desktop through commands take a CommandRunner, so tests see
// the exact commands without a desktop.

#include <mutex>
#include <string>
#include <vector>

namespace quillon::sys {

struct CommandResult {
    bool ran = false;     // the program was started
    int exitCode = -1;    // its exit code, when it ended normally
    std::string message;  // why it failed: the start error, or the start of what it
                          // wrote to standard error; for debug output
    bool Succeeded() const { return ran && exitCode == 0; }
};

class CommandRunner {
  public:
    virtual ~CommandRunner() = default;
    // Runs the program at argv[0] (a path; no shell, no PATH search) with
    // argv[1...] and waits until it ends.
    virtual CommandResult Run(const std::vector<std::string>& argv) = 0;
};

// Runs real programs with the given environment, standard input and output on
// /dev/null, and standard error kept for the message. Thread-safe.
class ProcessRunner final : public CommandRunner {
  public:
    // `environment`: the programs' environment, "NAME=value" entries.
    explicit ProcessRunner(std::vector<std::string> environment);
    CommandResult Run(const std::vector<std::string>& argv) override;

  private:
    std::vector<std::string> environment_;
};

// Keeps every command instead of running it. A command succeeds unless one of
// its arguments was named in FailWhen; an empty argv does not run, as with a
// real runner. Thread-safe.
class RecordingRunner final : public CommandRunner {
  public:
    CommandResult Run(const std::vector<std::string>& argv) override;
    // Later commands with `argument` among their arguments end with `exitCode`
    // and `message`.
    void FailWhen(const std::string& argument, int exitCode, const std::string& message);
    std::vector<std::vector<std::string>> Commands() const;
    void Clear();

  private:
    struct Failure {
        std::string argument;
        int exitCode;
        std::string message;
    };
    mutable std::mutex mutex_;
    std::vector<std::vector<std::string>> commands_;
    std::vector<Failure> failures_;
};

// The entries of an environment block such as `environ` ("NAME=value"), for
// the one place that reads the process environment (the entry point).
std::vector<std::string> EnvironmentEntries(char** environment);

}  // namespace quillon::sys
