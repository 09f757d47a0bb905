// External programs for the Linux host tests: every one runs in a process
// group of its own with a time bound, and is killed with its children when
// the bound passes or its owner goes away, so no test can hang or leave a
// daemon behind.
#pragma once

#include <chrono>
#include <csignal>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvane::test {

using Environment = std::map<std::string, std::string>;

struct ProcessResult {
    bool timedOut = false;
    int exitCode = -1;  // -1 when killed by a signal
    std::string output; // standard output and error together
};

// Runs `argv` to its end or until `limit`, with `environment` added to this
// process's own, standard input from `input` (a file; empty: /dev/null).
ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         const Environment& environment = {}, const std::string& input = {});

// A program left running (a daemon, a player) until Stop or destruction.
class CBackgroundProcess {
public:
    // With `holdInput`, standard input is a pipe kept open (and silent) until
    // Stop, for programs that end at the end of their input.
    CBackgroundProcess(const std::vector<std::string>& argv, const Environment& environment,
                       const std::string& logPath, bool holdInput = false);
    ~CBackgroundProcess();
    CBackgroundProcess(const CBackgroundProcess&) = delete;
    CBackgroundProcess& operator=(const CBackgroundProcess&) = delete;

    bool Running();
    // Asks the program to finish (SIGINT to its group), as Ctrl-C would.
    void Interrupt() { Signal(SIGINT); }
    // Sends `signal` to the program's group.
    void Signal(int signal);
    // Waits up to `limit` for the program to end by itself; then kills it.
    // Its exit code, or -1 when it had to be killed or died of a signal.
    int Wait(std::chrono::milliseconds limit);
    void Stop();

private:
    pid_t pid_ = -1;
    int inputFd_ = -1;
    int status_ = 0;
    bool reaped_ = false;
};

// Polls `condition` every 20 ms until it holds or `limit` passes.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit);

}  // namespace orvane::test

#include <thread>

template <class Condition>
bool orvane::test::WaitFor(Condition condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
