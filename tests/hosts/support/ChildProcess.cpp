/*
 * Forks and execs programs, bounds how long they may run, and kills them by process group.
 * RunProcess and CBackgroundProcess both start through Spawn: the first blocks and reads the
 * output back from a temporary file, the second keeps the pid, status and input pipe between
 * calls. Time limits come from polling waitpid with WNOHANG. A status can be collected only once,
 * so reaped_ records that it has been and keeps later calls from waiting again.
 */
#include "tests/hosts/support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::test {
namespace {

// In the child: own process group, environment, redirections, then exec.
// `inputFd` (when not -1) is standard input, else the file `input`.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const Environment& environment,
                            const std::string& input, int inputFd, const std::string& outputPath)
{
    setpgid(0, 0);
    for (const auto& [name, value] : environment)
        setenv(name.c_str(), value.c_str(), 1);
    const int in = inputFd >= 0 ? inputFd : open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0)
        _exit(126);
    // Copies made by dup2 do not inherit close-on-exec, so standard input survives the exec
    // although the pipe was opened with O_CLOEXEC.
    dup2(in, 0);
    dup2(out, 1);
    // Output and error share one open file and thus one write position, so neither overwrites the
    // other.
    dup2(out, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

pid_t Spawn(const std::vector<std::string>& argv, const Environment& environment,
            const std::string& input, const std::string& outputPath, int inputFd = -1, int parentFd = -1)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (parentFd >= 0)
            close(parentFd);
        ExecChild(argv, environment, input, inputFd, outputPath);
    }
    if (pid > 0)
        setpgid(pid, pid);  // also from here, so that a kill cannot come first
    return pid;
}

void KillGroup(pid_t pid)
{
    // A negative pid addresses the whole group. The guard keeps out 0, which would mean the
    // caller's own group, and the -1 of a failed fork.
    if (pid > 0)
        kill(-pid, SIGKILL);
}

// Waits for `pid` until `limit`; true when it ended, with its status.
bool WaitUntil(pid_t pid, std::chrono::milliseconds limit, int& status)
{
    return WaitFor(
        [&] {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            // ECHILD means there is nothing left to collect, which counts as ended; `status` then
            // keeps its earlier value.
            return done == pid || (done < 0 && errno == ECHILD);
        },
        limit);
}

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

std::string TemporaryOutputPath()
{
    // mkstemp fills in the X's in place and creates the file; the child later reopens it by name.
    char path[] = "/tmp/orvane-child-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0)
        close(fd);
    return path;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         const Environment& environment, const std::string& input)
{
    ProcessResult result;
    const std::string outputPath = TemporaryOutputPath();
    const pid_t pid = Spawn(argv, environment, input, outputPath);
    if (pid < 0)
        return result;
    int status = 0;
    if (!WaitUntil(pid, limit, status)) {
        result.timedOut = true;
        KillGroup(pid);
        // The blocking wait collects the killed child so that no zombie stays; exitCode keeps its
        // default of -1.
        waitpid(pid, &status, 0);
    } else {
        // Whatever it left running in its group goes with it.
        KillGroup(pid);
        result.exitCode = ExitCode(status);
    }
    std::ifstream file(outputPath);
    std::stringstream text;
    text << file.rdbuf();
    result.output = text.str();
    std::remove(outputPath.c_str());
    return result;
}

CBackgroundProcess::CBackgroundProcess(const std::vector<std::string>& argv,
                                       const Environment& environment, const std::string& logPath,
                                       bool holdInput)
{
    // Both ends stay -1 without `holdInput`, and Spawn then falls back to /dev/null. If the pipe
    // cannot be made, pid_ stays -1, so Running gives false and Wait gives -1.
    int pipeFds[2] = {-1, -1};
    if (holdInput && pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    pid_ = Spawn(argv, environment, {}, logPath, pipeFds[0], pipeFds[1]);
    // Only the child reads from the pipe. The write end stays here, since closing it is what ends
    // the program's input.
    if (pipeFds[0] >= 0)
        close(pipeFds[0]);
    inputFd_ = pipeFds[1];
}

CBackgroundProcess::~CBackgroundProcess() { Stop(); }

bool CBackgroundProcess::Running()
{
    if (pid_ < 0 || reaped_)
        return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_)
        reaped_ = true;
    return !reaped_;
}

void CBackgroundProcess::Signal(int signal)
{
    if (pid_ > 0 && !reaped_)
        kill(-pid_, signal);
}

int CBackgroundProcess::Wait(std::chrono::milliseconds limit)
{
    if (pid_ < 0)
        return -1;
    // If Running has already collected the program, its stored status is used without waiting.
    if (!reaped_ && !WaitUntil(pid_, limit, status_)) {
        Stop();
        return -1;
    }
    reaped_ = true;
    return ExitCode(status_);
}

void CBackgroundProcess::Stop()
{
    if (inputFd_ >= 0)
        close(inputFd_);
    inputFd_ = -1;
    if (pid_ < 0)
        return;
    KillGroup(pid_);
    if (!reaped_)
        waitpid(pid_, &status_, 0);
    reaped_ = true;
    status_ = SIGKILL;  // a killed program has no exit code
}

}  // namespace orvane::test
